#version 120
// Grey to RGB: the red channel on all three.
uniform sampler2D sampler0;

void main() {
  float r = texture2D(sampler0, gl_TexCoord[0].st).r;
  gl_FragColor = vec4(r, r, r, 1.0);
}
