// The program's translation lookup. Every translatable user text passes
// through CLanguageSystem::translate; no table is loaded, so each text comes
// back unchanged. The folder, domain and locale the application names at
// start-up are accepted.
#pragma once

#include <locale>
#include <map>

#include "core/QelOB.h"
#include "text/QelString.h"

class CLanguageSystem : public ReferenceQelOB {
public:
    // The one instance, made on first use.
    static CLanguageSystem* getInstance();

    // A copy of the text (sharing its buffer).
    CQelString translate(const CQelString& text) const { return text; }
    // Notes that a folder was given; the folder is not kept.
    void setFolder(const CQelString& folder) { m_folderGiven = true; }
    void selectDomain(const CQelString& domain) {}
    void setLocale(const std::locale& locale) { m_locale = locale; }

    bool isFolderGiven() const { return m_folderGiven; }

private:
    CLanguageSystem() = default;

    std::map<CQelString, CQelString> m_texts;
    bool m_folderGiven = false;
    std::locale m_locale;
};

// The shown form of one of the program's own texts.
inline CQelString translated(const CQelString& text) { return CLanguageSystem::getInstance()->translate(text); }
inline CQelString translated(const char16_t* text) { return translated(CQelString(text, false)); }
// The shown form of the text with every "%s" in it replaced by the value
// (the value is not translated).
CQelString translatedWith(const char16_t* text, const CQelString& value);
