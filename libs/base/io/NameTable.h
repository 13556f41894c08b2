// The process-wide table that pairs names with integer codes and answers in
// both directions. Made on first use; the first pair entered for a name, and
// the first for a code, stay.
#pragma once

#include "text/QelString.h"

// Enters name -> code when the name is new, and code -> name when the code is
// new; existing pairs stay.
void registerCodeName(const CQelString& name, int code);
// The code registered for the name, or -1.
int codeForName(const CQelString& name);
// The name registered for the code, or "NOCHAR".
CQelString nameForCode(int code);
