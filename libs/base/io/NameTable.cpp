/*
 * Keeps two maps, one per direction, behind one mutex that each function holds for its whole
 * lookup or insertion.
 */
#include "io/NameTable.h"

#include <map>
#include <mutex>

namespace {

struct NameTable {
    std::mutex lock;
    std::map<CQelString, int> codeByName;
    std::map<int, CQelString> nameByCode;
};

NameTable& table()
{
    static NameTable instance;
    return instance;
}

} // namespace

void registerCodeName(const CQelString& name, int code)
{
    NameTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    // emplace leaves an existing key alone, and each map decides by itself: after ("A", 1),
    // entering ("A", 2) keeps A -> 1 but adds 2 -> A.
    t.codeByName.emplace(name, code);
    t.nameByCode.emplace(code, name);
}

int codeForName(const CQelString& name)
{
    NameTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto found = t.codeByName.find(name);
    return found == t.codeByName.end() ? -1 : found->second;
}

CQelString nameForCode(int code)
{
    NameTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto found = t.nameByCode.find(code);
    return found == t.nameByCode.end() ? CQelString(u"NOCHAR") : found->second;
}
