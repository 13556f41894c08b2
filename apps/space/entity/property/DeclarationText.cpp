/*
 * Checks names and builds quoted literals for declaration lines. quotedDeclarationText runs
 * escapeDeclarationText itself, so callers pass raw text; text escaped beforehand would get its
 * backslashes doubled.
 */
#include "property/DeclarationText.h"

namespace QelGame {

namespace {

bool isLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

} // namespace

bool isDeclarationName(const CQelString& name)
{
    const int n = name.length();
    // The length test comes first, so at(0) is not reached for an empty name.
    if (n == 0 || !isLetter(*name.at(0)))
        return false;
    for (int i = 1; i < n; ++i) {
        const char16_t c = *name.at(i);
        if (!isLetter(c) && !(c >= u'0' && c <= u'9'))
            return false;
    }
    return true;
}

CQelString escapeDeclarationText(const CQelString& text)
{
    CQelString out;
    out.reserve(text.length());
    for (int i = 0; i < text.length(); ++i) {
        const char16_t c = *text.at(i);
        switch (c) {
        case u'\\': out.append(u"\\\\"); break;
        case u'"': out.append(u"\\\""); break;
        case u'\n': out.append(u"\\n"); break;
        case u'\r': out.append(u"\\r"); break;
        case u'\t': out.append(u"\\t"); break;
        default:
            if (c < 32 || c == 127) {
                // Three digits are written even for small values, so a digit that follows in the
                // text cannot join the escape: 27 gives 0, 3, 3 and 127 gives 1, 7, 7.
                out.append(u'\\');
                out.append(static_cast<char16_t>(u'0' + ((c >> 6) & 7)));
                out.append(static_cast<char16_t>(u'0' + ((c >> 3) & 7)));
                out.append(static_cast<char16_t>(u'0' + (c & 7)));
            } else {
                out.append(c);
            }
        }
    }
    return out;
}

CQelString quotedDeclarationText(const CQelString& text)
{
    CQelString out(u"\"");
    out.append(escapeDeclarationText(text));
    out.append(u'"');
    return out;
}

} // namespace QelGame
