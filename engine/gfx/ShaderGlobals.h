#pragma once

#include <cstdint>
#include <vector>

#include "engine/gfx/ShaderPropertyBlock.h"

namespace engine {

// Global shader properties and keywords: engine state that every draw sees beneath a
// material's own values (a material's value wins over a global one, a global one over the
// shader's default). One set for the process. Main thread.
class ShaderGlobals {
public:
    static ShaderGlobals& instance();

    ShaderPropertyBlock& properties() { return properties_; }
    const ShaderPropertyBlock& properties() const { return properties_; }

    void enableKeyword(int id);
    void disableKeyword(int id);
    bool isKeywordEnabled(int id) const {
        return id >= 0 && static_cast<size_t>(id) < keywords_.size() && keywords_[static_cast<size_t>(id)];
    }
    // Grows with every change of a keyword, so materials know when to choose their variant again.
    uint64_t keywordVersion() const { return keywordVersion_; }

    // Back to no properties and no keywords (tests start from here).
    void reset();

private:
    ShaderPropertyBlock properties_;
    std::vector<uint8_t> keywords_;  // by keyword id
    uint64_t keywordVersion_ = 0;
};

}  // namespace engine
