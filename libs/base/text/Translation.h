// The program's translation lookup. Every text a player reads passes through
// CLanguageSystem::translate: a text the loaded table holds comes back as
// its translation, any other text unchanged. The application names the
// folder and the domain at start-up; the domain's table is the text file
// "<folder>/<domain>.txt", one "text$translation" per line (the first "$"
// divides; lines without one are skipped, a key already entered keeps its
// first translation). The game folder ships the English table, which gives
// the program's German literals their English words; texts that are stored
// or sent (keys, file names) are never translated.
//
// The table is filled on the main thread before anything is translated and
// only read afterwards, so worker threads may translate.
#pragma once

#include <locale>
#include <map>

#include "core/QelOB.h"
#include "text/QelString.h"

class CLanguageSystem : public ReferenceQelOB {
public:
    // The one instance, made on first use.
    static CLanguageSystem* getInstance();

    // The table's translation of the text, else a copy of the text.
    CQelString translate(const CQelString& text) const;
    // The folder of the tables.
    void setFolder(const CQelString& folder)
    {
        m_folder = folder;
        m_folderGiven = true;
    }
    // Loads the domain's table from the folder; false when there is none.
    bool selectDomain(const CQelString& domain);
    void setLocale(const std::locale& locale) { m_locale = locale; }
    // Enters the pair when the key is not there yet.
    void addText(const CQelString& key, const CQelString& text);
    // Enters the "key$text" lines of the text file; false when it cannot be
    // read. In a UTF-8 table a damaged line (a zero byte, bytes that are not
    // UTF-8) is skipped with a log line that names it, and the rest is used;
    // a table in UTF-16, or in Windows-1252 throughout, is decoded whole.
    bool loadTextTable(const CQelString& fileName);
    // Empties the table (tests).
    void clearTexts() { m_texts.clear(); }
    int getTextCount() const { return static_cast<int>(m_texts.size()); }

    bool isFolderGiven() const { return m_folderGiven; }

private:
    CLanguageSystem() = default;
    // Enters one "key$text" line (none without a "$").
    void addTableLine(const CQelString& line);

    std::map<CQelString, CQelString> m_texts;
    CQelString m_folder;
    bool m_folderGiven = false;
    std::locale m_locale;
};

// The shown form of one of the program's own texts.
inline CQelString translated(const CQelString& text) { return CLanguageSystem::getInstance()->translate(text); }
inline CQelString translated(const char16_t* text) { return translated(CQelString(text, false)); }
// The shown form of the text with every "%s" in it replaced by the value
// (the value is not translated).
CQelString translatedWith(const char16_t* text, const CQelString& value);
