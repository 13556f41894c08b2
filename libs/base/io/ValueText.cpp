/*
 * Converts numbers, vectors, rectangles and boxes to text and back, independent of the locale;
 * matrices are only written. Writing formats each component with std::to_chars, joins the parts
 * with commas and widens the result. Reading goes the other way: scan narrows the text to UTF-8
 * and tries scanf-like formats through scanFields, and the stringTo functions build the value from
 * the fields. If no format yields enough fields, a CQelException is thrown by pointer; the
 * tryStringTo functions catch and delete it and return false.
 */
#include "io/ValueText.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/Exception.h"
#include "text/TextConvert.h"
#include "text/TextJoin.h"

namespace qel_text {

namespace {

// The six ASCII blanks, listed by hand so that the result does not depend on the locale.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Returns the first non-blank position at or after p, or the text size when only blanks remain.
size_t skipBlanks(std::string_view t, size_t p)
{
    while (p < t.size() && isBlank(t[p]))
        ++p;
    return p;
}

// Reads a decimal floating number at p (after blanks); advances p.
bool readFloat(std::string_view t, size_t& p, double& out)
{
    size_t q = p;
    bool negative = false;
    // The sign is read by hand because std::from_chars does not accept a leading '+'.
    if (q < t.size() && (t[q] == '+' || t[q] == '-')) {
        negative = t[q] == '-';
        ++q;
    }
    // from_chars would take a '-' of its own, so without this test "+-5" and "--5" would pass as
    // numbers.
    if (q < t.size() && (t[q] == '+' || t[q] == '-'))
        return false;
    double value = 0.0;
    auto res = std::from_chars(t.data() + q, t.data() + t.size(), value, std::chars_format::general);
    // On a range error from_chars leaves value untouched but still sets ptr behind the number, so
    // scanning can go on from there.
    if (res.ec == std::errc::result_out_of_range) {
        // Keep strtod's answer for out-of-range texts: infinity or 0.
        const char* end = res.ptr;
        std::string copy(t.data() + q, end);
        value = (copy.find_first_of("eE") != std::string::npos && copy.find("e-") != std::string::npos) ||
                        copy.find("E-") != std::string::npos
                    ? 0.0
                    : std::numeric_limits<double>::infinity();
    } else if (res.ec != std::errc()) {
        return false;
    }
    // out and p change only on success; a caller whose read fails still has its old position.
    out = negative ? -value : value;
    p = static_cast<size_t>(res.ptr - t.data());
    return true;
}

// Value of a hexadecimal digit. Anything else gives 99, which is above every base in use, so the
// single test "value < base" ends the digit loop in readInt.
int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// Reads an integer at p; base 0 detects the base from the prefix.
bool readInt(std::string_view t, size_t& p, int base, int64_t& out)
{
    size_t q = p;
    bool negative = false;
    if (q < t.size() && (t[q] == '+' || t[q] == '-')) {
        negative = t[q] == '-';
        ++q;
    }
    if (base == 0) {
        // The prefix counts only if a hexadecimal digit follows. "0x1F" is read in base 16, while
        // for "0x" alone the octal branch reads the 0 and stops at the x.
        if (q + 1 < t.size() && t[q] == '0' && (t[q + 1] == 'x' || t[q + 1] == 'X') && q + 2 < t.size() &&
            digitValue(t[q + 2]) < 16) {
            base = 16;
            q += 2;
        } else if (q < t.size() && t[q] == '0') {
            // The leading 0 is not skipped, so it is itself a digit and a plain "0" is still a
            // valid number. "010" gives 8.
            base = 8;
        } else {
            base = 10;
        }
    }
    size_t start = q;
    uint64_t value = 0;
    bool overflow = false;
    while (q < t.size() && digitValue(t[q]) < base) {
        uint64_t next = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digitValue(t[q]));
        if (next > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            overflow = true;
        else
            value = next;
        // Digits are consumed even once the value no longer fits, so p ends up behind the whole
        // number.
        ++q;
    }
    // A sign without digits is not a number.
    if (q == start)
        return false;
    int64_t v = overflow ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(value);
    // The magnitude is at most the largest int64_t, so the negation cannot overflow.
    out = negative ? -v : v;
    p = q;
    return true;
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647.
int32_t clampInt(int64_t v)
{
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

} // namespace

// Matches text against a small scanf-like format and returns how many fields were converted. A
// blank in the format accepts any run of blanks, including none; 'f' and 'i' skip blanks and read
// a number; any other character must match exactly. Matching stops at the first mismatch: "(1, x)"
// against "(f , f)" returns 1. Text after the last field does not affect the count.
int scanFields(std::string_view text, std::string_view format, ScanField* out, int maxFields)
{
    size_t p = 0;
    int fields = 0;
    for (char f : format) {
        if (f == ' ') {
            p = skipBlanks(text, p);
        } else if (f == 'f' || f == 'i') {
            // Keeps the writes inside out, which has room for maxFields entries.
            if (fields >= maxFields)
                return fields;
            p = skipBlanks(text, p);
            if (f == 'f') {
                if (!readFloat(text, p, out[fields].f))
                    return fields;
            } else if (!readInt(text, p, 0, out[fields].i)) {
                return fields;
            }
            ++fields;
        } else {
            if (p >= text.size() || text[p] != f)
                return fields;
            ++p;
        }
    }
    return fields;
}

std::string formatFixed(double value)
{
    // The largest double has 309 integer digits; with sign, point and six decimals that is 317
    // characters, so the buffer is large enough.
    char buffer[400];
    auto res = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    if (res.ec != std::errc())
        return "0.000000";
    return std::string(buffer, res.ptr);
}

// Six decimals normally, but the shortest exact form where those would be useless. 1e-7 would
// print as 0.000000 and gives "1e-07" instead; 1e32 would need 40 characters and gives "1e+32".
std::string formatFloat(double value)
{
    if (std::isfinite(value) && value != 0.0 && std::fabs(value) < 0.001) {
        char buffer[64];
        auto res = std::to_chars(buffer, buffer + sizeof(buffer), value);
        return std::string(buffer, res.ptr);
    }
    std::string fixed = formatFixed(value);
    if (fixed.size() > 39) {
        char buffer[64];
        auto res = std::to_chars(buffer, buffer + sizeof(buffer), value);
        return std::string(buffer, res.ptr);
    }
    return fixed;
}

std::string formatInt(int64_t value)
{
    char buffer[32];
    auto res = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, res.ptr);
}

// Reads the number at the start and ignores what follows: "12abc" gives 12. The base is fixed at
// 10, so "010" gives 10, and a value outside 32 bits is clamped.
bool parseLeadingInt(std::string_view text, int32_t& out)
{
    size_t p = skipBlanks(text, 0);
    int64_t v = 0;
    if (!readInt(text, p, 10, v))
        return false;
    out = clampInt(v);
    return true;
}

// Stricter than parseLeadingInt: only blanks may follow the number, and a value outside 32 bits is
// refused rather than clamped. " 12 " gives 12; "12a" and "3000000000" return false with out
// unchanged.
bool parseWholeInt(std::string_view text, int32_t& out)
{
    size_t p = skipBlanks(text, 0);
    int64_t v = 0;
    if (!readInt(text, p, 10, v))
        return false;
    if (skipBlanks(text, p) != text.size())
        return false;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min())
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

// Text behind the number is ignored, so "2.5 m" gives 2.5.
bool parseLeadingDouble(std::string_view text, double& out)
{
    size_t p = skipBlanks(text, 0);
    return readFloat(text, p, out);
}

} // namespace qel_text

using qel_text::ScanField;

namespace {

// The formatted numbers are pure ASCII, which is also valid UTF-8.
CQelString ascii(const std::string& s)
{
    return fromUtf8(s);
}

std::string fixedF(float v)
{
    return qel_text::formatFixed(static_cast<double>(v));
}

std::string join(const std::string* parts, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) {
        if (i)
            out += ", ";
        out += parts[i];
    }
    return out;
}

// Throws a heap-allocated exception by pointer, so whoever catches it must delete it, as tryParse
// does. The message is the same for every type, integer boxes included.
[[noreturn]] void failParse(const CQelString& text)
{
    CQelString message(u"CXMLNode::getPropVector: the value '");
    message.append(text);
    message.append(u"' can not be converted to a CVector value.");
    throw new CQelException(message);
}

// Scans the text with one of the formats; throws when none converts enough.
void scan(const CQelString& text, std::initializer_list<std::string_view> formats, int needed, ScanField* out)
{
    std::string narrow = toUtf8(text);
    for (std::string_view format : formats)
        if (qel_text::scanFields(narrow, format, out, needed) >= needed)
            return;
    failParse(text);
}

float F(const ScanField& s) { return static_cast<float>(s.f); }
int32_t I(const ScanField& s)
{
    // Values beyond 32 bits keep their low 32 bits, so a colour-like "0xFFFFFFFF" becomes -1
    // instead of being clamped.
    if (s.i > std::numeric_limits<int32_t>::max() || s.i < std::numeric_limits<int32_t>::min())
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(s.i)));
    return static_cast<int32_t>(s.i);
}

} // namespace

CQelString boolToString(bool value) { return CQelString(value ? u"1" : u"0"); }
CQelString intToString(int value) { return ascii(qel_text::formatInt(value)); }
CQelString floatToString(float value) { return ascii(fixedF(value)); }
// Goes through float, so both functions print alike and a double loses precision: 16777217.0 gives
// "16777216.000000".
CQelString doubleToString(double value) { return ascii(fixedF(static_cast<float>(value))); }

CQelString vector2ToString(const CVector2& v)
{
    std::string p[] = {fixedF(v.x), fixedF(v.y)};
    return ascii(qel_text::concat("(", join(p, 2), ")"));
}
CQelString vector3ToString(const CVector3& v)
{
    std::string p[] = {fixedF(v.x), fixedF(v.y), fixedF(v.z)};
    return ascii(qel_text::concat("(", join(p, 3), ")"));
}
CQelString vector4ToString(const CVector4& v)
{
    std::string p[] = {fixedF(v.x), fixedF(v.y), fixedF(v.z), fixedF(v.w)};
    return ascii(qel_text::concat("(", join(p, 4), ")"));
}
CQelString ivector2ToString(const CIVector2& v)
{
    std::string p[] = {qel_text::formatInt(v.x), qel_text::formatInt(v.y)};
    return ascii(qel_text::concat("(", join(p, 2), ")"));
}
CQelString ivector3ToString(const CIVector3& v)
{
    std::string p[] = {qel_text::formatInt(v.x), qel_text::formatInt(v.y), qel_text::formatInt(v.z)};
    return ascii(qel_text::concat("(", join(p, 3), ")"));
}
CQelString ivector4ToString(const CIVector4& v)
{
    std::string p[] = {qel_text::formatInt(v.x), qel_text::formatInt(v.y), qel_text::formatInt(v.z),
                       qel_text::formatInt(v.w)};
    return ascii(qel_text::concat("(", join(p, 4), ")"));
}
// Writes minimum then maximum as "(x, y) - (x, y)", the form that the second format in
// stringToRect reads.
CQelString rectToString(const CRect& r)
{
    std::string a[] = {fixedF(r.m_min.x), fixedF(r.m_min.y)};
    std::string b[] = {fixedF(r.m_max.x), fixedF(r.m_max.y)};
    return ascii(qel_text::concat("(", join(a, 2), ") - (", join(b, 2), ")"));
}
CQelString intRectToString(const CIntRect& r)
{
    std::string a[] = {qel_text::formatInt(r.m_min.x), qel_text::formatInt(r.m_min.y)};
    std::string b[] = {qel_text::formatInt(r.m_max.x), qel_text::formatInt(r.m_max.y)};
    return ascii(qel_text::concat("(", join(a, 2), ") - (", join(b, 2), ")"));
}
CQelString boxToString(const CBox& b)
{
    std::string p[] = {fixedF(b.m_min.x), fixedF(b.m_min.y), fixedF(b.m_min.z)};
    std::string q[] = {fixedF(b.m_max.x), fixedF(b.m_max.y), fixedF(b.m_max.z)};
    return ascii(qel_text::concat("(", join(p, 3), ") - (", join(q, 3), ")"));
}
std::string intBoxText(const CIntBox& b)
{
    // "(x, y, z) - (x, y, z)", written into one buffer: the voxel edits log
    // a box for every edit. Six ints of at most 11 characters and 15 of
    // punctuation.
    const int32_t v[6] = {b.m_min.x, b.m_min.y, b.m_min.z, b.m_max.x, b.m_max.y, b.m_max.z};
    // The text that goes before each number; the fourth entry closes the first corner and opens
    // the second.
    static constexpr const char* kBefore[6] = {"(", ", ", ", ", ") - (", ", ", ", "};
    char buffer[96];
    char* end = buffer;
    for (int i = 0; i < 6; ++i) {
        for (const char* c = kBefore[i]; *c; ++c)
            *end++ = *c;
        // The largest possible text is 81 characters, below the buffer size, so the result code is
        // not checked.
        end = std::to_chars(end, buffer + sizeof(buffer), v[i]).ptr;
    }
    *end++ = ')';
    return std::string(buffer, end);
}
CQelString intBoxToString(const CIntBox& b) { return ascii(intBoxText(b)); }
// Writes the 16 values row by row, with element row * 4 + column, as "[a, b, c, d" and so on. Rows
// are separated by a line feed without a comma, and one pair of brackets encloses them all.
CQelString matrixToString(const CMatrix& m)
{
    std::string out = "[";
    for (int row = 0; row < 4; ++row) {
        if (row)
            out += "\n";
        std::string p[] = {fixedF(m.m[row * 4]), fixedF(m.m[row * 4 + 1]), fixedF(m.m[row * 4 + 2]),
                           fixedF(m.m[row * 4 + 3])};
        out += join(p, 4);
    }
    out += "]";
    return ascii(out);
}
CQelString stringToCodeLiteral(const CQelString& text)
{
    CQelString out(u"QELSTR(\"");
    out.append(text);
    out.append(u"\")");
    return out;
}

CVector2 stringToVector2(const CQelString& text)
{
    ScanField s[2];
    // scan either fills every field or throws, so the uninitialised array is never read with gaps.
    // The same holds for the functions below.
    scan(text, {"(f , f)"}, 2, s);
    return CVector2(F(s[0]), F(s[1]));
}
CVector3 stringToVector3(const CQelString& text)
{
    ScanField s[3];
    scan(text, {"(f , f , f)"}, 3, s);
    return CVector3(F(s[0]), F(s[1]), F(s[2]));
}
CVector4 stringToVector4(const CQelString& text)
{
    ScanField s[4];
    scan(text, {"(f , f , f, f)"}, 4, s);
    return CVector4(F(s[0]), F(s[1]), F(s[2]), F(s[3]));
}
CRect stringToRect(const CQelString& text)
{
    ScanField s[4];
    // Accepts a flat list or two corners. For "(0, 0) - (4, 4)" the first format stops after two
    // fields, where it expects a comma and finds the parenthesis; the second then reads all four.
    scan(text, {"(f , f , f, f)", " (f , f ) - (f , f )"}, 4, s);
    return CRect(F(s[0]), F(s[1]), F(s[2]), F(s[3]));
}
CBox stringToBox(const CQelString& text)
{
    ScanField s[6];
    // Only the two-corner form written by boxToString is accepted; there is no flat list here as
    // there is for rectangles.
    scan(text, {"(f, f ,f) - (f, f, f)"}, 6, s);
    return CBox(F(s[0]), F(s[1]), F(s[2]), F(s[3]), F(s[4]), F(s[5]));
}
CIVector2 stringToIVector2(const CQelString& text)
{
    ScanField s[2];
    // Integer fields detect their base, so "(010, 0x10)" gives 8 and 16.
    scan(text, {"(i , i)"}, 2, s);
    return CIVector2(I(s[0]), I(s[1]));
}
CIVector3 stringToIVector3(const CQelString& text)
{
    ScanField s[3];
    scan(text, {"(i , i , i)"}, 3, s);
    return CIVector3(I(s[0]), I(s[1]), I(s[2]));
}
CIVector4 stringToIVector4(const CQelString& text)
{
    ScanField s[4];
    scan(text, {"(i , i , i, i)"}, 4, s);
    return CIVector4(I(s[0]), I(s[1]), I(s[2]), I(s[3]));
}
CIntRect stringToIntRect(const CQelString& text)
{
    ScanField s[4];
    scan(text, {"(i , i , i, i)", " (i , i ) - (i , i )"}, 4, s);
    return CIntRect(I(s[0]), I(s[1]), I(s[2]), I(s[3]));
}
CIntBox stringToIntBox(const CQelString& text)
{
    ScanField s[6];
    // "(1, 2, 3) - (4, 5, 6)" yields three fields with the flat format and all six with the
    // second. The first three form the first corner, matching the order in intBoxText.
    scan(text, {"(i , i ,i,  i, i, i)", " (i , i , i ) - (i , i , i )"}, 6, s);
    return CIntBox(CIVector3(I(s[0]), I(s[1]), I(s[2])), CIVector3(I(s[3]), I(s[4]), I(s[5])));
}

namespace {
// Turns the throwing parsers into ones that return a bool. If parse throws, the assignment is not
// reached, so out keeps its previous value. Only CQelException pointers are caught; other
// exceptions pass through to the caller.
template <class T>
bool tryParse(T (*parse)(const CQelString&), const CQelString& text, T& out)
{
    try {
        out = parse(text);
        return true;
    } catch (CQelException* e) {
        // The exception was created with new in failParse and is owned by the catcher.
        delete e;
        return false;
    }
}
} // namespace

bool tryStringToVector2(const CQelString& t, CVector2& o) { return tryParse(stringToVector2, t, o); }
bool tryStringToVector3(const CQelString& t, CVector3& o) { return tryParse(stringToVector3, t, o); }
bool tryStringToVector4(const CQelString& t, CVector4& o) { return tryParse(stringToVector4, t, o); }
bool tryStringToRect(const CQelString& t, CRect& o) { return tryParse(stringToRect, t, o); }
bool tryStringToBox(const CQelString& t, CBox& o) { return tryParse(stringToBox, t, o); }
bool tryStringToIVector2(const CQelString& t, CIVector2& o) { return tryParse(stringToIVector2, t, o); }
bool tryStringToIVector3(const CQelString& t, CIVector3& o) { return tryParse(stringToIVector3, t, o); }
bool tryStringToIVector4(const CQelString& t, CIVector4& o) { return tryParse(stringToIVector4, t, o); }
bool tryStringToIntRect(const CQelString& t, CIntRect& o) { return tryParse(stringToIntRect, t, o); }
bool tryStringToIntBox(const CQelString& t, CIntBox& o) { return tryParse(stringToIntBox, t, o); }
