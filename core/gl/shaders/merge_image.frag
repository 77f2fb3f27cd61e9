#version 120
// Keeps the red channel of the first picture only.
uniform sampler2D sampler0;
uniform sampler2D sampler1;

void main() {
  vec4 t0 = texture2D(sampler0, gl_TexCoord[0].st);
  gl_FragColor = vec4(t0.r, 0.0, 0.0, 1.0);
}
