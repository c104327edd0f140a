// A texture, tiled by its scale and offset, tinted by _Color; no lighting.
shader "Unlit/Texture"
queue geometry
property _MainTex texture white
property _Color color 1 1 1 1
pass
vertex
in vec3 a_position;
in vec2 a_uv;
uniform mat4 _ObjectToWorld;
uniform mat4 _MatrixVP;
uniform vec4 _MainTex_ST;
out vec2 v_uv;
void main() {
    v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = _MatrixVP * (_ObjectToWorld * vec4(a_position, 1.0));
}
end
fragment
in vec2 v_uv;
uniform sampler2D _MainTex;
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_uv) * _Color; }
end
