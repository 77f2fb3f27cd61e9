#version 120
// Adds a band back during pyramid reconstruction.
uniform sampler2D sampler0;
uniform sampler2D sampler1;

void main() {
  vec4 t0 = texture2D(sampler0, gl_TexCoord[0].st);
  vec4 t1 = texture2D(sampler1, gl_TexCoord[1].st);
  gl_FragColor = (t0 - 0.5) + (t1 - 0.5) + 0.5;
}
