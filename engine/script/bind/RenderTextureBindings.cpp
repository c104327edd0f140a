// Render textures, their descriptors and the device's pool of temporaries.
#include <stdexcept>

#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/script/Binding.h"
#include "engine/script/bind/EngineBindings.h"
#include "engine/script/bind/EngineEnums.h"

namespace engine::script {

// Gives scripts render textures, the descriptors that shape them, and the device's pool of
// temporaries. A script builds a descriptor or passes bare sizes, then calls "New" for a texture
// of its own or "GetTemporary" for a pooled one, which goes back through "ReleaseTemporary". The
// pool belongs to whichever graphics device is current at the time of the call, so pool calls
// raise a script error when there is none. Texture requests that take a descriptor or a depth run
// inside checked(), which turns std::invalid_argument into a ScriptError. Enum values leave as
// plain ints and come back in as the enum type.
template <>
struct EnumRange<RenderTextureFormat> {
    static constexpr RenderTextureFormat first = RenderTextureFormat::ARGB32,
                                         last = RenderTextureFormat::ARGBHalf;
};

namespace {

// Asks for the current device on each call instead of caching it, so a device that has been
// replaced or shut down is noticed. A missing device becomes a ScriptError here, which lets
// callers chain on the returned reference without a null test.
GraphicsDevice& device() {
    GraphicsDevice* d = GraphicsDevice::current();
    if (!d) throw ScriptError("there is no graphics device");
    return *d;
}

// Bad sizes and formats come back as the script's error, not as a native exception.
template <class F>
auto checked(F&& make) {
    try {
        // The call has to happen inside the try block; evaluating it beforehand would let the
        // exception pass by the handler. Other exception types go through unchanged.
        return make();
    } catch (const std::invalid_argument& e) {
        throw ScriptError(e.what());
    }
}

// Sets size and depth only. Colour format, sample count, filter mode and the depth texture flag
// keep the defaults of RenderTextureDescriptor.
RenderTextureDescriptor descriptorOf(PixelSize w, PixelSize h, int depthBits) {
    RenderTextureDescriptor d;
    d.width = w;
    d.height = h;
    d.depthBufferBits = depthBits;
    return d;
}

}  // namespace

void registerRenderTextureClasses(ScriptState& state) {
    state.beginClass<RenderTextureDescriptor>("Engine.RenderTextureDescriptor")
        .staticMethod<[](PixelSize w, PixelSize h) { return descriptorOf(w, h, 0); },
                      [](PixelSize w, PixelSize h, int depthBits) { return descriptorOf(w, h, depthBits); }>(
            "New")
        .var<&RenderTextureDescriptor::width>("width")
        .var<&RenderTextureDescriptor::height>("height")
        .var<&RenderTextureDescriptor::depthBufferBits>("depthBufferBits")
        .var<&RenderTextureDescriptor::msaaSamples>("msaaSamples")
        .property<[](const RenderTextureDescriptor& d) { return static_cast<int>(d.colorFormat); },
                  [](RenderTextureDescriptor& d, RenderTextureFormat f) { d.colorFormat = f; }>("colorFormat")
        .property<[](const RenderTextureDescriptor& d) { return static_cast<int>(d.filterMode); },
                  [](RenderTextureDescriptor& d, FilterMode f) { d.filterMode = f; }>("filterMode")
        .var<&RenderTextureDescriptor::depthTexture>("depthTexture")
        .end();

    state.beginClass<RenderTexture>("Engine.RenderTexture")
        .base<Object>()
        .staticMethod<[](const RenderTextureDescriptor& d) {
            // Capturing by reference is fine because checked() runs the lambda before it returns,
            // while d is still alive.
            return checked([&] { return std::make_shared<RenderTexture>(d); });
        },
                      [](PixelSize w, PixelSize h) { return std::make_shared<RenderTexture>(w, h); },
                      [](PixelSize w, PixelSize h, int depthBits) {
                          return checked([&] { return std::make_shared<RenderTexture>(w, h, depthBits); });
                      },
                      [](PixelSize w, PixelSize h, int depthBits, RenderTextureFormat format) {
                          return checked(
                              [&] { return std::make_shared<RenderTexture>(w, h, depthBits, format); });
                      }>("New")
        .staticMethod<[](const RenderTextureDescriptor& d) {
            return checked([&] { return device().temporaries().get(d); });
        },
                      [](PixelSize w, PixelSize h) {
                          // The two-argument form asks for 0 depth bits explicitly, whereas the
                          // two-argument "New" leaves depth to the RenderTexture constructor.
                          return device().temporaries().get(descriptorOf(w, h, 0));
                      },
                      [](PixelSize w, PixelSize h, int depthBits) {
                          return checked(
                              [&] { return device().temporaries().get(descriptorOf(w, h, depthBits)); });
                      }>("GetTemporary")
        .staticMethod<[](const RenderTexturePtr& texture) {
            checked([&] {
                // The texture is handed to the pool of the device that is current now; nothing
                // here remembers which pool it came from.
                device().temporaries().release(texture);
                return 0;
            });
        }>("ReleaseTemporary")
        .readonly<[](const RenderTexture& t) { return t.width(); }>("width")
        .readonly<[](const RenderTexture& t) { return t.height(); }>("height")
        .readonly<&RenderTexture::descriptor>("descriptor")
        .readonly<&RenderTexture::isCreated>("isCreated")
        .property<[](const RenderTexture& t) { return static_cast<int>(t.filterMode()); },
                  [](RenderTexture& t, FilterMode mode) { t.setFilterMode(mode); }>("filterMode")
        .property<[](const RenderTexture& t) { return static_cast<int>(t.wrapMode()); },
                  [](RenderTexture& t, WrapMode mode) { t.setWrapMode(mode); }>("wrapMode")
        .method<&RenderTexture::release>("Release")
        .constant("ARGB32", static_cast<int>(RenderTextureFormat::ARGB32))
        .constant("ARGBHalf", static_cast<int>(RenderTextureFormat::ARGBHalf))
        .end();
}

}  // namespace engine::script
