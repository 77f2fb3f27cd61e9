#version 120
// Demosaic (gradient-corrected linear interpolation, Malvar-He-Cutler) and
// colour processing in one pass. Each of the five filter patterns is a
// weighted sum of the centre sample C and five neighbour sums; the site's
// parity picks which pattern gives which channel.

uniform sampler2D source;
uniform float black_level;
uniform float gamma;
uniform float gammas;      // 256 ^ (gamma - 1)
uniform float brightness;
uniform vec3 balance;

varying vec4 center;
varying vec4 xCoord;
varying vec4 yCoord;

float at(float x, float y) { return texture2D(source, vec2(x, y)).r; }

void main() {
  float C = at(center.x, center.y);
  float A = at(center.x, yCoord[0]) + at(center.x, yCoord[3]);
  float B = at(center.x, yCoord[1]) + at(center.x, yCoord[2]);
  float D = at(xCoord[1], yCoord[1]) + at(xCoord[1], yCoord[2]) + at(xCoord[2], yCoord[1]) +
            at(xCoord[2], yCoord[2]);
  float E = at(xCoord[0], center.y) + at(xCoord[3], center.y);
  float F = at(xCoord[1], center.y) + at(xCoord[2], center.y);

  float cross = (4.0 * C + 2.0 * B + 2.0 * F - A - E) / 8.0;
  float checker = (6.0 * C + 2.0 * D - 1.5 * A - 1.5 * E) / 8.0;
  float theta = (5.0 * C + 4.0 * F - D - E + 0.5 * A) / 8.0;
  float phi = (5.0 * C + 4.0 * B - D - A + 0.5 * E) / 8.0;

  vec2 site = mod(floor(center.zw), 2.0);
  vec3 rgb;
  if (site.y < 0.5) {
    rgb = site.x < 0.5 ? vec3(C, cross, checker)   // red
                       : vec3(theta, C, phi);      // green in a red row
  } else {
    rgb = site.x < 0.5 ? vec3(phi, C, theta)       // green in a blue row
                       : vec3(checker, cross, C);  // blue
  }

  rgb = max(rgb - black_level, 0.0);
  // x ^ 0 is 1, also at x = 0 where pow() is undefined.
  rgb = gamma > 0.0 ? gammas * pow(rgb, vec3(gamma)) : vec3(gammas);
  rgb *= brightness;
  rgb *= balance;
  gl_FragColor = vec4(rgb, 1.0);
}
