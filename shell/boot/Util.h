#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace engine {
class AdditionalCameraData;
class Camera;
class GameObject;
class Transform;
}  // namespace engine

namespace LuaFramework {

// What the number conversions take from scripts: a number or its text.
using NumberOrText = std::variant<double, std::string>;

// Folders derived for the running platform, log forwarding and small helpers for scripts.
// Path results are computed at first use and then kept for the life of the process.
class Util {
public:
    // Below FrameworkRoot: where the binding layer's generated sources would live. The editor
    // check of CheckRuntimeFile looks for it.
    static constexpr std::string_view BindingSourceDir = "/Binding/Generated";

    static const std::string& DataPath();
    static const std::string& GetRelativePath();
    static const std::string& AppContentPath();
    // The whole file as text. Throws std::runtime_error when it cannot be read.
    static std::string GetFileText(const std::string& path);

    // To the process-wide game log as Info, Warin and Error when it exists, else to the engine
    // console as a plain message, a warning and an error.
    static void Log(const std::string& str);
    static void LogWarning(const std::string& str);
    static void LogError(const std::string& str);

    // Fractions round to the nearest integer, halves to even. Text that is no number throws
    // std::invalid_argument; a value outside the type throws std::out_of_range.
    static int32_t Int(const NumberOrText& o);
    static int64_t Long(const NumberOrText& o);
    // To a 32-bit float, then to 2 decimal places, halves to even.
    static float Float(const NumberOrText& o);
    // [min, max) for integers, [min, max] for floats; bounds given the wrong way round are swapped.
    static int Random(int min, int max);
    static float Random(float min, float max);

    // The text after the last "_", or all of it.
    static std::string Uid(const std::string& uid);
    // Milliseconds since 1970-01-01 00:00:00 UTC.
    static int64_t GetTime();

    // The object at the relative path `subnode` below `go` (or below its parent for Peer); null
    // when there is none.
    static engine::GameObject* Child(engine::GameObject* go, std::string_view subnode);
    static engine::GameObject* Child(engine::Transform* go, std::string_view subnode);
    static engine::GameObject* Peer(engine::GameObject* go, std::string_view subnode);
    static engine::GameObject* Peer(engine::Transform* go, std::string_view subnode);
    static void ClearChild(engine::GameObject* go);

    // 32 lowercase hexadecimal digits. md5file throws std::runtime_error
    // "md5file() fail, error:" + the cause.
    static std::string md5(std::string_view source);
    static std::string md5file(const std::string& file);

    static bool NetAvailable();
    static bool IsWifi();
    static bool CheckEnvironment() { return true; }
    // 0 outside the editor; in the editor -1 when the streaming-assets folder is missing, empty or
    // lacks "files.txt", -2 when BindingSourceDir is missing or empty, 0 otherwise.
    static int CheckRuntimeFile();

    // The render pipeline's per-camera data of `camera`, made when absent.
    static engine::AdditionalCameraData* GetPipelineCameraData(engine::Camera& camera);

    // Forgets the cached paths, for tests and a host that boots a fresh engine in the same process.
    static void ResetStaticState();

private:
    static inline std::string _dataPath;
    static inline std::string _relativePath;
    static inline std::string _contentPath;
};

}  // namespace LuaFramework
