// Number conversions of the scanner, without the locale: the forms of the
// formatted-input conversions "%i", "%x", "%g" and the saturating decimal
// conversion. Inputs are zero-terminated UTF-16 texts.
#pragma once

#include <cstdint>

// "%i": optional sign, "0x" hexadecimal, a leading 0 octal, else decimal;
// saturates at the int32 limits; 0 when nothing can be read.
int32_t scanPercentI(const char16_t* text);
// "%x": hexadecimal digits (an optional "0x"), 32 bits (saturating).
int32_t scanHex(const char16_t* text);
// Decimal digits with an optional "-", saturating at the int32 limits.
int32_t scanDecimal(const char16_t* text);
// "%g" into a float: the longest prefix that forms a number.
float scanFloat(const char16_t* text);
