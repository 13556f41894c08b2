/*
 * Provides the scanner and error reports that parser nodes share. Source text and read position
 * live in the common world object, so a token consumed by one node is gone for the others. Search
 * and test methods such as findNextToken and isKeyword leave the position alone, while the read
 * and expect methods move it. Keywords and identifiers are compared by their ids in the name
 * table. An error is logged and added to the world, and the caller learns of it through a return
 * code or a default value.
 */
#include "compiler/BaseItem.h"

#include "compiler/NameTable.h"
#include "compiler/NumberScan.h"
#include "compiler/World.h"
#include "core/Log.h"
#include "text/NumberFormat.h"
#include "text/Translation.h"

// A code without an entry gives an empty text, so the report still appears, just without a
// heading.
CQelString errorHeaderText(int32_t code)
{
    switch (code) {
    case 1000:
        return CQelString(u"Unknown identifier");
    case 1001:
        return CQelString(u"Missing semicolon.");
    case 1002:
        return CQelString(u"File end not found.");
    case 1003:
        return CQelString(u"var, type, const expected, but not found.");
    case 1004:
        return CQelString(u"The colon was not found in the declaration.");
    case 1005:
        return CQelString(u"Unknown type");
    case 1006:
        return CQelString(u"Empty factor");
    default:
        return CQelString();
    }
}

void printErrorHeader(CWorldItem* world, int32_t code, int32_t position)
{
    const CQelString header = errorHeaderText(code);
    world->m_lastErrorHeader = header;
    qelLogLine(header + fromInt(position) + u" / Position: " + fromInt(position));
}

// Texts of zero or one character both give an empty result, which keeps the length passed below
// above zero.
CQelString stripFirstChar(const CQelString& text)
{
    if (text.length() <= 1)
        return CQelString();
    return CQelString(text, 1, text.length() - 1);
}

// ---------------------------------------------------------------------------

CBaseItem::CBaseItem(CBaseItem* parent, CWorldItem* world) : m_parent(parent), m_world(world) {}

// The base node cannot be copied and answers null, so a caller has to test the result.
CBaseItem* CBaseItem::clone(CBaseItem* /*parent*/, CWorldItem* /*world*/) { return nullptr; }

int32_t CBaseItem::parse()
{
    // Remembers where the node starts. reportError files its error under this position, while
    // heading and excerpt use the current read position.
    m_sourcePos = getPosition();
    return 0;
}

// --- reports

void CBaseItem::reportError(int32_t code, const CQelString& message)
{
    CWorldItem* w = m_world;
    const int32_t position = w->m_position;
    printErrorHeader(w, code, position);
    w->addError(code, message, m_sourcePos);
    qelLogLine(message);
    const CQelString& text = w->m_excerptText;
    CQelString excerpt;
    // The read position can lie behind the text because advance does not limit it; the excerpt is
    // then empty.
    if (position >= 0 && position < text.length()) {
        int32_t rest = text.length() - position;
        if (rest > 256)
            rest = 250;
        excerpt = CQelString(text, position, rest);
    }
    qelLogLine(excerpt);
    qelLogLine(message);
}

void CBaseItem::reportError(const CQelString& message) { reportError(errcode::Syntax, message); }

// Skips blanks and comments, then consumes one character whether it matches or not. After a
// failure the position is therefore already behind the wrong character.
int32_t CBaseItem::expectChar(char16_t c)
{
    const int32_t next = findNextToken();
    if (next != -1)
        setPosition(next);
    const char16_t found = charAt(getPosition());
    advance(1);
    if (found == c)
        return 0;
    CQelString message(translated(u"Zeichen '"));
    message.append(c);
    message.append(translated(u"' erwartet aber '"));
    // 0 stands for the end of the source and is left out of the message, so the quotes stay empty.
    if (found != 0)
        message.append(found);
    message.append(translated(u"' gefunden!"));
    reportError(message);
    return errcode::Syntax;
}

int32_t CBaseItem::expectKeyword(int32_t& index, int32_t id) { return expectOneOf(index, id, 0); }

int32_t CBaseItem::expectKeyword(int32_t id)
{
    int32_t index = 0;
    return expectOneOf(index, id, 0);
}

// On success index is the slot of the matching id, counted with the unused slots: for ids 7, 0, 9
// a match on 9 gives 2. On failure index is unchanged, but a wrong identifier has already been
// consumed.
int32_t CBaseItem::expectOneOf(int32_t& index, int32_t id1, int32_t id2, int32_t id3, int32_t id4, int32_t id5)
{
    const int32_t ids[5] = {id1, id2, id3, id4, id5};
    CQelString expected;
    bool firstName = true;
    for (int32_t id : ids) {
        // An id of 0 marks an unused slot. It is skipped here and again in the comparison below.
        if (id == 0)
            continue;
        if (!firstName)
            expected.append(u"', '");
        expected.append(nameOf(id));
        firstName = false;
    }
    const int32_t next = findNextToken();
    if (next == -1 || !isIdentStart(charAt(next))) {
        reportError(translated(u"Die Bezeichner '") + expected + translated(u"' erwartet aber kein gueltiger gefunden!"));
        return errcode::Syntax;
    }
    int32_t found = 0;
    readIdentifier(found);
    for (int i = 0; i < 5; ++i) {
        if (ids[i] != 0 && ids[i] == found) {
            index = i;
            return 0;
        }
    }
    reportError(translated(u"Bezeichner '") + expected + translated(u"' erwartet aber '") + nameOf(found) + translated(u"' gefunden!"));
    return errcode::Syntax;
}

// --- scanner

char16_t CBaseItem::charAt(int32_t index) const
{
    const CWorldItem* w = m_world;
    // Returns 0 outside the source, so scanners can look one character ahead without a range check
    // of their own.
    if (index < 0 || index >= w->m_length || index >= w->m_sourceText.length())
        return 0;
    return *w->m_sourceText.at(index);
}

int32_t CBaseItem::getPosition() const { return m_world->m_position; }

void CBaseItem::setPosition(int32_t position) { m_world->m_position = position; }

int32_t CBaseItem::findNextToken() const { return findNextTokenFrom(getPosition()); }

// Returns the index of the first character that is neither blank nor part of a comment, or -1 when
// only those remain. The read position does not change.
int32_t CBaseItem::findNextTokenFrom(int32_t index) const
{
    const int32_t n = m_world->m_length;
    int32_t i = index < 0 ? 0 : index;
    while (i < n) {
        const char16_t c = charAt(i);
        if (isBlankChar(c)) {
            ++i;
            continue;
        }
        if (c == u'{' || (c == u'(' && charAt(i + 1) == u'*')) {
            // The search starts behind the opener, which is one character for a brace and two for
            // the other form.
            const int32_t body = c == u'{' ? i + 1 : i + 2;
            int32_t close = -1;
            for (int32_t j = body; j < n; ++j) {
                const char16_t d = charAt(j);
                // Either closing form ends either opening form, and comments do not nest: the
                // first closer found ends the comment.
                if (d == u'}' || (d == u')' && charAt(j - 1) == u'*')) {
                    close = j;
                    break;
                }
            }
            if (close == -1)
                return i; // not closed: no comment
            i = close + 1;
            continue;
        }
        if (c == u'/' && charAt(i + 1) == u'/') {
            int32_t lineEnd = -1;
            for (int32_t j = i + 2; j < n; ++j)
                if (charAt(j) == 10) {
                    lineEnd = j;
                    break;
                }
            if (lineEnd == -1)
                return i;
            i = lineEnd + 1;
            continue;
        }
        return i;
    }
    return -1;
}

int32_t CBaseItem::skipBlanks()
{
    const int32_t next = findNextToken();
    if (next != -1)
        setPosition(next);
    return next;
}

char16_t CBaseItem::readChar()
{
    skipBlanks();
    return readRawChar();
}

// Moves on even at the end of the source, where it returns 0; a loop over it has to stop on that
// 0.
char16_t CBaseItem::readRawChar()
{
    const char16_t c = charAt(getPosition());
    advance(1);
    return c;
}

void CBaseItem::advance(int32_t count) { m_world->m_position += count; }

bool CBaseItem::isCharAt(char16_t c) const { return charAt(getPosition()) == c; }

// A minus directly before a digit belongs to the number: in "a -1" it is no operator, in "a - 1"
// it is.
bool CBaseItem::isOperatorCharAt(char16_t c) const
{
    const int32_t p = getPosition();
    if (charAt(p) != c)
        return false;
    if (c != u'-')
        return true;
    if (p + 1 >= m_world->m_length)
        return true;
    return !isDigitChar(charAt(p + 1));
}

// Moves to the next token but does not consume it, so a second call returns the same character.
char16_t CBaseItem::peekSignificant()
{
    const int32_t next = skipBlanks();
    return next == -1 ? 0 : charAt(next);
}

bool CBaseItem::isIdentifierNext()
{
    const int32_t next = findNextToken();
    if (next == -1 || !isIdentStart(charAt(next)))
        return false;
    setPosition(next);
    return true;
}

// Returns true even when no identifier character follows; the empty text is then interned. Use
// tryReadIdentifier where an identifier may be absent.
bool CBaseItem::readIdentifier(int32_t& id)
{
    skipBlanks();
    const int32_t start = getPosition();
    int32_t count = 0;
    while (count < 255 && isIdentChar(charAt(start + count)))
        ++count;
    advance(count);
    id = CNameTable::getInstance()->intern(CQelString(m_world->m_sourceText, start, count));
    return true;
}

bool CBaseItem::tryReadIdentifier(int32_t& id)
{
    const int32_t next = findNextToken();
    if (next == -1 || !isIdentStart(charAt(next)))
        return false;
    return readIdentifier(id);
}

// Takes leading carets as part of the name, so "^Node;" gives "^Node" and the semicolon stays
// unread.
bool CBaseItem::readTypeName(int32_t& id)
{
    const int32_t next = findNextToken();
    if (next == -1)
        return false;
    const char16_t first = charAt(next);
    if (!isIdentStart(first) && first != u'^')
        return false;
    setPosition(next);
    int32_t count = 0;
    while (count < 255 && charAt(next + count) == u'^')
        ++count;
    while (count < 255 && next + count < m_world->m_length) {
        const char16_t c = charAt(next + count);
        if (isBlankChar(c) || c == u';' || c == u'=' || c == u':' || c == u'/')
            break;
        ++count;
    }
    advance(count);
    id = CNameTable::getInstance()->intern(CQelString(m_world->m_sourceText, next, count));
    return true;
}

// Tests at the exact read position without skipping blanks, so callers move to the token first.
// Case is ignored.
bool CBaseItem::isKeyword(int32_t id) const
{
    const CQelString k = nameOf(id);
    const int32_t p = getPosition();
    const int32_t n = m_world->m_length;
    const int32_t len = k.length();
    if (len == 0 || p < 0 || n - p < len)
        return false;
    for (int32_t i = 0; i < len; ++i)
        if (qelToUpper(*k.at(i)) != qelToUpper(charAt(p + i)))
            return false;
    // The word ends exactly with the source, so there is no following character to check.
    if (len >= n - p)
        return true;
    const char16_t after = charAt(p + len);
    // A longer word must not match: "for" is refused in "format". Operators skip this test because
    // they do not start with an identifier character.
    if (isIdentChar(*k.at(0)) && isIdentChar(after))
        return false;
    // "<" is refused at the start of "<=" or "<>", so the order in which operators are tried does
    // not matter for these two.
    if (len == 1 && (*k.at(0) == u'<' || *k.at(0) == u'>') && (after == u'>' || after == u'=' || after == u'<'))
        return false;
    return true;
}

// Moves the position only on success. For "1.5" it takes everything with allowDots, otherwise just
// "1", leaving ".5" unread.
bool CBaseItem::readNumberTextImpl(char16_t buffer[256], bool allowDots)
{
    buffer[0] = 0;
    const int32_t next = findNextToken();
    if (next == -1)
        return false;
    int32_t count = 0;
    int32_t i = next;
    const char16_t first = charAt(i);
    if (first == u'$') {
        buffer[count++] = u'$';
        ++i;
        // The limit of 255 keeps the last element of the buffer free for the terminating 0.
        while (count < 255) {
            const char16_t c = charAt(i);
            if (!(isDigitChar(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
                break;
            buffer[count++] = c;
            ++i;
        }
    } else {
        if (first == u'-') {
            if (!isDigitChar(charAt(i + 1)))
                return false;
            buffer[count++] = u'-';
            ++i;
        } else if (!isDigitChar(first)) {
            return false;
        }
        while (count < 255) {
            const char16_t c = charAt(i);
            if (!(isDigitChar(c) || (allowDots && c == u'.')))
                break;
            buffer[count++] = c;
            ++i;
        }
    }
    buffer[count] = 0;
    setPosition(i);
    return true;
}

bool CBaseItem::readNumberText(char16_t buffer[256]) { return readNumberTextImpl(buffer, true); }

bool CBaseItem::readIntegerText(char16_t buffer[256]) { return readNumberTextImpl(buffer, false); }

// Accepts decimal digits with an optional minus, or hex digits after a dollar sign: "$1F" is
// passed on as "1F". If no number follows, it reports an error, returns 0 and leaves the position
// alone.
int32_t CBaseItem::readInteger()
{
    char16_t buffer[256];
    if (!readIntegerText(buffer)) {
        reportError(CQelString(u"Number expected. Set to zero."));
        return 0;
    }
    if (buffer[0] == u'$')
        return scanHex(buffer + 1);
    return scanPercentI(buffer);
}

bool CBaseItem::isGetMemKeyword() const { return isKeyword(kw::Getmem); }
bool CBaseItem::isSetLengthKeyword() const { return isKeyword(kw::Setlength); }
bool CBaseItem::isAssertKeyword() const { return isKeyword(kw::Assert); }
bool CBaseItem::isWriteKeyword() const { return isKeyword(kw::Write) || isKeyword(kw::Writeln); }
bool CBaseItem::isReadKeyword() const { return isKeyword(kw::Read) || isKeyword(kw::Readln); }

// The search starts with the node itself, so a routine returns itself; outside any routine the
// result is null.
CBaseItem* CBaseItem::getEnclosingRoutine()
{
    for (CBaseItem* c = this; c; c = c->m_parent)
        if (c->m_nodeKind == nodekind::Funktion)
            return c;
    return nullptr;
}

// ---------------------------------------------------------------------------

CNestingGuard::CNestingGuard(CBaseItem* node) : m_node(node) { ++node->m_world->m_depth; }

// Undoes the constructor's increment on every way out of the scope, early returns included, so the
// depth counts the guards alive at that moment.
CNestingGuard::~CNestingGuard() { --m_node->m_world->m_depth; }

// The constructor only counts, so the parser has to call this and stop on a nonzero result. A
// depth equal to MaxNesting still passes; the next level is refused.
int32_t CNestingGuard::check()
{
    if (m_node->m_world->m_depth <= CWorldItem::MaxNesting)
        return 0;
    m_node->reportError(CQelString(u"Nesting too deep"));
    return errcode::Syntax;
}
