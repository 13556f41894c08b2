// The diagnostic report of OpenGL errors: one pending error is read and
// written as one log line "<label>: <message>" with the system's own texts.
#pragma once

#include <cstdint>

#include "text/QelString.h"

// The message of an OpenGL error code; empty for codes without a text of
// their own.
const char16_t* glErrorMessage(uint32_t error);

// Reads one error with glGetError (needs a current context). When there is
// one, logs the label, ": " and the error's message and returns true; with no
// pending error it writes nothing and returns false.
bool reportGLError(const CQelString& label);
