/*
 * Looks up a material's values and picks the shader variant to draw with. A number comes from the
 * material's own properties, else from the shader's declared default, else from a fixed fallback
 * in the getter; textures come from the material's own properties alone. Enabled keywords are kept
 * as a sorted list of ids, and changing the list or the shader raises a version number.
 * variantIndex() compares that version to decide whether its remembered choice still holds.
 */
#include "engine/gfx/Material.h"

#include <algorithm>
#include <atomic>

#include "engine/gfx/ShaderGlobals.h"
#include "engine/gfx/ShaderIds.h"
#include "engine/gfx/Texture.h"

namespace engine {

namespace {

// Atomic, so materials made on different threads still get different serials. Counting starts at
// 1.
uint64_t nextSerial() {
    static std::atomic<uint64_t> serial{1};
    return serial++;
}

const int colorId = shaderPropertyId("_Color");
const int mainTexId = shaderPropertyId("_MainTex");

}  // namespace

Material::Material(std::shared_ptr<Shader> shader) : shader_(std::move(shader)), serial_(nextSerial()) {
    if (shader_) setName(shader_->name());
}

// The copy gets a serial of its own, so the two can be told apart, and the remembered variant is
// not carried over.
Material::Material(const Material& other)
    : Asset(other),
      shader_(other.shader_),
      properties_(other.properties_),
      keywords_(other.keywords_),
      renderQueue_(other.renderQueue_),
      serial_(nextSerial()) {}

void Material::setShader(std::shared_ptr<Shader> shader) {
    shader_ = std::move(shader);
    // The same keywords may select another variant in the new shader. The version also covers a
    // new shader allocated at the old one's address, which comparing pointers would miss.
    ++keywordVersion_;
}

int Material::renderQueue() const {
    // A negative value means that the material sets no queue of its own; 0 counts as set.
    if (renderQueue_ >= 0) return renderQueue_;
    return shader_ ? shader_->renderQueue() : 2000;
}

// The pointer leads into the property block or the shader's declaration, so callers copy from it
// at once and do not keep it.
const float* Material::numbers(int id) const {
    if (const auto* v = properties_.find(id)) return v->numbers.data();
    if (shader_)
        if (const auto* decl = shader_->findProperty(id)) return decl->value.data();
    return nullptr;
}

float Material::getFloat(int id) const {
    const float* n = numbers(id);
    return n ? n[0] : 0.0f;
}

int Material::getInt(int id) const {
    // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int>(getFloat(id));
}

Vec4 Material::getVector(int id) const {
    const float* n = numbers(id);
    return n ? Vec4{n[0], n[1], n[2], n[3]} : Vec4{};
}

Color Material::getColor(int id) const {
    const float* n = numbers(id);
    return n ? Color{n[0], n[1], n[2], n[3]} : Color::white();
}

Matrix4x4 Material::getMatrix(int id) const {
    const float* n = numbers(id);
    if (!n) return Matrix4x4::identity();
    Matrix4x4 m;
    std::copy(n, n + 16, m.m.begin());
    return m;
}

std::shared_ptr<Texture> Material::getTexture(int id) const {
    return getShaderTexture(id).texture;
}

ShaderTexture Material::getShaderTexture(int id) const {
    const auto* v = properties_.find(id);
    return v ? v->texture : ShaderTexture{};
}

// Scale and offset share one vector, stored under an id derived from the texture's: (2, 2, 0.5, 0)
// is scale (2, 2) and offset (0.5, 0).
Vec2 Material::getTextureScale(int id) const {
    const float* n = numbers(ShaderPropertyBlock::scaleOffsetId(id));
    return n ? Vec2{n[0], n[1]} : Vec2{1, 1};
}

Vec2 Material::getTextureOffset(int id) const {
    const float* n = numbers(ShaderPropertyBlock::scaleOffsetId(id));
    return n ? Vec2{n[2], n[3]} : Vec2{};
}

bool Material::hasProperty(int id) const {
    return properties_.has(id) || (shader_ && shader_->findProperty(id));
}

Color Material::color() const {
    return getColor(colorId);
}
void Material::setColor(Color value) {
    setColor(colorId, value);
}
std::shared_ptr<Texture> Material::mainTexture() const {
    return getTexture(mainTexId);
}
void Material::setMainTexture(std::shared_ptr<Texture> texture) {
    setTexture(mainTexId, std::move(texture));
}

void Material::enableKeyword(std::string_view keyword) {
    int id = shaderKeywordId(keyword);
    auto it = std::lower_bound(keywords_.begin(), keywords_.end(), id);
    if (it != keywords_.end() && *it == id) return;
    // Inserting at the lower bound keeps the ids sorted, which the binary searches rely on: 5 goes
    // into {3, 7} before the 7.
    keywords_.insert(it, id);
    ++keywordVersion_;
}

void Material::disableKeyword(std::string_view keyword) {
    int id = shaderKeywordId(keyword);
    auto it = std::lower_bound(keywords_.begin(), keywords_.end(), id);
    if (it == keywords_.end() || *it != id) return;
    keywords_.erase(it);
    ++keywordVersion_;
}

bool Material::isKeywordEnabled(std::string_view keyword) const {
    return std::binary_search(keywords_.begin(), keywords_.end(), shaderKeywordId(keyword));
}

uint32_t Material::variantIndex() const {
    if (!shader_) return 0;
    uint64_t global = ShaderGlobals::instance().keywordVersion();
    // A new selection is made only when this material's keywords, the global keywords or the
    // shader changed since the last one. The method is const but writes these remembered values.
    if (chosenFor_ != keywordVersion_ || chosenForGlobal_ != global || chosenShader_ != shader_.get()) {
        chosen_ = shader_->selectVariant(keywords_);
        chosenFor_ = keywordVersion_;
        chosenForGlobal_ = global;
        chosenShader_ = shader_.get();
    }
    return chosen_;
}

}  // namespace engine
