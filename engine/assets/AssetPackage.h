#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/PackageFormat.h"
#include "engine/core/Stream.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/Texture.h"

namespace engine {

class AssetPackage;
class Font;
class Mesh;
class PackageReader;
class ShaderLibrary;

// The outcome of loading a package: the package, or one line saying why not.
struct PackageLoad {
    std::shared_ptr<AssetPackage> package;
    std::string error;

    explicit operator bool() const { return package != nullptr; }
    AssetPackage* operator->() const { return package.get(); }
};

// A loaded asset package. Entries are read through the package's stream when asked for, so the
// file (or stream) stays open until unload() or destruction.
//
// A package file can be loaded only once at a time: loading a file that is already loaded, through
// its path or a file stream on it, fails until that package is unloaded.
//
// Loading registers the package's shaders with a shader library (Shader::find): the one given, else
// the current engine's. Loads off the main thread name their library (Services::share), since
// "current" is the main thread's; without either the shaders are only loaded on request.
//
// Lookups return null (or nullopt) for assets that are not in the package or after unload(); data
// that is in the package but damaged throws (PackageError, ImageError, TemplateError).
class AssetPackage {
public:
    static PackageLoad loadFromFile(const std::string& path, ShaderLibrary* shaders = nullptr);
    static PackageLoad loadFromMemory(std::vector<uint8_t> bytes, std::string name = "memory",
                                      ShaderLibrary* shaders = nullptr);
    // A FileStream (or a stream derived from it) counts as its file for the loaded-once rule. The
    // package reads through the stream, which may be shared with its giver, and closes it on unload.
    static PackageLoad loadFromStream(std::shared_ptr<ReadStream> stream, std::string name = {},
                                      ShaderLibrary* shaders = nullptr);

    ~AssetPackage();
    AssetPackage(const AssetPackage&) = delete;
    AssetPackage& operator=(const AssetPackage&) = delete;

    // The path, or the name given for memory and streams.
    const std::string& name() const { return name_; }
    bool isLoaded() const;
    // Closes the stream and frees the file for loading again; assets already loaded stay valid.
    void unload();

    bool contains(const std::string& name) const;
    bool contains(const std::string& name, EntryKind kind) const;
    std::vector<PackageEntry> entries() const;

    std::optional<std::string> loadText(const std::string& name);
    // A bytes entry of that name, else the raw content of a text entry.
    std::optional<std::vector<uint8_t>> loadBytes(const std::string& name);
    TexturePtr loadTexture(const std::string& name);
    std::shared_ptr<const ObjectTemplate> loadTemplate(const std::string& name);
    // A shader entry, by the shader's name; throws ShaderError when it does not parse.
    std::shared_ptr<Shader> loadShader(const std::string& name);
    // A mesh entry; throws PackageError when its bytes are not a mesh.
    std::shared_ptr<Mesh> loadMesh(const std::string& name);
    // A font entry at a pixel size (other sizes through Font::sized); throws FontError when its
    // bytes are not a scalable font.
    std::shared_ptr<Font> loadFont(const std::string& name, int pixelSize = 16);

private:
    AssetPackage(std::string name, std::string fileKey, std::shared_ptr<PackageReader> reader);
    static PackageLoad load(std::shared_ptr<ReadStream> stream, std::string name, const std::string& fileKey,
                            bool openFile, ShaderLibrary* shaders);
    std::shared_ptr<PackageReader> reader() const;
    std::optional<std::vector<uint8_t>> read(const std::string& name, EntryKind kind);
    // Every shader of a package is found by name once the package is loaded; an entry that
    // cannot be read is logged and left out.
    void registerShaders(ShaderLibrary& shaders);

    std::string name_;
    std::string fileKey_;  // empty unless loaded from a file
    mutable std::mutex mutex_;
    std::shared_ptr<PackageReader> reader_;
};

}  // namespace engine
