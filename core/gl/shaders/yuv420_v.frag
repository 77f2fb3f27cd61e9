#version 120
// V of YUV from RGB, into the red channel.
uniform sampler2D sampler0;

void main() {
  vec3 rgb = texture2D(sampler0, gl_TexCoord[0].st).rgb;
  float value = dot(rgb, vec3(0.615, -0.51499, -0.10001)) + 0.5;
  gl_FragColor = vec4(value, 0.0, 0.0, 1.0);
}
