#version 120
// Horizontal distance weight: 1 at the centre column, falling off linearly.
uniform vec2 center;
uniform vec2 res;

void main() {
  float d = 1.0 - abs((center.x - gl_FragCoord.x) / res[0]);
  gl_FragColor = vec4(d, 0.0, 0.0, 1.0);
}
