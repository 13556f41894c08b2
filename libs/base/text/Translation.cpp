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
