#pragma once

#include <string>
#include <string_view>

namespace engine {

// Shader property names and keyword names map to small dense integers once, so that per-frame
// code compares and indexes integers and never hashes a string. The two spaces are separate;
// both start at 0 and never forget a name, so an id stays valid for the life of the process.
int shaderPropertyId(std::string_view name);
const std::string& shaderPropertyName(int id);
int shaderPropertyCount();

int shaderKeywordId(std::string_view name);
const std::string& shaderKeywordName(int id);
int shaderKeywordCount();

}  // namespace engine
