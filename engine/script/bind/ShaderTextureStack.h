#pragma once

// What a texture property holds, as scripts see it: a Texture2D, a RenderTexture, or nil.
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/ShaderPropertyBlock.h"
#include "engine/gfx/Texture.h"
#include "engine/script/Stack.h"

namespace engine::script {

template <>
struct Stack<ShaderTexture> {
    using Image = Stack<std::shared_ptr<Texture>>;
    using Target = Stack<std::shared_ptr<RenderTexture>>;

    // A render texture's depth reads as the render texture itself.
    static void push(lua_State* L, const ShaderTexture& t) {
        if (t.texture) {
            Image::push(L, t.texture);
        } else {
            Target::push(L, t.renderTexture);
        }
    }
    static bool is(lua_State* L, int i) { return Image::is(L, i) || Target::is(L, i); }
    static ShaderTexture check(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return {};
        if (detail::isObject<RenderTexture>(L, i)) return Target::check(L, i);
        if (detail::isObject<Texture>(L, i)) return Image::check(L, i);
        detail::badArgument(i, name());
    }
    static const char* name() { return "Texture2D or RenderTexture"; }
};

}  // namespace engine::script
