// InputOutputHook: the text channel of a script. The command-line system reads
// a line of input and writes values as text through it without knowing where
// the text goes; the in-game console derives its own hook that writes into the
// console's text area.
#pragma once

#include "core/QelOB.h"
#include "text/QelString.h"

class InputOutputHook : public ReferenceQelOB {
public:
    InputOutputHook() = default;
    ~InputOutputHook() override = default;

    // One line of input, without its line break.
    virtual CQelString readLine() = 0;
    // The decimal text ("%i").
    virtual void writeInt(int value);
    // The value narrowed to float, with six decimals ("%.6f"). A double beyond
    // the range of float is written as the narrowing gives it (an infinity).
    virtual void writeDouble(double value);
    // "1" for true, "0" for false.
    virtual void writeBool(bool value);
    // A text of that one character.
    virtual void writeChar(char16_t c);
    // No write adds a line break.
    virtual void writeString(const CQelString& text) = 0;
};
