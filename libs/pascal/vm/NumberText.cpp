/*
 * Writes a double as locale-free text through std::to_chars, with NaN and infinity spelled out
 * first; 1234567.0 gives 1.23457e+06.
 */
#include "vm/NumberText.h"

#include <charconv>
#include <cmath>

std::string formatGeneral(double value)
{
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}
