// The operator handed to describeProperties. Every describable class calls
// its base's routine, names its parent class and exposes each member with
// one add call and an accessor. In describe mode each call appends a member
// description to the class description being built; in apply mode it looks
// the member's stored value up in a stored instance and writes it into a new
// module through the accessor, or hands links to the linker.
#pragma once

#include <vector>

#include "containers/GrowList.h"
#include "core/RefPtr.h"
#include "store/Accessors.h"
#include "text/QelString.h"

namespace QelGame {

class EntityClass;
class EntityClassDesc;
class EntityClassInstance;
class EntityModulEnumValueDesc;
class EventSource;
class CEntityModulLinker;

class CEntityModulDescOperator : public ReferenceQelOB {
public:
    enum Mode { modeDescribe = 0, modeApply = 1 };

    CEntityModulDescOperator(EntityClassDesc* description, EntityClassInstance* instance, int mode,
                             CEntityModulLinker* linker, EntityClass* entity);
    ~CEntityModulDescOperator() override;
    CEntityModulDescOperator(const CEntityModulDescOperator&) = delete;
    CEntityModulDescOperator& operator=(const CEntityModulDescOperator&) = delete;

    int getMode() const { return m_mode; }
    EntityClass* getEntity() const { return m_entity; }
    EntityClassDesc* getCurrentDescription() const;
    EntityClassInstance* getCurrentInstance() const;

    // Accessors come without a reference; each call holds one while it runs.
    void setParent(const CQelString& className);
    void addProperty(const CQelString& name, CUniversalVarAccess* access, const CQelString& defaultText);
    void addEnumProperty(const CQelString& name, CUniversalVarAccess* access, const CQelString& defaultText,
                         const std::vector<EntityModulEnumValueDesc*>& values);
    void addInput(const CQelString& name, CUniversalIVarAccess* access, const CQelString& defaultText);
    void addSource(const CQelString& name, CUniversalIVarSourceAccess* access);
    void addPointerProperty(const CQelString& name, CUniversalPointerSourceAccess* access,
                            const CQelString& targetClass);
    // The element types are the codes of the vector, or the default code
    // when the vector is empty; owner owns the elements built in apply mode.
    void addListProperty(const CQelString& name, CUniversalListAccess* access, const SCode& defaultType,
                         const std::vector<SCode>& types, EntityClass* owner);
    // One name per parameter of the source; missing names are empty and
    // reported.
    void addEvent(const CQelString& name, EventSource* source, const std::vector<CQelString>& parameterNames);
    void addMethod(const CQelString& name, CUniversalMethodAccess* access);
    void addAllowedChildType(const SCode& type);

private:
    // The stored value of the member in apply mode, null when none.
    template <class T>
    T* storedValue(const CQelString& name) const;
    // A stored text that does not convert leaves the member as it was; the
    // log line is left out for the empty text (a value never set).
    void reportUnreadable(const CQelString& name, const CQelString& text) const;

    CReferenceGrowList<EntityClassDesc> m_descriptions;
    CReferenceGrowList<EntityClassInstance> m_instances;
    int32_t m_mode;
    EntityClass* m_entity;
    qel_refptr<CEntityModulLinker> m_linker;
};

} // namespace QelGame
