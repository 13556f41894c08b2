/*
 * Copies text in runs: plain units gather until one of the four special ones appears, then the run
 * and its entity are appended.
 */
#include "text/HtmlEscape.h"

#include "text/QelString.h"

void appendEscapedHtml(CQelString& out, const CQelString& text)
{
    const char16_t* p = text.c_str();
    const int n = text.length();
    int runStart = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t* entity = nullptr;
        switch (p[i]) {
        case u'&': entity = u"&amp;"; break;
        case u'<': entity = u"&lt;"; break;
        case u'>': entity = u"&gt;"; break;
        case u'"': entity = u"&quot;"; break;
        // Continues the for loop, so plain units skip the appends and only lengthen the run that
        // begins at runStart.
        default: continue;
        }
        if (i > runStart)
            out.append(p + runStart, i - runStart);
        out.append(entity);
        runStart = i + 1;
    }
    if (n > runStart)
        out.append(p + runStart, n - runStart);
}

CQelString escapeHtml(const CQelString& text)
{
    CQelString out;
    out.reserve(text.length());
    appendEscapedHtml(out, text);
    return out;
}
