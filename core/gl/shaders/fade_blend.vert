#version 330 compatibility
// Cross-fade weight per vertex: 1 on even vertices, 0 on odd ones, so it
// runs across each quad.
out float a;
out vec2 tc0;
out vec2 tc1;

void main() {
  a = (gl_VertexID % 2 == 0) ? 1.0 : 0.0;
  tc0 = gl_MultiTexCoord0.st;
  tc1 = gl_MultiTexCoord1.st;
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
