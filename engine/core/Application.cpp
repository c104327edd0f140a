/*
 * Translates platform names to kinds and back through one table, and derives the base folders that
 * an Application is then constructed with.
 */
#include "engine/core/Application.h"

#include <array>
#include <filesystem>

namespace engine {

namespace {
// Read in both directions, so names and kinds must each stay unique.
constexpr std::array<std::pair<std::string_view, PlatformKind>, 5> kKinds{{
    {"desktop", PlatformKind::Desktop},
    {"editor", PlatformKind::Editor},
    {"macos-editor", PlatformKind::MacosEditor},
    {"android", PlatformKind::Android},
    {"ios", PlatformKind::Ios},
}};

// "/a//" becomes "/a", while a lone "/" is kept.
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}
}  // namespace

std::optional<PlatformKind> parsePlatformKind(std::string_view text) {
    for (auto& [name, kind] : kKinds) {
        if (name == text) return kind;
    }
    return std::nullopt;
}

std::string_view platformKindName(PlatformKind kind) {
    for (auto& [name, k] : kKinds) {
        if (k == kind) return name;
    }
    // Reached only by a kind that the table lacks.
    return "desktop";
}

AppFolders AppFolders::forPlatform(PlatformKind kind, const std::string& dataFolder,
                                   const std::string& persistentFolder) {
    AppFolders f;
    std::error_code ec;
    auto absolute = std::filesystem::absolute(dataFolder, ec);
    // Trimmed after normalising, which keeps a trailing slash. If no absolute path can be made,
    // the folder is used as given; the persistent folder is never made absolute.
    f.dataPath = withoutTrailingSlash(ec ? dataFolder : absolute.lexically_normal().string());
    f.persistentDataPath = withoutTrailingSlash(persistentFolder);
    f.temporaryCachePath = f.persistentDataPath + "/cache";
    switch (kind) {
        case PlatformKind::Android:
            f.streamingAssetsPath = "jar:file://" + f.dataPath + "!/assets";
            break;
        case PlatformKind::Ios:
            f.streamingAssetsPath = f.dataPath + "/Raw";
            break;
        // Desktop and both editors.
        default:
            f.streamingAssetsPath = f.dataPath + "/StreamingAssets";
            break;
    }
    return f;
}

Application::Application(PlatformKind kind, AppFolders folders)
    : platform_(kind), folders_(std::move(folders)) {}

}  // namespace engine
