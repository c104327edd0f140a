// The radial blur. Pass 0 smears the (downsampled) image towards the centre
// (_RadiaBlurX, _RadiaBlurY in screen fractions): _RadiaBlurLoop samples, each a further
// _RadiaBlurBlur of the way to the centre, averaged. Pass 1 lays that over the untouched
// image "_SourceTex" by _RadiaBlurInstensity (0 keeps the original, 1 shows only the blur).
shader "Hidden/RadiaBlur"
property _MainTex texture white
property _SourceTex texture white
property _RadiaBlurX float 0.5
property _RadiaBlurY float 0.5
property _RadiaBlurLoop int 1
property _RadiaBlurBlur float 0
property _RadiaBlurDownsample float 1
property _RadiaBlurInstensity float 0.5
glsl
uniform sampler2D _MainTex;
end
pass "BLUR"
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
uniform float _RadiaBlurX;
uniform float _RadiaBlurY;
uniform int _RadiaBlurLoop;
uniform float _RadiaBlurBlur;
out vec4 fragColor;
void main() {
    // Fewer than one sample reads the image as it is; more than 64 cost without showing.
    int samples = clamp(_RadiaBlurLoop, 1, 64);
    vec2 towardCentre = (vec2(_RadiaBlurX, _RadiaBlurY) - v_uv) * _RadiaBlurBlur;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < samples; ++i) {
        sum += texture(_MainTex, v_uv + towardCentre * float(i));
    }
    fragColor = sum / float(samples);
}
end
pass "COMBINE"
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
uniform sampler2D _SourceTex;
uniform float _RadiaBlurInstensity;
out vec4 fragColor;
void main() {
    fragColor = mix(texture(_SourceTex, v_uv), texture(_MainTex, v_uv), clamp(_RadiaBlurInstensity, 0.0, 1.0));
}
end
