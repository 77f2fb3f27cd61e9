#version 120
// Weighted mix of two pictures; the weight is the red channel of the third.
uniform sampler2D sampler0;
uniform sampler2D sampler1;
uniform sampler2D sampler2;

void main() {
  vec4 t0 = texture2D(sampler0, gl_TexCoord[0].st);
  vec4 t1 = texture2D(sampler1, gl_TexCoord[1].st);
  float a = texture2D(sampler2, gl_TexCoord[2].st).r;
  gl_FragColor = t0 * a + t1 * (1.0 - a);
}
