// The lexer of the HTML dialect. The parser itself is CHtmlParser of
// html/Html.h: forgiving, every closing tag ends the innermost element, the
// first unreadable character ends the document; it keeps an explicit stack
// of open tags, so nesting costs no recursion.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "text/QelString.h"

enum EHtmlToken : int32_t {
    HtmlTokenError = 0,
    HtmlTokenEnd = 1,
    HtmlTokenName = 3,
    HtmlTokenText = 4,
    HtmlTokenOpen = 5,        // "<"
    HtmlTokenClosingOpen = 6, // "</"
    HtmlTokenClose = 7,       // ">"
    HtmlTokenString = 9,      // between double quotes
    HtmlTokenEquals = 10,
};

// White space is exactly space, carriage return, line feed and the code 7;
// a tab is text outside a tag and an error inside one.
class CHtmlLexer : public ReferenceQelOB {
public:
    explicit CHtmlLexer(const CQelString& text) : m_text(text) {}
    // Reads the next token; true unless it is the end or an error.
    bool next();
    // False without reading when the current token is an error; else next().
    bool advance() { return m_type != HtmlTokenError && next(); }
    int32_t getType() const { return m_type; }
    // The text of a name, text or string token (a new string).
    CQelString getText() const { return CQelString(m_text, m_tokenStart, m_tokenLength); }
    // The same text in place: valid while the lexer lives.
    const char16_t* tokenData() const { return m_text.c_str() + m_tokenStart; }
    int32_t tokenStart() const { return m_tokenStart; }
    int32_t tokenLength() const { return m_tokenLength; }
    // The text being read.
    const CQelString& source() const { return m_text; }

private:
    CQelString m_text;
    int32_t m_position = 0;
    int32_t m_type = HtmlTokenEnd;
    int32_t m_tokenStart = 0;
    int32_t m_tokenLength = 0;
    bool m_inTag = false;
};
