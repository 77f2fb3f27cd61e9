#version 120
// The picture as it is, with every pixel at full scale in any channel
// painted in the clipping colour.
uniform sampler2D sampler0;
uniform vec4 clipColour;

void main() {
  vec3 c = texture2D(sampler0, gl_TexCoord[0].st).rgb;
  float top = max(c.r, max(c.g, c.b));
  gl_FragColor = top >= 254.5 / 255.0 ? clipColour : vec4(c, 1.0);
}
