// A message box with a title of the caller's choice, through the same
// replaceable handler as the error box of core/Report.h.
#pragma once

#include "text/QelString.h"

// The box with the text and the title, then the text as one log line.
void showMessageBox(const CQelString& text, const CQelString& title);
