// Engine value types: each read gives a copy, as these are values natively.
#include <cstdio>

#include "engine/core/Math.h"
#include "engine/core/Matrix4x4.h"
#include "engine/script/Binding.h"
#include "engine/script/bind/EngineBindings.h"

namespace engine::script {

namespace {
// Constants read as fresh copies, so a script changing one changes only its copy.
constexpr Vec2 kZero2{};
// Constants like this are bound by address, so they need static storage; a temporary could not be
// a template argument.
constexpr Vec3 kZero3{};
constexpr Vec3 kOne{1, 1, 1};
constexpr Vec3 kUp{0, 1, 0};
// Forward is +z, which agrees with the other axes: right (1, 0, 0) cross up (0, 1, 0) gives (0, 0,
// 1).
constexpr Vec3 kForward{0, 0, 1};
constexpr Vec3 kRight{1, 0, 0};
constexpr Vec4 kZero4{};
// This is const and not constexpr because it comes from a function call. It can still be bound by
// address, since the address of a namespace-scope object is a constant even when its value is not.
const Matrix4x4 kIdentity = Matrix4x4::identity();

// Vectors of two to four parts share this helper. For a shorter pattern c and d stay 0 and are
// passed too, which is harmless because printf ignores arguments beyond its pattern. The pattern
// must not ask for more than four floats.
std::string format(const char* pattern, float a, float b, float c = 0, float d = 0) {
    char text[96];
    // snprintf never writes past the buffer and always ends the text, so at most 95 characters are
    // kept. Ordinary values fit easily: (1, 2.5, 0) gives "(1.00, 2.50, 0.00)", 18 characters. A
    // float near the top of its range prints 39 digits before the point, so three of those are cut
    // off.
    std::snprintf(text, sizeof text, pattern, a, b, c, d);
    // The std::string is made from the buffer before the function ends, so nothing points at the
    // local array afterwards.
    return text;
}
}  // namespace

// None of these classes names a base, so this group depends on no other. Operators are bound as
// Lua metamethods that return new values and leave their operands unchanged.
void registerMathClasses(ScriptState& state) {
    // __mul takes the vector first and the number second: (3, 4) * 2 gives (6, 8).
    state.beginClass<Vec2>("Engine.Vector2")
        .constructor<float, float>()
        .var<&Vec2::x>("x")
        .var<&Vec2::y>("y")
        .readonly<&kZero2>("zero")
        .metamethod<[](const Vec2& a, const Vec2& b) { return a + b; }>("__add")
        .metamethod<[](const Vec2& a, const Vec2& b) { return a - b; }>("__sub")
        .metamethod<[](const Vec2& a, float s) { return a * s; }>("__mul")
        .metamethod<[](const Vec2& a, const Vec2& b) { return a == b; }>("__eq")
        .metamethod<[](const Vec2& v) { return format("(%.2f, %.2f)", v.x, v.y); }>("__tostring")
        .end();

    // Lerp does not clamp t, so values outside 0 to 1 go past the ends: from (0, 0, 0) to (2, 0,
    // 0), t = 0.5 gives (1, 0, 0) and t = 1.5 gives (3, 0, 0). magnitude and normalized are
    // computed by a call on each read, so a loop that needs one repeatedly should keep it in a
    // local.
    state.beginClass<Vec3>("Engine.Vector3")
        .constructor<float, float, float>()
        .var<&Vec3::x>("x")
        .var<&Vec3::y>("y")
        .var<&Vec3::z>("z")
        .readonly<&Vec3::length>("magnitude")
        .readonly<&Vec3::normalized>("normalized")
        .readonly<&kZero3>("zero")
        .readonly<&kOne>("one")
        .readonly<&kUp>("up")
        .readonly<&kForward>("forward")
        .readonly<&kRight>("right")
        .staticMethod<&Vec3::dot>("Dot")
        .staticMethod<&Vec3::cross>("Cross")
        .staticMethod<&Vec3::scale>("Scale")
        .staticMethod<[](Vec3 a, Vec3 b) { return (a - b).length(); }>("Distance")
        .staticMethod<[](Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }>("Lerp")
        .metamethod<[](const Vec3& a, const Vec3& b) { return a + b; }>("__add")
        .metamethod<[](const Vec3& a, const Vec3& b) { return a - b; }>("__sub")
        .metamethod<[](const Vec3& a, float s) { return a * s; }>("__mul")
        .metamethod<[](const Vec3& a, float s) { return a / s; }>("__div")
        .metamethod<[](const Vec3& a, const Vec3&) { return -a; }>("__unm")  // Lua passes the operand twice
        .metamethod<[](const Vec3& a, const Vec3& b) { return a == b; }>("__eq")
        .metamethod<[](const Vec3& v) { return format("(%.2f, %.2f, %.2f)", v.x, v.y, v.z); }>("__tostring")
        .end();

    // __mul here combines two rotations; no overload turns a vector. Text shows three decimals
    // where the vectors show two.
    state.beginClass<Quat>("Engine.Quaternion")
        .constructor<float, float, float, float>()
        .var<&Quat::x>("x")
        .var<&Quat::y>("y")
        .var<&Quat::z>("z")
        .var<&Quat::w>("w")
        .readonly<&Quat::identity>("identity")
        .staticMethod<&Quat::euler>("Euler")
        .staticMethod<&Quat::angleAxis>("AngleAxis")
        .method<&Quat::inverse>("Inverse")
        .metamethod<[](const Quat& a, const Quat& b) { return a * b; }>("__mul")
        .metamethod<[](const Quat& a, const Quat& b) { return a == b; }>("__eq")
        .metamethod<[](const Quat& q) { return format("(%.3f, %.3f, %.3f, %.3f)", q.x, q.y, q.z, q.w); }>(
            "__tostring")
        .end();

    // New picks its overload by argument count: with three numbers the alpha is left to Color's
    // own constructor, with four it is given.
    state.beginClass<Color>("Engine.Color")
        .staticMethod<[](float r, float g, float b) { return Color(r, g, b); },
                      [](float r, float g, float b, float a) { return Color(r, g, b, a); }>("New")
        .var<&Color::r>("r")
        .var<&Color::g>("g")
        .var<&Color::b>("b")
        .var<&Color::a>("a")
        .readonly<&Color::white>("white")
        .readonly<&Color::black>("black")
        .readonly<&Color::clear>("clear")
        .metamethod<[](const Color& a, const Color& b) { return a * b; }>("__mul")
        .metamethod<[](const Color& a, const Color& b) { return a == b; }>("__eq")
        .metamethod<[](const Color& c) {
            // Four parts use all of format's values: (1, 0.5, 0, 1) reads "RGBA(1.000, 0.500,
            // 0.000, 1.000)".
            return format("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a);
        }>("__tostring")
        .end();

    // Only equality and text are bound as operators, so scripts do arithmetic on the parts
    // themselves.
    state.beginClass<Vec4>("Engine.Vector4")
        .constructor<float, float, float, float>()
        .var<&Vec4::x>("x")
        .var<&Vec4::y>("y")
        .var<&Vec4::z>("z")
        .var<&Vec4::w>("w")
        .readonly<&kZero4>("zero")
        .metamethod<[](const Vec4& a, const Vec4& b) { return a == b; }>("__eq")
        .metamethod<[](const Vec4& v) { return format("(%.2f, %.2f, %.2f, %.2f)", v.x, v.y, v.z, v.w); }>(
            "__tostring")
        .end();

    // Column vectors: (a * b) applies b first; rows and columns count from 0.
    state.beginClass<Matrix4x4>("Engine.Matrix4x4")
        .readonly<&kIdentity>("identity")
        .staticMethod<&Matrix4x4::trs>("TRS")
        .staticMethod<&Matrix4x4::translate>("Translate")
        .staticMethod<&Matrix4x4::scale>("Scale")
        .staticMethod<&Matrix4x4::rotate>("Rotate")
        .staticMethod<&Matrix4x4::perspective>("Perspective")
        .staticMethod<&Matrix4x4::ortho>("Ortho")
        .readonly<&Matrix4x4::inverse>("inverse")
        .readonly<&Matrix4x4::transposed>("transpose")
        .method<&Matrix4x4::multiplyPoint>("MultiplyPoint")
        .method<&Matrix4x4::multiplyVector>("MultiplyVector")
        .method<[](const Matrix4x4& m, InRange<int, 0, 3> row, InRange<int, 0, 3> column) {
            // InRange has already limited both indices to 0 through 3, so the lookup stays inside
            // the 4 by 4 matrix without a test here.
            return m(row, column);
        }>("Get")
        .method<[](Matrix4x4& m, InRange<int, 0, 3> row, InRange<int, 0, 3> column, float value) {
            // The matrix is taken by non-const reference, so this changes the script's own object
            // in place. With column vectors, Set(0, 3, 5) puts 5 into the x translation.
            m(row, column) = value;
        }>("Set")
        .metamethod<[](const Matrix4x4& a, const Matrix4x4& b) { return a * b; }>("__mul")
        .metamethod<[](const Matrix4x4& a, const Matrix4x4& b) { return a == b; }>("__eq")
        .end();

    // New fills the fields in the order x, y, width, height, so the last two are a size and not
    // the opposite corner.
    state.beginClass<Rect>("Engine.Rect")
        .staticMethod<[](float x, float y, float w, float h) {
            return Rect{x, y, w, h};
        }>("New")
        .var<&Rect::x>("x")
        .var<&Rect::y>("y")
        .var<&Rect::width>("width")
        .var<&Rect::height>("height")
        .metamethod<[](const Rect& a, const Rect& b) { return a == b; }>("__eq")
        .end();
}

}  // namespace engine::script
