#include "store/Linker.h"

namespace QelGame {

namespace {
template <class Map, class V>
void addFirst(Map& map, const SCode& code, V* value)
{
    map.emplace(code, value);
}
template <class Map>
auto findIn(const Map& map, const SCode& code) -> decltype(map.begin()->second.get())
{
    auto it = map.find(code);
    return it == map.end() ? nullptr : it->second.get();
}
} // namespace

void CEntityModulLinker::addSource(const SCode& code, CUniversalIVarSourceAccess* source)
{
    qel_refptr<CUniversalIVarSourceAccess> hold(source);
    addFirst(m_sources, code, source);
}

void CEntityModulLinker::addMethod(const SCode& code, CUniversalMethodAccess* method)
{
    qel_refptr<CUniversalMethodAccess> hold(method);
    addFirst(m_methods, code, method);
}

void CEntityModulLinker::addModul(const SCode& code, EntityModul* modul)
{
    m_moduls.emplace(code, modul);
}

void CEntityModulLinker::addInputLink(CUniversalIVarAccess* input, const SCode& source)
{
    m_inputLinks.push_back({input, source});
}

void CEntityModulLinker::addPointerLink(CUniversalPointerSourceAccess* pointer, const SCode& target,
                                        EntityClassInstance* instance, const CQelString& member)
{
    m_pointerLinks.push_back({pointer, target, member, instance});
}

void CEntityModulLinker::addEventConnection(EventSource* source, EntityModulEventEntry* entry)
{
    m_eventConnections.push_back({source, entry});
}

CUniversalIVarSourceAccess* CEntityModulLinker::findSource(const SCode& code) const
{
    return findIn(m_sources, code);
}

CUniversalMethodAccess* CEntityModulLinker::findMethod(const SCode& code) const
{
    return findIn(m_methods, code);
}

EntityModul* CEntityModulLinker::findModul(const SCode& code) const
{
    auto it = m_moduls.find(code);
    return it == m_moduls.end() ? nullptr : it->second;
}

} // namespace QelGame
