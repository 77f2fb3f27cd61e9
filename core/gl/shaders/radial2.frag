#version 120
// Radial undistortion with separate horizontal and vertical coefficients.
uniform sampler2D sampler0;
uniform vec2 ic;  // distortion centre, texture coordinates
uniform float k1x;
uniform float k1y;

void main() {
  vec2 t = gl_TexCoord[0].st;
  vec2 d = t - ic;
  float r2 = dot(d, d);
  gl_FragColor = texture2D(sampler0, vec2(t.x * (1.0 + k1x * r2), t.y * (1.0 + k1y * r2)));
}
