// The ranged ints of the property modules: the range holds MinValue up to
// MaxValue - 1 (MaxValue itself lies outside it). Steps and clamps are
// worked out in 64 bits, so the int limits neither overflow nor wrap: the
// top of a range whose MaxValue is the smallest int is that int itself.
#pragma once

#include <climits>
#include <cstdint>

namespace QelGame::int_range {

// MaxValue - 1, kept in the int range.
inline int top(int maxValue)
{
    return maxValue == INT_MIN ? INT_MIN : maxValue - 1;
}

// The lower bound first, so that MinValue >= MaxValue gives the top.
inline int clamp(int value, int minValue, int maxValue)
{
    if (value < minValue)
        value = minValue;
    if (value >= maxValue)
        value = top(maxValue);
    return value;
}

// One up; at or beyond MaxValue back to MinValue.
inline int next(int value, int minValue, int maxValue)
{
    const int64_t v = static_cast<int64_t>(value) + 1;
    return v >= maxValue ? minValue : static_cast<int>(v);
}

// One down; below MinValue round to the top.
inline int previous(int value, int minValue, int maxValue)
{
    const int64_t v = static_cast<int64_t>(value) - 1;
    return v < minValue ? top(maxValue) : static_cast<int>(v);
}

} // namespace QelGame::int_range
