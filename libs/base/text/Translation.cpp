#include "text/Translation.h"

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
