/*
 * Turns a parsed shader source into compiled variants on demand, and forwards global properties
 * and keywords to the one ShaderGlobals. selectVariant folds one choice per keyword set into a
 * single number; variant and instancedVariant pass that number to build, which returns a cached
 * variant or compiles one. variantKeywords undoes the folding, so both must walk the sets in the
 * same order. The cache belongs to one generation of the graphics device and is dropped when that
 * changes.
 */
#include "engine/gfx/Shader.h"

#include <algorithm>

#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/ShaderGlobals.h"
#include "engine/gfx/ShaderIds.h"
#include "engine/gfx/ShaderLibrary.h"
#include "engine/gfx/ShaderVariant.h"

namespace engine {

Shader::Shader(ShaderSource source) : source_(std::move(source)) {
    setName(source_.name);
}

// Defined here because destroying variants_ needs the full ShaderVariant type, which the header
// only forward-declares.
Shader::~Shader() = default;

std::shared_ptr<Shader> Shader::fromText(std::string_view text, std::string_view origin) {
    return std::make_shared<Shader>(ShaderSource::parse(text, origin));
}

std::shared_ptr<Shader> Shader::find(std::string_view name) {
    return ShaderLibrary::current().find(name);
}

int Shader::propertyToID(std::string_view name) {
    return shaderPropertyId(name);
}

void Shader::setGlobalFloat(int id, float value) {
    ShaderGlobals::instance().properties().setFloat(id, value);
}
void Shader::setGlobalInt(int id, int value) {
    ShaderGlobals::instance().properties().setInt(id, value);
}
void Shader::setGlobalVector(int id, Vec4 value) {
    ShaderGlobals::instance().properties().setVector(id, value);
}
void Shader::setGlobalColor(int id, Color value) {
    ShaderGlobals::instance().properties().setColor(id, value);
}
void Shader::setGlobalMatrix(int id, const Matrix4x4& value) {
    ShaderGlobals::instance().properties().setMatrix(id, value);
}
void Shader::setGlobalTexture(int id, ShaderTexture texture) {
    ShaderGlobals::instance().properties().setTexture(id, std::move(texture));
}
void Shader::setGlobalTexture(std::string_view name, ShaderTexture texture) {
    setGlobalTexture(propertyToID(name), std::move(texture));
}

// Reads the first number whatever type was stored, so a global set as an int comes back as a
// float. Asking for an unknown name interns it and yields 0.
float Shader::getGlobalFloat(std::string_view name) {
    const auto* v = ShaderGlobals::instance().properties().find(propertyToID(name));
    return v ? v->numbers[0] : 0.0f;
}

Vec4 Shader::getGlobalVector(std::string_view name) {
    const auto* v = ShaderGlobals::instance().properties().find(propertyToID(name));
    return v ? Vec4{v->numbers[0], v->numbers[1], v->numbers[2], v->numbers[3]} : Vec4{};
}

ShaderTexture Shader::getGlobalTexture(std::string_view name) {
    const auto* v = ShaderGlobals::instance().properties().find(propertyToID(name));
    return v ? v->texture : ShaderTexture{};
}

void Shader::enableKeyword(std::string_view keyword) {
    ShaderGlobals::instance().enableKeyword(shaderKeywordId(keyword));
}
void Shader::disableKeyword(std::string_view keyword) {
    ShaderGlobals::instance().disableKeyword(shaderKeywordId(keyword));
}
bool Shader::isKeywordEnabled(std::string_view keyword) {
    return ShaderGlobals::instance().isKeywordEnabled(shaderKeywordId(keyword));
}

int Shader::findPass(std::string_view name) const {
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) ==
                          std::tolower(static_cast<unsigned char>(y));
               });
    };
    for (size_t i = 0; i < source_.passes.size(); ++i)
        if (same(source_.passes[i].name, name)) return static_cast<int>(i);
    return -1;
}

const ShaderPropertyDecl* Shader::findProperty(int id) const {
    for (const auto& p : source_.properties)
        if (p.id == id) return &p;
    return nullptr;
}

// The result is a mixed-radix number with the first set as its lowest digit. With sets of 2 and 3
// entries, choosing entries 1 and 2 gives 1 * 1 + 2 * 2 = 5. The binary search relies on
// materialKeywords being sorted.
uint32_t Shader::selectVariant(const std::vector<int>& materialKeywords) const {
    const ShaderGlobals& globals = ShaderGlobals::instance();
    uint32_t index = 0, stride = 1;
    for (const auto& set : source_.keywordSets) {
        uint32_t chosen = 0;
        for (uint32_t i = 0; i < set.size(); ++i) {
            int k = set[i];
            // A negative entry defines no keyword and never matches here, so it is chosen only
            // through the fallback to entry 0.
            if (k >= 0 && (std::binary_search(materialKeywords.begin(), materialKeywords.end(), k) ||
                           globals.isKeywordEnabled(k))) {
                chosen = i;
                break;
            }
        }
        index += chosen * stride;
        stride *= static_cast<uint32_t>(set.size());
    }
    return index;
}

// Peels the digits off again: with sets of 2 and 3 entries, 5 gives 5 % 2 = 1, then 5 / 2 = 2 and
// 2 % 3 = 2.
std::vector<int> Shader::variantKeywords(uint32_t variant) const {
    std::vector<int> keywords;
    for (const auto& set : source_.keywordSets) {
        int k = set[variant % set.size()];
        variant /= static_cast<uint32_t>(set.size());
        if (k >= 0) keywords.push_back(k);
    }
    return keywords;
}

// The shader keeps ownership; the pointer dies with the shader or when a build on a newer device
// empties the cache.
ShaderVariant* Shader::variant(int pass, uint32_t variant) {
    return build(pass, variant, false);
}

ShaderVariant* Shader::instancedVariant(int pass, uint32_t variant) {
    return build(pass, variant, true);
}

ShaderVariant* Shader::build(int pass, uint32_t variant, bool instanced) {
    GraphicsDevice* device = GraphicsDevice::current();
    // Nothing is marked as failed here, so a call made before a device exists can still succeed
    // later.
    if (!device || pass < 0 || pass >= passCount() || variant >= variantCount()) return nullptr;
    const size_t plainCount = source_.passes.size() * variantCount();
    // Programs of an earlier device went with its context: build again on this one.
    if (generation_ != device->generation()) {
        // Emptied first, since resize alone would keep the old variants when the size has not
        // changed.
        variants_.clear();
        variants_.resize(2 * plainCount);
        failed_.assign(variants_.size(), 0);
        generation_ = device->generation();
    }
    // With 2 passes of 6 variants plainCount is 12, so pass 1, variant 4 is slot 10 and its
    // instanced twin is slot 22.
    size_t slot = static_cast<size_t>(pass) * variantCount() + variant + (instanced ? plainCount : 0);
    if (variants_[slot]) return variants_[slot].get();
    // A failure is remembered until the device changes, so a broken pass is not compiled and
    // logged again on each request.
    if (failed_[slot]) return nullptr;
    // A pass that cannot be instanced is drawn one renderer at a time, which is no error.
    if (instanced && !ShaderProgram::canInstance(source_, static_cast<size_t>(pass))) {
        failed_[slot] = 1;
        return nullptr;
    }
    std::string error;
    auto program =
        ShaderProgram::build(source_, static_cast<size_t>(pass), variantKeywords(variant), error, instanced);
    if (!program) {
        failed_[slot] = 1;
        logRenderError(error + (instanced ? " (drawn one at a time)" : " (drawn with the error shader)"));
        return nullptr;
    }
    variants_[slot] = std::make_unique<ShaderVariant>(*this, pass, std::move(program), *device);
    return variants_[slot].get();
}

}  // namespace engine
