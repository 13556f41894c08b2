/*
 * Turns numbers into CQelString text and back without printf or scanf. Floating-point, hexadecimal
 * and code text is first built as ASCII, then widened and cut to a fixed length by the helpers at
 * the top; plain integers go straight to 16-bit units through writeIntUnits. A caller's format is
 * parsed by formatOne and rendered by applyConversion, and comes back unchanged unless it holds
 * exactly one int conversion. Parsing takes the leading ASCII run of a string and gives 0 when no
 * number starts there. The functions keep no changing state, so they can be called in any order.
 */
#include "text/NumberFormat.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace {

constexpr int kNumberLimit = 39; // a 40-unit buffer with its terminator
constexpr int kFormatLimit = 79; // an 80-unit buffer with its terminator

CQelString fromAscii(const std::string& text, int limit)
{
    // Overlong text is cut, not refused. Each char becomes one 16-bit unit, which is right only
    // for ASCII, where a char is never negative.
    int n = static_cast<int>(text.size());
    if (n > limit)
        n = limit;
    std::u16string units(text.begin(), text.begin() + n);
    CQelString s;
    s.assign(units.data(), n);
    return s;
}

void assignAscii(CQelString& s, const std::string& text, int limit = kNumberLimit)
{
    int n = static_cast<int>(text.size());
    if (n > limit)
        n = limit;
    std::u16string units(text.begin(), text.begin() + n);
    s.assign(units.data(), n);
}

void appendAscii(CQelString& s, const std::string& text)
{
    // The limit applies to the piece added and not to the whole string, so s may grow past 39
    // units.
    int n = static_cast<int>(text.size());
    if (n > kNumberLimit)
        n = kNumberLimit;
    std::u16string units(text.begin(), text.begin() + n);
    s.append(units.data(), n);
}

std::string decimal(int value) { return std::to_string(value); }

// Fixed notation with the given decimals, as "%.<precision>f" does it.
std::string fixed(double value, int precision)
{
    // Words for non-finite values are chosen here, so callers that trim or pad can meet text
    // without a decimal point.
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // The largest double has 309 integer digits.
    std::string buffer(static_cast<size_t>(330 + precision), '\0');
    // Sign, integer digits, point and decimals fit the buffer as long as precision is not
    // negative; callers pass 6 or a value they have limited to at most 39.
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, precision);
    if (result.ec != std::errc())
        return std::string();
    buffer.resize(static_cast<size_t>(result.ptr - buffer.data()));
    return buffer;
}

std::string hex(uint64_t value, int digits)
{
    // A 64-bit value needs at most 16 hexadecimal digits.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    std::string text(buffer, result.ptr);
    for (char& c : text)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    // With digits 0 the value zero gives empty text, as printf does for a precision of 0.
    if (digits == 0 && value == 0)
        return std::string();
    // digits is a minimum and never cuts: 300 with two digits asked for gives 12C.
    while (static_cast<int>(text.size()) < digits)
        text.insert(text.begin(), '0');
    return text;
}

bool isSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The leading run of ASCII units of the string, after leading white space.
std::string asciiAfterSpace(const CQelString& s)
{
    const char16_t* p = s.c_str();
    int n = s.length();
    int i = 0;
    while (i < n && isSpace(p[i]))
        ++i;
    std::string out;
    // Stopping at 0 or at the first unit from 0x80 up keeps the cast to char lossless and the
    // result valid input for isxdigit.
    for (; i < n && p[i] != 0 && p[i] < 0x80; ++i)
        out += static_cast<char>(p[i]);
    return out;
}

int parseInteger(const CQelString& s, int base)
{
    // Reading ends at the first unit that is no digit of the base: "-12abc" gives -12, and "abc"
    // gives 0.
    std::string text = asciiAfterSpace(s);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // "0x" counts as a prefix only when a hexadecimal digit follows it.
    if (base == 16 && i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        i += 2;
    int64_t value = 0;
    bool any = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int digit = c >= '0' && c <= '9' ? c - '0'
                    : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                         : -1;
        if (digit < 0)
            break;
        any = true;
        // From at most 2^40, one more step stays below 2^45, so int64_t cannot overflow. Past
        // that, value stops growing while the remaining digits are still consumed.
        if (value <= (int64_t{1} << 40))
            value = value * base + digit; // beyond this it is clamped anyway
    }
    if (!any)
        return 0;
    if (negative)
        value = -value;
    // Numbers out of range saturate instead of wrapping: "3000000000" gives 2147483647, and so
    // does "FFFFFFFF" in base 16, not -1.
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int>(value);
}

// Where the decimal value of a number text lies: the power of ten of its
// first significant digit (for telling overflow from underflow).
long decimalMagnitude(const std::string& text)
{
    // parseFloating needs only the sign of the result. Digits before the point count up, zeros
    // right after it count down, and the exponent is added: "12.5e400" gives 2 + 400 = 402,
    // "0.001e-400" gives -2 - 400 = -402.
    size_t i = 0;
    long before = 0, leadingZerosAfter = 0;
    bool seenDigit = false, afterPoint = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        if (!seenDigit && c == '0') {
            if (afterPoint)
                ++leadingZerosAfter;
            continue;
        }
        seenDigit = true;
        if (!afterPoint)
            ++before;
    }
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        bool negative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            negative = text[j++] == '-';
        // The cap keeps an endless exponent from overflowing long; the value stops below 1000000,
        // far outside the range of a double.
        for (; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j)
            if (exponent < 100000)
                exponent = exponent * 10 + (text[j] - '0');
        if (negative)
            exponent = -exponent;
    }
    long lead = before > 0 ? before : -leadingZerosAfter;
    return lead + exponent;
}

template <class T>
T parseFloating(const CQelString& s)
{
    std::string text = asciiAfterSpace(s);
    size_t i = 0;
    bool negative = false;
    // from_chars accepts no leading plus, so the sign is taken off here and applied at the end.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Hexadecimal floating text is not a number here: "0x1p3" reads as 0.
    T value = 0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return 0;
    // from_chars leaves value untouched when the number is out of range, so the matched text
    // decides which way it missed: "1e400" has magnitude 401 and becomes infinity, "1e-400" has
    // -399 and becomes 0.
    if (result.ec == std::errc::result_out_of_range) {
        std::string number(first, result.ptr);
        value = decimalMagnitude(number) > 0 ? std::numeric_limits<T>::infinity() : T(0);
    }
    return negative ? -value : value;
}

bool isLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool isIdentifierRange(const char16_t* p, int n)
{
    // The length test comes first, so an empty range is refused before p[0] is read.
    if (n <= 0 || !(isLetter(p[0]) || p[0] == u'_'))
        return false;
    for (int i = 1; i < n; ++i)
        if (!(isLetter(p[i]) || isDigit(p[i]) || p[i] == u'_'))
            return false;
    return true;
}

// The one int conversion of a caller's format: validated piece by piece.
struct Conversion {
    std::string flags;
    int width = -1;
    // -1 means not given, which differs from 0: "%.0d" prints nothing for the value zero, while
    // "%d" prints 0.
    int precision = -1;
    char type = 0;
};

// Formats value by the conversion, without the C library's printf.
std::string applyConversion(const Conversion& c, int value)
{
    bool left = c.flags.find('-') != std::string::npos;
    bool plus = c.flags.find('+') != std::string::npos;
    bool space = c.flags.find(' ') != std::string::npos;
    bool alternate = c.flags.find('#') != std::string::npos;
    // Zero padding gives way to '-' and to an explicit precision, as in printf: 42 with "%05d"
    // gives 00042, but with "%05.1d" it gets three leading spaces.
    bool zero = c.flags.find('0') != std::string::npos && !left && c.precision < 0;

    std::string sign, prefix, digits;
    if (c.type == 'd' || c.type == 'i') {
        // Widened first, because the negation of the smallest int does not fit an int.
        int64_t v = value;
        if (v < 0) {
            sign = "-";
            v = -v;
        } else if (plus) {
            sign = "+";
        } else if (space) {
            sign = " ";
        }
        digits = std::to_string(v);
    } else {
        // The unsigned types read the same 32 bits, so -1 with "%x" gives ffffffff; the plus and
        // space flags have no effect on them.
        uint32_t v = static_cast<uint32_t>(value);
        int base = c.type == 'o' ? 8 : c.type == 'u' ? 10 : 16;
        char buffer[40];
        auto r = std::to_chars(buffer, buffer + sizeof buffer, v, base);
        digits.assign(buffer, r.ptr);
        if (c.type == 'X')
            for (char& ch : digits)
                if (ch >= 'a' && ch <= 'f')
                    ch = static_cast<char>(ch - 'a' + 'A');
        if (alternate && v != 0 && c.type == 'x')
            prefix = "0x";
        if (alternate && v != 0 && c.type == 'X')
            prefix = "0X";
        if (alternate && c.type == 'o' && digits[0] != '0')
            prefix = "0";
    }
    if (c.precision >= 0) {
        if (c.precision == 0 && digits == "0")
            digits.clear();
        while (static_cast<int>(digits.size()) < c.precision)
            digits.insert(digits.begin(), '0');
        if (c.type == 'o' && alternate && (digits.empty() || digits[0] != '0'))
            prefix = "0";
    }
    std::string body = sign + prefix + digits;
    int pad = c.width - static_cast<int>(body.size());
    if (pad <= 0)
        return body;
    if (left)
        return body + std::string(static_cast<size_t>(pad), ' ');
    // The zeros go between sign or prefix and digits: -42 with "%06d" gives -00042, not 000-42.
    if (zero)
        return sign + prefix + std::string(static_cast<size_t>(pad), '0') + digits;
    return std::string(static_cast<size_t>(pad), ' ') + body;
}

// Reads a number of at most 4 digits (0..1000); false for more.
bool readCount(const char16_t* p, int n, int& i, int& out)
{
    // No digits at all is accepted as 0, which is how "%.d" gets its precision. The limit bounds
    // the padding a format can demand: 1000 passes, 1001 does not.
    int value = 0, count = 0;
    while (i < n && isDigit(p[i])) {
        value = value * 10 + (p[i] - u'0');
        ++i;
        if (++count > 4 || value > 1000)
            return false;
    }
    out = value;
    return true;
}

// Formats the text; false when it is not exactly one int conversion.
bool formatOne(const CQelString& formatText, int value, std::u16string& out)
{
    const char16_t* p = formatText.c_str();
    int n = formatText.length();
    bool converted = false;
    for (int i = 0; i < n;) {
        char16_t ch = p[i];
        if (ch != u'%') {
            out += ch;
            ++i;
            continue;
        }
        ++i;
        if (i < n && p[i] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        if (converted)
            return false; // a second conversion has no value
        Conversion c;
        // Leading zeros are taken as flags, so a width always starts with 1 to 9: in "%05d" the 0
        // is a flag and the 5 is the width.
        while (i < n && (p[i] == u'-' || p[i] == u'+' || p[i] == u' ' || p[i] == u'#' || p[i] == u'0'))
            c.flags += static_cast<char>(p[i++]);
        if (i < n && isDigit(p[i]) && !readCount(p, n, i, c.width))
            return false;
        if (i < n && p[i] == u'.') {
            ++i;
            c.precision = 0;
            if (!readCount(p, n, i, c.precision))
                return false;
        }
        // Length modifiers change nothing for an int argument.
        if (i < n && p[i] == u'h') {
            ++i;
            if (i < n && p[i] == u'h')
                ++i;
        } else if (i < n && p[i] == u'l') {
            ++i;
            if (i < n && p[i] == u'l')
                ++i;
        }
        // A format that ends inside a conversion, such as "50%", is refused.
        if (i >= n)
            return false;
        // Only int conversions pass. "%s" or "%f" would need an argument of another kind, and a
        // '*' width a second one; both end up here as an unknown type.
        char16_t type = p[i++];
        if (type != u'd' && type != u'i' && type != u'u' && type != u'x' && type != u'X' && type != u'o')
            return false;
        c.type = static_cast<char>(type);
        std::string text = applyConversion(c, value);
        out.append(text.begin(), text.end());
        converted = true;
    }
    // Text without a conversion fails too, so format returns it as it came, with any "%%" still
    // doubled.
    return converted;
}

} // namespace

// ---------------------------------------------------------------------------
// Integers

int writeIntUnits(int value, char16_t* out)
{
    // "00" to "99", two units each.
    static constexpr auto kPairs = [] {
        // Filled at compile time; the pair for k starts at unit 2k, so "34" lies at units 68 and
        // 69.
        std::array<char16_t, 200> pairs{};
        for (int i = 0; i < 100; ++i) {
            pairs[size_t(2 * i)] = char16_t(u'0' + i / 10);
            pairs[size_t(2 * i + 1)] = char16_t(u'0' + i % 10);
        }
        return pairs;
    }();
    const int sign = value < 0 ? 1 : 0;
    // Negating in unsigned arithmetic gives the smallest int its magnitude, 2147483648, which no
    // int can hold.
    uint32_t u = sign ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    int digits = 1;
    // The test on digits comes first: at ten digits limit has wrapped round and must not be
    // compared any more.
    for (uint32_t limit = 10; digits < 10 && u >= limit; limit *= 10)
        ++digits;
    // Written for each value; when there is no sign, the first digit lands on the same unit and
    // replaces it.
    out[0] = u'-';
    char16_t* p = out + sign + digits;
    // Digits are filled in from the end, two at a time. For -1234, p starts at out + 5, "34" goes
    // to units 3 and 4, and the 12 left over goes to units 1 and 2. The result is 5 units long,
    // has no terminator, and can reach 11 units.
    while (u >= 100) {
        const uint32_t pair = u % 100;
        u /= 100;
        p -= 2;
        std::memcpy(p, kPairs.data() + 2 * pair, 2 * sizeof(char16_t));
    }
    if (u >= 10)
        std::memcpy(p - 2, kPairs.data() + 2 * u, 2 * sizeof(char16_t));
    else
        p[-1] = static_cast<char16_t>(u'0' + u);
    return sign + digits;
}

void setInt(CQelString& s, int value)
{
    char16_t units[kIntUnits];
    // The length is passed along because the units carry no terminator.
    s.assign(units, writeIntUnits(value, units));
}

CQelString fromInt(int value)
{
    CQelString s;
    setInt(s, value);
    return s;
}

void appendInt(CQelString& s, int value)
{
    char16_t units[kIntUnits];
    s.append(units, writeIntUnits(value, units));
}

CQelString operator+(const CQelString& s, int value)
{
    CQelString result = s;
    appendInt(result, value);
    return result;
}

int intToText(int value, char16_t* buffer, int size)
{
    if (!buffer || size < 1)
        return -1;
    char16_t units[kIntUnits];
    const int n = writeIntUnits(value, units);
    // One unit is kept for the terminator, while the full length is returned even after a cut, so
    // a result of size or more tells the caller that text is lacking: -1234 with size 3 stores
    // "-1" and returns 5.
    const int copy = n < size - 1 ? n : size - 1;
    std::copy(units, units + copy, buffer);
    buffer[copy] = 0;
    return n;
}

CQelString fromIntZeroPadded(int value, int width)
{
    std::string text = decimal(value);
    // Limiting the width before padding matters: otherwise the zeros would push the last digits
    // past the cut in fromAscii.
    if (width > kNumberLimit)
        width = kNumberLimit;
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<size_t>(width) - text.size(), '0');
    return fromAscii(text, kNumberLimit);
}


CQelString format(const CQelString& formatText, int value)
{
    std::u16string out;
    // On refusal out may be half filled; it is dropped, and the format text is returned without
    // the 79-unit cut.
    if (!formatOne(formatText, value, out))
        return formatText;
    int n = static_cast<int>(out.size());
    if (n > kFormatLimit)
        n = kFormatLimit;
    CQelString s;
    s.assign(out.data(), n);
    return s;
}

// format builds a separate string before the assignment, so s may itself be the format text.
void formatInPlace(CQelString& s, const CQelString& formatText, int value) { s = format(formatText, value); }

// ---------------------------------------------------------------------------
// Hexadecimal

void setHex(CQelString& s, int value, int digits)
{
    // A digit count outside 0 to 8 empties s instead of being clamped.
    if (digits < 0 || digits > 8) {
        s = CQelString();
        return;
    }
    // The cast to 32 bits keeps negative values at eight digits: -1 gives FFFFFFFF, not sixteen
    // digits.
    assignAscii(s, hex(static_cast<uint32_t>(value), digits));
}

void setHex2(CQelString& s, int value) { setHex(s, value, 2); }

void setHex64(CQelString& s, uint64_t value, int digits)
{
    if (digits < 0 || digits > 16) {
        s = CQelString();
        return;
    }
    assignAscii(s, hex(value, digits));
}

// ---------------------------------------------------------------------------
// Floating point

void assignFloat(CQelString& s, float value) { assignAscii(s, fixed(value, 6)); }
void setFloat(CQelString& s, float value) { assignAscii(s, fixed(value, 6)); }
void setDouble(CQelString& s, double value) { assignAscii(s, fixed(value, 6)); }
void appendFloat(CQelString& s, float value) { appendAscii(s, fixed(value, 6)); }

CQelString operator+(const CQelString& s, float value)
{
    CQelString result = s;
    appendFloat(result, value);
    return result;
}

CQelString operator+(const CQelString& s, double value)
{
    // The value is narrowed to float first, so this can differ from setDouble: 16777217.0 is
    // appended as 16777216.000000.
    return s + static_cast<float>(value);
}

void setFloatFormatted(CQelString& s, float value, int width, int precision)
{
    if (precision < 0)
        precision = 6;
    if (precision > kNumberLimit)
        precision = kNumberLimit; // the result is cut at this length anyway
    // A negative width means left-aligned: 1.5 with width 8 and precision 2 gives "1.50" after
    // four spaces, and with width -8 the spaces follow it.
    bool left = width < 0;
    long w = left ? -static_cast<long>(width) : width;
    if (w > kNumberLimit)
        w = kNumberLimit;
    std::string text = fixed(value, precision);
    if (static_cast<long>(text.size()) < w) {
        size_t pad = static_cast<size_t>(w) - text.size();
        if (left)
            text.append(pad, ' ');
        else
            text.insert(0, pad, ' ');
    }
    assignAscii(s, text);
}

CQelString fromFloat(float value, int width, int precision)
{
    CQelString s;
    setFloatFormatted(s, value, width, precision);
    return s;
}

CQelString fromFloatReadable(float value, int decimals)
{
    decimals = std::clamp(decimals, 0, 9);
    std::string text = fixed(value, decimals);
    // Trailing zeros go only when there is a point, so 100 with no decimals keeps its zeros. The
    // loop stops at the point at the latest: "2.500" becomes "2.5", and "3.000" becomes "3." and
    // then "3".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    // Small negative values round to this: -0.0001 with three decimals is "-0.000", trimmed to
    // "-0".
    if (text == "-0")
        text = "0";
    CQelString s;
    assignAscii(s, text);
    return s;
}

CQelString fromItemFigure(float value) { return fromFloatReadable(value, 3); }

// ---------------------------------------------------------------------------
// Code text

CQelString codeToString(const SCode& code)
{
    // The cast holds the first part at eight digits whatever its sign. With each part at its
    // stated width the text has 38 units, just within the limit.
    std::string text = "{" + hex(static_cast<uint32_t>(code.word0), 8) + "-" + hex(code.word1, 4) + "-" +
                       hex(code.word2, 4) + "-" + hex(code.bytes[0], 2) + hex(code.bytes[1], 2) + "-";
    for (int i = 2; i < 8; ++i)
        text += hex(code.bytes[i], 2);
    text += "}";
    return fromAscii(text, kNumberLimit);
}

// ---------------------------------------------------------------------------
// Parsing and checks

int toInt(const CQelString& s) { return parseInteger(s, 10); }
int toHexInt(const CQelString& s) { return parseInteger(s, 16); }
double toDouble(const CQelString& s) { return parseFloating<double>(s); }
float toFloat(const CQelString& s) { return parseFloating<float>(s); }

bool isNumber(const CQelString& s)
{
    const char16_t* p = s.c_str();
    // An empty string passes, since no unit fails the test; a sign or a point does not, so "-5" is
    // refused here although toInt reads it.
    for (int i = 0; i < s.length(); ++i)
        if (!isDigit(p[i]))
            return false;
    return true;
}

bool isIdentifier(const CQelString& s) { return isIdentifierRange(s.c_str(), s.length()); }

bool isDottedName(const CQelString& s)
{
    const char16_t* p = s.c_str();
    int n = s.length();
    if (n == 0)
        return false;
    int start = 0;
    // Runs one step past the end so that the last part is checked like the others; i == n is
    // tested first, so p[n] is not read. Empty parts fail, which refuses ".a", "a." and "a..b".
    for (int i = 0; i <= n; ++i) {
        if (i == n || p[i] == u'.') {
            if (!isIdentifierRange(p + start, i - start))
                return false;
            start = i + 1;
        }
    }
    return true;
}

char* writeShortest6(char* at, double value)
{
    // Handled apart so that a NaN with its sign bit set gives "nan" as well, without a minus.
    if (std::isnan(value))
        return std::copy_n("nan", 3, at);
    // Six significant digits in the manner of "%g": 0.1 stays "0.1" and 1234567 becomes
    // "1.23457e+06". The caller must provide kShortest6Length chars and use the returned end,
    // since no terminator is written; a failure returns at, meaning empty text.
    const auto result = std::to_chars(at, at + kShortest6Length, value, std::chars_format::general, 6);
    return result.ec == std::errc() ? result.ptr : at;
}

std::string formatShortest6(double value)
{
    char buffer[kShortest6Length];
    return std::string(buffer, writeShortest6(buffer, value));
}
