/*
 * Loads each entry of an opened package with the loader that matches its kind and drops the
 * result, so all that counts is how each load ends. Control runs from the package's entry list
 * through one switch, with a separate try block around each entry. The package must still be
 * loaded when this is called.
 */
#pragma once

#include "engine/assets/AssetPackage.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/ShaderSource.h"

namespace fuzz {

// Reads every entry of a package as its kind (textures decoded, templates parsed, ...); damaged
// entries may throw only the errors their loaders document.
inline void readEveryEntry(engine::AssetPackage& package) {
    for (const engine::PackageEntry& entry : package.entries()) {
        // The try block sits inside the loop, so a damaged entry ends only its own load and the
        // next one is still read. An exception not caught below leaves the function.
        try {
            switch (entry.kind) {
                case engine::EntryKind::Texture:
                    package.loadTexture(entry.name);
                    break;
                case engine::EntryKind::Template:
                    package.loadTemplate(entry.name);
                    break;
                case engine::EntryKind::Text:
                    package.loadText(entry.name);
                    break;
                case engine::EntryKind::Bytes:
                    package.loadBytes(entry.name);
                    break;
                case engine::EntryKind::Shader:
                    package.loadShader(entry.name);
                    break;
                case engine::EntryKind::Mesh:
                    package.loadMesh(entry.name);
                    break;
                case engine::EntryKind::Font:
                    package.loadFont(entry.name);
                    break;
            }
        } catch (const engine::PackageError&) {
        } catch (const engine::ImageError&) {
        } catch (const engine::TemplateError&) {
        } catch (const engine::ShaderError&) {
        } catch (const engine::FontError&) {
        }
    }
}

}  // namespace fuzz
