#version 120
// U of YUV from RGB, into the red channel.
uniform sampler2D sampler0;

void main() {
  vec3 rgb = texture2D(sampler0, gl_TexCoord[0].st).rgb;
  float value = dot(rgb, vec3(-0.14713, -0.28886, 0.436)) + 0.5;
  gl_FragColor = vec4(value, 0.0, 0.0, 1.0);
}
