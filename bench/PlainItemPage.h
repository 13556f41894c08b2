// The reference of the item-page benchmarks: what a plain implementation
// keeps of an item (in std::u16string and plain numbers) and the description
// page assembled from it with plain appends (numbers by std::to_chars each
// time), character for character the page the game builds.
#pragma once

#include <charconv>
#include <string>

#include "text/QelString.h"

namespace benchpage {

// What the reference keeps of an item.
struct PlainItem {
    std::u16string name, description, bookText;
    float cost = 0, weight = 0;
    bool book = false;
};

inline std::u16string plain(const CQelString& s) { return std::u16string(s.c_str(), static_cast<size_t>(s.length())); }

// The number as a player reads it: three decimals at most, trailing zeros
// and a lone point dropped, never "-0".
inline void appendFixed(std::u16string& out, float value)
{
    char digits[64];
    char* end = std::to_chars(digits, digits + sizeof digits, static_cast<double>(value), std::chars_format::fixed, 3).ptr;
    while (end > digits && end[-1] == '0')
        --end;
    if (end > digits && end[-1] == '.')
        --end;
    if (end - digits == 2 && digits[0] == '-' && digits[1] == '0')
        digits[0] = '0', end = digits + 1;
    out.append(digits, end);
}

inline void appendEscaped(std::u16string& out, const std::u16string& text)
{
    for (char16_t c : text) {
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        default: out += c;
        }
    }
}

inline std::u16string plainPage(const PlainItem& item)
{
    std::u16string page;
    page.reserve(256);
    if (item.book) {
        page += u"<table> <colgroup> <col width=\"100\"> <col width=\"150\"> </colgroup> <tr> <td>";
        appendEscaped(page, item.name);
        page += u"</td> <td>Cost: ";
        appendFixed(page, item.cost);
        page += u"</td></tr> </table> <br> <br><font size=\"12\">";
        page += item.bookText;
    } else {
        appendEscaped(page, item.name);
        page += u"<table> <colgroup> <col width=\"100\"> <col width=\"150\"> </colgroup>   <tr> <td>Cost</td> <td>";
        appendFixed(page, item.cost);
        page += u"</td></tr><tr> <td>Weight</td> <td>";
        appendFixed(page, item.weight);
        page += u"</td></tr></table> <br><font size=\"12\">";
        page += item.description;
    }
    page += u"</font>";
    return page;
}

} // namespace benchpage
