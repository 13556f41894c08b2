// Fuzz target: text files. The bytes are written to a file and loaded as a
// text (loadFromFile), which must give what decoding the same bytes gives:
// valid UTF-16 without a zero unit. The line and "key:value" helpers then
// walk the text, and the translation table reads it as its "key$text" lines.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "text/TextConvert.h"
#include "text/TextFile.h"
#include "text/Translation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();

    const std::string path = fuzzScratchFolder() + "text.txt";
    if (!fuzzWriteFile(path, data, size))
        return 0;

    CQelString text(u"before");
    if (!loadFromFile(text, fromUtf8(path)))
        __builtin_trap();
    if (!text.equals(decodeTextFileBytes(reinterpret_cast<const char*>(data), static_cast<long long>(size))))
        __builtin_trap();
    const char16_t* units = text.c_str();
    for (int i = 0; i < text.length(); ++i) {
        const char16_t u = units[i];
        if (u == 0)
            __builtin_trap();
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= text.length() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                __builtin_trap(); // a lone high surrogate
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            __builtin_trap(); // a lone low surrogate
        }
    }

    const int lines = getLineCount(text);
    if (lines < 0 || (text.length() > 0) != (lines > 0))
        __builtin_trap();
    for (int i = 0; i < lines && i < 64; ++i) {
        CQelString line = getLineCopy(text, i);
        if (line.length() > text.length())
            __builtin_trap();
    }
    CQelString value;
    getKeyValue(text, u"key", value, u"none");
    getKeyValue(text, u"", value, nullptr);

    // The same file as a translation table: every key found gives its text.
    // The table reads each line on its own (past a zero byte too), so it
    // holds at most one key a line of the bytes.
    CLanguageSystem* language = CLanguageSystem::getInstance();
    language->clearTexts();
    if (!language->loadTextTable(fromUtf8(path)))
        __builtin_trap();
    if (language->getTextCount() > static_cast<int>(size))
        __builtin_trap();
    for (int i = 0; i < lines && i < 16; ++i) {
        const CQelString line = getLineCopy(text, i);
        const int dollar = line.indexOfAny(u"$");
        if (dollar > 0 && dollar < line.length() && language->translate(CQelString(line, 0, dollar)).length() > text.length())
            __builtin_trap();
    }
    language->clearTexts();
    return 0;
}
