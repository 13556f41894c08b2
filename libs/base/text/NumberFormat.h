// Number texts of CQelString: decimal and hexadecimal integers, floats with
// fixed decimals or a caller's width and precision, zero-padded counters, the
// text form of an SCode, parsing of decimal, hexadecimal and floating-point
// text, and two character-class checks.
//
// These are the string class's number operations, written as free functions
// that take the string as their first argument (setHex(s, v, 4) stands for
// s.setHex(v, 4)). None of them depends on the locale: the decimal point is
// always '.', there is no digit grouping, and parsing never reports an error
// (text that is not a number gives 0, trailing text is ignored).
//
// Like the fixed buffers they were designed around, results are kept to 39
// code units (79 for format): a longer text is cut at that length.
#pragma once

#include <cstdint>
#include <string>

#include "core/QelOB.h"
#include "text/QelString.h"

// --- integers ("%i")
void setInt(CQelString& s, int value);
CQelString fromInt(int value);
void appendInt(CQelString& s, int value);
// Writes the decimal form of value, no terminator, into out, which has room
// for the widest int (kIntUnits units); returns its length.
constexpr int kIntUnits = 11;
int writeIntUnits(int value, char16_t* out);
CQelString operator+(const CQelString& s, int value);
// Writes the decimal form with its terminator into buffer (at most size units
// including the terminator, cut when it does not fit) and returns the length
// of the full decimal form; -1 when size < 1 or buffer is null.
int intToText(int value, char16_t* buffer, int size);
// The decimal form, with "0" put in front while it is shorter than width (a
// minus sign counts and the zeros go before it: -5 at width 4 is "00-5").
CQelString fromIntZeroPadded(int value, int width);

// Formats one int with a caller's printf-style format text: literal text,
// "%%", and exactly one conversion "%[flags][width][.precision]" followed by
// d, i, u, x, X or o (optionally with the length h, hh, l or ll, ignored: the
// value is an int). flags are '-', '+', ' ', '#' and '0'. Any other format
// text (no conversion, two, '*', other letters such as s or f or n, widths or
// precisions above 1000) comes back unchanged.
CQelString format(const CQelString& formatText, int value);
// The same, replacing the string's text.
void formatInPlace(CQelString& s, const CQelString& formatText, int value);

// --- hexadecimal (upper case, the value as unsigned 32-bit)
// At least digits digits (0 to 8; 0 and the value 0 give the empty text); any
// other digit count gives the empty text.
void setHex(CQelString& s, int value, int digits);
void setHex2(CQelString& s, int value);
// The 64-bit form: at least digits digits (0 to 16, the same rules).
void setHex64(CQelString& s, uint64_t value, int digits);

// --- floating point (fixed notation, six decimals unless said otherwise)
void assignFloat(CQelString& s, float value); // the string's operator=(float)
void setFloat(CQelString& s, float value);
void setDouble(CQelString& s, double value);
void appendFloat(CQelString& s, float value);
CQelString operator+(const CQelString& s, float value);
// The value is rounded to single precision first.
CQelString operator+(const CQelString& s, double value);
// "%<width>.<precision>f": right-aligned to width with blanks (a negative
// width aligns left), precision decimals (a negative precision means 6).
void setFloatFormatted(CQelString& s, float value, int width, int precision);
CQelString fromFloat(float value, int width, int precision);
// The number as a player reads it: fixed notation rounded to at most
// decimals places (a negative count means 0), trailing zeros and a trailing
// point dropped, never "-0". 440 gives "440", 1.5 "1.5", 1/64 at three
// decimals "0.016".
CQelString fromFloatReadable(float value, int decimals);
// An item's cost or weight as every inventory view shows it: readable with
// three decimals, so the share of a single voxel (1/64 of a block's) stays
// apart from 0 and a list row reads what the item's detail reads.
CQelString fromItemFigure(float value);

// --- shortest form with six significant digits (narrow text)
// The form of "%g": at most six significant digits, trailing zeros and a
// trailing point dropped, exponent notation ("1e+06", "1.5e-05") when the
// exponent is below -4 or at least 6. 3 gives "3", 0.5 "0.5", -0.0 "-0";
// infinities "inf" and "-inf", NaN "nan". Writers of GLSL text use it.
std::string formatShortest6(double value);
// The longest text of formatShortest6 ("-d.ddddde-308").
inline constexpr size_t kShortest6Length = 13;
// formatShortest6's text written at `at`, which has room for
// kShortest6Length characters; the end of the text. Builders of a line on
// the stack use it.
char* writeShortest6(char* at, double value);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", the usual text form of a GUID.
CQelString codeToString(const SCode& code);

// --- parsing
// Leading white space, optional sign, decimal digits; beyond the 32-bit range
// the nearest limit; 0 when no digit is found.
int toInt(const CQelString& s);
// The same with hexadecimal digits and an optional "0x" / "0X" prefix.
int toHexInt(const CQelString& s);
// Leading white space, optional sign, digits with '.', optional exponent;
// also "inf", "infinity" and "nan". Overflow gives infinity, underflow 0.
double toDouble(const CQelString& s);
float toFloat(const CQelString& s);

// --- checks
// True when every unit is '0'..'9' (also for the empty text).
bool isNumber(const CQelString& s);
// A letter or '_' followed by letters, digits and '_' (ASCII); false when empty.
bool isIdentifier(const CQelString& s);
// Identifiers joined by single dots: "a.b_1.c"; false for an empty text, an
// empty part, or a text ending in '.'.
bool isDottedName(const CQelString& s);
