// CTextStream: formatted text output. Every operation ends in the sink,
// write(text, length), which a derived class supplies (the console stream,
// a log window); the base sink does nothing. Numbers are formatted without
// the locale ('.' as decimal point, no grouping).
#pragma once

#include "core/QelOB.h"

class CQelString;

// The line-end marker of the shift operators: stream << endLine.
struct CTextStreamEndLine {};
inline constexpr CTextStreamEndLine endLine{};

class CTextStream : public CQelOB {
public:
    CTextStream() = default;
    ~CTextStream() override = default;

    // The sink: receives length code units of text.
    virtual void write(const char16_t* text, int length) {}
    // A zero-terminated text (null writes nothing).
    virtual void writeText(const char16_t* text);
    virtual void writeString(const CQelString& text);
    virtual void writeInt(int value);                 // "%i"
    virtual void writeUInt(unsigned int value);       // "%u"
    virtual void writeLong(long value);               // "%li"
    virtual void writeULong(unsigned long value);     // "%lu"
    // Blanks up to width, then the number.
    virtual void writeIntPadded(int value, int width);
    virtual void writeFloat(float value);             // "%f": six decimals
    virtual void writeBool(bool value);               // "true" / "false"
    virtual void newLine();                           // one line feed (10)

    virtual CTextStream& operator<<(const char16_t* text);
    virtual CTextStream& operator<<(bool value);
    virtual CTextStream& operator<<(short value);
    virtual CTextStream& operator<<(unsigned short value);
    virtual CTextStream& operator<<(int value);
    virtual CTextStream& operator<<(unsigned int value);
    virtual CTextStream& operator<<(long value);
    virtual CTextStream& operator<<(unsigned long value);
    virtual CTextStream& operator<<(float value);
    // The floating kinds are written as float.
    virtual CTextStream& operator<<(double value);
    virtual CTextStream& operator<<(long double value);
    virtual CTextStream& operator<<(CTextStreamEndLine);
    // Not a slot of its own: strings go through writeString.
    CTextStream& operator<<(const CQelString& text);

    using CQelOB::write;
};
