// Text written into the attribute values of the tools' XML descriptions: the
// four characters that could end a value or open mark-up become entities.
#pragma once

#include <string>

inline std::string escapedXmlText(const char* text)
{
    std::string out;
    for (const char* c = text; *c; ++c) {
        switch (*c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += *c;
        }
    }
    return out;
}
