// Keyframed animations for animated floats, for the tests and the
// benchmarks (no test framework needed).
#pragma once

#include <initializer_list>
#include <utility>

#include "animation/AnimationData.h"
#include "core/RefPtr.h"
#include "scenegraph/Animated.h"

namespace scenetest {

// Appends an animation of that length with linear keys (time, value) to the
// value and answers its index in the value's animation list.
inline int keys(CAnimationValueClass_float& value, double length, std::initializer_list<std::pair<double, float>> ks)
{
    CAnimation* a = value.createAnimation(length, 0, 0, 0, 0, false);
    auto* points = static_cast<CAnimationDataPoints*>(a->getData());
    points->clearPoints();
    for (auto [t, v] : ks) {
        qel_refptr<CLinearInterpolationPoint_float> p = new CLinearInterpolationPoint_float();
        p->Time = t;
        p->Value = v;
        points->addPoint(p.get());
    }
    return value.getAnimationInfo()->indexOfAnimation(a);
}

} // namespace scenetest
