/*
 * Cuts a command text into tokens on demand, one for each call of next(). next() skips blanks,
 * looks at one character and either sets a one-character kind itself or hands over to a reader for
 * strings, numbers or identifiers. They all share m_position, which after a good token stands on
 * the first character behind it. Kind, number and text describe the latest token only, so a caller
 * takes what it needs before calling next() again.
 */
#include "remote/CommandTokenizer.h"

#include "text/NumberFormat.h"

namespace QelGame {

namespace {
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isIdentChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isDigit(c) || c == u'_';
}
} // namespace

void CommandTokenizer::setText(const CQelString& text)
{
    m_text = text;
    m_length = text.length();
    m_position = 0;
    // Until the first next() the kind reads as end of text, even for a text that has tokens, so
    // next() has to be called once before the kind is looked at.
    m_kind = tkEndOfFile;
    m_number = 0;
    m_tokenText = CQelString();
}

void CommandTokenizer::next()
{
    m_tokenText = CQelString();
    m_number = 0;
    while (m_position < m_length && at(m_position) == u' ')
        ++m_position;
    if (m_position >= m_length) {
        m_kind = tkEndOfFile;
        return;
    }
    const char16_t c = at(m_position);
    switch (c) {
    case u'"':
        readString();
        return;
    case u'(': m_kind = tkOpen; break;
    case u')': m_kind = tkClose; break;
    case u'*': m_kind = tkMul; break;
    case u'+': m_kind = tkAdd; break;
    case u',': m_kind = tkComma; break;
    case u'-': m_kind = tkSub; break;
    case u'.': m_kind = tkDot; break;
    case u'/': m_kind = tkDiv; break;
    case u'|': m_kind = tkBar; break;
    default:
        // Digits are tested first, so an identifier cannot begin with one: "2door" gives the
        // number 2 and then the identifier "door", while "door2" is a single identifier.
        if (isDigit(c))
            readNumber();
        else
            readIdent();
        // The readers have already moved the position; reaching the increment below would swallow
        // the character after the token.
        return;
    }
    ++m_position;
}

void CommandTokenizer::readString()
{
    m_kind = tkString;
    // Steps over the opening quote. For "red" in quotes at position 0, start is 1, the loop stops
    // at 4, count is 3 and the position ends at 5.
    const int start = ++m_position;
    while (m_position < m_length && at(m_position) != u'"')
        ++m_position;
    const int count = m_position - start;
    m_tokenText = CQelString(m_text, start, count < maxTextLength ? count : maxTextLength);
    // A string without a closing quote runs to the end of the text and still counts as a string;
    // the test keeps the position from passing m_length.
    if (m_position < m_length)
        ++m_position;
}

void CommandTokenizer::readNumber()
{
    m_kind = tkNumber;
    m_decimal = false;
    m_decimalFactor = 0.1;
    // For 2.5 the number becomes 2, the dot switches to decimals, and 5 * 0.1 is added. A number
    // starts with a digit, because next() takes a leading dot as tkDot: .5 is a dot followed by
    // the number 5.
    for (; m_position < m_length; ++m_position) {
        const char16_t c = at(m_position);
        if (c == u'.') {
            // Later dots are read and ignored: 1.2.3 is 1.23.
            m_decimal = true;
        } else if (isDigit(c)) {
            const int digit = c - u'0';
            if (!m_decimal) {
                m_number = m_number * 10 + digit;
            } else {
                m_number += digit * m_decimalFactor;
                m_decimalFactor *= 0.1;
            }
        } else {
            break;
        }
    }
}

void CommandTokenizer::readIdent()
{
    const int start = m_position;
    while (m_position < m_length && isIdentChar(at(m_position)))
        ++m_position;
    const int count = m_position - start;
    // Nothing was consumed, so another next() gives the same error again. A loop that waits for
    // tkEndOfFile must also stop at tkError, or it never ends.
    if (count == 0) {
        m_kind = tkError;
        return;
    }
    m_kind = tkIdent;
    m_tokenText = CQelString(m_text, start, count < maxTextLength ? count : maxTextLength);
}

CQelString CommandTokenizer::describeToken() const
{
    return describeToken(m_kind, m_tokenText, m_number);
}

CQelString CommandTokenizer::describeToken(int kind, const CQelString& text, double number)
{
    switch (kind) {
    case tkEndOfFile: return CQelString(u"EndOfFile");
    case tkString: return CQelString(u"String: ") + text;
    case tkIdent: return CQelString(u"Ident: ") + text;
    case tkNumber: return CQelString(u"Number: ") + static_cast<float>(number);
    case tkOpen: return CQelString(u"KlammerAuf");
    case tkClose: return CQelString(u"KlammerZu");
    case tkDot: return CQelString(u"Punkt");
    case tkComma: return CQelString(u"Komma");
    case tkAdd: return CQelString(u"Add");
    case tkSub: return CQelString(u"Sub");
    case tkMul: return CQelString(u"Mul");
    case tkDiv: return CQelString(u"Div");
    case tkBar: return CQelString(u"LogicOr");
    case tkError: return CQelString(u"Error");
    default: return CQelString(u"XXX");
    }
}

} // namespace QelGame
