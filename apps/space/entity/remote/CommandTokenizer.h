// The tokens of the remote command language that map designers write into
// the properties of map entities, for example
//   door1.opendoor | light.set("red" 0.5) + 2.5
// Blanks (only the space character) separate tokens. Strings run between
// double quotes without escapes, numbers are digits with dots and no sign,
// identifiers are runs of ASCII letters, digits and '_'. Every other
// character that starts no token is an error token, at which the position
// stays. String and identifier texts keep their first maxTextLength
// characters; the rest is read and dropped.
#pragma once

#include "text/QelString.h"

namespace QelGame {

class CommandTokenizer {
public:
    enum Kind {
        tkEndOfFile = 0,
        tkString = 1,
        tkIdent = 2,
        tkNumber = 3,
        tkOpen = 4,
        tkClose = 5,
        tkDot = 6,
        tkComma = 7,
        tkAdd = 8,
        tkSub = 9,
        tkMul = 10,
        tkDiv = 11,
        tkBar = 12,
        tkError = 13
    };
    static constexpr int maxTextLength = 254;

    CommandTokenizer() = default;

    // Starts at the beginning of the text.
    void setText(const CQelString& text);
    // Reads the next token; at the end of the text it is tkEndOfFile.
    void next();
    int getKind() const { return m_kind; }
    // The value of a number token.
    double getNumber() const { return m_number; }
    // The text of a string or identifier token.
    const CQelString& getText() const { return m_tokenText; }
    // The kept characters plus one (for the terminator of the text it was
    // made for).
    int getTextLength() const { return m_tokenText.length() + 1; }
    int getPosition() const { return m_position; }
    // "EndOfFile", "String: " + text, "Ident: " + text, "Number: " + value,
    // "KlammerAuf", ... "Error"; "XXX" for a kind that is none of these.
    CQelString describeToken() const;
    static CQelString describeToken(int kind, const CQelString& text, double number);

private:
    char16_t at(int index) const { return m_text.c_str()[index]; }
    void readString();
    void readNumber();
    void readIdent();

    CQelString m_text;
    int m_length = 0;
    int m_position = 0;
    int m_kind = tkEndOfFile;
    double m_number = 0;
    bool m_decimal = false;
    double m_decimalFactor = 0;
    CQelString m_tokenText;
};

} // namespace QelGame
