// Engines made side by side in one process (tests, benchmarks) keep their shader libraries and
// glyph atlases apart.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/gfx/GlyphAtlas.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/ShaderLibrary.h"
#include "engine/ui/TextGenerator.h"

namespace engine::ui::test {
namespace {

// Nothing is drawn with this shader. It only has to be accepted by addSource and be found again by
// the name in its first line.
constexpr const char* flatShader =
    "shader \"Test/Own\"\npass\nvertex\nvoid main(){}\nend\nfragment\nvoid main(){}\nend\n";

TEST(EngineServices, TwoEnginesHaveTheirOwnShaderLibraries) {
    Engine first(EngineOptions::manual()), second(EngineOptions::manual());
    ASSERT_TRUE(first.services().get<ShaderLibrary>().addSource(flatShader, "test"));
    EXPECT_NE(&first.services().get<ShaderLibrary>(), &second.services().get<ShaderLibrary>());
    // The serials must differ too, so the two libraries can be told apart by number as well as by
    // address.
    EXPECT_NE(first.services().get<ShaderLibrary>().serial(),
              second.services().get<ShaderLibrary>().serial());
    {
        // The scope makes first the current engine, which is what ShaderLibrary::current() and
        // Shader::find go by. The braces end it before second gets its own scope.
        Engine::Scope scope(first);
        EXPECT_EQ(&ShaderLibrary::current(), &first.services().get<ShaderLibrary>());
        EXPECT_TRUE(Shader::find("Test/Own"));
    }
    Engine::Scope scope(second);
    EXPECT_FALSE(Shader::find("Test/Own")) << "the other engine's shader";
    EXPECT_TRUE(Shader::find("UI/Default")) << "each library has the engine's own UI shader";
}

TEST(EngineServices, TwoEnginesHaveTheirOwnGlyphAtlases) {
    Engine first(EngineOptions::manual()), second(EngineOptions::manual());
    TextGenerationSettings settings;
    settings.fontSize = 20;
    settings.generationExtents = {400, 100};
    // Made outside any scope and then used under both engines: its atlas follows the engine that
    // is current at the call, not one fixed at construction.
    TextGenerator generator;
    {
        Engine::Scope scope(first);
        EXPECT_EQ(&generator.glyphAtlas(), &first.services().get<GlyphAtlas>());
        generator.populate("Hello", settings);
        ASSERT_GT(generator.vertexCount(), 0);
    }
    EXPECT_GT(first.services().get<GlyphAtlas>().pageCount(), 0u);
    // This has to come before the last check, which asks second for its atlas and so needs one to
    // exist.
    EXPECT_EQ(second.services().find<GlyphAtlas>(), nullptr) << "the other engine drew no text";
    Engine::Scope scope(second);
    EXPECT_EQ(&generator.glyphAtlas(), &second.services().get<GlyphAtlas>());
}

TEST(EngineServices, AGeneratorWithoutAnEngineLaysTextOutOnAnAtlasOfItsOwn) {
    // A current engine would lend both generators its atlas and defeat the test.
    ASSERT_EQ(Engine::currentOrNull(), nullptr);
    TextGenerator one, other;
    TextGenerationSettings settings;
    settings.fontSize = 20;
    settings.generationExtents = {400, 100};
    one.populate("Hello", settings);
    // Five glyphs with four vertices each make 20.
    EXPECT_EQ(one.vertexCount(), 20);
    EXPECT_GT(one.glyphAtlas().pageCount(), 0u);
    EXPECT_NE(&one.glyphAtlas(), &other.glyphAtlas());
}

}  // namespace
}  // namespace engine::ui::test
