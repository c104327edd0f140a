// UI graphics: texture times vertex colour times _Color, blended over what is behind, no depth.
shader "UI/Default"
queue transparent
property _MainTex texture white
property _Color color 1 1 1 1
pass
blend SrcAlpha OneMinusSrcAlpha
ztest always
zwrite off
cull off
vertex
in vec3 a_position;
in vec2 a_uv;
in vec4 a_color;
uniform mat4 _ObjectToWorld;
uniform mat4 _MatrixVP;
uniform vec4 _MainTex_ST;
uniform vec4 _Color;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
    v_color = a_color * _Color;
    gl_Position = _MatrixVP * (_ObjectToWorld * vec4(a_position, 1.0));
}
end
fragment
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_uv) * v_color; }
end
