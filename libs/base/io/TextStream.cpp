/*
 * Turns numbers, truth values and line ends into UTF-16 text and hands it to the virtual write.
 * The shift operators call the matching write function and return the stream, so calls can be
 * chained. Numbers become ASCII first and then pass through writeAscii and writeText, so an
 * override of writeText sees them too; strings, padding and line feeds go straight to write. No
 * state is kept between calls.
 */
#include "io/TextStream.h"

#include <charconv>
#include <cmath>
#include <string>

#include "text/QelString.h"

namespace {

// Writes ASCII text to the sink.
void writeAscii(CTextStream& stream, const std::string& text)
{
    // Widening char by char is correct only for ASCII, where one char is one code unit.
    std::u16string units(text.begin(), text.end());
    stream.writeText(units.c_str());
}

// Infinity and NaN get fixed spellings before the digits are formatted; the sign of a NaN is kept.
std::string fixedText(float value)
{
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // With sign, point and six decimals that makes at most 47 characters, so the result code needs
    // no check.
    char buffer[64]; // the largest float has 39 integer digits
    auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

} // namespace

void CTextStream::writeText(const char16_t* text)
{
    if (!text)
        return;
    write(text, wideTextLength(text));
}

void CTextStream::writeString(const CQelString& text) { write(text.c_str(), text.length()); }

void CTextStream::writeInt(int value) { writeAscii(*this, std::to_string(value)); }
void CTextStream::writeUInt(unsigned int value) { writeAscii(*this, std::to_string(value)); }
void CTextStream::writeLong(long value) { writeAscii(*this, std::to_string(value)); }
void CTextStream::writeULong(unsigned long value) { writeAscii(*this, std::to_string(value)); }

// The minus sign counts towards the width: 42 in width 5 gets three blanks, -42 gets two. A number
// wider than the field is written in full.
void CTextStream::writeIntPadded(int value, int width)
{
    std::string text = std::to_string(value);
    int blanks = width - static_cast<int>(text.size());
    if (blanks > 0) {
        std::u16string pad(static_cast<size_t>(blanks), u' ');
        write(pad.c_str(), blanks);
    }
    writeAscii(*this, text);
}

void CTextStream::writeFloat(float value) { writeAscii(*this, fixedText(value)); }

void CTextStream::writeBool(bool value) { writeText(value ? u"true" : u"false"); }

void CTextStream::newLine()
{
    const char16_t lineFeed[2] = {10, 0};
    // Length 1 leaves the terminating zero out of the output.
    write(lineFeed, 1);
}

CTextStream& CTextStream::operator<<(const char16_t* text)
{
    writeText(text);
    return *this;
}
CTextStream& CTextStream::operator<<(bool value)
{
    writeBool(value);
    return *this;
}
CTextStream& CTextStream::operator<<(short value)
{
    writeInt(value);
    return *this;
}
CTextStream& CTextStream::operator<<(unsigned short value)
{
    // Every unsigned short fits in an int, so 65535 stays positive.
    writeInt(value);
    return *this;
}
CTextStream& CTextStream::operator<<(int value)
{
    writeInt(value);
    return *this;
}
CTextStream& CTextStream::operator<<(unsigned int value)
{
    writeUInt(value);
    return *this;
}
CTextStream& CTextStream::operator<<(long value)
{
    writeLong(value);
    return *this;
}
CTextStream& CTextStream::operator<<(unsigned long value)
{
    writeULong(value);
    return *this;
}
CTextStream& CTextStream::operator<<(float value)
{
    writeFloat(value);
    return *this;
}
CTextStream& CTextStream::operator<<(double value)
{
    // Digits beyond float precision are lost: 16777217.0 is written as 16777216.000000.
    writeFloat(static_cast<float>(value));
    return *this;
}
CTextStream& CTextStream::operator<<(long double value)
{
    writeFloat(static_cast<float>(value));
    return *this;
}
CTextStream& CTextStream::operator<<(CTextStreamEndLine)
{
    newLine();
    return *this;
}
CTextStream& CTextStream::operator<<(const CQelString& text)
{
    writeString(text);
    return *this;
}
