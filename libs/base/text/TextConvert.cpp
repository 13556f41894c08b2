#include "text/TextConvert.h"

#include <climits>
#include <cstdint>
#include <new>

#include "text/QelString.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Reads one code point of UTF-16 at i and advances; an unpaired surrogate
// gives U+FFFD and consumes one unit. invalid is set for such a unit.
char32_t nextUtf16(std::u16string_view text, size_t& i, bool* invalid = nullptr)
{
    char32_t c = text[i++];
    if (isHighSurrogate(c) && i < text.size() && isLowSurrogate(text[i])) {
        char32_t low = text[i++];
        return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
    }
    if (isSurrogate(c)) {
        if (invalid)
            *invalid = true;
        return kReplacement;
    }
    return c;
}

void putUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void putUtf16(std::u16string& out, char32_t c)
{
    if (c >= 0x10000) {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
        out += static_cast<char16_t>(c);
    }
}

// Decodes one UTF-8 sequence at i and advances. An ill-formed sequence
// consumes its maximal subpart (at least one byte) and gives U+FFFD with ok
// false, following the well-formed byte sequences of the Unicode Standard.
char32_t nextUtf8(std::string_view text, size_t& i, bool& ok)
{
    ok = true;
    auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    uint8_t lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int extra;
    uint8_t lo = 0x80, hi = 0xBF; // allowed range of the second byte
    char32_t c;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        c = lead & 0x0F;
        if (lead == 0xE0)
            lo = 0xA0;
        else if (lead == 0xED)
            hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        c = lead & 0x07;
        if (lead == 0xF0)
            lo = 0x90;
        else if (lead == 0xF4)
            hi = 0x8F;
    } else {
        ++i;
        ok = false;
        return kReplacement;
    }
    size_t k = i + 1;
    for (int n = 0; n < extra; ++n, ++k) {
        uint8_t b = k < text.size() ? byte(k) : 0;
        bool inRange = k < text.size() && (n == 0 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF));
        if (!inRange) {
            i = k; // the maximal subpart ends before the offending byte
            ok = false;
            return kReplacement;
        }
        c = (c << 6) | (b & 0x3F);
    }
    i = k;
    return c;
}

// Windows-1252 bytes 0x80..0x9F; the five undefined bytes keep their C1 value.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char cp1252Byte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int k = 0; k < 32; ++k)
        if (kCp1252High[k] == c)
            return static_cast<char>(0x80 + k);
    return '?';
}

} // namespace

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
        putUtf8(out, nextUtf16(text, i));
    return out;
}

std::u16string utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    bool ok;
    for (size_t i = 0; i < text.size();)
        putUtf16(out, nextUtf8(text, i, ok));
    return out;
}

bool isValidUtf8(std::string_view text)
{
    bool ok;
    for (size_t i = 0; i < text.size();) {
        nextUtf8(text, i, ok);
        if (!ok)
            return false;
    }
    return true;
}

std::u32string utf16ToUtf32(std::u16string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
        out += nextUtf16(text, i);
    return out;
}

std::u16string utf32ToUtf16(std::u32string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char32_t c : text)
        putUtf16(out, (isSurrogate(c) || c > 0x10FFFF) ? kReplacement : c);
    return out;
}

std::u16string cp1252ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto b = static_cast<uint8_t>(ch);
        out += (b >= 0x80 && b <= 0x9F) ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
    }
    return out;
}

std::string utf16ToCp1252(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        bool invalid = false;
        char32_t c = nextUtf16(text, i, &invalid);
        out += invalid ? '?' : cp1252Byte(c);
    }
    return out;
}

std::string toUtf8(const CQelString& text)
{
    return utf16ToUtf8(std::u16string_view(text.c_str(), static_cast<size_t>(text.length())));
}

CQelString fromUtf8(std::string_view text)
{
    std::u16string wide = utf8ToUtf16(text);
    if (wide.size() > static_cast<size_t>(INT_MAX / 2))
        throw std::bad_alloc();
    CQelString result;
    result.assign(wide.data(), static_cast<int>(wide.size()));
    return result;
}
