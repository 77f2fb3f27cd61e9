#version 120
// 3 x 3 median of rgb by forgetful selection: of the first six samples the
// smallest and largest cannot be the median, so they are dropped and the
// next sample takes a place, until three remain; their middle one is the
// median. Each step moves the window's minimum and maximum to its ends by
// min/max exchanges.
uniform sampler2D T;
uniform vec2 Tinvsize;  // (1 / width, 1 / height)

void main() {
  vec3 v[9];
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      v[(dy + 1) * 3 + dx + 1] = texture2D(T, gl_TexCoord[0].st + vec2(float(dx), float(dy)) * Tinvsize).rgb;

  int lo = 0;
  int hi = 5;
  for (int next = 6; next <= 9; ++next) {
    for (int i = lo + 1; i <= hi; ++i) {
      vec3 t = v[lo];
      v[lo] = min(t, v[i]);
      v[i] = max(t, v[i]);
    }
    for (int i = lo + 1; i < hi; ++i) {
      vec3 t = v[i];
      v[i] = min(t, v[hi]);
      v[hi] = max(t, v[hi]);
    }
    if (next == 9) break;
    ++lo;
    v[hi] = v[next];
  }
  gl_FragColor = vec4(v[lo + 1], 1.0);
}
