/*
 * Wraps a PCRE2 pattern for UTF-16 text: the constructor compiles it and allocates one block of
 * match data, and every search reuses that block. Searches take the JIT matcher when its
 * compilation succeeded and the interpreter otherwise.
 */
#include "shell/ui/Pattern16.h"

#include <stdexcept>
#include <string>

namespace GameLib::ui {

namespace {
std::string errorText(int code) {
    PCRE2_UCHAR16 buffer[256];
    // A negative result means the message could not be fetched whole; the loop then does not run
    // and the text stays empty.
    int n = pcre2_get_error_message_16(code, buffer, 256);
    std::string out;
    for (int i = 0; i < n; ++i) out.push_back(buffer[i] < 128 ? static_cast<char>(buffer[i]) : '?');
    return out;
}
}  // namespace

Pattern16::Pattern16(std::u16string_view pattern) {
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    code_ = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.data()), pattern.size(),
                             PCRE2_DOTALL | PCRE2_UTF, &error, &errorOffset, nullptr);
    if (!code_)
        throw std::logic_error("pattern does not compile at " + std::to_string(errorOffset) + ": " +
                               errorText(error));
    jit_ = pcre2_jit_compile_16(code_, PCRE2_JIT_COMPLETE) == 0;
    match_ = pcre2_match_data_create_from_pattern_16(code_, nullptr);
    if (!match_) {
        // A constructor that throws never reaches the destructor, so the compiled code has to be
        // freed here.
        pcre2_code_free_16(code_);
        throw std::bad_alloc();
    }
}

Pattern16::~Pattern16() {
    pcre2_match_data_free_16(match_);
    pcre2_code_free_16(code_);
}

const PCRE2_SIZE* Pattern16::search(std::u16string_view subject, size_t from) const {
    auto text = reinterpret_cast<PCRE2_SPTR16>(subject.data());
    // The subject is valid UTF-16 by contract, so the library's own check is skipped.
    int rc = jit_ ? pcre2_jit_match_16(code_, text, subject.size(), from, PCRE2_NO_UTF_CHECK, match_, nullptr)
                  : pcre2_match_16(code_, text, subject.size(), from, PCRE2_NO_UTF_CHECK, match_, nullptr);
    if (rc < 0) return nullptr;  // no match, or a match limit reached: treated as no further match
    // The offsets live in the shared match data and the next search overwrites them. A callback
    // given to forEachMatch must therefore not search with the same pattern, nor keep its Match.
    return pcre2_get_ovector_pointer_16(match_);
}

}  // namespace GameLib::ui
