#version 120
// Horizontal 5-tap Gaussian.
uniform vec2 resolution;
uniform sampler2D sampler0;

void main() {
  vec2 t = gl_TexCoord[0].st;
  vec2 dt = vec2(1.0 / resolution.x, 0.0);
  gl_FragColor = texture2D(sampler0, t - 2.0 * dt) * 0.05448868454964433 +
                 texture2D(sampler0, t - dt) * 0.24420134200323346 +
                 texture2D(sampler0, t) * 0.40261994689424435 +
                 texture2D(sampler0, t + dt) * 0.24420134200323346 +
                 texture2D(sampler0, t + 2.0 * dt) * 0.05448868454964433;
}
