// A separable blur: seven taps along "offsets" (xy, a step in texture coordinates) with
// binomial weights, so that repeating it along x and then y blurs in both directions.
shader "Hidden/Blur"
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
uniform vec4 offsets;
out vec4 fragColor;
void main() {
    vec2 step = offsets.xy;
    vec4 sum = texture(_MainTex, v_uv) * 0.3125;
    sum += (texture(_MainTex, v_uv + step) + texture(_MainTex, v_uv - step)) * 0.234375;
    sum += (texture(_MainTex, v_uv + 2.0 * step) + texture(_MainTex, v_uv - 2.0 * step)) * 0.09375;
    sum += (texture(_MainTex, v_uv + 3.0 * step) + texture(_MainTex, v_uv - 3.0 * step)) * 0.015625;
    fragColor = sum;
}
end
