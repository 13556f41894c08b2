// The small single-precision helpers every terrain generator shares. Kept in
// one header so that the generators and the height modifiers round alike.
#pragma once

#include <cmath>

namespace generator_math {

constexpr float kPi = 3.1415927f;

inline float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
inline float clampTo(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Whether lo <= h <= hi.
inline bool within(float h, float lo, float hi) { return h >= lo && h <= hi; }
// The cosine blend weight (1 - cos(pi a)) / 2.
inline float cosineWeight(float a) { return (1.0f - std::cos(kPi * a)) * 0.5f; }

} // namespace generator_math
