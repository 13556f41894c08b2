// Strict text converters between UTF-8, UTF-16, UTF-32 and Windows-1252.
// None of them uses the locale; invalid input never throws or crashes:
// it becomes U+FFFD (Unicode) or '?' (Windows-1252).
#pragma once

#include <string>
#include <string_view>

class CQelString;

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD (EF BF BD).
std::string utf16ToUtf8(std::u16string_view text);
// UTF-8 to UTF-16; each maximal subpart of an ill-formed sequence becomes one
// U+FFFD (overlongs, surrogates, values above U+10FFFF, stray and truncated
// bytes included).
std::u16string utf8ToUtf16(std::string_view text);
// True when the bytes are well-formed UTF-8 (shortest forms, no surrogates,
// nothing above U+10FFFF).
bool isValidUtf8(std::string_view text);

// UTF-16 to UTF-32; an unpaired surrogate becomes U+FFFD.
std::u32string utf16ToUtf32(std::u16string_view text);
// UTF-32 to UTF-16; surrogate code points and values above U+10FFFF become U+FFFD.
std::u16string utf32ToUtf16(std::u32string_view text);

// Windows-1252 to UTF-16 through the fixed table (0x80 is U+20AC). The five
// bytes the code page leaves undefined (81 8D 8F 90 9D) map to the C1 controls
// of the same value, as the system's own conversion does.
std::u16string cp1252ToUtf16(std::string_view text);
// UTF-16 to Windows-1252; a code point without a byte (a surrogate pair or an
// unpaired surrogate counts as one) becomes '?'.
std::string utf16ToCp1252(std::u16string_view text);

// CQelString at the narrow edges: UTF-8. Both convert every unit of the
// string's length (a unit 0 inside the text becomes a 0 byte and back).
std::string toUtf8(const CQelString& text);
CQelString fromUtf8(std::string_view text);
