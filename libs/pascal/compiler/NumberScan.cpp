#include "compiler/NumberScan.h"

#include <charconv>
#include <limits>
#include <string>

namespace {

int digitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return 99;
}

// Reads digits of the base from p; saturates the magnitude at limit.
uint64_t readDigits(const char16_t*& p, int base, uint64_t limit, bool* any)
{
    uint64_t v = 0;
    *any = false;
    while (digitValue(*p) < base) {
        *any = true;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(digitValue(*p));
        if (v > limit)
            v = limit;
        ++p;
    }
    return v;
}

int32_t applySign(uint64_t magnitude, bool negative)
{
    if (negative)
        return magnitude >= 2147483648ull ? std::numeric_limits<int32_t>::min()
                                           : -static_cast<int32_t>(magnitude);
    return magnitude > 2147483647ull ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(magnitude);
}

} // namespace

int32_t scanPercentI(const char16_t* text)
{
    const char16_t* p = text;
    while (*p == u' ' || (*p >= 9 && *p <= 13))
        ++p;
    bool negative = false;
    if (*p == u'-' || *p == u'+') {
        negative = *p == u'-';
        ++p;
    }
    bool any = false;
    uint64_t v;
    if (p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && digitValue(p[2]) < 16) {
        p += 2;
        v = readDigits(p, 16, 1ull << 40, &any);
    } else if (p[0] == u'0') {
        v = readDigits(p, 8, 1ull << 40, &any);
    } else {
        v = readDigits(p, 10, 1ull << 40, &any);
    }
    return any ? applySign(v, negative) : 0;
}

int32_t scanHex(const char16_t* text)
{
    const char16_t* p = text;
    if (p[0] == u'0' && (p[1] == u'x' || p[1] == u'X'))
        p += 2;
    bool any = false;
    const uint64_t v = readDigits(p, 16, 0xFFFFFFFFull, &any);
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

int32_t scanDecimal(const char16_t* text)
{
    const char16_t* p = text;
    bool negative = false;
    if (*p == u'-') {
        negative = true;
        ++p;
    }
    bool any = false;
    const uint64_t v = readDigits(p, 10, 1ull << 40, &any);
    return any ? applySign(v, negative) : 0;
}

float scanFloat(const char16_t* text)
{
    std::string narrow;
    for (const char16_t* p = text; *p && narrow.size() < 400; ++p)
        narrow.push_back(*p < 128 ? static_cast<char>(*p) : '?');
    const char* begin = narrow.c_str();
    if (*begin == '+')
        ++begin;
    float value = 0.0f;
    auto result = std::from_chars(begin, narrow.c_str() + narrow.size(), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the float range: the nearest infinity or zero, as "%g" gives.
        double d = 0.0;
        std::from_chars(begin, narrow.c_str() + narrow.size(), d, std::chars_format::general);
        return static_cast<float>(d > 3.4e38 ? std::numeric_limits<float>::infinity()
                                             : d < -3.4e38 ? -std::numeric_limits<float>::infinity() : 0.0);
    }
    return value;
}
