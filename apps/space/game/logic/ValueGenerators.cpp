/*
 * Computes values on request and keeps no state between calls: the integer is drawn anew each
 * time, while the float takes its phase from the game time, so equal inputs on one server run in
 * step.
 */
#include "logic/ValueGenerators.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/Numeric.h"
#include "entity/Entity.h"
#include "math/Numeric.h"
#include "server/ServerCore.h"

namespace QelGame {

namespace {
template <class T>
T inputOf(IValue<T>* source, Entity* entity, T unset)
{
    return source ? source->getValue(entity) : unset;
}
} // namespace

int RandomInt::getValue(Entity* /*entity*/)
{
    if (max <= min)
        return min;
    // Widened before subtracting, as the width can exceed an int: from -2000000000 to 2000000000
    // it is 4000000000, which is then cut to INT_MAX.
    const int64_t range = static_cast<int64_t>(max) - min;
    return static_cast<int>(min + randomInt(static_cast<int>(range > INT_MAX ? INT_MAX : range)));
}

float FloatFunction::getValue(Entity* entity)
{
    const int k = inputOf(kind, entity, 0);
    const float t = inputOf(top, entity, 1.0f);
    const float b = inputOf(bottom, entity, 0.0f);
    const float p = inputOf(period, entity, 1.0f);
    // The entity's server comes first; the module's own serves calls without an entity. With
    // neither, the time is 0.
    ServerCore* server = entity && entity->getServer() ? entity->getServer() : getServer();
    const double time = server ? server->getGameTime() : 0.0;
    double x = 0.0;
    if (p > 0.0f && std::isfinite(p) && std::isfinite(time))
        x = time / p;
    // The position within the current period: time 7.5 with period 2 gives x = 3.75 and f = 0.75,
    // so a ramp from 0 to 10 stands at 7.5.
    const double f = std::isfinite(x) ? x - std::floor(x) : 0.0;
    switch (k) {
    case fkTop:
        return t;
    case fkBottom:
        return b;
    case fkSine:
        return b + static_cast<float>(std::sin(std::numbers::pi * f)) * (t - b);
    case fkRamp:
        return b + static_cast<float>(f) * (t - b);
    case fkNoise:
        return b + smoothNoise1D(static_cast<float>(std::isfinite(x) ? x : 0.0)) * (t - b);
    case fkSquare:
        // The first half of the period, with f = 0.5 included, gives the bottom value.
        return f > 0.5 ? t : b;
    case fkBlend:
        return b + inputOf(blend, entity, 0.0f) * (t - b);
    case fkScaledBlend:
        return (b + inputOf(blend, entity, 0.0f) * (t - b)) * inputOf(factor, entity, 1.0f);
    default:
        return 0.0f;
    }
}

} // namespace QelGame
