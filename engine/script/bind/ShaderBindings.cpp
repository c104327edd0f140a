// Shaders and materials. Both are assets: a script's handle shares them with the renderers and
// passes that use them.
#include <string_view>

#include "engine/gfx/Material.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/Texture.h"
#include "engine/script/Binding.h"
#include "engine/script/bind/EngineBindings.h"
#include "engine/script/bind/ShaderTextureStack.h"

namespace engine::script {

namespace {

// Properties are named by text or by the id Shader.PropertyToID gave; per-frame scripts use ids.
int idOf(std::string_view name) {
    // The name overloads of Material's property methods below go through here, so a name and its
    // id reach the same property: SetFloat("_Cutoff", 0.5) does the same as
    // SetFloat(Shader.PropertyToID("_Cutoff"), 0.5). The lookup is repeated on each call, which is
    // the cost that scripts avoid by keeping the id.
    return Shader::propertyToID(name);
}

}  // namespace

// Registers Shader first, whose static functions set values and keywords shared by all shaders,
// then Material, whose methods work on one material. Property setters come in pairs, an overload
// taking an int id and one taking a name. When a new value type is added, both overloads are
// needed in each class, or scripts that hold ids and scripts that use names will not have the same
// reach.
void registerShaderClasses(ScriptState& state) {
    // Global setters accept an id or a name, but the global getters take names only, so a script
    // that cached an id still needs the text to read a value back. The name overloads pass the
    // text on to Shader itself and do not use idOf. Keywords are switched and queried by name as
    // well. Float and int have separate setters, and which one a script calls decides which of the
    // two the value is stored through.
    state.beginClass<Shader>("Engine.Shader")
        .base<Object>()
        .staticMethod<[](const std::string& name) { return Shader::find(name); }>("Find")
        .staticMethod<[](const std::string& name) { return Shader::propertyToID(name); }>("PropertyToID")
        .staticMethod<[](int id, float v) { Shader::setGlobalFloat(id, v); },
                      [](std::string_view name, float v) { Shader::setGlobalFloat(name, v); }>(
            "SetGlobalFloat")
        .staticMethod<[](int id, int v) { Shader::setGlobalInt(id, v); },
                      [](std::string_view name, int v) { Shader::setGlobalInt(name, v); }>("SetGlobalInt")
        .staticMethod<[](int id, Vec4 v) { Shader::setGlobalVector(id, v); },
                      [](std::string_view name, Vec4 v) { Shader::setGlobalVector(name, v); }>(
            "SetGlobalVector")
        .staticMethod<[](int id, Color v) { Shader::setGlobalColor(id, v); },
                      [](std::string_view name, Color v) { Shader::setGlobalColor(name, v); }>(
            "SetGlobalColor")
        .staticMethod<[](int id, const Matrix4x4& v) { Shader::setGlobalMatrix(id, v); },
                      [](std::string_view name, const Matrix4x4& v) { Shader::setGlobalMatrix(name, v); }>(
            "SetGlobalMatrix")
        .staticMethod<[](int id, ShaderTexture t) { Shader::setGlobalTexture(id, std::move(t)); },
                      [](std::string_view name, ShaderTexture t) {
                          // The texture argument is converted by Stack<ShaderTexture>, which
                          // accepts a Texture2D, a RenderTexture or nil. Nil arrives as an empty
                          // ShaderTexture and is passed on like any other value, not rejected as a
                          // bad argument. The parameter is this lambda's own copy, so moving it
                          // hands over its reference without touching the script's handle.
                          Shader::setGlobalTexture(name, std::move(t));
                      }>("SetGlobalTexture")
        .staticMethod<[](std::string_view name) { return Shader::getGlobalFloat(name); }>("GetGlobalFloat")
        .staticMethod<[](std::string_view name) { return Shader::getGlobalVector(name); }>("GetGlobalVector")
        .staticMethod<[](std::string_view name) { return Shader::getGlobalTexture(name); }>(
            "GetGlobalTexture")
        .staticMethod<[](std::string_view keyword) { Shader::enableKeyword(keyword); }>("EnableKeyword")
        .staticMethod<[](std::string_view keyword) { Shader::disableKeyword(keyword); }>("DisableKeyword")
        .staticMethod<[](std::string_view keyword) { return Shader::isKeywordEnabled(keyword); }>(
            "IsKeywordEnabled")
        .readonly<&Shader::passCount>("passCount")
        .readonly<&Shader::renderQueue>("renderQueue")
        .end();

    // "New" either wraps a shader or copies another material through the copy constructor, which
    // gives a distinct Material object. Both return a shared pointer, so the material stays alive
    // while a script, a renderer or a pass still holds it. Getters mirror the setters, with an id
    // and a name overload for each value type. "GetTexture" and "mainTexture" read through
    // getShaderTexture, so a render texture comes back as well as an ordinary one. The "color"
    // property uses the overloads without an id, whereas SetColor and GetColor say which property
    // they mean.
    state.beginClass<Material>("Engine.Material")
        .base<Object>()
        .staticMethod<[](ShaderPtr shader) { return std::make_shared<Material>(std::move(shader)); },
                      [](const Material& other) { return std::make_shared<Material>(other); }>("New")
        .property<&Material::shader, [](Material& m, ShaderPtr s) { m.setShader(std::move(s)); }>("shader")
        .property<[](const Material& m) { return m.color(); }, [](Material& m, Color c) { m.setColor(c); }>(
            "color")
        .property<[](const Material& m) { return m.getShaderTexture(Shader::propertyToID("_MainTex")); },
                  [](Material& m, ShaderTexture t) {
                      // "mainTexture" is a shortcut for the "_MainTex" property, so assigning it
                      // and calling SetTexture("_MainTex", t) change the same slot. The getter and
                      // setter must keep using the same name, or a script would read back
                      // something other than what it assigned. Assigning nil passes an empty
                      // ShaderTexture.
                      m.setTexture(Shader::propertyToID("_MainTex"), std::move(t));
                  }>("mainTexture")
        .property<&Material::renderQueue, &Material::setRenderQueue>("renderQueue")
        .readonly<&Material::passCount>("passCount")
        .method<[](Material& m, int id, float v) { m.setFloat(id, v); },
                [](Material& m, std::string_view name, float v) { m.setFloat(idOf(name), v); }>("SetFloat")
        .method<[](Material& m, int id, int v) { m.setInt(id, v); },
                [](Material& m, std::string_view name, int v) { m.setInt(idOf(name), v); }>("SetInt")
        .method<[](Material& m, int id, Vec4 v) { m.setVector(id, v); },
                [](Material& m, std::string_view name, Vec4 v) { m.setVector(idOf(name), v); }>("SetVector")
        .method<[](Material& m, int id, Color v) { m.setColor(id, v); },
                [](Material& m, std::string_view name, Color v) { m.setColor(idOf(name), v); }>("SetColor")
        .method<[](Material& m, int id, const Matrix4x4& v) { m.setMatrix(id, v); },
                [](Material& m, std::string_view name, const Matrix4x4& v) { m.setMatrix(idOf(name), v); }>(
            "SetMatrix")
        .method<[](Material& m, int id, ShaderTexture t) { m.setTexture(id, std::move(t)); },
                [](Material& m, std::string_view name, ShaderTexture t) {
                    // The order in which the two arguments are evaluated does not matter: idOf
                    // reads only the name, and the move concerns only t.
                    m.setTexture(idOf(name), std::move(t));
                }>("SetTexture")
        .method<[](Material& m, int id, Vec2 v) { m.setTextureScale(id, v); },
                [](Material& m, std::string_view name, Vec2 v) { m.setTextureScale(idOf(name), v); }>(
            "SetTextureScale")
        .method<[](Material& m, int id, Vec2 v) { m.setTextureOffset(id, v); },
                [](Material& m, std::string_view name, Vec2 v) { m.setTextureOffset(idOf(name), v); }>(
            "SetTextureOffset")
        .method<[](const Material& m, int id) { return m.getFloat(id); },
                [](const Material& m, std::string_view name) { return m.getFloat(idOf(name)); }>("GetFloat")
        .method<[](const Material& m, int id) { return m.getInt(id); },
                [](const Material& m, std::string_view name) { return m.getInt(idOf(name)); }>("GetInt")
        .method<[](const Material& m, int id) { return m.getVector(id); },
                [](const Material& m, std::string_view name) { return m.getVector(idOf(name)); }>("GetVector")
        .method<[](const Material& m, int id) { return m.getColor(id); },
                [](const Material& m, std::string_view name) { return m.getColor(idOf(name)); }>("GetColor")
        .method<[](const Material& m, int id) { return m.getMatrix(id); },
                [](const Material& m, std::string_view name) { return m.getMatrix(idOf(name)); }>("GetMatrix")
        .method<[](const Material& m, int id) { return m.getShaderTexture(id); },
                [](const Material& m, std::string_view name) { return m.getShaderTexture(idOf(name)); }>(
            "GetTexture")
        .method<[](const Material& m, int id) { return m.getTextureScale(id); },
                [](const Material& m, std::string_view name) { return m.getTextureScale(idOf(name)); }>(
            "GetTextureScale")
        .method<[](const Material& m, int id) { return m.getTextureOffset(id); },
                [](const Material& m, std::string_view name) { return m.getTextureOffset(idOf(name)); }>(
            "GetTextureOffset")
        .method<[](const Material& m, int id) { return m.hasProperty(id); },
                [](const Material& m, std::string_view name) { return m.hasProperty(idOf(name)); }>(
            "HasProperty")
        .method<[](Material& m, std::string_view k) { m.enableKeyword(k); }>("EnableKeyword")
        .method<[](Material& m, std::string_view k) { m.disableKeyword(k); }>("DisableKeyword")
        .method<[](const Material& m, std::string_view k) { return m.isKeywordEnabled(k); }>(
            "IsKeywordEnabled")
        .end();
}

}  // namespace engine::script
