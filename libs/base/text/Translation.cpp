/*
 * Fills a map from original texts to translations and looks shown texts up in it. selectDomain
 * builds the table's path, loadTextTable reads the file and settles its encoding, and each usable
 * line goes through addTableLine to addText. Lookups take no lock, so the map must not change
 * while other threads translate.
 */
#include "text/Translation.h"

#include "text/TextFile.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/Log.h"
#include "text/TextConvert.h"

CLanguageSystem* CLanguageSystem::getInstance()
{
    // Held for the whole run; the count keeps it from ever being disposed.
    static CLanguageSystem* instance = [] {
        CLanguageSystem* made = new CLanguageSystem();
        made->incRef();
        return made;
    }();
    return instance;
}

CQelString CLanguageSystem::translate(const CQelString& text) const
{
    if (!m_texts.empty()) {
        const auto found = m_texts.find(text);
        if (found != m_texts.end())
            return found->second;
    }
    return text;
}

void CLanguageSystem::addText(const CQelString& key, const CQelString& text)
{
    // emplace leaves an existing entry alone, so the order of lines and of loaded tables decides
    // which translation wins.
    if (!key.isEmpty())
        m_texts.emplace(key, text);
}

void CLanguageSystem::addTableLine(const CQelString& line)
{
    const int mark = line.indexOf(0, CQelString(u"$"));
    // For "Ja$Yes" the mark is at 2, which gives the key "Ja" and the three units from 3 on.
    // Further "$" signs stay in the translation.
    if (mark >= 0)
        addText(CQelString(line, 0, mark), CQelString(line, mark + 1, line.length() - mark - 1));
}

bool CLanguageSystem::loadTextTable(const CQelString& fileName)
{
    std::string bytes;
    if (!loadBytesFromFile(bytes, fileName))
        return false;
    std::string_view all(bytes);
    const bool utf8Mark = all.size() >= 3 && all.substr(0, 3) == "\xEF\xBB\xBF";
    if (utf8Mark)
        all.remove_prefix(3);
    // A table in UTF-16 or one that is Windows-1252 throughout (no line
    // holds UTF-8) is decoded whole, as any text file.
    const bool utf16 = all.size() >= 2 && all[0] == '\xFF' && all[1] == '\xFE' && !utf8Mark;
    bool anyUtf8 = utf8Mark, anyNonAscii = false;
    for (size_t start = 0; !utf16 && start < all.size();) {
        const size_t end = std::min(all.find('\n', start), all.size());
        const std::string_view line = all.substr(start, end - start);
        const bool ascii = std::all_of(line.begin(), line.end(), [](char c) { return (c & 0x80) == 0; });
        anyNonAscii = anyNonAscii || !ascii;
        // Plain ASCII lines are valid in both encodings and prove nothing, so only a valid line
        // with other bytes counts. One line with C3 A9 makes the table UTF-8, and a line with a
        // lone E9 is then skipped; if no line is such proof, the E9 is read as Windows-1252.
        anyUtf8 = anyUtf8 || (!ascii && isValidUtf8(line));
        start = end + 1;
    }
    if (utf16 || (anyNonAscii && !anyUtf8)) {
        const CQelString table = decodeTextFileBytes(bytes.data(), static_cast<long long>(bytes.size()));
        for (int at = 0; at <= table.length();) {
            int end = table.indexOf(at, CQelString(u"\n"));
            if (end < 0)
                end = table.length();
            int cut = end;
            while (cut > at && table.c_str()[cut - 1] == u'\r')
                --cut;
            addTableLine(CQelString(table, at, cut - at));
            at = end + 1;
        }
        return true;
    }
    // UTF-8: each line on its own, so that one damaged line (a zero byte,
    // bytes that are not UTF-8) is skipped and told, and the rest is used.
    int number = 0;
    for (size_t start = 0; start < all.size();) {
        const size_t end = std::min(all.find('\n', start), all.size());
        std::string_view line = all.substr(start, end - start);
        start = end + 1;
        // Counted before the check, so that the number in the log is the line's place in the file,
        // starting at 1.
        ++number;
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find('\0') != std::string_view::npos || !isValidUtf8(line)) {
            qelLogLine("The language table " + toUtf8(fileName) + " has a damaged line " + std::to_string(number) +
                       " (not UTF-8 text); it is skipped.");
            continue;
        }
        const std::u16string wide = utf8ToUtf16(line);
        CQelString text;
        text.assign(wide.data(), static_cast<int>(wide.size()));
        addTableLine(text);
    }
    return true;
}

bool CLanguageSystem::selectDomain(const CQelString& domain)
{
    if (!m_folderGiven || domain.isEmpty())
        return false;
    CQelString file = m_folder;
    // An empty folder gets no slash, as that would turn a relative name into one at the root.
    if (!file.isEmpty() && file.c_str()[file.length() - 1] != u'/')
        file.append(u'/');
    file.append(domain);
    file.append(CQelString(u".txt"));
    return loadTextTable(file);
}

CQelString translatedWith(const char16_t* text, const CQelString& value)
{
    // The lookup uses the text with its "%s" still in place, so the table's key must contain it
    // too.
    CQelString shown = translated(text);
    CQelString result;
    for (int at = 0;;) {
        const int mark = shown.indexOf(at, CQelString(u"%s"));
        if (mark < 0) {
            result.append(CQelString(shown, at, -1));
            return result;
        }
        result.append(CQelString(shown, at, mark - at));
        result.append(value);
        // The search goes on behind the marker in the shown text, so a "%s" inside the value is
        // not replaced. "Hi %s!" has its mark at 3 and continues at 5 with "!".
        at = mark + 2;
    }
}
