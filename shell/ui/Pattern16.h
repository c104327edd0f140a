#pragma once

#include <cstddef>
#include <string_view>

// PCRE2's 16-bit library: subjects are UTF-16, and every offset it reports is a code unit.
#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 16
#endif
#include <pcre2.h>

namespace GameLib::ui {

// One compiled pattern over UTF-16 text. "." also matches line breaks; \s and \d are ASCII only,
// as the text generator reads its tags.
// Compiled (and JIT-compiled where the platform allows) at construction; matching is main-thread
// only because the match data is kept with the pattern to spare an allocation per search.
class Pattern16 {
public:
    explicit Pattern16(std::u16string_view pattern);
    ~Pattern16();
    Pattern16(const Pattern16&) = delete;
    Pattern16& operator=(const Pattern16&) = delete;

    // One match: the offsets of the whole match (group 0) and its groups, in code units.
    class Match {
    public:
        size_t start(int group = 0) const { return ovector_[2 * group]; }
        size_t end(int group = 0) const { return ovector_[2 * group + 1]; }
        size_t length(int group = 0) const { return end(group) - start(group); }
        std::u16string_view group(std::u16string_view subject, int n) const {
            return subject.substr(start(n), length(n));
        }

    private:
        friend class Pattern16;
        explicit Match(const PCRE2_SIZE* ovector) : ovector_(ovector) {}
        const PCRE2_SIZE* ovector_;
    };

    // Calls `f(match)` for every non-overlapping match, left to right. The subject must be valid
    // UTF-16 (as text converted from UTF-8 always is).
    template <class F>
    void forEachMatch(std::u16string_view subject, F&& f) const {
        size_t at = 0;
        while (at <= subject.size()) {
            const PCRE2_SIZE* ov = search(subject, at);
            if (!ov) return;
            f(Match(ov));
            // None of the client's patterns matches empty text; step on anyway so one never loops.
            at = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
        }
    }

    bool jitCompiled() const { return jit_; }

private:
    const PCRE2_SIZE* search(std::u16string_view subject, size_t from) const;

    pcre2_code_16* code_ = nullptr;
    pcre2_match_data_16* match_ = nullptr;
    bool jit_ = false;
};

}  // namespace GameLib::ui
