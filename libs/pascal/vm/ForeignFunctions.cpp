#include "vm/ForeignFunctions.h"

int32_t ForeignFuncDescTable::addFunction(const CQelString& name, NativeFunction native)
{
    ++m_registrations;
    m_natives.push_back(std::move(native));
    m_names.push_back(name);
    const int32_t number = static_cast<int32_t>(m_natives.size() - 1);
    m_nameMap.emplace(name, number);
    return number;
}

int32_t ForeignFuncDescTable::findFunction(const CQelString& name) const
{
    auto it = m_nameMap.find(name);
    return it == m_nameMap.end() ? -1 : it->second;
}
