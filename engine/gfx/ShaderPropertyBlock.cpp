/*
 * Holds property values in a vector sorted by id, so that lookups are binary searches. The setters
 * go through slot, which finds or inserts the entry and gives the block a fresh version, so
 * comparing versions is enough to notice a change. A texture's scale and offset live together in a
 * separate vector property, whose id is derived from the texture's name. The version counter and
 * the id cache are shared without a lock, so blocks must be changed on one thread.
 */
#include "engine/gfx/ShaderPropertyBlock.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/ShaderIds.h"
#include "engine/gfx/Texture.h"

namespace engine {

namespace {
// Shared by all blocks, so that no two states of any blocks have the same version.
uint64_t lastVersion = 0;
}  // namespace

ShaderPropertyBlock::Value& ShaderPropertyBlock::slot(int id, ShaderPropertyType type) {
    // Raised even when the new value equals the old one, since slot does not know what will be
    // written.
    version_ = ++lastVersion;
    auto it = std::lower_bound(values_.begin(), values_.end(), id,
                               [](const Value& v, int key) { return v.id < key; });
    if (it == values_.end() || it->id != id) {
        // Inserting at the lower bound keeps the order that find relies on. It can move the other
        // values, so references to them do not survive it.
        it = values_.insert(it, Value{});
        it->id = id;
    }
    // A property set as another type takes the new type whole.
    if (it->type != type) {
        it->numbers = {};
        it->texture = {};
    }
    it->type = type;
    return *it;
}

void ShaderPropertyBlock::setFloat(int id, float value) {
    slot(id, ShaderPropertyType::Float).numbers[0] = value;
}

void ShaderPropertyBlock::setInt(int id, int value) {
    // A float holds whole numbers exactly up to 16777216; 16777217 would be stored as 16777216.
    slot(id, ShaderPropertyType::Int).numbers[0] = static_cast<float>(value);
}

void ShaderPropertyBlock::setVector(int id, Vec4 value) {
    auto& n = slot(id, ShaderPropertyType::Vector).numbers;
    n[0] = value.x, n[1] = value.y, n[2] = value.z, n[3] = value.w;
}

void ShaderPropertyBlock::setColor(int id, Color value) {
    auto& n = slot(id, ShaderPropertyType::Color).numbers;
    n[0] = value.r, n[1] = value.g, n[2] = value.b, n[3] = value.a;
}

void ShaderPropertyBlock::setMatrix(int id, const Matrix4x4& value) {
    slot(id, ShaderPropertyType::Matrix).numbers = value.m;
}

ShaderTexture::ShaderTexture(const std::shared_ptr<TextureBase>& t) {
    if (!t) return;
    // The kind decides the cast, which is not checked at run time.
    if (t->kind() == TextureBase::Kind::Render)
        renderTexture = std::static_pointer_cast<RenderTexture>(t);
    else
        texture = std::static_pointer_cast<Texture>(t);
}

std::shared_ptr<TextureBase> ShaderTexture::base() const {
    if (texture) return texture;
    return renderTexture;
}

int ShaderTexture::width() const {
    return texture ? texture->width() : renderTexture ? renderTexture->width() : 0;
}

int ShaderTexture::height() const {
    return texture ? texture->height() : renderTexture ? renderTexture->height() : 0;
}

void ShaderPropertyBlock::setTexture(int id, ShaderTexture texture) {
    // An empty texture is stored too, so find then returns a value and not null.
    slot(id, ShaderPropertyType::Texture).texture = std::move(texture);
}

int ShaderPropertyBlock::scaleOffsetId(int textureId) {
    // Asked on every Set/GetTextureScale: remember the answers instead of building the name again.
    static std::unordered_map<int, int> ids;
    auto it = ids.find(textureId);
    // A texture named _MainTex, for instance, gets the id of _MainTex_ST. An id that has no name
    // throws std::out_of_range.
    if (it == ids.end())
        it = ids.emplace(textureId, shaderPropertyId(shaderPropertyName(textureId) + "_ST")).first;
    return it->second;
}

void ShaderPropertyBlock::setTextureScale(int textureId, Vec2 scale) {
    int id = scaleOffsetId(textureId);
    const Value* old = find(id);
    // The offset half is kept, or is 0 when nothing was set: after an offset of (0.5, 0), a scale
    // of (2, 2) stores (2, 2, 0.5, 0).
    Vec4 st =
        old ? Vec4{old->numbers[0], old->numbers[1], old->numbers[2], old->numbers[3]} : Vec4{1, 1, 0, 0};
    setVector(id, {scale.x, scale.y, st.z, st.w});
}

void ShaderPropertyBlock::setTextureOffset(int textureId, Vec2 offset) {
    int id = scaleOffsetId(textureId);
    const Value* old = find(id);
    Vec4 st =
        old ? Vec4{old->numbers[0], old->numbers[1], old->numbers[2], old->numbers[3]} : Vec4{1, 1, 0, 0};
    setVector(id, {st.x, st.y, offset.x, offset.y});
}

// The pointer is good until a property is added or the block is cleared.
const ShaderPropertyBlock::Value* ShaderPropertyBlock::find(int id) const {
    auto it = std::lower_bound(values_.begin(), values_.end(), id,
                               [](const Value& v, int key) { return v.id < key; });
    return it != values_.end() && it->id == id ? &*it : nullptr;
}

void ShaderPropertyBlock::clear() {
    values_.clear();
    version_ = ++lastVersion;
}

}  // namespace engine
