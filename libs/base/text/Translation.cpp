#include "text/Translation.h"

#include "text/TextFile.h"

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
    if (!key.isEmpty())
        m_texts.emplace(key, text);
}

bool CLanguageSystem::loadTextTable(const CQelString& fileName)
{
    CQelString table;
    if (!loadFromFile(table, fileName))
        return false;
    const char16_t* units = table.c_str();
    const int length = table.length();
    int start = 0;
    for (int i = 0; i <= length; ++i) {
        if (i < length && units[i] != u'\n')
            continue;
        int end = i;
        if (end > start && units[end - 1] == u'\r')
            --end;
        for (int k = start; k < end; ++k)
            if (units[k] == u'$') {
                addText(CQelString(table, start, k - start), CQelString(table, k + 1, end - k - 1));
                break;
            }
        start = i + 1;
    }
    return true;
}

bool CLanguageSystem::selectDomain(const CQelString& domain)
{
    if (!m_folderGiven || domain.isEmpty())
        return false;
    CQelString file = m_folder;
    if (!file.isEmpty() && file.c_str()[file.length() - 1] != u'/')
        file.append(u'/');
    file.append(domain);
    file.append(CQelString(u".txt"));
    return loadTextTable(file);
}

CQelString translatedWith(const char16_t* text, const CQelString& value)
{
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
        at = mark + 2;
    }
}
