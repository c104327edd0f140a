/*
 * Opens asset packages from a file path, a memory buffer or a stream, and turns their entries into
 * text, textures, templates, shaders, meshes and fonts. The public loaders funnel into load(),
 * which builds the reader, wraps it in a package and registers its shaders. A process-wide set of
 * file keys refuses a second load of a file while the first package holds it; unload() gives the
 * key back. The typed getters go through read(), which takes its own reference to the reader, and
 * they come back empty once the package is unloaded.
 */
#include "engine/assets/AssetPackage.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <span>

#include "engine/assets/MeshFormat.h"
#include "engine/assets/PackageReader.h"
#include "engine/core/Engine.h"
#include "engine/core/FileStream.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/ShaderLibrary.h"
#include "engine/net/ApplicationPackage.h"

namespace engine {

namespace {

// Files of the packages loaded in this process, by absolute, normalised path.
struct LoadedFiles {
    std::mutex mutex;
    std::set<std::string> keys;
};

// Never destroyed: packages held in other statics unload during the process's exit.
LoadedFiles& loadedFiles() {
    static LoadedFiles* files = new LoadedFiles;
    return *files;
}

// Resolves symlinks and dot segments so that different spellings of one file share a key: without
// symlinks, "/data/a/../ui.pkg" and "/data/ui.pkg" both give "/data/ui.pkg". The fallback works on
// the path text alone, without resolving links.
std::string fileKey(const std::string& path) {
    std::error_code error;
    auto canonical = std::filesystem::weakly_canonical(path, error);
    if (error) canonical = std::filesystem::absolute(path, error).lexically_normal();
    return canonical.string();
}

bool claimFile(const std::string& key) {
    auto& files = loadedFiles();
    std::lock_guard lock(files.mutex);
    // insert() reports false for a key already present. Test and insertion share one lock, so two
    // threads loading the same file cannot both win.
    return files.keys.insert(key).second;
}

void releaseFile(const std::string& key) {
    auto& files = loadedFiles();
    std::lock_guard lock(files.mutex);
    files.keys.erase(key);
}

// An asset package inside the application package is read whole, but the read stops at the first
// bytes when they are not a package signature: the reader then refuses those few bytes with its
// own message, and a large entry of something else is never buffered only to be refused.
std::vector<uint8_t> readPackagedEntry(const std::string& url) {
    std::vector<uint8_t> bytes;
    ApplicationPackage::streamUrl(url, [&](std::span<const uint8_t> chunk) {
        // Taken before the append: true means an earlier chunk already completed the signature and
        // it matched, so it is not compared again. While fewer bytes than a signature have
        // arrived, reading goes on.
        bool checked = bytes.size() >= packageSignature.size();
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        return checked || bytes.size() < packageSignature.size() ||
               std::equal(packageSignature.begin(), packageSignature.end(), bytes.begin());
    });
    return bytes;
}

std::string alreadyLoaded(const std::string& name) {
    return "package '" + name + "' is already loaded; unload it before loading the same file again";
}

}  // namespace

PackageLoad AssetPackage::loadFromFile(const std::string& path, ShaderLibrary* shaders) {
    // Inside an application package ("jar:file://…!/…", the streaming assets on
    // Android) the entry is read whole; the URL counts as its file.
    const bool packaged = path.rfind("jar:", 0) == 0;
    std::string key = packaged ? path : fileKey(path);
    // The key is claimed before the file is opened, so a duplicate load costs no I/O. From here on
    // each failure has to release it.
    if (!claimFile(key)) return {nullptr, alreadyLoaded(path)};
    std::shared_ptr<ReadStream> stream;
    try {
        if (packaged) {
            stream = std::make_unique<MemoryStream>(readPackagedEntry(path));
        } else {
            stream = std::make_unique<FileStream>(path);
        }
    } catch (const std::exception& e) {
        releaseFile(key);
        return {nullptr, e.what()};
    }
    // `claim` is false because the key is already held; claiming again would make this load refuse
    // itself. load() takes over releasing the key on failure.
    return load(std::move(stream), path, key, false, shaders);
}

PackageLoad AssetPackage::loadFromMemory(std::vector<uint8_t> bytes, std::string name,
                                         ShaderLibrary* shaders) {
    // The empty key stands for no file, so the same bytes can be loaded several times side by
    // side.
    return load(std::make_unique<MemoryStream>(std::move(bytes)), std::move(name), {}, false, shaders);
}

PackageLoad AssetPackage::loadFromStream(std::shared_ptr<ReadStream> stream, std::string name,
                                         ShaderLibrary* shaders) {
    if (!stream) return {nullptr, "package '" + name + "': no stream given"};
    std::string key;
    // Only a file stream has a path to guard against double loading; other streams keep an empty
    // key and skip the check.
    if (auto* file = dynamic_cast<FileStream*>(stream.get())) {
        if (name.empty()) name = file->path();
        key = fileKey(file->path());
    }
    if (name.empty()) name = "stream";
    return load(std::move(stream), std::move(name), key, true, shaders);
}

PackageLoad AssetPackage::load(std::shared_ptr<ReadStream> stream, std::string name, const std::string& key,
                               bool claim, ShaderLibrary* shaders) {
    // Returns before the try block on purpose: the catch below releases the key, which here still
    // belongs to the other package.
    if (claim && !key.empty() && !claimFile(key)) return {nullptr, alreadyLoaded(name)};
    try {
        if (!stream->isOpen()) throw IoError("package '" + name + "': the stream is closed");
        auto reader = std::make_shared<PackageReader>(std::move(stream), name);
        std::shared_ptr<AssetPackage> package(new AssetPackage(std::move(name), key, std::move(reader)));
        // A library passed by the caller wins over the current engine's. With neither, the package
        // still loads and its shaders are not registered.
        if (!shaders) {
            if (Engine* engine = Engine::currentOrNull()) shaders = &engine->services().get<ShaderLibrary>();
        }
        if (shaders) package->registerShaders(*shaders);
        return {std::move(package), {}};
    } catch (const std::exception& e) {
        if (!key.empty()) releaseFile(key);
        return {nullptr, e.what()};
    }
}

// A non-empty key must already be claimed, since unload() will release it.
AssetPackage::AssetPackage(std::string name, std::string fileKey, std::shared_ptr<PackageReader> reader)
    : name_(std::move(name)), fileKey_(std::move(fileKey)), reader_(std::move(reader)) {}

AssetPackage::~AssetPackage() {
    unload();
}

bool AssetPackage::isLoaded() const {
    return reader() != nullptr;
}

void AssetPackage::unload() {
    std::shared_ptr<PackageReader> reader;
    {
        std::lock_guard lock(mutex_);
        // Moving the pointer out under the lock lets one caller do the closing. A repeated
        // unload(), such as the destructor's, finds null and returns, so it cannot release a key
        // that a later package has claimed.
        reader = std::move(reader_);
        reader_.reset();
    }
    if (!reader) return;
    try {
        reader->close();
    } catch (const std::exception&) {
        // The stream is going away either way; a failed close of a read-only stream loses nothing.
    }
    // Released after close(), so a new load of the file cannot start while this one is still
    // closing.
    if (!fileKey_.empty()) releaseFile(fileKey_);
}

// Hands out a shared copy, so callers work without holding the mutex and the reader object
// outlives a concurrent unload().
std::shared_ptr<PackageReader> AssetPackage::reader() const {
    std::lock_guard lock(mutex_);
    return reader_;
}

bool AssetPackage::contains(const std::string& name) const {
    auto r = reader();
    return r && r->findAnyKind(name);
}

bool AssetPackage::contains(const std::string& name, EntryKind kind) const {
    auto r = reader();
    return r && r->find(name, kind);
}

std::vector<PackageEntry> AssetPackage::entries() const {
    auto r = reader();
    return r ? r->entries() : std::vector<PackageEntry>{};
}

std::optional<std::vector<uint8_t>> AssetPackage::read(const std::string& name, EntryKind kind) {
    auto r = reader();
    if (!r) return std::nullopt;
    const PackageEntry* entry = r->find(name, kind);
    // An unloaded package and a missing entry look the same to the caller.
    if (!entry) return std::nullopt;
    return r->read(*entry);
}

std::optional<std::string> AssetPackage::loadText(const std::string& name) {
    auto data = read(name, EntryKind::Text);
    if (!data) return std::nullopt;
    return std::string(data->begin(), data->end());
}

std::optional<std::vector<uint8_t>> AssetPackage::loadBytes(const std::string& name) {
    // An empty Bytes entry still counts as found; the Text entry is tried only when there is no
    // Bytes entry of that name.
    if (auto data = read(name, EntryKind::Bytes)) return data;
    return read(name, EntryKind::Text);
}

TexturePtr AssetPackage::loadTexture(const std::string& name) {
    auto data = read(name, EntryKind::Texture);
    if (!data) return nullptr;
    return ImageCodec::decode(*data, name);
}

std::shared_ptr<const ObjectTemplate> AssetPackage::loadTemplate(const std::string& name) {
    auto data = read(name, EntryKind::Template);
    if (!data) return nullptr;
    // The view borrows from `data`, which must stay alive until parse() returns.
    std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
    return std::make_shared<const ObjectTemplate>(ObjectTemplate::parse(text, name));
}

std::shared_ptr<Shader> AssetPackage::loadShader(const std::string& name) {
    auto data = read(name, EntryKind::Shader);
    if (!data) return nullptr;
    std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
    // The label names both package and entry: shader "glow" in package "ui" becomes "ui: glow".
    return Shader::fromText(text, name_ + ": " + name);
}

std::shared_ptr<Mesh> AssetPackage::loadMesh(const std::string& name) {
    auto data = read(name, EntryKind::Mesh);
    if (!data) return nullptr;
    return decodeMesh(*data, name);
}

std::shared_ptr<Font> AssetPackage::loadFont(const std::string& name, int pixelSize) {
    auto data = read(name, EntryKind::Font);
    if (!data) return nullptr;
    // The bytes are moved into the font, and each call reads the entry again and makes a separate
    // Font.
    auto font = std::make_shared<Font>(std::move(*data), name_ + ": " + name, pixelSize);
    font->setName(name);  // as the package's textures and text are named
    return font;
}

void AssetPackage::registerShaders(ShaderLibrary& shaders) {
    for (const auto& entry : entries()) {
        if (entry.kind != EntryKind::Shader) continue;
        // Caught per shader: if the second of three fails to parse, it is logged, the other two
        // are still added and the package load succeeds.
        try {
            shaders.add(loadShader(entry.name));
        } catch (const std::exception& e) {
            logRenderError(e.what());
        }
    }
}

}  // namespace engine
