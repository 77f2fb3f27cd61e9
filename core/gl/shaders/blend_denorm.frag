#version 120
// Unsigned to signed range.
uniform sampler2D sampler0;

void main() { gl_FragColor = vec4(texture2D(sampler0, gl_TexCoord[0].st).rgb * 2.0 - 1.0, 1.0); }
