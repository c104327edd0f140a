/*
 * Keeps keyword flags in a vector indexed by id, grown on demand.
 */
#include "engine/gfx/ShaderGlobals.h"

namespace engine {

ShaderGlobals& ShaderGlobals::instance() {
    static ShaderGlobals globals;
    return globals;
}

void ShaderGlobals::enableKeyword(int id) {
    if (id < 0 || isKeywordEnabled(id)) return;
    if (static_cast<size_t>(id) >= keywords_.size()) keywords_.resize(static_cast<size_t>(id) + 1, 0);
    keywords_[static_cast<size_t>(id)] = 1;
    ++keywordVersion_;
}

void ShaderGlobals::disableKeyword(int id) {
    if (!isKeywordEnabled(id)) return;
    keywords_[static_cast<size_t>(id)] = 0;
    ++keywordVersion_;
}

void ShaderGlobals::reset() {
    properties_.clear();
    keywords_.clear();
    // The version moves on rather than back to 0, so one remembered before the reset does not
    // match again.
    ++keywordVersion_;
}

}  // namespace engine
