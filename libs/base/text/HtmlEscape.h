// Text put into an HTML page: the four characters that could open mark-up or
// end an attribute value become entities, so a name can never add a tag or a
// working callback. Everything else passes unchanged.
#pragma once

class CQelString;

// "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;", '"' -> "&quot;".
CQelString escapeHtml(const CQelString& text);
// Appends the escaped text to out (no temporary for page assembly).
void appendEscapedHtml(CQelString& out, const CQelString& text);
