#version 330 compatibility
// Cross-fade of two pictures with the weight interpolated across the quad.
uniform sampler2D sampler0;
uniform sampler2D sampler1;

in float a;
in vec2 tc0;
in vec2 tc1;

void main() { gl_FragColor = texture(sampler0, tc0) * a + texture(sampler1, tc1) * (1.0 - a); }
