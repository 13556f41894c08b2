/*
 * Turns the codes stored in an entity class into live connections between its modules. The add
 * methods fill tables keyed by code and lists of pending links without looking a link's far end
 * up, so a link may name a code that is added later. resolve then walks the lists, looks the codes
 * up in the tables and hands what it finds to the input, pointer or event source. A code that
 * finds no value source or method is passed over without a log line, while ends that do not fit go
 * through logUnlinked.
 */
#include "store/Linker.h"

#include <algorithm>
#include <set>
#include <string>

#include "core/Log.h"
#include "event/Event.h"
#include "event/EventSource.h"
#include "modul/EntityModulContainer.h"
#include "store/Instances.h"
#include "text/TextConvert.h"

namespace QelGame {

namespace {
template <class Map, class V>
void addFirst(Map& map, const SCode& code, V* value)
{
    // emplace leaves an entry already stored under the code as it is, so a second value for the
    // same code is ignored and does not replace the first.
    map.emplace(code, value);
}
template <class Map>
auto findIn(const Map& map, const SCode& code) -> decltype(map.begin()->second.get())
{
    auto it = map.find(code);
    return it == map.end() ? nullptr : it->second.get();
}
// The two lines of a link that is not made: the member, then the module
// that holds it; why, when given, follows the member.
void logUnlinked(const char* kind, EntityClassInstance* instance, const CQelString& member, const std::string& why)
{
    std::string line = std::string("Could not link ") + kind + ": ";
    if (instance)
        line += toUtf8(instance->getDescName());
    line += "::" + toUtf8(member);
    if (!why.empty())
        line += " (" + why + ")";
    qelLogLine(line);
    if (!instance)
        return;
    if (auto* modul = dynamic_cast<EntityModulInstance*>(instance))
        qelLogLine("Modulname: " + toUtf8(modul->getPath()));
    else if (EntityModulInstance* holder = instance->getModulInstance())
        qelLogLine("Part Of Modul: " + toUtf8(holder->getPath()));
}

// A node of the graph of value links: the module instance that holds the
// member (elements of a module's lists count as the module).
EntityClassInstance* valueNode(EntityClassInstance* instance)
{
    if (!instance)
        return nullptr;
    // An element is lifted to its module so that links through different elements of one module
    // meet at one node; an instance without a module stands for itself.
    EntityModulInstance* modul = instance->getModulInstance();
    return modul ? static_cast<EntityClassInstance*>(modul) : instance;
}

using ReadGraph = std::map<EntityClassInstance*, std::vector<EntityClassInstance*>>;

// Whether from reads to, directly or through other modules.
bool reads(const ReadGraph& graph, EntityClassInstance* from, EntityClassInstance* to)
{
    // A node enters the stack at most once, thanks to seen, so the walk ends whatever shape the
    // graph has. from is tested before its edges, so from equal to to counts as reading: a module
    // that takes an input from its own source is turned down as a loop.
    std::vector<EntityClassInstance*> open{from};
    std::set<EntityClassInstance*> seen{from};
    while (!open.empty()) {
        EntityClassInstance* node = open.back();
        open.pop_back();
        if (node == to)
            return true;
        auto it = graph.find(node);
        if (it == graph.end())
            continue;
        for (EntityClassInstance* next : it->second)
            if (seen.insert(next).second)
                open.push_back(next);
    }
    return false;
}

// Types with a text form: every value type but the entity reference.
bool hasTextForm(int type)
{
    return type >= ptInt && type < ptEntity;
}

} // namespace

void CEntityModulLinker::resolve()
{
    resolveInputs();
    resolvePointers();
    resolveEventConnections();
}

void CEntityModulLinker::resolveInputs()
{
    // Edges run from reader to giver and stand for links already made in this pass. If A reads B,
    // graph[A] holds B; a later link in which B would read A reaches B from A and is refused. Of
    // the links that would form a loop, the last one added is left out.
    ReadGraph graph;
    for (const InputLink& link : m_inputLinks) {
        CUniversalIVarSourceAccess* source = findSource(link.source);
        if (!source || !link.input)
            continue;
        if (link.input->getValueType() != source->getValueType()) {
            logUnlinked("input", link.instance, link.member, "the source gives another value type");
            continue;
        }
        EntityClassInstance* reader = valueNode(link.instance);
        auto owner = m_sourceOwners.find(link.source);
        EntityClassInstance* giver = owner == m_sourceOwners.end() ? nullptr : valueNode(owner->second);
        // Without both ends known the loop test cannot be made; the link is still tried but adds
        // no edge.
        const bool known = reader && giver;
        if (known && reads(graph, giver, reader)) {
            logUnlinked("input", link.instance, link.member, "the link would close a loop of value links");
            continue;
        }
        if (!link.input->linkSource(source)) {
            logUnlinked("input", link.instance, link.member, "the source gives another value type");
            continue;
        }
        // Recorded only once linkSource has accepted, so a refused link cannot make a later one
        // look like a loop.
        if (known)
            graph[reader].push_back(giver);
    }
}

void CEntityModulLinker::resolvePointers()
{
    for (const PointerLink& link : m_pointerLinks) {
        if (!link.pointer)
            continue;
        EntityModul* target = findModul(link.target);
        if (!target) {
            logUnlinked("property", link.instance, link.member, std::string());
            link.pointer->setPointer(nullptr);
            continue;
        }
        link.pointer->setPointer(target);
        // Reading the pointer back is the test of the fit: null after a target that was not null
        // means the module was not accepted.
        if (!link.pointer->getPointer())
            logUnlinked("property", link.instance, link.member, "the target module is of another class");
    }
}

void CEntityModulLinker::resolveEventConnections()
{
    for (const EventConnection& connection : m_eventConnections) {
        if (!connection.source || !connection.entry)
            continue;
        CUniversalMethodAccess* method = findMethod(connection.entry->getID());
        if (!method || !method->getEventCreator())
            continue;
        connection.source->addEventToModul(method->getModul(), method->getEventCreator(),
                                           connection.entry->getDelay(), connection.entry->getReloadTime());
        bindParameters(connection, method);
    }
}

void CEntityModulLinker::bindParameters(const EventConnection& connection, CUniversalMethodAccess* method)
{
    EventCreator* creator = method->getEventCreator();
    EntityModulEventEntry* entry = connection.entry.get();
    // Only positions present on both sides are bound: a method with 3 parameters and an entry with
    // 2 gives count 2, and the method's parameter 2 gets no source here.
    const int count = std::min(method->getParameterCount(), entry->getParameterCount());
    for (int k = 0; k < count; ++k) {
        EntityModulEventParameter* parameter = entry->getParameterRecord(k);
        if (!parameter)
            continue;
        const int type = method->getParameterType(k);
        const std::string which = "parameter " + std::to_string(k) + ": ";
        switch (parameter->getType()) {
        // The text is converted to the type of the method's parameter. A failure for ptEntity is
        // not logged, since that type has no text form to convert from.
        case epValue: {
            qel_refptr<CUniversalIVarSourceAccess> constant(
                createFixedValueSource(m_entity, type, parameter->getValue()));
            if (constant)
                creator->setParamSource(k, constant.get());
            else if (hasTextForm(type))
                logUnlinked("event parameter", connection.instance, connection.member,
                            which + "the value '" + toUtf8(parameter->getValue()) + "' does not convert");
            break;
        }
        case epSource: {
            CUniversalIVarSourceAccess* source = findSource(parameter->getSource());
            if (!source)
                break;
            if (source->getValueType() != type)
                logUnlinked("event parameter", connection.instance, connection.member,
                            which + "the source gives another value type");
            else
                creator->setParamSource(k, source);
            break;
        }
        case epEventParameter: {
            // index counts the parameters the event sends, k those the method takes. With k 0 and
            // index 2, the event's parameter 2 is passed on as the method's parameter 0.
            const int index = parameter->getParameter();
            qel_refptr<CUniversalIVarSourceAccess> sent = connection.source->getParamSourceAccess(index);
            if (!sent)
                logUnlinked("event parameter", connection.instance, connection.member,
                            which + "the event has no parameter " + std::to_string(index));
            else if (sent->getValueType() != type)
                logUnlinked("event parameter", connection.instance, connection.member,
                            which + "the event's parameter " + std::to_string(index) + " is of another value type");
            else
                creator->setParamSource(k, sent.get());
            break;
        }
        default: break;
        }
    }
}

void CEntityModulLinker::addSource(const SCode& code, CUniversalIVarSourceAccess* source, EntityClassInstance* owner)
{
    // Holds the object for the length of the call, so one that nobody else references is released
    // when its code is already taken.
    qel_refptr<CUniversalIVarSourceAccess> hold(source);
    // Returning here keeps both maps in step: the owner recorded belongs to the source that was
    // kept.
    if (m_sources.count(code))
        return;
    addFirst(m_sources, code, source);
    m_sourceOwners.emplace(code, owner);
}

void CEntityModulLinker::addMethod(const SCode& code, CUniversalMethodAccess* method)
{
    qel_refptr<CUniversalMethodAccess> hold(method);
    addFirst(m_methods, code, method);
}

void CEntityModulLinker::addModul(const SCode& code, EntityModul* modul)
{
    // Modules are kept as plain pointers, so they have to stay alive until resolve is done with
    // them.
    m_moduls.emplace(code, modul);
}

void CEntityModulLinker::addInputLink(CUniversalIVarAccess* input, const SCode& source,
                                      EntityClassInstance* instance, const CQelString& member)
{
    m_inputLinks.push_back({input, source, instance, member});
}

void CEntityModulLinker::addPointerLink(CUniversalPointerSourceAccess* pointer, const SCode& target,
                                        EntityClassInstance* instance, const CQelString& member)
{
    m_pointerLinks.push_back({pointer, target, member, instance});
}

void CEntityModulLinker::addEventConnection(EventSource* source, EntityModulEventEntry* entry,
                                            EntityClassInstance* instance, const CQelString& member)
{
    m_eventConnections.push_back({source, entry, instance, member});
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
