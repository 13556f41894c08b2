#include "io/InputOutputHook.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "text/NumberFormat.h"

namespace {

// The IEEE narrowing of a double to float, spelled out for values beyond the
// float range (a plain cast of those is undefined behaviour in C++).
float narrowToFloat(double value)
{
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
        // Values below FLT_MAX plus half an ulp still round to FLT_MAX.
        constexpr double roundingLimit = 0x1.ffffffp127;
        float magnitude = std::fabs(value) < roundingLimit ? FLT_MAX : std::numeric_limits<float>::infinity();
        return value < 0 ? -magnitude : magnitude;
    }
    return static_cast<float>(value);
}

} // namespace

void InputOutputHook::writeInt(int value) { writeString(fromInt(value)); }

void InputOutputHook::writeDouble(double value)
{
    CQelString text;
    setFloat(text, narrowToFloat(value));
    writeString(text);
}

void InputOutputHook::writeBool(bool value) { writeString(value ? CQelString(u"1") : CQelString(u"0")); }

void InputOutputHook::writeChar(char16_t c)
{
    // A text of length 1 even for the character 0 (the one-character
    // constructor would give the empty string for it).
    CQelString text;
    text.assign(&c, 1);
    writeString(text);
}
