#version 120
// Y of YUV from RGB, into the red channel.
uniform sampler2D sampler0;

void main() {
  vec3 rgb = texture2D(sampler0, gl_TexCoord[0].st).rgb;
  float value = dot(rgb, vec3(0.299, 0.587, 0.114)) + 0.0;
  gl_FragColor = vec4(value, 0.0, 0.0, 1.0);
}
