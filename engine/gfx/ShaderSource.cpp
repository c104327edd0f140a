/*
 * Turns the text of a shader file into a ShaderSource, line by line, and throws ShaderError at the
 * first thing it cannot accept. The run loop pulls lines through nextLine, which cuts them into
 * words, and acts on each directive; GLSL blocks go through the same reader but use its raw lines,
 * so the line count stays right across them. Pass directives write through a pointer to the pass
 * opened last, and a pass is checked when the next one opens or the text ends.
 */
#include "engine/gfx/ShaderSource.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>

#include "engine/gfx/ShaderIds.h"

namespace engine {

namespace {

// The result is a view into s, so it lives no longer than the text behind it; blanks alone give an
// empty view. Lines are split at \n only, so dropping \r here keeps it out of the words of files
// with \r\n endings.
std::string_view trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// An empty name is refused before s[0] is read. "_" alone passes, so parseKeywords picks that word
// out before it asks here.
bool validIdentifier(std::string_view s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// One row of a word table. Names must be lower case, because lookup lowers the word from the file
// but not the entry.
template <class Enum>
struct Named {
    const char* name;
    Enum value;
};

constexpr Named<BlendFactor> blendFactors[] = {
    {"zero", BlendFactor::Zero},         {"one", BlendFactor::One},
    {"srccolor", BlendFactor::SrcColor}, {"oneminussrccolor", BlendFactor::OneMinusSrcColor},
    {"srcalpha", BlendFactor::SrcAlpha}, {"oneminussrcalpha", BlendFactor::OneMinusSrcAlpha},
    {"dstcolor", BlendFactor::DstColor}, {"oneminusdstcolor", BlendFactor::OneMinusDstColor},
    {"dstalpha", BlendFactor::DstAlpha}, {"oneminusdstalpha", BlendFactor::OneMinusDstAlpha},
};

constexpr Named<CompareFunction> compareFunctions[] = {
    {"never", CompareFunction::Never},         {"less", CompareFunction::Less},
    {"equal", CompareFunction::Equal},         {"lequal", CompareFunction::LessEqual},
    {"greater", CompareFunction::Greater},     {"notequal", CompareFunction::NotEqual},
    {"gequal", CompareFunction::GreaterEqual}, {"always", CompareFunction::Always},
    {"off", CompareFunction::Always},
};

constexpr Named<CullMode> cullModes[] = {
    {"off", CullMode::Off}, {"front", CullMode::Front}, {"back", CullMode::Back}};

constexpr Named<int> queueNames[] = {
    {"background", 1000}, {"geometry", 2000}, {"alphatest", 2450}, {"transparent", 3000}, {"overlay", 4000}};

// Read both ways: lookup finds the type for a word, shaderPropertyTypeName the word for a type. A
// type left out here could not be declared and would be named "unknown".
constexpr Named<ShaderPropertyType> propertyTypes[] = {
    {"float", ShaderPropertyType::Float},   {"int", ShaderPropertyType::Int},
    {"vector", ShaderPropertyType::Vector}, {"color", ShaderPropertyType::Color},
    {"matrix", ShaderPropertyType::Matrix}, {"texture", ShaderPropertyType::Texture},
};

constexpr const char* textureDefaults[] = {"white", "black", "gray", "bump"};

// Good for one run: the position only moves forward and run moves the result out. Text and origin
// are held as views, so both must outlive the parser.
class Parser {
public:
    Parser(std::string_view text, std::string_view origin) : text_(text), origin_(origin) {}

    ShaderSource run() {
        while (nextLine()) {
            if (words_.empty()) continue;
            // Directives match in any letter case. The key is a copy because readBlock refills
            // words_, and the vertex and fragment branch still needs the key afterwards.
            const std::string key = lower(words_[0]);
            if (key == "shader") {
                expectCount(2, "shader \"Name\"");
                if (!source_.name.empty()) fail("a second shader line");
                source_.name = words_[1];
                if (source_.name.empty()) fail("the shader name is empty");
            } else if (key == "queue") {
                expectCount(2, "queue <number or name>[+/-offset]");
                source_.renderQueue = parseQueue(words_[1]);
            } else if (key == "property") {
                parseProperty();
            } else if (key == "keywords") {
                parseKeywords();
            } else if (key == "glsl") {
                expectCount(1, "glsl");
                if (pass_) fail("shared glsl belongs before the first pass");
                if (!source_.common.code.empty()) fail("a second shared glsl block");
                source_.common = readBlock();
            } else if (key == "pass") {
                if (words_.size() > 2) fail("expected: pass [\"Name\"]");
                // The open pass is checked and let go before the vector grows, since emplace_back
                // may move the passes and leave pass_ pointing at freed memory. The pointer is
                // taken anew right after.
                finishPass();
                source_.passes.emplace_back();
                pass_ = &source_.passes.back();
                passLine_ = line_;
                if (words_.size() == 2) pass_->name = words_[1];
            } else if (key == "vertex" || key == "fragment") {
                expectCount(1, key);
                if (!pass_) fail(key + " code belongs inside a pass");
                ShaderStageSource& stage = key == "vertex" ? pass_->vertex : pass_->fragment;
                if (!stage.code.empty()) fail("a second " + key + " block in this pass");
                stage = readBlock();
                // readBlock clears a block of blank lines, so such a block is caught here just
                // like one with no lines.
                if (stage.code.empty()) fail("the " + key + " block is empty");
            } else if (key == "blend" || key == "ztest" || key == "zwrite" || key == "cull" ||
                       key == "colormask") {
                if (!pass_) fail(key + " belongs inside a pass");
                parseState(key);
            } else {
                fail("unknown directive '" + words_[0] + "'");
            }
        }
        finishPass();
        if (source_.name.empty()) fail("no shader line names the shader", 0);
        if (source_.passes.empty()) fail("the shader has no pass", 0);
        return std::move(source_);
    }

private:
    // By default the message names the line read last. 0 leaves the line out, for errors about the
    // file as a whole, and a positive number points back to an earlier line, such as the one that
    // opened a pass. As this never returns, lookup needs no value after it.
    [[noreturn]] void fail(const std::string& message, int line = -1) const {
        int at = line < 0 ? line_ : line;
        std::string where = "shader '" + std::string(origin_) + "'";
        if (at > 0) where += ": line " + std::to_string(at);
        throw ShaderError(where + ": " + message);
    }

    void expectCount(size_t n, const std::string& form) const {
        if (words_.size() != n) fail("expected: " + form);
    }

    // Reads the next line and splits a directive line into words ("quoted words" stay whole);
    // comment lines and comments after a directive are dropped.
    bool nextLine() {
        // Greater, not equal: after a final \n one last empty line is still delivered, so "a\n"
        // gives "a", then "", then false. Without a final \n, pos_ lands one past the size and
        // reading ends there.
        if (pos_ > text_.size()) return false;
        size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        raw_ = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        ++line_;
        words_.clear();
        std::string_view rest = trim(raw_);
        if (size_t c = rest.find("//"); c != std::string_view::npos) rest = trim(rest.substr(0, c));
        size_t i = 0;
        while (i < rest.size()) {
            if (rest[i] == ' ' || rest[i] == '\t') {
                ++i;
                continue;
            }
            if (rest[i] == '"') {
                size_t close = rest.find('"', i + 1);
                if (close == std::string_view::npos) fail("a quote is not closed");
                // Empty quotes give an empty word that still counts, so shader "" fails on the
                // empty name and not on the word count.
                words_.emplace_back(rest.substr(i + 1, close - i - 1));
                i = close + 1;
                continue;
            }
            size_t j = rest.find_first_of(" \t", i);
            if (j == std::string_view::npos) j = rest.size();
            words_.emplace_back(rest.substr(i, j - i));
            i = j;
        }
        return true;
    }

    // GLSL up to a line that reads "end"; the engine writes the #version line itself.
    ShaderStageSource readBlock() {
        int opened = line_;
        ShaderStageSource stage;
        stage.firstLine = line_ + 1;
        while (true) {
            if (!nextLine()) fail("the block opened here has no end line", opened);
            std::string_view t = trim(raw_);
            // The line must be "end" alone, apart from blanks around it; "end;" is taken as code.
            if (t == "end") break;
            if (t.starts_with("#version")) fail("the engine writes the #version line; leave it out");
            stage.code.append(raw_);
            stage.code.push_back('\n');
        }
        if (trim(stage.code).empty()) stage.code.clear();
        return stage;
    }

    // The whole word must be a number: for 1.5x from_chars stops at the x, so ptr falls short of
    // the end and nothing is returned. A leading + or a number too large for a float gives nothing
    // as well.
    std::optional<float> number(std::string_view word) const {
        float value = 0;
        auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (ec != std::errc{} || ptr != word.data() + word.size()) return std::nullopt;
        return value;
    }

    // A miss throws with the table's words listed, for cull "(one of: off, front, back)", so
    // callers go on only with a value from the table.
    template <class Enum, size_t N>
    Enum lookup(const Named<Enum> (&table)[N], std::string_view word, const char* what) const {
        std::string key = lower(word);
        for (const auto& entry : table)
            if (key == entry.name) return entry.value;
        std::string choices;
        for (const auto& entry : table) choices += (choices.empty() ? "" : ", ") + std::string(entry.name);
        fail(std::string("unknown ") + what + " '" + std::string(word) + "' (one of: " + choices + ")");
    }

    // The number cut to a whole one, or nothing when that is no int (NaN, infinities, 1e30).
    static std::optional<int> wholeInt(float value) {
        constexpr float limit = 2147483648.0f;  // 2^31, exact in a float
        // Negated because NaN fails every comparison and must end up refused. The check comes
        // before the cast, as converting a float outside the int range is undefined. The cast cuts
        // towards zero: 2.9 gives 2 and -2.9 gives -2.
        if (!(value > -limit && value < limit)) return std::nullopt;
        return static_cast<int>(value);
    }

    // Splits the word at the first sign after its first character: geometry+10 gives the base
    // "geometry" and the offset 10, so 2010. The search starts at 1 so that the minus of -5 stays
    // with the number, which the range check then refuses. The base is tried as a number first,
    // then as a queue name.
    int parseQueue(std::string_view word) const {
        constexpr const char* outOfRange = "the queue must lie within 0..5000";
        size_t sign = word.find_first_of("+-", 1);
        std::string_view base = word.substr(0, sign);
        // 64 bits, since base and offset may each come near 2^31 and their sum could overflow an
        // int before the range check sees it.
        std::int64_t queue = 0;
        if (auto n = number(base)) {
            auto whole = wholeInt(*n);
            if (!whole) fail(outOfRange);
            queue = *whole;
        } else {
            queue = lookup(queueNames, base, "queue");
        }
        if (sign != std::string_view::npos) {
            auto offset = number(word.substr(sign + 1));
            if (!offset) fail("the queue offset must be a number");
            auto whole = wholeInt(*offset);
            if (!whole) fail(outOfRange);
            queue += word[sign] == '+' ? *whole : -std::int64_t{*whole};
        }
        if (queue < 0 || queue > 5000) fail(outOfRange);
        return static_cast<int>(queue);
    }

    void parseProperty() {
        if (words_.size() < 3) fail("expected: property <name> <type> [default]");
        ShaderPropertyDecl decl;
        decl.name = words_[1];
        if (!validIdentifier(decl.name)) fail("'" + decl.name + "' is not a GLSL name");
        for (const auto& p : source_.properties)
            if (p.name == decl.name) fail("property '" + decl.name + "' is declared twice");
        decl.type = lookup(propertyTypes, words_[2], "property type");
        decl.id = shaderPropertyId(decl.name);
        std::vector<float> values;
        if (decl.type == ShaderPropertyType::Texture) {
            if (words_.size() > 4) fail("expected: property <name> texture [white|black|gray|bump]");
            decl.texture = words_.size() == 4 ? lower(words_[3]) : "white";
            bool known = false;
            for (const char* t : textureDefaults) known = known || decl.texture == t;
            if (!known)
                fail("unknown default texture '" + words_[3] + "' (one of: white, black, gray, bump)");
        } else {
            for (size_t i = 3; i < words_.size(); ++i) {
                auto v = number(words_[i]);
                if (!v) fail("'" + words_[i] + "' is not a number");
                values.push_back(*v);
            }
        }
        // The count matters only when a default is given: a vector takes four numbers or none, a
        // matrix sixteen or none.
        size_t expected = 0;
        switch (decl.type) {
            case ShaderPropertyType::Float:
            case ShaderPropertyType::Int:
                expected = 1;
                break;
            case ShaderPropertyType::Vector:
            case ShaderPropertyType::Color:
                expected = 4;
                break;
            case ShaderPropertyType::Matrix:
                expected = 16;
                break;
            case ShaderPropertyType::Texture:
                break;
        }
        if (!values.empty() && values.size() != expected)
            fail("a " + std::string(shaderPropertyTypeName(decl.type)) + " default takes " +
                 std::to_string(expected) + " numbers");
        if (values.empty()) {
            // Colours default to white and matrices to identity; everything else to zeros.
            if (decl.type == ShaderPropertyType::Color) decl.value = {1, 1, 1, 1};
            if (decl.type == ShaderPropertyType::Matrix)
                decl.value[0] = decl.value[5] = decl.value[10] = decl.value[15] = 1;
        }
        for (size_t i = 0; i < values.size(); ++i) decl.value[i] = values[i];
        if (decl.type == ShaderPropertyType::Int) {
            // A default of 2.7 is stored as 2. A missing default is 0 and passes, so a failure
            // here means that words_[3] exists.
            auto whole = wholeInt(decl.value[0]);
            if (!whole) fail("'" + words_[3] + "' is out of range for an int");
            decl.value[0] = static_cast<float>(*whole);
        }
        source_.properties.push_back(std::move(decl));
    }

    // Each line makes one set, with "_" stored as -1. A keyword may belong to one set only, while
    // "_" may stand in several sets but once in each.
    void parseKeywords() {
        if (words_.size() < 2) fail("expected: keywords <NAME or _> ...");
        std::vector<int> set;
        for (size_t i = 1; i < words_.size(); ++i) {
            const std::string& word = words_[i];
            int id = -1;
            if (word != "_") {
                if (!validIdentifier(word)) fail("'" + word + "' is not a keyword name");
                id = shaderKeywordId(word);
            }
            for (const auto& other : source_.keywordSets)
                for (int k : other)
                    if (k == id && id >= 0) fail("keyword '" + word + "' is in two sets");
            for (int k : set)
                if (k == id) fail("'" + word + "' is twice in this set");
            set.push_back(id);
        }
        // A lone keyword is a switch: off unless something enables it.
        if (set.size() == 1 && set[0] >= 0) set.insert(set.begin(), -1);
        source_.keywordSets.push_back(std::move(set));
        // Checked after each set, so the product never gets far: eight sets of two reach 256 and
        // pass, a ninth makes 512 and fails.
        if (source_.variantCount() > 256) fail("the keyword sets allow more than 256 variants");
    }

    // Changes only the state the key names, so whatever a pass leaves out keeps its RenderState
    // default, and a repeated directive replaces the earlier one.
    void parseState(const std::string& key) {
        RenderState& s = pass_->state;
        if (key == "blend") {
            if (words_.size() == 2 && lower(words_[1]) == "off") {
                s.blend = false;
                s.srcBlend = BlendFactor::One;
                s.dstBlend = BlendFactor::Zero;
                return;
            }
            expectCount(3, "blend off | blend <source factor> <destination factor>");
            s.blend = true;
            s.srcBlend = lookup(blendFactors, words_[1], "blend factor");
            s.dstBlend = lookup(blendFactors, words_[2], "blend factor");
        } else if (key == "ztest") {
            expectCount(2, "ztest <function>");
            s.depthTest = lookup(compareFunctions, words_[1], "depth function");
        } else if (key == "zwrite") {
            expectCount(2, "zwrite on|off");
            std::string v = lower(words_[1]);
            if (v != "on" && v != "off") fail("expected: zwrite on|off");
            s.depthWrite = v == "on";
        } else if (key == "cull") {
            expectCount(2, "cull back|front|off");
            s.cull = lookup(cullModes, words_[1], "cull mode");
        } else {
            expectCount(2, "colormask <some of RGBA, or 0>");
            std::string v = lower(words_[1]);
            // Bit 0 is red, 1 green, 2 blue and 3 alpha: rgb gives 7 and ga gives 10. Order and
            // repeats make no difference.
            uint8_t mask = 0;
            if (v != "0") {
                for (char c : v) {
                    size_t bit = std::string_view("rgba").find(c);
                    if (bit == std::string_view::npos) fail("expected: colormask <some of RGBA, or 0>");
                    mask |= static_cast<uint8_t>(1u << bit);
                }
            }
            s.colorMask = mask;
        }
    }

    // Does nothing when no pass is open, which lets run call it before the first pass. A missing
    // block is reported at the line that opened the pass, as the reader is already beyond it.
    void finishPass() {
        if (!pass_) return;
        if (pass_->vertex.code.empty()) fail("the pass has no vertex block", passLine_);
        if (pass_->fragment.code.empty()) fail("the pass has no fragment block", passLine_);
        pass_ = nullptr;
    }

    std::string_view text_;
    std::string_view origin_;
    size_t pos_ = 0;
    int line_ = 0;
    std::string_view raw_;
    std::vector<std::string> words_;
    ShaderSource source_;
    // Points into source_.passes, so it must not be used across a growth of that vector.
    ShaderPassSource* pass_ = nullptr;
    int passLine_ = 0;
};

}  // namespace

const char* shaderPropertyTypeName(ShaderPropertyType type) {
    for (const auto& entry : propertyTypes)
        if (entry.value == type) return entry.name;
    return "unknown";
}

ShaderSource ShaderSource::parse(std::string_view text, std::string_view origin) {
    return Parser(text, origin).run();
}

// With no sets the product is 1, the single plain variant. parseKeywords never stores an empty
// set, which would make it 0.
size_t ShaderSource::variantCount() const {
    size_t n = 1;
    for (const auto& set : keywordSets) n *= set.size();
    return n;
}

}  // namespace engine
