// The linker of one entity class being built from its stored form: it
// collects what members are reached by (value sources, methods and modules
// by the code of their stored value or instance) and the links that point
// at them by code (inputs, module pointers, event connections), in the
// order the description operator hands them over.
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
    };

    explicit CEntityModulLinker(EntityClass* entity) : m_entity(entity) {}
    EntityClass* getEntity() const { return m_entity; }

    // The first entry under a code keeps it.
    void addSource(const SCode& code, CUniversalIVarSourceAccess* source);
    void addMethod(const SCode& code, CUniversalMethodAccess* method);
    void addModul(const SCode& code, EntityModul* modul);
    void addInputLink(CUniversalIVarAccess* input, const SCode& source);
    void addPointerLink(CUniversalPointerSourceAccess* pointer, const SCode& target, EntityClassInstance* instance,
                        const CQelString& member);
    void addEventConnection(EventSource* source, EntityModulEventEntry* entry);

    CUniversalIVarSourceAccess* findSource(const SCode& code) const;
    CUniversalMethodAccess* findMethod(const SCode& code) const;
    EntityModul* findModul(const SCode& code) const;
    const std::vector<InputLink>& getInputLinks() const { return m_inputLinks; }
    const std::vector<PointerLink>& getPointerLinks() const { return m_pointerLinks; }
    const std::vector<EventConnection>& getEventConnections() const { return m_eventConnections; }

private:
    std::map<SCode, qel_refptr<CUniversalIVarSourceAccess>, CRTTIManager::CodeLess> m_sources;
    std::map<SCode, qel_refptr<CUniversalMethodAccess>, CRTTIManager::CodeLess> m_methods;
    std::map<SCode, EntityModul*, CRTTIManager::CodeLess> m_moduls;
    std::vector<InputLink> m_inputLinks;
    std::vector<PointerLink> m_pointerLinks;
    std::vector<EventConnection> m_eventConnections;
    EntityClass* m_entity;
};

} // namespace QelGame
