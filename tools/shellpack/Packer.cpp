/*
 * Turns a folder of source files into package entries. packFolder gathers and sorts the paths,
 * then passes each file's bytes to packFile, which gets the kind from classify and settles the
 * entry's name and stored bytes. Checked formats are run through the engine's own parsers and
 * decoders, so a malformed file stops the packing with std::runtime_error before a writer is
 * returned. Only meshes are stored converted; other kinds keep the bytes as read.
 */
#include "tools/shellpack/Packer.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/assets/MeshFormat.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/ShaderSource.h"
#include "engine/pipeline/RenderPipelineFormat.h"
#include "engine/pipeline/VolumeProfileFormat.h"
#include "shell/render/pipeline/RenderFeatures.h"
#include "shell/render/pipeline/VolumeComponents.h"
#include "tools/shellpack/ObjImport.h"

namespace shellpack {

namespace fs = std::filesystem;
using engine::EntryKind;

namespace {

std::string lowerExtension(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

std::vector<uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read '" + path.string() + "'");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read error also ends the iterators, so without this test a file cut short would pass as
    // complete.
    if (in.bad()) throw std::runtime_error("cannot read '" + path.string() + "'");
    return bytes;
}

// Tests each part of the path, so "ui/.cache/a.png" is hidden by its folder. The path must be
// relative to the source folder, or a dot folder above it would hide everything.
bool hidden(const fs::path& relative) {
    return std::any_of(relative.begin(), relative.end(), [](const fs::path& part) {
        return part.string().starts_with(".") && part != "." && part != "..";
    });
}

}  // namespace

EntryKind classify(const fs::path& path, const std::vector<uint8_t>& content) {
    std::string ext = lowerExtension(path);
    std::string name = path.stem().string();
    if (ext == ".json") {
        std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
        nlohmann::json json;
        try {
            json = engine::ObjectTemplate::parseJson(text, name);
        } catch (const engine::TemplateError& e) {
            // Any JSON file, template or not: name the file, not a template.
            std::string what = e.what();
            if (std::string prefix = "template '" + name + "': "; what.starts_with(prefix))
                what.erase(0, prefix.size());
            throw std::runtime_error("'" + path.string() + "': " + what);
        }
        // An array or a plain value at the top level cannot carry the flag and becomes text, as
        // does an object with "template": false. Any flag that is not a boolean, such as 1, is an
        // error rather than text.
        auto flag = json.is_object() ? json.find("template") : json.end();
        if (flag != json.end() && !flag->is_boolean()) {
            throw std::runtime_error("'" + path.string() + "': \"template\" must be true or false");
        }
        if (flag != json.end() && flag->get<bool>()) {
            try {
                // Parsed only to check it; the result is dropped and the entry keeps the JSON as
                // written.
                engine::ObjectTemplate::fromJson(json, name);
            } catch (const engine::TemplateError& e) {
                throw std::runtime_error("'" + path.string() + "': " + e.what());
            }
            return EntryKind::Template;
        }
        return EntryKind::Text;
    }
    if (ext == ".png" || ext == ".jpg" || ext == ".jpeg") {
        try {
            engine::ImageCodec::decode(content, name);
        } catch (const engine::ImageError& e) {
            throw std::runtime_error("'" + path.string() + "': " + e.what());
        }
        return EntryKind::Texture;
    }
    if (ext == ".txt" || ext == ".lua" || ext == ".volume" || ext == ".pipeline") return EntryKind::Text;
    if (ext == ".shader") return EntryKind::Shader;
    if (ext == ".obj") return EntryKind::Mesh;
    if (ext == ".ttf" || ext == ".otf") {
        try {
            engine::Font(content, path.string(), 16);
        } catch (const engine::FontError& e) {
            throw std::runtime_error(e.what());
        }
        return EntryKind::Font;
    }
    return EntryKind::Bytes;
}

PackedEntry packFile(const fs::path& path, std::vector<uint8_t> content) {
    EntryKind kind = classify(path, content);
    std::string name = path.stem().string();
    if (kind == EntryKind::Shader) {
        std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
        try {
            // The declared name replaces the stem, so two shader files with different file names
            // can still clash in packFolder.
            name = engine::ShaderSource::parse(text, path.string()).name;
        } catch (const engine::ShaderError& e) {
            throw std::runtime_error(e.what());
        }
    }
    // classify calls these files plain text, so this check goes by extension. The components are
    // registered before the parse, and again for every such file, so registering must stand being
    // repeated.
    if (lowerExtension(path) == ".volume") {
        registerShellVolumeComponents();
        std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
        try {
            engine::parseVolumeProfile(text, name);
        } catch (const engine::VolumeProfileError& e) {
            throw std::runtime_error("'" + path.string() + "': " + e.what());
        }
    }
    if (lowerExtension(path) == ".pipeline") {
        registerShellVolumeComponents();
        registerShellRenderFeatures();
        std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
        try {
            engine::parseRenderPipeline(text, name, false);
        } catch (const engine::RenderPipelineError& e) {
            throw std::runtime_error("'" + path.string() + "': " + e.what());
        }
    }
    if (kind == EntryKind::Mesh) {
        std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
        // The OBJ text is replaced by the encoded mesh. `text` views the old bytes, which last
        // until the import and encoding are done.
        content = engine::encodeMesh(*importObj(text, path.string()));
    }
    return {kind, std::move(name), std::move(content)};
}

engine::PackageWriter packFolder(const fs::path& sourceDir, const fs::path& skip) {
    std::error_code error;
    if (!fs::exists(sourceDir, error)) {
        throw std::runtime_error("source folder '" + sourceDir.string() + "' does not exist");
    }
    if (!fs::is_directory(sourceDir, error))
        throw std::runtime_error("'" + sourceDir.string() + "' is not a folder");

    // Both sides are compared in canonical form, so a different spelling of the same path still
    // matches. The weak form also accepts a package that does not exist yet.
    fs::path skipKey = skip.empty() ? fs::path{} : fs::weakly_canonical(skip, error);
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(sourceDir); it != fs::recursive_directory_iterator();
         ++it) {
        fs::path relative = fs::relative(it->path(), sourceDir);
        if (hidden(relative)) {
            // Files below would be hidden by their path anyway; this saves walking the folder.
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file()) continue;
        if (!skipKey.empty()) {
            fs::path key = fs::weakly_canonical(it->path(), error);
            // With "out.pkg" as `skip`, "out.pkg.partial" beside it is left out too.
            if (key == skipKey || key.string() == skipKey.string() + ".partial") continue;
        }
        files.push_back(it->path());
    }
    // Directory iteration has no fixed order; sorting makes the same files give the same entry
    // order on every run.
    std::sort(files.begin(), files.end());

    engine::PackageWriter writer;
    // Kind and name together identify an entry: "a/Logo.png" and "b/Logo.jpg" clash as textures,
    // while "Logo.png" and "Logo.txt" can live side by side. The stored path lets the error name
    // the earlier file.
    std::map<std::pair<EntryKind, std::string>, fs::path> seen;
    for (const auto& file : files) {
        auto [kind, name, content] = packFile(file, readAll(file));
        auto [at, fresh] = seen.emplace(std::make_pair(kind, name), file);
        if (!fresh) {
            throw std::runtime_error("'" + at->second.string() + "' and '" + file.string() +
                                     "' would both be the " + engine::entryKindName(kind) + " '" + name +
                                     "'");
        }
        writer.add(name, kind, std::move(content));
    }
    return writer;
}

}  // namespace shellpack
