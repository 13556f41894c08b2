// Counted list elements named by one character, for the tests of watched
// lists and the sources over them: a list reads as the string of its names,
// and an element can count its destruction.
#pragma once

#include <string>

#include "containers/GrowList.h"
#include "core/QelOB.h"

namespace basetest {

class NamedItem : public ReferenceQelOB {
public:
    explicit NamedItem(char n, int* deaths = nullptr) : name(n), m_deaths(deaths) {}
    ~NamedItem() override
    {
        if (m_deaths)
            ++*m_deaths;
    }
    char name;

private:
    int* m_deaths;
};

using NamedItemList = CReferenceList<NamedItem>;

// The names of the elements in list order.
inline std::string contents(const NamedItemList& list)
{
    std::string s;
    for (int i = 0; i < list.getCount(); ++i)
        s += list.get(i)->name;
    return s;
}

} // namespace basetest
