// The linker of one entity class being built from its stored form: it
// collects what members are reached by (value sources, methods and modules
// by the code of their stored value or instance) and the links that point
// at them by code (inputs, module pointers, event connections), in the
// order the description operator hands them over. Once the whole class is
// built, resolve makes the links: inputs to their sources, pointers to
// their modules, event connections to their methods with their parameters
// bound. A link whose two ends do not fit (another value type, another
// class, a parameter that is not there) stays unconnected and is logged, and
// so is an input link that would close a loop of value links, which would
// make a read never end.
#pragma once

#include <map>
#include <vector>

#include "core/RefPtr.h"
#include "store/Accessors.h"
#include "store/PropertyValues.h"

namespace QelGame {

class EntityClass;
class EntityClassInstance;
class EntityModul;
class EventSource;

class CEntityModulLinker : public ReferenceQelOB {
public:
    struct InputLink {
        qel_refptr<CUniversalIVarAccess> input;
        SCode source;
        // The instance holding the input and its member name (for the loop
        // test and log lines); null and empty when not known.
        EntityClassInstance* instance;
        CQelString member;
    };
    struct PointerLink {
        qel_refptr<CUniversalPointerSourceAccess> pointer;
        SCode target;
        CQelString member;
        EntityClassInstance* instance;
    };
    struct EventConnection {
        EventSource* source;
        qel_refptr<EntityModulEventEntry> entry;
        // The instance holding the event output and its member name.
        EntityClassInstance* instance;
        CQelString member;
    };

    explicit CEntityModulLinker(EntityClass* entity) : m_entity(entity) {}
    EntityClass* getEntity() const { return m_entity; }

    // The first entry under a code keeps it. The owner is the instance whose
    // module gives the source (null when not known).
    void addSource(const SCode& code, CUniversalIVarSourceAccess* source, EntityClassInstance* owner = nullptr);
    void addMethod(const SCode& code, CUniversalMethodAccess* method);
    void addModul(const SCode& code, EntityModul* modul);
    void addInputLink(CUniversalIVarAccess* input, const SCode& source, EntityClassInstance* instance = nullptr,
                      const CQelString& member = CQelString());
    void addPointerLink(CUniversalPointerSourceAccess* pointer, const SCode& target, EntityClassInstance* instance,
                        const CQelString& member);
    void addEventConnection(EventSource* source, EntityModulEventEntry* entry, EntityClassInstance* instance = nullptr,
                            const CQelString& member = CQelString());
    // Makes the pending links in three passes (inputs, pointers, event
    // connections), each in the order they were added. Called once, after
    // the last module was built.
    void resolve();

    CUniversalIVarSourceAccess* findSource(const SCode& code) const;
    CUniversalMethodAccess* findMethod(const SCode& code) const;
    EntityModul* findModul(const SCode& code) const;
    const std::vector<InputLink>& getInputLinks() const { return m_inputLinks; }
    const std::vector<PointerLink>& getPointerLinks() const { return m_pointerLinks; }
    const std::vector<EventConnection>& getEventConnections() const { return m_eventConnections; }

private:
    void resolveInputs();
    void resolvePointers();
    void resolveEventConnections();
    void bindParameters(const EventConnection& connection, CUniversalMethodAccess* method);

    std::map<SCode, qel_refptr<CUniversalIVarSourceAccess>, CRTTIManager::CodeLess> m_sources;
    std::map<SCode, qel_refptr<CUniversalMethodAccess>, CRTTIManager::CodeLess> m_methods;
    std::map<SCode, EntityModul*, CRTTIManager::CodeLess> m_moduls;
    std::map<SCode, EntityClassInstance*, CRTTIManager::CodeLess> m_sourceOwners;
    std::vector<InputLink> m_inputLinks;
    std::vector<PointerLink> m_pointerLinks;
    std::vector<EventConnection> m_eventConnections;
    EntityClass* m_entity;
};

} // namespace QelGame
