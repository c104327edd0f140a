// The mesh's vertex colours times _Color; no texture, no lighting.
shader "Unlit/VertexColor"
queue geometry
property _Color color 1 1 1 1
pass
vertex
in vec3 a_position;
in vec4 a_color;
uniform mat4 _ObjectToWorld;
uniform mat4 _MatrixVP;
uniform vec4 _Color;
out vec4 v_color;
void main() {
    v_color = a_color * _Color;
    gl_Position = _MatrixVP * (_ObjectToWorld * vec4(a_position, 1.0));
}
end
fragment
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = v_color; }
end
