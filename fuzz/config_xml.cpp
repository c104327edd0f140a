// The desktop "config.xml": values or a one-line warning, never anything else.
#include <cstdint>
#include <string_view>

#include "shell/boot/ConfigXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    LuaFramework::ConfigXml config = LuaFramework::ConfigXml::parse(text);
    if (config.read != config.warning.empty()) __builtin_trap();
    if (config.warning.find('\n') != std::string::npos) __builtin_trap();
    return 0;
}
