#include "animation/ValueGenerators.h"

#include <cmath>
#include <limits>

namespace qel_anim {

int floorToIntSaturated(float x)
{
    if (std::isnan(x))
        return 0;
    const double v = x >= 0.0f ? static_cast<double>(x) : static_cast<double>(x - 0.99999f);
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

} // namespace qel_anim

void initValueGeneratorDescriptions()
{
    CIntGenerator::getStaticClassDescription();
    CBoolGenerator::getStaticClassDescription();
    CFloatGenerator::getStaticClassDescription();
    CVector2Generator::getStaticClassDescription();
    CVector3Generator::getStaticClassDescription();
    CVector4Generator::getStaticClassDescription();
    CAnimationSource_float::getStaticClassDescription();
    CAnimationSource_bool::getStaticClassDescription();
    CAnimationSource_int::getStaticClassDescription();
    CAnimationSource_CVector2::getStaticClassDescription();
    CAnimationSource_CVector3::getStaticClassDescription();
    CAnimationSource_CVector4::getStaticClassDescription();
}
