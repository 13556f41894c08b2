// Pieces of the editor declaration text of a game entity class. The text is
// read back as source code, so a declared name must be an identifier and a
// text default is written as a quoted literal with its special characters
// escaped.
#pragma once

#include "text/QelString.h"

namespace QelGame {

// A letter or '_' (ASCII), then letters, digits and '_'.
bool isDeclarationName(const CQelString& name);
// The text with '\\' and '"' escaped by a backslash, newline, carriage return
// and tab as \n, \r and \t, and every other control character (below 32, and
// 127) as a three-digit octal escape; other characters unchanged.
CQelString escapeDeclarationText(const CQelString& text);
// A double quote, the escaped text, a double quote.
CQelString quotedDeclarationText(const CQelString& text);

} // namespace QelGame
