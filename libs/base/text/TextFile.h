// The string as a text file, a block of lines or a file path: loading and
// saving whole text files, picking a line or the value of a "key:value" line,
// taking paths apart (folder, name, title, extension), safe file names,
// numbered file names and wildcard matching.
//
// These are operations of CQelString written as free functions that take the
// string as their first argument (removeFileName(s) stands for
// s.removeFileName()). Paths are plain strings; the separators are backslash,
// colon and slash.
//
// Text files load as UTF-8 after a UTF-8 byte-order mark, as UTF-16LE after
// its mark, otherwise as UTF-8 when the bytes are valid UTF-8, else as
// Windows-1252. They are saved as UTF-8 without a mark, through a temporary
// file that replaces the target only when everything was written.
#pragma once

#include <iosfwd>
#include <string>

#include "text/QelString.h"

// Largest text file that is loaded into a string, in bytes.
constexpr long long QEL_MAX_TEXT_FILE_BYTES = 256LL * 1024 * 1024;

// --- files

// Replaces the text by the content of the file. A file that does not exist
// leaves the text unchanged and reports nothing (result false). A file that
// exists but cannot be read (no permission, a folder, larger than the limit)
// logs "Could not load the file: " with the name and empties the text (result
// false). The text ends at the first zero byte (UTF-16: zero unit).
bool loadFromFile(CQelString& text, const CQelString& fileName);
bool loadFromFile(CQelString& text, const char16_t* fileName);
// The file's bytes undecoded, by the same rules (a missing file is silent, a
// file that cannot be read or is larger than the limit is logged; false for
// both, with the bytes emptied).
bool loadBytesFromFile(std::string& bytes, const CQelString& fileName);
// The same for a content name, read through the mounted file system
// (CFileSystem: the first archive in mount order that holds it). The name
// is normalised first; a name that would leave the mounted folders, like a
// name no archive holds, leaves the text unchanged and reports nothing
// (false). A file that is there but cannot be read or is larger than the
// limit logs "Could not load the file: " with the name and empties the text
// (false).
bool loadFromFileSystem(CQelString& text, const CQelString& contentName);
// Writes the text up to its first code unit 0 as UTF-8 (an unpaired surrogate
// becomes U+FFFD, nothing is cut). The previous file stays intact when the
// save fails; a failure logs "Could not save the file: " with the name and
// gives false.
bool saveToFile(const CQelString& text, const CQelString& fileName);
bool saveToFile(const CQelString& text, const char16_t* fileName);
// Decodes the bytes of a text file by the rules above.
CQelString decodeTextFileBytes(const char* bytes, long long size);
// On a narrow input stream: reads three bytes; when they are EF BB BF the
// stream stays behind them, otherwise it is set back to where it was.
void skipUtf8Bom(std::istream& in);

// --- lines (a line ends at a carriage return, a line feed or the end)

// 0 for the empty text, else 1 + the number of line feeds.
int getLineCount(const CQelString& text);
// Line n counted from 0; two line feeds in a row count as one break here.
// The empty text when the text ends first or n is negative.
void getLine(const CQelString& text, int n, CQelString& out);
CQelString getLineCopy(const CQelString& text, int n);
// Looks for a line "key:value" (the key exact and at the line's start) and
// sets out to everything after the ':' (not trimmed). When no line matches,
// out becomes a copy of the default, or stays unchanged for a null default.
void getKeyValue(const CQelString& text, const char16_t* key, CQelString& out, const char16_t* defaultValue);

// --- file names

// Cuts at the last separator; without one the text becomes empty.
void removeFileName(CQelString& path);
// Keeps the text after the last separator (at most 100000 units); without a
// separator the text stays.
void extractFileName(CQelString& path);
// The file name up to its first '.'.
void extractFileTitle(CQelString& path);
// The file name's text after its last '.' (empty without one).
void extractFileExtension(CQelString& path);
// Cuts at the last '.' anywhere in the text; without one the text stays.
void removeFileExtension(CQelString& path);
// Replaces / : \ " * < > ? | and every control character (below 32, and 127)
// by '_'. The names "", "." and ".." become "_", "_." and "_.." so that the
// result always names a file inside its folder.
void makeFileNameSafe(CQelString& name);

// prefix (may be null) + decimal (minimum + randomInt(maximum - minimum + 1))
// + suffix (may be null).
CQelString makeRandomName(const char16_t* prefix, int minimum, int maximum, const char16_t* suffix);
// prefix + number + suffix for the first number from start on whose file does
// not exist on disk.
CQelString makeUniqueFileName(const CQelString& prefix, const CQelString& suffix, int start);
// True when the whole text matches the pattern: '?' matches one unit, a run
// of '*' any run of units (also none; a pattern ending in '*' matches any
// rest), every other unit itself (case-sensitive). Null texts never match.
bool wildcardMatch(const char16_t* pattern, const char16_t* text);
