/*
 * Each constructor gives its base a table pairing parameter names with the addresses of the
 * members that hold them, and registerShellVolumeComponents enters the component types in the
 * registry. The addresses point into the object being built, so a table belongs to that one
 * component.
 */
#include "shell/render/pipeline/VolumeComponents.h"
#include "shell/render/pipeline/CameraBlur.h"
#include "shell/render/pipeline/DispersionGlobal.h"
#include "shell/render/pipeline/DistortionGlobal.h"
#include "shell/render/pipeline/RadiaBlurGlobal.h"

CameraBlur::CameraBlur() {
    setParameters({{"blurAmountX", &blurAmountX}, {"blurAmountY", &blurAmountY}});
}

// Both amounts default to 0, so an untouched component is inactive; 3 along x with 0 along y is
// inactive too.
bool CameraBlur::IsActive() const {
    return blurAmountX.value() > 0 && blurAmountY.value() > 0;
}

DispersionGlobal::DispersionGlobal() {
    setParameters({{"enableEffect", &enableEffect}, {"Scale", &Scale}});
}

DistortionGlobal::DistortionGlobal() {
    setParameters({{"enableEffect", &enableEffect},
                   {"DistortFactorX", &DistortFactorX},
                   {"DistortFactorY", &DistortFactorY}});
}

RadiaBlurGlobal::RadiaBlurGlobal() {
    setParameters({{"enableEffect", &enableEffect},
                   {"RadiaBlurX", &RadiaBlurX},
                   {"RadiaBlurY", &RadiaBlurY},
                   {"RadiaBlurLoop", &RadiaBlurLoop},
                   {"RadiaBlurBlur", &RadiaBlurBlur},
                   {"RadiaBlurDownsample", &RadiaBlurDownsample},
                   {"RadiaBlurInstensity", &RadiaBlurInstensity}});
}

void registerShellVolumeComponents() {
    // A type registers on first use, so the sequence of these calls sets the order for types not
    // used earlier.
    engine::VolumeComponentRegistry::typeOf<CameraBlur>();
    engine::VolumeComponentRegistry::typeOf<DispersionGlobal>();
    engine::VolumeComponentRegistry::typeOf<DistortionGlobal>();
    engine::VolumeComponentRegistry::typeOf<RadiaBlurGlobal>();
}
