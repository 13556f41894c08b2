// The text machinery of the in-game console: CCommandLine, the editable input
// line; CDataConsole, the recent output kept as a ring of characters with one
// record per line; CDataConsoleStream, a text stream writing into a
// CDataConsole; CLineCallBack, through which a console draws its lines; and
// CFixedConsole, a fixed grid of characters with a property per cell.
#pragma once

#include <cstdint>

#include "containers/Array.h"
#include "containers/Array2D.h"
#include "core/QelOB.h"
#include "io/TextStream.h"
#include "text/QelString.h"

class CCommandLine : public CQelOB {
public:
    // Room for capacity - 1 characters and the terminating 0.
    explicit CCommandLine(int capacity);

    // Writes a 0 after the last character and returns the buffer.
    const char16_t* getText();
    int getLength() const { return m_length; }
    int getCursor() const { return m_cursor; }
    int getCapacity() const { return m_buffer.size(); }

    void clear();
    // Insert mode: puts the character at the cursor when there is room.
    // Overwrite mode: replaces the character at the cursor, or appends at the
    // end when there is room. The cursor moves right.
    void insertChar(char16_t c, bool insertMode);
    void cursorLeft();
    void cursorRight();
    void cursorHome();
    void cursorEnd();
    // Removes the character at the cursor.
    void deleteAtCursor();
    // Removes the character before the cursor.
    void backspace();
    // Removes the character at index (ignored outside 0 .. length - 1); the
    // cursor stays, kept within the line.
    void deleteAt(int index);

private:
    Array<char16_t> m_buffer;
    int32_t m_length = 0;
    int32_t m_cursor = 0;
};

// One line of a data console.
struct DataLine {
    int32_t start = 0;    // ring position of the first character
    int32_t end = 0;      // ring position after the last one (after its break)
    double expiry = 0.0;  // sysGetTime seconds until which the line is recent
    int32_t kind = 0;     // passed to the callback; kind 4 is shown once
};

class CLineCallBack {
public:
    virtual ~CLineCallBack() = default;
    // The line's text is first followed by second (second is null with length
    // 0 unless the line wraps round the end of the ring). Returns the height
    // used.
    virtual int drawLine(const char16_t* first, int firstLength, const char16_t* second, int secondLength, int mode,
                         int kind) = 0;
};

class CDataConsole : public CQelOB {
public:
    // Kind of the lines that are shown once.
    static constexpr int KindOnce = 4;
    // Most lines drawRecentLines collects in one call.
    static constexpr int MaxRecentLines = 128;

    // Sizes below 1 are taken as 1.
    CDataConsole(int ringSize, int lineCapacity);

    // Appends text; every line break completes a line record whose expiry is
    // duration seconds from now. Text that does not fit the ring is dropped.
    void addText(const char16_t* text, int length, double duration, int kind);
    // Appends the text and a line break as one complete line (when it fits)
    // and returns its record, with the absolute expiry.
    DataLine& addLine(const Array<char16_t>& text, double expiry, int kind);
    // Writes the text and a line break over the newest line's place and
    // updates its record. Nothing when there is no line; text beyond
    // ringSize - 2 characters is cut, so that the
    // line with its break never fills the whole ring.
    void replaceNewestLine(const Array<char16_t>& text, double expiry, int kind);

    // Draws up to count records, newest first (kind 4 only with showAll).
    void drawLines(CLineCallBack* callback, int count, int mode, bool showAll);
    // Draws the recent ones (expiry > now) of up to count records, oldest
    // first; at most MaxRecentLines. A kind-4 line is used up when collected.
    void drawRecentLines(CLineCallBack* callback, int count, int mode, double now, bool showAll);
    // Every line recent at now stops being recent (the lines stay in the
    // history).
    void expireRecentLines(double now);

    // Copies text (and a line break) to the ring from position on, wrapping;
    // returns the position after it.
    int copyToRing(int position, const Array<char16_t>& text, bool lineBreak);
    // Advances the newest record (wrapping to 0 and setting wrapped).
    DataLine& nextLineRecord();
    // The newest record's end; 0 when there is none.
    int getNewestLineEnd() const;

    int getRingSize() const { return m_text.size(); }
    int getLineCapacity() const { return m_lines.size(); }
    int getNewestLine() const { return m_newestLine; }
    bool isWrapped() const { return m_wrapped; }
    int getPendingLength() const { return m_pendingLength; }
    int getWritePos() const { return m_writePos; }
    const DataLine& getLineRecord(int index) const { return m_lines[index]; }
    const char16_t* getRing() const { return m_text.getData(); }

private:
    int copyUnits(int position, const char16_t* text, int length, bool lineBreak);
    void drawRecord(CLineCallBack* callback, const DataLine& line, int mode);

    Array<char16_t> m_text;
    Array<DataLine> m_lines;
    int32_t m_lineStart = 0;
    int32_t m_writePos = 0;
    int32_t m_pendingLength = 0;
    int32_t m_newestLine = -1;
    bool m_wrapped = false;
};

class CDataConsoleStream : public CTextStream {
public:
    explicit CDataConsoleStream(CDataConsole* console) : m_console(console) {}

    // Every piece of formatted text goes to the console.
    void write(const char16_t* text, int length) override;

    void setDuration(double seconds) { m_duration = seconds; }
    double getDuration() const { return m_duration; }
    void setKind(int kind) { m_kind = kind; }
    int getKind() const { return m_kind; }

    using CTextStream::write;

private:
    CDataConsole* m_console;
    double m_duration = 5.0;
    int32_t m_kind = 3;
};

// The program-wide console stream; null until the console layer sets it.
CDataConsoleStream* getConsoleStream();
void setConsoleStream(CDataConsoleStream* stream);

struct SConsoleProperty {
    int32_t a = 1;
    int32_t b = 0;
};

class CFixedConsole : public ReferenceQelOB {
public:
    // A grid of width x height blanks, every cell with the property (1, 0).
    CFixedConsole(int width, int height);

    // Writes the text from column x of row y; cells outside the grid are skipped.
    virtual void writeText(int x, int y, const CQelString& text);
    // Writes count copies of the character from column x of row y.
    virtual void fill(int x, int y, char16_t c, int count);
    // The property given to every cell written from now on.
    virtual void setProperty(SConsoleProperty property) { m_current = property; }

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    char16_t getChar(int x, int y) const { return m_characters.get(x, y); }
    SConsoleProperty getProperty(int x, int y) const { return m_properties.get(x, y); }

private:
    void put(int x, int y, char16_t c);

    int m_width;
    int m_height;
    Array2D<char16_t> m_characters;
    Array2D<SConsoleProperty> m_properties;
    SConsoleProperty m_current;
};
