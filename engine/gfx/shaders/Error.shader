// Drawn in place of a shader that is missing or does not compile: plain magenta, so that the
// object stays visible and the fault obvious.
shader "Hidden/InternalError"
pass
cull off
vertex
in vec3 a_position;
uniform mat4 _ObjectToWorld;
uniform mat4 _MatrixVP;
void main() { gl_Position = _MatrixVP * (_ObjectToWorld * vec4(a_position, 1.0)); }
end
fragment
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }
end
