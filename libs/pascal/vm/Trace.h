// The diagnostics switch of the Pascal library. Allocation, container,
// generator and unknown-instruction lines go to the log sink only while the
// trace is on; it is off by default so that a line per allocation never floods
// the log. Runtime errors of a program are always logged.
#pragma once

#include "text/QelString.h"

void setPascalTrace(bool on);
bool isPascalTraceOn();
// Logs the line when the trace is on.
void pascalTrace(const CQelString& line);
