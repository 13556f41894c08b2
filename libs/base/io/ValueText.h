// Text forms of the shared value types (vectors, rectangles, boxes,
// matrices) and the locale-free number scanning and formatting behind them
// and behind the XML attribute forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "math/Box.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "text/QelString.h"

namespace qel_text {

// One converted field of scanFields.
struct ScanField {
    double f = 0.0;
    int64_t i = 0;
};

// A small scanf: in the format a blank matches any run of white space (also
// none), 'f' reads a decimal number with optional sign, fraction and
// exponent, 'i' an integer whose base follows from its prefix (0x hex, 0
// octal, else decimal); any other character must match exactly. Numbers skip
// leading white space. Returns the number of fields converted before the
// first mismatch. Independent of the locale.
int scanFields(std::string_view text, std::string_view format, ScanField* out, int maxFields);

// "%f"-like: six digits after the point. A non-zero value whose magnitude is
// below 0.001 (which that form would shorten to a few digits or to 0) and a
// value whose fixed form would pass 39 characters are written in the
// shortest exact form instead, so no value is saved as 0 or cut.
std::string formatFloat(double value);
// printf "%f" exactly (six digits after the point), locale-free.
std::string formatFixed(double value);
std::string formatInt(int64_t value);

// strtol (base 10) / strtod like: leading blanks, a sign, the number ends
// at the first character that does not belong to it. False when no number
// was read.
bool parseLeadingInt(std::string_view text, int32_t& out);
bool parseLeadingDouble(std::string_view text, double& out);
// A whole decimal int32: blanks may surround the number, nothing else may
// follow it, and a value outside the int32 range is refused. False (out
// untouched) when the text is not such a number.
bool parseWholeInt(std::string_view text, int32_t& out);

} // namespace qel_text

CQelString boolToString(bool value);
CQelString intToString(int value);
CQelString floatToString(float value);
CQelString doubleToString(double value);
CQelString vector2ToString(const CVector2& v);
CQelString vector3ToString(const CVector3& v);
CQelString vector4ToString(const CVector4& v);
CQelString ivector2ToString(const CIVector2& v);
CQelString ivector3ToString(const CIVector3& v);
CQelString ivector4ToString(const CIVector4& v);
CQelString rectToString(const CRect& r);
CQelString intRectToString(const CIntRect& r);
CQelString boxToString(const CBox& b);
CQelString intBoxToString(const CIntBox& b);
// The same text as intBoxToString, as narrow (ASCII) text for log lines.
std::string intBoxText(const CIntBox& b);
CQelString matrixToString(const CMatrix& m);
CQelString stringToCodeLiteral(const CQelString& text);

// Parsers: throw a pointer to a new CQelException when too few fields
// convert; the catcher deletes it.
CVector2 stringToVector2(const CQelString& text);
CVector3 stringToVector3(const CQelString& text);
CVector4 stringToVector4(const CQelString& text);
CRect stringToRect(const CQelString& text);
CBox stringToBox(const CQelString& text);
CIVector2 stringToIVector2(const CQelString& text);
CIVector3 stringToIVector3(const CQelString& text);
CIVector4 stringToIVector4(const CQelString& text);
CIntRect stringToIntRect(const CQelString& text);
CIntBox stringToIntBox(const CQelString& text);

// The same parsers for callers that must not throw: false (out untouched)
// when the text does not convert.
bool tryStringToVector2(const CQelString& text, CVector2& out);
bool tryStringToVector3(const CQelString& text, CVector3& out);
bool tryStringToVector4(const CQelString& text, CVector4& out);
bool tryStringToRect(const CQelString& text, CRect& out);
bool tryStringToBox(const CQelString& text, CBox& out);
bool tryStringToIVector2(const CQelString& text, CIVector2& out);
bool tryStringToIVector3(const CQelString& text, CIVector3& out);
bool tryStringToIVector4(const CQelString& text, CIVector4& out);
bool tryStringToIntRect(const CQelString& text, CIntRect& out);
bool tryStringToIntBox(const CQelString& text, CIntBox& out);
