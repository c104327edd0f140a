/*
 * Static helpers for the shell: platform paths, log forwarding, number conversion, random values,
 * MD5, scene lookups and environment checks. The three path getters build their string on first
 * use and keep it until ResetStaticState clears it, so they depend on the engine being up at the
 * first call. The log methods prefer GameLog and fall back to the engine log, then to stderr.
 * Conversions and file readers report bad input by throwing, while the scene lookups answer null.
 * Random values come from one generator shared under a lock.
 */
#include "shell/boot/Util.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/pipeline/AdditionalCameraData.h"
#include "shell/boot/AppConst.h"
#include "shell/log/GameLog.h"

namespace LuaFramework {

namespace {

const engine::Application& application() {
    return engine::Engine::current().application();
}

void toConsole(engine::LogType type, const std::string& text) {
    // Messages may come before the engine exists or after it is gone; stderr takes them then.
    if (auto* engine = engine::Engine::currentOrNull()) {
        engine->log().write(type, text);
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

// ---- number conversion

std::string_view trimmed(std::string_view text) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The text without surrounding blanks and without one leading "+".
std::string_view numberBody(const std::string& text) {
    std::string_view body = trimmed(text);
    // std::from_chars accepts no leading plus, so "+5" becomes "5". The sign check keeps "+-5"
    // whole; stripped, it would pass as -5.
    if (body.size() > 1 && body.front() == '+' && body[1] != '+' && body[1] != '-') body.remove_prefix(1);
    return body;
}

[[noreturn]] void notANumber(const char* operation, const std::string& text) {
    throw std::invalid_argument(std::string(operation) + ": \"" + text + "\" is not a number");
}

// A decimal number written plainly or with an exponent; no hex, no inf or nan.
template <class Real>
Real parseReal(const char* operation, const std::string& text) {
    std::string_view digits = numberBody(text);
    // std::from_chars would also accept "inf" and "nan", so the characters are checked first.
    bool plain = !digits.empty() && std::ranges::all_of(digits, [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    });
    Real value{};
    if (plain) {
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error == std::errc::result_out_of_range) {
            throw std::out_of_range(std::string(operation) + ": \"" + text + "\" is out of range");
        }
        // The whole text must be used up: "1.5.2" passes the character check, but parsing stops
        // before ".2" and it is refused.
        if (error == std::errc() && end == digits.data() + digits.size()) return value;
    }
    notANumber(operation, text);
}

// An integer text is taken exactly; anything else goes through a double.
template <class Integer>
Integer toInteger(const char* operation, const NumberOrText& o) {
    if (const auto* text = std::get_if<std::string>(&o)) {
        // Parsing directly keeps large values that a double would round: "9007199254740993" stays
        // exact, where a double gives ...992. "1e3" stops at the "e" here and becomes 1000 through
        // the double path below.
        std::string_view digits = numberBody(*text);
        Integer exact{};
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), exact);
        if (!digits.empty() && end == digits.data() + digits.size()) {
            if (error == std::errc()) return exact;
            if (error == std::errc::result_out_of_range) {
                throw std::out_of_range(std::string(operation) + ": \"" + *text + "\" is out of range");
            }
        }
    }
    double value = std::holds_alternative<double>(o) ? std::get<double>(o)
                                                     : parseReal<double>(operation, std::get<std::string>(o));
    double rounded = std::nearbyint(value);  // the default rounding mode: halves to even
    // The upper bound 2^(bits-1) is exact as a double, and so is the lower one.
    constexpr double upper = -static_cast<double>(std::numeric_limits<Integer>::min());
    // Written as a negation so that NaN, which fails both comparisons, is refused too. For 32
    // bits, 2147483647.4 rounds to the largest value and passes, while 2147483647.5 rounds to
    // 2147483648 and throws. The cast below is undefined outside this range.
    if (!(rounded >= -upper && rounded < upper)) {
        throw std::out_of_range(std::string(operation) + ": " + std::to_string(value) + " is out of range");
    }
    return static_cast<Integer>(rounded);
}

// ---- random numbers

struct SharedGenerator {
    // Guards the engine below, whose state changes with each draw; take it before drawing.
    std::mutex lock;
    std::mt19937 engine{std::random_device{}()};
};

SharedGenerator& generator() {
    // Built and seeded at the first call; the language makes this initialization thread-safe.
    static SharedGenerator shared;
    return shared;
}

// ---- MD5

class Md5 {
public:
    // The context belongs to the unique_ptr before the check runs, so it is freed even when this
    // constructor throws.
    Md5() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
        if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_md5(), nullptr) != 1) {
            throw std::runtime_error("MD5 is not available");
        }
    }
    void add(const void* data, size_t size) {
        if (EVP_DigestUpdate(context_.get(), data, size) != 1) throw std::runtime_error("MD5 update failed");
    }
    // Finishes the digest, so call it once, after the last add. Each byte gives two digits, high
    // half first: 0xAF becomes "af", and the 16 bytes of MD5 give 32 characters.
    std::string hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        if (EVP_DigestFinal_ex(context_.get(), digest, &size) != 1)
            throw std::runtime_error("MD5 final failed");
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string text;
        for (unsigned int i = 0; i < size; ++i) {
            text.push_back(kDigits[digest[i] >> 4]);
            text.push_back(kDigits[digest[i] & 15]);
        }
        return text;
    }

private:
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context_;
};

bool isNonEmptyFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return false;
    // When is_empty fails it returns false, which alone would read as non-empty; the ec test turns
    // that into a no.
    return !std::filesystem::is_empty(folder, ec) && !ec;
}

}  // namespace

// ---- paths

const std::string& Util::DataPath() {
    if (_dataPath.empty()) {
        const auto& app = application();
        if (app.isMobilePlatform()) {
            _dataPath = app.persistentDataPath() + "/" + AppConst::VersionFolderName() + "/";
        } else if (app.platform() == engine::PlatformKind::MacosEditor) {
            const std::string& data = app.dataPath();
            // Steps up one folder and keeps the slash: "/work/client/Assets" gives
            // "/work/client/", and the version folder goes next to Assets. Without a slash the
            // result is relative.
            size_t lastSlash = data.rfind('/');
            std::string parent =
                lastSlash == std::string::npos ? std::string() : data.substr(0, lastSlash + 1);
            _dataPath = parent + AppConst::VersionFolderName() + "/";
        } else {
            _dataPath = app.dataPath() + "/StreamingAssets/";
        }
    }
    return _dataPath;
}

const std::string& Util::GetRelativePath() {
    if (_relativePath.empty()) {
        const auto& app = application();
        // Tested first, so an editor gets its project folder whatever the later branches would
        // say.
        if (app.isEditor()) {
            std::string cwd = std::filesystem::current_path().string();
            // Windows returns backslashes, which do not belong in a file URL.
            std::ranges::replace(cwd, '\\', '/');
            _relativePath = "file://" + cwd + "/Assets/StreamingAssets/";
        } else if (app.isMobilePlatform()) {
            _relativePath = "file:///" + DataPath();
        } else {
            _relativePath = "file://" + app.streamingAssetsPath() + "/";
        }
    }
    return _relativePath;
}

const std::string& Util::AppContentPath() {
    if (_contentPath.empty()) {
        const auto& app = application();
        switch (app.platform()) {
            case engine::PlatformKind::Ios:
                _contentPath = app.dataPath() + "/Raw/";
                break;
            case engine::PlatformKind::Android:
                // Addresses the assets folder inside the application package. It is a URL, so
                // ordinary file calls cannot open it.
                _contentPath = "jar:file://" + app.dataPath() + "!/assets/";
                break;
            default:
                _contentPath = app.dataPath() + "/StreamingAssets/";
                break;
        }
    }
    return _contentPath;
}

std::string Util::GetFileText(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        // Saved at once, because building the message may allocate and change errno.
        int cause = errno;
        throw std::runtime_error("GetFileText: cannot open " + path + ": " + std::strerror(cause));
    }
    std::string text;
    char buffer[16384];
    while (size_t got = std::fread(buffer, 1, sizeof buffer, file.get())) text.append(buffer, got);
    // fread returns 0 both at the end and on an error; only ferror tells a complete text from a
    // cut one.
    if (std::ferror(file.get())) {
        int cause = errno;
        throw std::runtime_error("GetFileText: cannot read " + path + ": " + std::strerror(cause));
    }
    return text;
}

void Util::ResetStaticState() {
    // The getters return references to these strings, so a caller still holding one sees it
    // emptied here and refilled at the next call.
    _dataPath.clear();
    _relativePath.clear();
    _contentPath.clear();
}

// ---- log forwarding

void Util::Log(const std::string& str) {
    // Driver creates the GameLog during the boot in some player modes only, so its absence is a
    // normal state.
    if (GameLog::instance) {
        GameLog::instance->Info(str);
    } else {
        toConsole(engine::LogType::Log, str);
    }
}

void Util::LogWarning(const std::string& str) {
    if (GameLog::instance) {
        GameLog::instance->Warin(str);
    } else {
        toConsole(engine::LogType::Warning, str);
    }
}

void Util::LogError(const std::string& str) {
    if (GameLog::instance) {
        GameLog::instance->Error(str);
    } else {
        toConsole(engine::LogType::Error, str);
    }
}

// ---- numbers

int32_t Util::Int(const NumberOrText& o) {
    return toInteger<int32_t>("Int", o);
}

int64_t Util::Long(const NumberOrText& o) {
    return toInteger<int64_t>("Long", o);
}

float Util::Float(const NumberOrText& o) {
    // Text is parsed straight to float, while a number is narrowed from double; both are then
    // rounded to two decimals.
    float single = std::holds_alternative<double>(o) ? static_cast<float>(std::get<double>(o))
                                                     : parseReal<float>("Float", std::get<std::string>(o));
    double value = single;
    // Beyond this every double is an integer already, and scaling could overflow.
    if (!std::isfinite(value) || std::fabs(value) >= 1e16) return single;
    // 3.14159 becomes 3.14. Exact halves go to the even digit: 0.125 gives 12.5, then 12, then
    // 0.12, while 0.375 gives 0.38.
    return static_cast<float>(std::nearbyint(value * 100.0) / 100.0);
}

int Util::Random(int min, int max) {
    if (min > max) std::swap(min, max);
    // The upper end is excluded, so Random(1, 4) gives 1 to 3. With equal bounds max - 1 would
    // fall below min, which the distribution forbids, so the bound itself is returned.
    if (min == max) return min;
    auto& shared = generator();
    std::lock_guard lock(shared.lock);
    return std::uniform_int_distribution<int>(min, max - 1)(shared.engine);
}

float Util::Random(float min, float max) {
    if (min > max) std::swap(min, max);
    // A whole number of steps from 0 to 2^24, both ends included.
    constexpr uint32_t steps = 1u << 24;
    // Drawn in its own block so that the lock is released before the arithmetic. Float holds each
    // integer up to 2^24 exactly, so no step is lost in the cast.
    uint32_t step;
    {
        auto& shared = generator();
        std::lock_guard lock(shared.lock);
        step = std::uniform_int_distribution<uint32_t>(0, steps)(shared.engine);
    }
    // With bounds 0 and 10, step 2^23 is half of the steps and gives 5. Rounding could push a
    // result just past a bound, hence the clamp.
    float value = min + (max - min) * (static_cast<float>(step) / static_cast<float>(steps));
    return std::clamp(value, min, max);
}

std::string Util::Uid(const std::string& uid) {
    // "a_b_12" gives "12", a text without an underscore comes back whole, and one that ends in an
    // underscore gives an empty string.
    size_t last = uid.rfind('_');
    return last == std::string::npos ? uid : uid.substr(last + 1);
}

int64_t Util::GetTime() {
    using namespace std::chrono;
    // Milliseconds of the system clock, which can be set back or forward, so differences are not a
    // reliable duration.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// ---- scene objects

engine::GameObject* Util::Child(engine::Transform* go, std::string_view subnode) {
    if (!go) return nullptr;
    engine::Transform* found = go->find(subnode);
    return found ? found->gameObject() : nullptr;
}

engine::GameObject* Util::Child(engine::GameObject* go, std::string_view subnode) {
    return go ? Child(go->transform(), subnode) : nullptr;
}

engine::GameObject* Util::Peer(engine::Transform* go, std::string_view subnode) {
    // A sibling is looked up as a child of the parent; a null parent ends in null through Child.
    return go ? Child(go->parent(), subnode) : nullptr;
}

engine::GameObject* Util::Peer(engine::GameObject* go, std::string_view subnode) {
    return go ? Peer(go->transform(), subnode) : nullptr;
}

void Util::ClearChild(engine::GameObject* go) {
    if (!go) return;
    // Destruction detaches children; walk a copy.
    std::vector<engine::Transform*> children = go->transform()->children();
    for (engine::Transform* child : children) engine::GameObject::destroy(child->gameObject());
}

// ---- MD5

std::string Util::md5(std::string_view source) {
    Md5 digest;
    digest.add(source.data(), source.size());
    return digest.hex();
}

std::string Util::md5file(const std::string& file) {
    try {
        std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(file.c_str(), "rb"), std::fclose);
        if (!in) {
            int cause = errno;
            throw std::runtime_error("cannot open " + file + ": " + std::strerror(cause));
        }
        Md5 digest;
        // Hashing in blocks keeps memory use constant for large files and gives the same digest as
        // md5 over the whole content.
        char buffer[65536];
        while (size_t got = std::fread(buffer, 1, sizeof buffer, in.get())) digest.add(buffer, got);
        if (std::ferror(in.get())) {
            int cause = errno;
            throw std::runtime_error("cannot read " + file + ": " + std::strerror(cause));
        }
        return digest.hex();
    } catch (const std::exception& e) {
        // Wraps failures to open, read or hash alike, so callers see one exception type with one
        // prefix.
        throw std::runtime_error(std::string("md5file() fail, error:") + e.what());
    }
}

// ---- environment

bool Util::NetAvailable() {
    return application().internetReachability() != engine::NetworkReachability::NotReachable;
}

bool Util::IsWifi() {
    // Stricter than NetAvailable: a connection over mobile data is available but gives false here.
    return application().internetReachability() == engine::NetworkReachability::ViaLocalAreaNetwork;
}

int Util::CheckRuntimeFile() {
    const auto& app = application();
    // The check concerns the editor's project folders; elsewhere it reports success without
    // looking.
    if (!app.isEditor()) return 0;
    std::filesystem::path assets = app.dataPath() + "/StreamingAssets/";
    std::error_code ec;
    // The first failure decides: -1 for an empty or missing asset folder or no files.txt, and -2
    // below for the binding sources. An error during the lookup counts as missing.
    if (!isNonEmptyFolder(assets) || !std::filesystem::exists(assets / "files.txt", ec)) return -1;
    if (!isNonEmptyFolder(AppConst::FrameworkRoot() + std::string(BindingSourceDir))) return -2;
    return 0;
}

}  // namespace LuaFramework

namespace LuaFramework {

engine::AdditionalCameraData* Util::GetPipelineCameraData(engine::Camera& camera) {
    return engine::AdditionalCameraData::of(camera);
}

}  // namespace LuaFramework
