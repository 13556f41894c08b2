/*
 * Turns text into console lines and hands them back for drawing. Text written to
 * CDataConsoleStream goes to CDataConsole::addText, which copies it into a ring of characters and
 * closes a DataLine record when a line break arrives. A record holds ring positions, not text, and
 * the draw calls walk the records back from the newest and pass the callback one or two pieces of
 * the ring. CCommandLine and CFixedConsole stand apart: the first edits one line in a fixed
 * buffer, the second stores characters and properties in a clipped grid. Apart from the atomic
 * stream pointer, nothing here locks.
 */
#include "system/Console.h"

#include <algorithm>
#include <atomic>

#include "system/SystemServices.h"

// --- command line

CCommandLine::CCommandLine(int capacity) : m_buffer(std::max(capacity, 1))
{
    m_buffer[0] = 0;
}

const char16_t* CCommandLine::getText()
{
    // The terminator is written only here, since the editing methods leave stale characters behind
    // the end. The slot exists because insertChar keeps m_length at most size - 1.
    m_buffer[m_length] = 0;
    return m_buffer.getData();
}

void CCommandLine::clear()
{
    m_length = 0;
    m_cursor = 0;
}

void CCommandLine::insertChar(char16_t c, bool insertMode)
{
    const int room = m_buffer.size() - 1;
    if (insertMode) {
        if (m_length >= room)
            return;
        // Shifts from the end down, so that no character is overwritten before it has moved.
        for (int i = m_length; i > m_cursor; --i)
            m_buffer[i] = m_buffer[i - 1];
        m_buffer[m_cursor] = c;
        ++m_cursor;
        ++m_length;
        return;
    }
    // Overwriting inside the line leaves the length alone, so it works even when the buffer is
    // full; only the append at the end needs room.
    if (m_cursor < m_length) {
        m_buffer[m_cursor++] = c;
    } else if (m_length < room) {
        m_buffer[m_cursor++] = c;
        ++m_length;
    }
}

void CCommandLine::cursorLeft()
{
    if (m_cursor > 0)
        --m_cursor;
}

void CCommandLine::cursorRight()
{
    if (m_cursor < m_length)
        ++m_cursor;
}

void CCommandLine::cursorHome() { m_cursor = 0; }

void CCommandLine::cursorEnd() { m_cursor = m_length; }

void CCommandLine::deleteAtCursor()
{
    if (m_cursor < m_length)
        deleteAt(m_cursor);
}

void CCommandLine::backspace()
{
    if (m_cursor > 0) {
        // The cursor steps back first, so that it already stands on the gap when deleteAt closes
        // it.
        --m_cursor;
        deleteAt(m_cursor);
    }
}

void CCommandLine::deleteAt(int index)
{
    if (index < 0 || index >= m_length)
        return;
    for (int i = index; i < m_length - 1; ++i)
        m_buffer[i] = m_buffer[i + 1];
    --m_length;
    // Needed when the cursor stood at the end of the line: with length 3 and cursor 3, deleting
    // index 0 leaves both at 2.
    if (m_cursor > m_length)
        m_cursor = m_length;
}

// --- data console

CDataConsole::CDataConsole(int ringSize, int lineCapacity)
    : m_text(std::max(ringSize, 1)), m_lines(std::max(lineCapacity, 1))
{
}

// The position wraps after each unit. In a ring of 8, "abc" with a break written from 6 fills 6,
// 7, 0 and 1, and 2 is returned. The length is not checked against the ring; the callers do that.
int CDataConsole::copyUnits(int position, const char16_t* text, int length, bool lineBreak)
{
    const int ring = m_text.size();
    for (int i = 0; i < length; ++i) {
        m_text[position] = text[i];
        position = (position + 1) % ring;
    }
    if (lineBreak) {
        m_text[position] = u'\n';
        position = (position + 1) % ring;
    }
    return position;
}

int CDataConsole::copyToRing(int position, const Array<char16_t>& text, bool lineBreak)
{
    return copyUnits(position, text.getData(), text.size(), lineBreak);
}

// The index starts at -1, so the first call yields record 0. With 3 records the fourth call reuses
// record 0 and sets m_wrapped, which tells the draw loops that the records above the newest are
// filled too.
DataLine& CDataConsole::nextLineRecord()
{
    ++m_newestLine;
    if (m_newestLine >= m_lines.size()) {
        m_newestLine = 0;
        m_wrapped = true;
    }
    return m_lines[m_newestLine];
}

int CDataConsole::getNewestLineEnd() const { return m_newestLine < 0 ? 0 : m_lines[m_newestLine].end; }

void CDataConsole::addText(const char16_t* text, int length, double duration, int kind)
{
    if (!text)
        return;
    const int ring = m_text.size();
    int a = 0;
    while (a < length) {
        // Searches backwards, so c is the last break in the text and everything before it goes
        // into one record. "a\nb\nc" gives a record holding "a\nb\n", while "c" stays pending.
        int c = length - 1;
        while (c >= a && text[c] != u'\n')
            --c;
        // Without a break the text is stored but gets no record yet. m_pendingLength remembers it,
        // and a later call that brings a break closes the line from m_lineStart on.
        if (c < a) {
            const int n = length - a;
            if (m_pendingLength + n < ring) {
                m_writePos = copyUnits(m_writePos, text + a, n, false);
                m_pendingLength += n;
            }
            return;
        }
        // The record is made even when the text is dropped; it then covers only what was pending.
        // Its expiry and kind come from the call that brought the break.
        if (m_pendingLength + (c - a) < ring)
            m_writePos = copyUnits(m_writePos, text + a, c - a, true);
        DataLine& line = nextLineRecord();
        line.start = m_lineStart;
        line.end = m_writePos;
        line.expiry = duration + sysGetTime();
        line.kind = kind;
        m_lineStart = m_writePos;
        m_pendingLength = 0;
        a = c + 1;
    }
}

// Pending text from addText becomes the front of this line, because the record begins at
// m_lineStart.
DataLine& CDataConsole::addLine(const Array<char16_t>& text, double expiry, int kind)
{
    if (m_pendingLength + text.size() < m_text.size())
        m_writePos = copyToRing(m_writePos, text, true);
    DataLine& line = nextLineRecord();
    line.start = m_lineStart;
    line.end = m_writePos;
    line.expiry = expiry;
    line.kind = kind;
    m_lineStart = m_writePos;
    m_pendingLength = 0;
    return line;
}

void CDataConsole::replaceNewestLine(const Array<char16_t>& text, double expiry, int kind)
{
    if (m_newestLine < 0)
        return;
    DataLine& line = m_lines[m_newestLine];
    // With its break the line takes at most ring - 1 units, so end cannot meet start, which
    // drawRecord would take for an empty line. The outer max covers a ring of size 1, where ring -
    // 2 is negative.
    const int n = std::max(0, std::min(text.size(), m_text.size() - 2));
    line.end = copyUnits(line.start, text.getData(), n, true);
    line.expiry = expiry;
    line.kind = kind;
}

void CDataConsole::drawRecord(CLineCallBack* callback, const DataLine& line, int mode)
{
    const char16_t* ring = m_text.getData();
    // An end below the start means that the line runs over the ring's edge. In a ring of 8, start
    // 6 and end 2 give two units from 6 and two from 0.
    if (line.end < line.start)
        callback->drawLine(ring + line.start, m_text.size() - line.start, ring, line.end, mode, line.kind);
    else
        callback->drawLine(ring + line.start, line.end - line.start, nullptr, 0, mode, line.kind);
}

void CDataConsole::drawLines(CLineCallBack* callback, int count, int mode, bool showAll)
{
    if (m_newestLine < 0 || !callback)
        return;
    int index = m_newestLine;
    for (int visited = 0; visited < count; ++visited) {
        const DataLine& line = m_lines[index];
        if (line.kind != KindOnce || showAll)
            drawRecord(callback, line, mode);
        // Below record 0 the walk goes on at the top only if the records have wrapped; otherwise
        // those were never filled.
        if (--index < 0) {
            if (!m_wrapped)
                break;
            index = m_lines.size() - 1;
        }
    }
}

// Collects from the newest back and then draws in reverse, so that the newest line comes last.
// Expired records count towards count as well.
void CDataConsole::drawRecentLines(CLineCallBack* callback, int count, int mode, double now, bool showAll)
{
    if (m_newestLine < 0 || !callback)
        return;
    DataLine collected[MaxRecentLines];
    int n = 0;
    int index = m_newestLine;
    for (int visited = 0; visited < count && n < MaxRecentLines; ++visited) {
        DataLine& line = m_lines[index];
        if (line.expiry > now) {
            // The copy is taken before the expiry is cleared. A kind-once line is used up here
            // even if showAll is false and it is not drawn.
            collected[n++] = line;
            if (line.kind == KindOnce)
                line.expiry = 0.0;
        }
        if (--index < 0) {
            if (!m_wrapped)
                break;
            index = m_lines.size() - 1;
        }
    }
    for (int i = n - 1; i >= 0; --i)
        if (collected[i].kind != KindOnce || showAll)
            drawRecord(callback, collected[i], mode);
}

void CDataConsole::expireRecentLines(double now)
{
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].expiry > now)
            m_lines[i].expiry = now;
}

// --- console stream

void CDataConsoleStream::write(const char16_t* text, int length)
{
    // A stream built on a null console discards its text.
    if (m_console)
        m_console->addText(text, length, m_duration, m_kind);
}

namespace {
// A plain pointer without a reference: whoever sets the stream must keep it alive while others may
// fetch it.
std::atomic<CDataConsoleStream*> g_consoleStream{nullptr};
}

CDataConsoleStream* getConsoleStream() { return g_consoleStream.load(); }

void setConsoleStream(CDataConsoleStream* stream) { g_consoleStream.store(stream); }

// --- fixed console

CFixedConsole::CFixedConsole(int width, int height)
    : m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_characters(m_width, m_height),
      m_properties(m_width, m_height)
{
    // m_width and m_height are declared before the grids, so the grids are built with the clamped
    // sizes.
    m_characters.fill(u' ');
    m_properties.fill(SConsoleProperty());
}

// Does no clipping of its own; writeText and fill check the row and column first.
void CFixedConsole::put(int x, int y, char16_t c)
{
    m_characters.set(x, y, c);
    m_properties.set(x, y, m_current);
}

void CFixedConsole::writeText(int x, int y, const CQelString& text)
{
    if (y < 0 || y >= m_height)
        return;
    const int n = text.length();
    for (int i = 0; i < n; ++i) {
        // Added in 64 bits so that a large x cannot overflow. With x = -2, "abcd" skips "a" and
        // "b" and puts "c" in column 0.
        const int64_t column = static_cast<int64_t>(x) + i;
        if (column >= m_width)
            break;
        if (column >= 0)
            put(static_cast<int>(column), y, *text.at(i));
    }
}

void CFixedConsole::fill(int x, int y, char16_t c, int count)
{
    if (y < 0 || y >= m_height)
        return;
    // Clips as writeText does; a count of zero or less writes nothing.
    for (int i = 0; i < count; ++i) {
        const int64_t column = static_cast<int64_t>(x) + i;
        if (column >= m_width)
            break;
        if (column >= 0)
            put(static_cast<int>(column), y, c);
    }
}
