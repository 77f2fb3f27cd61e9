#version 120
// Bayer sampling positions: the pixel position offset by the Bayer phase
// (so its parity tells the site) and the texture coordinates one and two
// texels to either side.

uniform vec4 sourceSize;  // (w, h, 1 / w, 1 / h)
uniform vec2 firstRed;    // position of the first red sample

varying vec4 center;  // xy: texture coordinate; zw: pixel position + firstRed
varying vec4 xCoord;  // x - 2, x - 1, x + 1, x + 2 texels
varying vec4 yCoord;  // y - 2, y - 1, y + 1, y + 2 texels

void main() {
  center.xy = gl_MultiTexCoord0.xy;
  center.zw = gl_MultiTexCoord0.xy * sourceSize.xy + firstRed;
  xCoord = center.x + vec4(-2.0 * sourceSize.z, -sourceSize.z, sourceSize.z, 2.0 * sourceSize.z);
  yCoord = center.y + vec4(-2.0 * sourceSize.w, -sourceSize.w, sourceSize.w, 2.0 * sourceSize.w);
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
