#version 120
// Signed to unsigned range.
uniform sampler2D sampler0;

void main() { gl_FragColor = texture2D(sampler0, gl_TexCoord[0].st) * 0.5 + 0.5; }
