#version 130
// 5 x 5 median of rgb by forgetful selection (see median3x3.frag): of the
// first fourteen samples the extremes are dropped and the next sample takes
// a place, until three remain.
uniform sampler2D src;

void main() {
  vec2 texel = 1.0 / vec2(textureSize(src, 0));
  vec3 v[25];
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      v[(dy + 2) * 5 + dx + 2] = texture(src, gl_TexCoord[0].st + vec2(float(dx), float(dy)) * texel).rgb;

  int lo = 0;
  int hi = 13;
  for (int next = 14; next <= 25; ++next) {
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
    if (next == 25) break;
    ++lo;
    v[hi] = v[next];
  }
  gl_FragColor = vec4(v[lo + 1], 1.0);
}
