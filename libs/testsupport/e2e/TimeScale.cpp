/*
 * Reads the stretch factor from the environment once per process and applies it to waits given in
 * seconds.
 */
#include "e2e/TimeScale.h"

#include <cmath>
#include <cstdlib>

namespace testsupport {

double timeScale()
{
    static const double scale = [] {
        const char* text = std::getenv("ORB_E2E_TIME_SCALE");
        char* end = nullptr;
        const double value = text ? std::strtod(text, &end) : 1.0;
        // Negated so that NaN, which fails every comparison, also falls back to 1.
        if (!text || end == text || !(value >= 1.0))
            return 1.0;
        return value > 20.0 ? 20.0 : value;
    }();
    return scale;
}

double scaledSeconds(double seconds) { return seconds * timeScale(); }

int scaledWholeSeconds(double seconds)
{
    const double scaled = std::ceil(scaledSeconds(seconds));
    // NaN lands here too, before the int conversion.
    if (!(scaled >= 1.0))
        return 1;
    return scaled > 86400.0 ? 86400 : int(scaled);
}

} // namespace testsupport
