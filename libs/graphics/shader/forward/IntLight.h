// scenemanager::IntLight: a light of the render engine as the lit forward
// shaders read it: its kind (0 directional, 1 point, 2 spot), position,
// direction, colour, spot angle (degrees), linear and quadratic attenuation
// and its current intensity. The engine's light controller fills it (from the
// scene lights) and the scene manager answers it for a point
// (SceneManager::collectInstances).
#pragma once

#include <cstdint>
#include <string>

#include "core/QelOB.h"
#include "math/Vector.h"

namespace scenemanager {

class IntLight : public ReferenceQelOB {
public:
    static constexpr int32_t kDirectional = 0;
    static constexpr int32_t kPoint = 1;
    static constexpr int32_t kSpot = 2;

    // 1.0 without a style string; otherwise the style letter at
    // ((time - styleStart) / styleStep, truncated) modulo the string's
    // length, as (letter - 'a') / 26. A step that is not positive or a time
    // that is not finite reads the first letter.
    virtual float getIntensity() const;

    int32_t kind = kPoint;
    CVector3 position;
    CVector3 direction = CVector3(0.0f, 0.0f, -1.0f);
    CVector3 colour = CVector3(1.0f, 1.0f, 1.0f);
    float spotAngle = 180.0f;
    float linearAttenuation = 0.0f;
    float quadraticAttenuation = 0.0f;
    std::string style;
    double styleStep = 0.1;
    double styleStart = 0.0;
    // The light controller's current time.
    double time = 0.0;
};

} // namespace scenemanager
