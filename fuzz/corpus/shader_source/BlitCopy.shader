// The plain copy of a blit: the source, bound as _MainTex, onto the whole target. In a blit,
// a_position is already in clip space and a_uv spans the source from 0 to 1.
shader "Hidden/BlitCopy"
property _MainTex texture white
pass
ztest always
zwrite off
cull off
vertex
in vec3 a_position;
in vec2 a_uv;
out vec2 v_uv;
void main() {
    v_uv = a_uv;
    gl_Position = vec4(a_position.xy, 0.0, 1.0);
}
end
fragment
in vec2 v_uv;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_uv); }
end
