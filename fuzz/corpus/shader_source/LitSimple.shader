// One directional light, ambient light and distance fog, all read from global properties that
// the scene's lighting publishes:
//   _SunDir       towards the light (w unused); _ObjDiffuse its colour, _Ambient the ambient
//   _FogStart, _FogIncrease   fog = clamp((distance to the camera - _FogStart) * _FogIncrease, 0, 1)
//   _FogColor1, _ColorDelta, _Color1Y, _ColorYDelta
//                 the fog colour: _FogColor1 at height _Color1Y and above, blending by
//                 _ColorDelta towards the second colour over 1 / _ColorYDelta units below it
//   LIGHTNING_ON  (global keyword) adds _LightningColor from _LightningDir
shader "Lit/Simple"
queue geometry
property _MainTex texture white
property _Color color 1 1 1 1
property _Ambient color 0.3 0.3 0.3 1
property _ObjDiffuse color 0.7 0.7 0.7 1
property _SunDir vector 0 1 0 0
property _FogStart float 0
property _FogIncrease float 0
property _FogColor1 color 0.5 0.5 0.5 1
property _ColorDelta color 0 0 0 0
property _Color1Y float 0
property _ColorYDelta float 0
property _LightningColor color 0 0 0 0
property _LightningDir vector 0 1 0 0
keywords LIGHTNING_ON
pass "FORWARD"
vertex
in vec3 a_position;
in vec3 a_normal;
in vec2 a_uv;
uniform mat4 _ObjectToWorld;
uniform mat4 _WorldToObject;
uniform mat4 _MatrixVP;
uniform vec4 _MainTex_ST;
out vec2 v_uv;
out vec3 v_normal;
out vec3 v_world;
void main() {
    vec4 world = _ObjectToWorld * vec4(a_position, 1.0);
    v_world = world.xyz;
    // Normals go by the inverse transpose, so non-uniform scales keep them perpendicular.
    v_normal = (vec4(a_normal, 0.0) * _WorldToObject).xyz;
    v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = _MatrixVP * world;
}
end
fragment
in vec2 v_uv;
in vec3 v_normal;
in vec3 v_world;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _Ambient;
uniform vec4 _ObjDiffuse;
uniform vec4 _SunDir;
uniform vec4 _WorldSpaceCameraPos;
uniform float _FogStart;
uniform float _FogIncrease;
uniform vec4 _FogColor1;
uniform vec4 _ColorDelta;
uniform float _Color1Y;
uniform float _ColorYDelta;
#ifdef LIGHTNING_ON
uniform vec4 _LightningColor;
uniform vec4 _LightningDir;
#endif
out vec4 fragColor;
void main() {
    vec3 n = normalize(v_normal);
    vec3 light = _Ambient.rgb + _ObjDiffuse.rgb * max(dot(n, normalize(_SunDir.xyz)), 0.0);
#ifdef LIGHTNING_ON
    light += _LightningColor.rgb * max(dot(n, _LightningDir.xyz), 0.0);
#endif
    vec4 albedo = texture(_MainTex, v_uv) * _Color;
    vec3 lit = albedo.rgb * light;
    float fog = clamp((distance(v_world, _WorldSpaceCameraPos.xyz) - _FogStart) * _FogIncrease, 0.0, 1.0);
    vec4 fogColor = _FogColor1 + _ColorDelta * clamp((_Color1Y - v_world.y) * _ColorYDelta, 0.0, 1.0);
    fragColor = vec4(mix(lit, fogColor.rgb, fog), albedo.a);
}
end
