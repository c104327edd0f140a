/*
 * Drives the engine from Lua through the registered engine tables, then compares what native code
 * sees with what the script did. The checks inside a chunk are Lua asserts, which surface as a
 * ScriptError from doString, and Lua globals carry objects from one chunk to the next and to the
 * native side. Two kinds of lifetime matter here: values such as vectors are copied into the
 * script, while assets such as textures are shared and live as long as someone holds them.
 */
#include "ScriptFixture.h"
#include "engine/assets/PackageWriter.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/script/bind/EngineBindings.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace {

class EngineClassesTest : public ScriptFixture {
protected:
    EngineClassesTest() { engine::script::registerEngineClasses(state); }
};

// A component of the shell's kind: added by scripts through its class.
class Mover : public engine::Behaviour {
public:
    const char* typeName() const override { return "Mover"; }
    // Starts at 1, so the 4 read later can only come from the script's write.
    float speed = 1;
};

}  // namespace

TEST_F(EngineClassesTest, ScriptsUseTheEngineThroughEngineTables) {
    runScript("engine_classes.lua");
    EXPECT_EQ(engine_.application().targetFrameRate(), 30);
    // back() on an empty vector is undefined, so the test stops here if nothing was logged.
    ASSERT_FALSE(logLines.empty());
    EXPECT_EQ(logLines.back(), "hello from lua");
}

TEST_F(EngineClassesTest, ScriptsAddAndFindRegisteredComponents) {
    // The base is what lets GetComponent(Engine.Behaviour) find a Mover, and what gives it enabled
    // and gameObject without registering them again.
    state.beginClass<Mover>("Mover").base<engine::Behaviour>().var<&Mover::speed>("speed").end();
    state.doString(R"lua(
        local go = Engine.GameObject.New("Moving")
        local mover = go:AddComponent(Mover)
        assert(string.find(tostring(mover), "Moving (Mover)", 1, true), tostring(mover))
        mover.speed = 4
        assert(rawequal(go:GetComponent(Mover), mover))
        assert(rawequal(go:GetComponent(Engine.Behaviour), mover), "found through its base")
        assert(#go:GetComponents(Engine.Component) == 2, "transform and mover")
        assert(mover.enabled and rawequal(mover.gameObject, go))
    )lua",
                   "t");
    auto* go = engine::GameObject::find("Moving");
    ASSERT_TRUE(go);
    // Asserted rather than expected, because the next line goes through the pointer.
    ASSERT_TRUE(go->getComponent<Mover>());
    EXPECT_EQ(go->getComponent<Mover>()->speed, 4);
}

TEST_F(EngineClassesTest, PackagesTexturesSpritesAndUiImagesFromScripts) {
    TempFolder folder;
    // Width and height differ, so swapping them anywhere between the encoder, the package and the
    // script would show.
    engine::Texture texture(4, 2);
    texture.fill({255, 0, 0, 255});
    engine::PackageWriter writer;
    writer.add("readme", engine::EntryKind::Text, std::string_view("hello package"));
    // The blob begins with a zero byte, so reading it as a C string would give nothing; the script
    // expects all three bytes.
    writer.add("blob", engine::EntryKind::Bytes, std::vector<uint8_t>{0, 1, 2});
    writer.add("red", engine::EntryKind::Texture, engine::ImageCodec::encodePng(texture));
    writer.writeFile(folder.path() + "ui.u");
    state.setGlobal("packagePath", folder.path() + "ui.u");
    // No file is written at this path, so the first load in the script takes the failure path,
    // which returns nil and a reason instead of raising.
    state.setGlobal("missingPath", folder.path() + "missing.u");
    // Follows one picture through the layers: package entry, texture, sprite, UI image.
    // SetNativeSize takes the sprite's 4 by 2 pixels, so sizeDelta becomes (4, 2). Raising is left
    // to misuse, such as pixel (9, 9) of that small texture or an alignment above 8, while a text
    // missing from the package reads as nil. redPng has no local, so the native side can fetch it
    // after the chunk has ended.
    state.doString(R"lua(
        local package, err = Engine.AssetPackage.LoadFromFile(missingPath)
        assert(package == nil and type(err) == "string", "a missing file answers nil and a reason")
        package = assert(Engine.AssetPackage.LoadFromFile(packagePath))
        assert(package:Contains("readme") and not package:Contains("nothing"))
        assert(package:LoadText("readme") == "hello package")
        assert(package:LoadText("nothing") == nil)
        assert(package:LoadBytes("blob") == "\0\1\2")
        assert(#package:GetAllAssetNames() == 3)
        local red = package:LoadTexture("red")
        assert(red.width == 4 and red.height == 2)
        assert(red:GetPixel(0, 0) == Engine.Color.New(1, 0, 0, 1))
        local ok, message = pcall(red.GetPixel, red, 9, 9)
        assert(not ok and string.find(message, "pixel out of range", 1, true), message)
        redPng = red:EncodeToPNG()
        assert(redPng:sub(1, 8) == "\137PNG\r\n\26\n", "PNG file bytes")
        local sprite = package:LoadSprite("red")
        assert(sprite.rect.width == 4 and rawequal(sprite.texture, sprite.texture))

        local canvasObject = Engine.GameObject.NewUI("Canvas")
        local canvas = canvasObject:AddComponent(Engine.UI.Canvas)
        local imageObject = Engine.GameObject.NewUI("Picture")
        imageObject.transform:SetParent(canvasObject.transform)
        local image = imageObject:AddComponent(Engine.UI.Image)
        image.sprite = sprite
        image.color = Engine.Color.New(0, 1, 0)
        image:SetNativeSize()
        local rect = image.rectTransform
        assert(rawequal(rect, imageObject.transform), "a UI object's transform is its rect transform")
        assert(rect.sizeDelta == Engine.Vector2.New(4, 2), tostring(rect.sizeDelta))
        rect.anchoredPosition = Engine.Vector2.New(10, 5)
        assert(rect.anchoredPosition.x == 10)
        assert(rawequal(image.canvas, canvas) and rawequal(image.sprite, sprite))

        local label = Engine.GameObject.NewUI("Label")
        label.transform:SetParent(canvasObject.transform)
        local text = label:AddComponent(Engine.UI.Text)
        text.text = "Hi <b>there</b>"
        text.fontSize = 30
        text.alignment = 4
        text.color = Engine.Color.New(1, 0, 0)
        text.horizontalOverflow = 1
        assert(text.text == "Hi <b>there</b>" and text.fontSize == 30 and text.alignment == 4)
        assert(text.supportRichText and text.preferredWidth > 60 and text.preferredHeight > 30,
               tostring(text.preferredWidth))
        assert(rawequal(label:GetComponent(Engine.UI.Graphic), text), "a graphic")
        local bad = pcall(function() text.alignment = 9 end)
        assert(not bad, "alignments end at 8")
        text:SetVerticesDirty()
        package:Unload()
        assert(not package.isLoaded)
    )lua",
                   "t");
    // If the global is missing, value_or hands the decoder no bytes, which avoids reading an empty
    // optional.
    std::string png = state.globals().get("redPng").toString().value_or("");
    auto decoded =
        engine::ImageCodec::decode(std::span(reinterpret_cast<const uint8_t*>(png.data()), png.size()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 4);
    EXPECT_EQ(decoded->getPixel(0, 0), (engine::Color32{255, 0, 0, 255}));
    // The script unloaded the package as its last step, yet the image must still have its sprite
    // and the sprite its texture.
    auto* picture = engine::GameObject::find("Picture");
    ASSERT_TRUE(picture);
    auto* image = picture->getComponent<engine::ui::Image>();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->color(), engine::Color(0, 1, 0));
    ASSERT_TRUE(image->sprite());
    EXPECT_EQ(image->sprite()->texture()->width(), 4);
    auto* text = engine::GameObject::find("Label")->getComponent<engine::ui::Text>();
    ASSERT_TRUE(text);
    // The script wrote plain numbers: alignment 4 is MiddleCenter and horizontalOverflow 1 is
    // Overflow, so changing the order of these enums would break scripts.
    EXPECT_EQ(text->alignment(), engine::ui::TextAnchor::MiddleCenter);
    EXPECT_EQ(text->horizontalOverflow(), engine::ui::HorizontalWrapMode::Overflow);
    EXPECT_EQ(text->color(), engine::Color(1, 0, 0));
    // The script marked the text dirty, and no frame has been stepped since.
    EXPECT_TRUE(text->verticesDirty());
}

// Values have no identity: each result is its own copy, held in the userdata itself,
// with no entry in the identity cache and no finalizer to run.
TEST_F(EngineClassesTest, ValueResultsAreInlineCopiesOutsideTheIdentityCache) {
    lua_State* L = state.lua();
    // Counts the entries of the identity cache. lua_next needs the previous key on the stack, so
    // each round pops only the value; the last call removes the key, and the final pop takes the
    // table, leaving the stack balanced.
    auto cacheEntries = [&] {
        lua_rawgeti(L, LUA_REGISTRYINDEX, engine::script::detail::stateData(L)->cacheRef);
        int n = 0;
        for (lua_pushnil(L); lua_next(L, -2); lua_pop(L, 1)) ++n;
        lua_pop(L, 1);
        return n;
    };
    state.doString(R"lua(
        mover = Engine.GameObject.New("mover").transform
        mover.position = Engine.Vector3.New(1, 2, 3)
        held = {}
    )lua",
                   "setup");
    // Taken after the setup chunk, so the boxes made there are already counted.
    int before = cacheEntries();
    // The hundred sums stay in held, so a collection during the loop can't hide entries that had
    // been added. Each is (1, 2, 3) plus (1, 1, 1), which is (2, 3, 4). Changing p alone does
    // nothing to the transform; only assigning it back does.
    state.doString(R"lua(
        for i = 1, 100 do held[i] = mover.position + Engine.Vector3.one end
        local p = mover.position
        assert(p == mover.position and not rawequal(p, mover.position), "equal by value, distinct copies")
        p.x = 9
        assert(mover.position.x == 1, "changing a copy leaves the transform")
        mover.position = p
        assert(mover.position.x == 9)
        assert(getmetatable(p).__gc == nil, "a value needs no finalizer")
        assert(held[1] == Engine.Vector3.New(2, 3, 4))
    )lua",
                   "values");
    EXPECT_EQ(cacheEntries(), before);
    EXPECT_EQ(lua_gettop(L), 0);
}

namespace {

// An asset lives while anyone holds it, a script's handle included; its weak handle turns absent
// only when the last owner, native or script, lets go.
TEST_F(EngineClassesTest, ScriptHandlesKeepAssetsAlive) {
    auto texture = std::make_shared<engine::Texture>(2, 3, "held");
    texture->fill({0, 255, 0, 255});
    // Watches without owning, so it can tell when the texture is gone and doesn't delay that.
    engine::Ref<engine::Texture> watch(texture.get());
    state.setGlobal("texture", texture.get());  // pushed by pointer: the box still takes an owner
    // From here the script's box is the only owner, and the collection that follows must not take
    // it, as the global still refers to it.
    texture.reset();
    state.collectGarbage();
    ASSERT_TRUE(watch) << "the script's handle keeps the texture alive";
    // Pixel (1, 2) is the far corner of the 2 by 3 texture. Destroy must leave an asset usable
    // while it is held. Creating the sprite adds a second holder of the texture, which the later
    // steps rely on.
    state.doString(R"lua(
        assert(texture.name == "held" and texture.height == 3)
        assert(texture:GetPixel(1, 2) == Engine.Color.New(0, 1, 0, 1))
        Engine.Object.Destroy(texture)
        assert(texture.width == 2, "an asset goes when nobody holds it, not by Destroy")
        sprite = Engine.Sprite.Create(texture)
        assert(rawequal(sprite.texture, texture), "one box per asset")
        made = Engine.Texture2D.New(4, 4)
        made.name = "made in Lua"
    )lua",
                   "hold");
    lua_State* L = state.lua();
    // The pointer stays valid after the pop because the global made still holds the texture.
    lua_getfield(L, LUA_GLOBALSINDEX, "made");
    auto* made = engine::script::Stack<engine::Texture*>::check(L, -1);
    lua_pop(L, 1);
    ASSERT_TRUE(made);
    engine::Ref<engine::Texture> watchMade(made);
    // Turns the bare pointer into shared ownership, so the texture can outlive the script's last
    // reference.
    std::shared_ptr<engine::Texture> nativeOwner = made->sharedAs<engine::Texture>();
    ASSERT_TRUE(nativeOwner) << "an asset made by a script is shared";

    // A userdata with a finalizer takes two full collections: the first runs the finalizer, the
    // second frees its memory.
    state.doString("texture = nil; made = nil; collectgarbage(); collectgarbage()", "drop");
    EXPECT_TRUE(watch) << "the sprite still holds its texture";
    EXPECT_TRUE(watchMade) << "native code took an owner of the script's texture";
    state.doString("sprite = nil; collectgarbage(); collectgarbage()", "drop sprite");
    EXPECT_FALSE(watch);
    // The native pointer was the last owner of the texture made in Lua, so the watch turns absent
    // without another collection.
    nativeOwner.reset();
    EXPECT_FALSE(watchMade);
}

}  // namespace

TEST_F(EngineClassesTest, ScriptsOrderCamerasByDepthAndReadTheKeys) {
    // Both cameras carry the main tag, so only depth and order decide. At equal depth the first
    // one wins; with -2 against the untouched depth of near, far sorts ahead of it, so the lower
    // depth comes first.
    state.doString(R"lua(
        near = Engine.GameObject.New("near"):AddComponent(Engine.Camera)
        far = Engine.GameObject.New("far"):AddComponent(Engine.Camera)
        near.gameObject.tag = "MainCamera"
        far.gameObject.tag = "MainCamera"
        assert(rawequal(Engine.Camera.main(), near), "equal depths: the first enabled")
        far.depth = -2
        assert(far.depth == -2)
        assert(rawequal(Engine.Camera.main(), far), "a depth set by a script re-sorts")
    )lua",
                   "cameras");
    // The events go in before the step, and the script then reads them as the state of that frame.
    // Scripts use the key's number, 9 for Tab. The 7 is the touch's identifier, not a count, so
    // touchCount is 1.
    engine_.input().pressKey(engine::KeyCode::Tab);
    engine_.input().touchDown(7, {1, 2});
    engine_.input().scroll({0, 1});
    engine_.step();
    state.doString(R"lua(
        assert(Engine.Input.GetKeyDown(9) and Engine.Input.GetKey(9) and not Engine.Input.GetKeyUp(9))
        assert(Engine.Input.anyKey and Engine.Input.touchCount == 1)
        assert(Engine.Input.mouseScrollDelta.y == 1)
        assert(not Engine.Input.GetKey(96), "the back-quote key is up")
    )lua",
                   "keys");
}
