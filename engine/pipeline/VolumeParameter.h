#pragma once

#include <cmath>
#include <limits>

#include "engine/core/Math.h"

namespace engine {

enum class VolumeParameterKind { Float, MinFloat, ClampedFloat, Bool, Color, Int };

const char* volumeParameterKindName(VolumeParameterKind kind);

// One setting of a volume component: a value and whether a volume's copy of it takes part in
// blending (`overrideState`). In a volume stack the flag tells whether any volume reached the
// value this frame.
//
// Parameters are members of their component and are never copied on their own: the component
// copies values parameter by parameter, between instances of the same type.
class VolumeParameter {
public:
    bool overrideState = false;

    virtual ~VolumeParameter() = default;
    VolumeParameter(const VolumeParameter&) = delete;
    VolumeParameter& operator=(const VolumeParameter&) = delete;

    VolumeParameterKind kind() const { return kind_; }
    // Moves this value towards `to` (a parameter of the same kind) by `t` in 0..1.
    virtual void interpolateTowards(const VolumeParameter& to, float t) = 0;
    // Takes the value of `from` (the same kind), leaving the override flag alone.
    virtual void copyValueFrom(const VolumeParameter& from) = 0;

protected:
    VolumeParameter(VolumeParameterKind kind, bool overrideState)
        : overrideState(overrideState), kind_(kind) {}

private:
    VolumeParameterKind kind_;
};

// A float, optionally held to a range: the plain kind has none, the bounded kind a lower
// bound, the clamped kind both ends. A value out of the range is brought to its nearest end;
// NaN becomes the lower end where there is one.
class FloatParameter : public VolumeParameter {
public:
    explicit FloatParameter(float value, bool overrideState = false)
        : FloatParameter(VolumeParameterKind::Float, value, -infinity(), infinity(), overrideState) {}

    float value() const { return value_; }
    void setValue(float value) { value_ = constrain(value); }
    // Sets the value and turns the override flag on.
    void override(float value) {
        setValue(value);
        overrideState = true;
    }
    float min() const { return min_; }
    float max() const { return max_; }

    void interpolateTowards(const VolumeParameter& to, float t) override {
        float target = static_cast<const FloatParameter&>(to).value_;
        setValue(value_ + (target - value_) * t);
    }
    void copyValueFrom(const VolumeParameter& from) override {
        value_ = static_cast<const FloatParameter&>(from).value_;
    }

protected:
    FloatParameter(VolumeParameterKind kind, float value, float min, float max, bool overrideState)
        : VolumeParameter(kind, overrideState), value_(value), min_(min), max_(max) {
        value_ = constrain(value);
    }
    static constexpr float infinity() { return std::numeric_limits<float>::infinity(); }

private:
    float constrain(float v) const {
        if (std::isnan(v)) return min_ == -infinity() ? v : min_;
        return v < min_ ? min_ : (v > max_ ? max_ : v);
    }
    float value_;
    float min_, max_;
};

// Values below `min` are raised to it.
class MinFloatParameter : public FloatParameter {
public:
    MinFloatParameter(float value, float min, bool overrideState = false)
        : FloatParameter(VolumeParameterKind::MinFloat, value, min, infinity(), overrideState) {}
};

// Values outside [min, max] are clamped into it.
class ClampedFloatParameter : public FloatParameter {
public:
    ClampedFloatParameter(float value, float min, float max, bool overrideState = false)
        : FloatParameter(VolumeParameterKind::ClampedFloat, value, min, max, overrideState) {}
};

// On or off; blending switches to the volume's value as soon as the volume has any weight.
class BoolParameter : public VolumeParameter {
public:
    explicit BoolParameter(bool value, bool overrideState = false)
        : VolumeParameter(VolumeParameterKind::Bool, overrideState), value_(value) {}

    bool value() const { return value_; }
    void setValue(bool value) { value_ = value; }
    void override(bool value) {
        value_ = value;
        overrideState = true;
    }

    void interpolateTowards(const VolumeParameter& to, float t) override {
        if (t > 0) value_ = static_cast<const BoolParameter&>(to).value_;
    }
    void copyValueFrom(const VolumeParameter& from) override {
        value_ = static_cast<const BoolParameter&>(from).value_;
    }

private:
    bool value_;
};

// A colour, blended channel by channel.
class ColorParameter : public VolumeParameter {
public:
    explicit ColorParameter(Color value, bool overrideState = false)
        : VolumeParameter(VolumeParameterKind::Color, overrideState), value_(value) {}

    Color value() const { return value_; }
    void setValue(Color value) { value_ = value; }
    void override(Color value) {
        value_ = value;
        overrideState = true;
    }

    void interpolateTowards(const VolumeParameter& to, float t) override {
        Color c = static_cast<const ColorParameter&>(to).value_;
        value_ = {value_.r + (c.r - value_.r) * t, value_.g + (c.g - value_.g) * t,
                  value_.b + (c.b - value_.b) * t, value_.a + (c.a - value_.a) * t};
    }
    void copyValueFrom(const VolumeParameter& from) override {
        value_ = static_cast<const ColorParameter&>(from).value_;
    }

private:
    Color value_;
};

// A whole number; blending goes to the nearest whole number on the way.
class IntParameter : public VolumeParameter {
public:
    explicit IntParameter(int value, bool overrideState = false)
        : VolumeParameter(VolumeParameterKind::Int, overrideState), value_(value) {}

    int value() const { return value_; }
    void setValue(int value) { value_ = value; }
    void override(int value) {
        value_ = value;
        overrideState = true;
    }

    void interpolateTowards(const VolumeParameter& to, float t) override {
        double target = static_cast<const IntParameter&>(to).value_;
        value_ = static_cast<int>(std::lround(value_ + (target - value_) * static_cast<double>(t)));
    }
    void copyValueFrom(const VolumeParameter& from) override {
        value_ = static_cast<const IntParameter&>(from).value_;
    }

private:
    int value_;
};

}  // namespace engine
