/*
 * Turns a light's style string and clock into a brightness.
 */
#include "shader/forward/IntLight.h"

#include <cmath>

namespace scenemanager {

float IntLight::getIntensity() const
{
    if (style.empty())
        return 1.0f;
    const double steps = styleStep > 0.0 ? std::trunc((time - styleStart) / styleStep) : 0.0;
    const double length = static_cast<double>(style.size());
    double index = std::isfinite(steps) ? std::fmod(steps, length) : 0.0;
    // fmod keeps the dividend's sign: a time before styleStart with steps -1 and length 4 gives
    // -1, which wraps to index 3.
    if (index < 0.0)
        index += length;
    const char letter = style[static_cast<size_t>(index)];
    return static_cast<float>(letter - 'a') / 26.0f;
}

} // namespace scenemanager
