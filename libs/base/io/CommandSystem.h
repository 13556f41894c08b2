// CCommandLineSystemInterface: what the console holds of a command
// interpreter. It runs one command line at a time and sends the text that a
// command prints through an InputOutputHook. The Pascal script system
// implements it; the console layer needs nothing else of it.
#pragma once

#include "core/QelOB.h"
#include "text/QelString.h"

class InputOutputHook;

class CCommandLineSystemInterface : public ReferenceADR {
public:
    CCommandLineSystemInterface() = default;
    ~CCommandLineSystemInterface() override = default;

    // Runs one command line; the empty text on success, otherwise a message
    // for the user (the console shows it after "Error: ").
    virtual CQelString execute(const CQelString& /*line*/) { return CQelString(); }
    // Installs the channel through which running commands read and write
    // text; null restores the interpreter's default.
    virtual void setIOHook(InputOutputHook* /*hook*/) {}
};
