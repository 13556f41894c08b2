/*
 * Lets one describeProperties routine do two jobs, chosen by the mode given at construction. In
 * describe mode the add calls append member descriptions to the current class description, in call
 * order. In apply mode they look the same member name up in the current stored instance, then
 * write plain values and fixed inputs through the accessor, or pass links, sources, events and
 * methods to the linker. Children of list members are built through the general store with the
 * same linker. The name is the only key to a stored value, so renaming a member cuts it off from
 * data stored under the old name.
 */
#include "store/DescOperator.h"

#include "core/Log.h"
#include "core/Report.h"
#include "event/EventSource.h"
#include "modul/Value.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "store/Linker.h"
#include "text/TextConvert.h"

namespace QelGame {

namespace {

// The value type of an event source's parameter slot.
int paramValueType(BaseParam* param)
{
    // Each cast tests for one concrete slot class, so only the types listed here are told apart. A
    // null slot fails all the casts and, like a slot of an unlisted type, ends at the ptInt below.
    if (dynamic_cast<ReceiverParam<int>*>(param))
        return ptInt;
    if (dynamic_cast<ReceiverParam<float>*>(param))
        return ptFloat;
    if (dynamic_cast<ReceiverParam<bool>*>(param))
        return ptBool;
    if (dynamic_cast<ReceiverParam<CQelString>*>(param))
        return ptString;
    if (dynamic_cast<ReceiverParam<CVector3>*>(param))
        return ptVector3;
    if (dynamic_cast<ReceiverParam<Entity*>*>(param))
        return ptEntity;
    return ptInt;
}

EntityModulNormalPropertyDesc* makeNormal(const CQelString& name, int type, int mode, const CQelString& defaultText)
{
    // Returned without a reference: the caller has to push it into a reference list or hold it, or
    // nothing will release it.
    auto* member = new EntityModulNormalPropertyDesc();
    member->setName(name);
    member->setMode(mode);
    member->setType(type);
    member->setDefault(defaultText);
    return member;
}

} // namespace

CEntityModulDescOperator::CEntityModulDescOperator(EntityClassDesc* description, EntityClassInstance* instance,
                                                   int mode, CEntityModulLinker* linker, EntityClass* entity)
    : m_mode(mode), m_entity(entity), m_linker(linker)
{
    // A null argument still adds an entry, so a count of one does not prove that there is a
    // description or an instance. Callers therefore test what getCurrentDescription returns.
    m_descriptions.pushBack(description);
    m_instances.pushBack(instance);
}

// Defaulted here and not in the header, because releasing the linker reference needs the complete
// class and the header only declares it.
CEntityModulDescOperator::~CEntityModulDescOperator() = default;

EntityClassDesc* CEntityModulDescOperator::getCurrentDescription() const
{
    // The last entry is the current one; an empty list gives null.
    return m_descriptions.getCount() ? m_descriptions.get(m_descriptions.getCount() - 1) : nullptr;
}

EntityClassInstance* CEntityModulDescOperator::getCurrentInstance() const
{
    return m_instances.getCount() ? m_instances.get(m_instances.getCount() - 1) : nullptr;
}

template <class T>
T* CEntityModulDescOperator::storedValue(const CQelString& name) const
{
    // Apply work in the add methods depends on this lookup, so with a mode that is neither
    // describe nor apply they find nothing stored and change nothing.
    if (m_mode != modeApply)
        return nullptr;
    EntityClassInstance* instance = getCurrentInstance();
    // The cast makes a property stored as another kind count as not stored. If a plain value has
    // since become a list, say, the old entry is skipped and not misread.
    return instance ? dynamic_cast<T*>(instance->findProperty(name)) : nullptr;
}

void CEntityModulDescOperator::reportUnreadable(const CQelString& name, const CQelString& text) const
{
    // An empty text is a value never set: the member keeps its default.
    if (text.isEmpty())
        return;
    EntityClassInstance* instance = getCurrentInstance();
    // Without a current instance the owner is left empty and the line names the member as
    // "::name".
    const std::string owner = instance ? toUtf8(instance->getDescName()) : std::string();
    qelLogLine("Entity class: the stored value '" + toUtf8(text) + "' of " + owner + "::" + toUtf8(name) +
               " does not convert; the member keeps its value");
}

void CEntityModulDescOperator::setParent(const CQelString& className)
{
    // The parent belongs to the description alone, so the same call has no effect while an
    // instance is applied.
    if (m_mode != modeDescribe)
        return;
    if (EntityClassDesc* description = getCurrentDescription())
        description->setParent(className);
}

void CEntityModulDescOperator::addProperty(const CQelString& name, CUniversalVarAccess* access,
                                           const CQelString& defaultText)
{
    // A plain property is an enum property with no values, so both kinds share one path for
    // describing and applying.
    addEnumProperty(name, access, defaultText, {});
}

void CEntityModulDescOperator::addEnumProperty(const CQelString& name, CUniversalVarAccess* access,
                                               const CQelString& defaultText,
                                               const std::vector<EntityModulEnumValueDesc*>& values)
{
    // Taken before the first return, so that an accessor nobody else keeps is released on every
    // path. The other add methods that take an accessor do the same.
    qel_refptr<CUniversalVarAccess> hold(access);
    // Enum values also arrive as bare pointers. Holding them here frees them in apply mode, where
    // no description takes them over; in describe mode the member's list keeps its own references.
    std::vector<qel_refptr<EntityModulEnumValueDesc>> held(values.begin(), values.end());
    if (m_mode == modeDescribe) {
        EntityClassDesc* description = getCurrentDescription();
        if (!description || !access)
            return;
        // The type code comes from the accessor and so follows the C++ type of the member: an
        // accessor over a float gives ptFloat.
        EntityModulNormalPropertyDesc* member = makeNormal(name, access->getValueType(), pmProperty, defaultText);
        for (EntityModulEnumValueDesc* value : values)
            if (value)
                member->getEnum().pushBack(value);
        description->getProperties().pushBack(member);
        return;
    }
    // With nothing stored under the name the member keeps the value its constructor gave it. The
    // default text is only recorded in the description and is not applied here.
    if (auto* stored = storedValue<EntityModulNormalProperty>(name); stored && access)
        if (!access->fromString(stored->getValue()))
            reportUnreadable(name, stored->getValue());
}

void CEntityModulDescOperator::addInput(const CQelString& name, CUniversalIVarAccess* access,
                                        const CQelString& defaultText)
{
    qel_refptr<CUniversalIVarAccess> hold(access);
    if (!access)
        return;
    if (m_mode == modeDescribe) {
        if (EntityClassDesc* description = getCurrentDescription())
            description->getProperties().pushBack(makeNormal(name, access->getValueType(), pmInput, defaultText));
        return;
    }
    auto* stored = storedValue<EntityModulNormalProperty>(name);
    // A missing entry differs from a stored ivNone: here the input keeps whatever the constructor
    // set, while ivNone below resets it to null.
    if (!stored)
        return;
    switch (stored->getIValueType()) {
    case ivNone: access->clear(); break;
    case ivStatic:
        // Makes a new constant under the accessor's owner class. If a float input has the stored
        // text "abc", nothing is made, the input stays as it was and the text is logged.
        if (!access->setFixedValue(stored->getValue()))
            reportUnreadable(name, stored->getValue());
        break;
    case ivInstanced: access->setNamedSource(stored->getValue()); break;
    case ivLink:
        // The source may belong to a module that is not built yet, so the link goes to the linker
        // and is not resolved here. Without a linker the input is left untouched.
        if (m_linker)
            m_linker->addInputLink(access, stored->getSource(), getCurrentInstance(), name);
        break;
    default: break;
    }
}

void CEntityModulDescOperator::addSource(const CQelString& name, CUniversalIVarSourceAccess* access)
{
    qel_refptr<CUniversalIVarSourceAccess> hold(access);
    if (!access)
        return;
    if (m_mode == modeDescribe) {
        if (EntityClassDesc* description = getCurrentDescription())
            description->getProperties().pushBack(makeNormal(name, access->getValueType(), pmSource, CQelString()));
        return;
    }
    // The accessor is handed over with the ID stored for this source. Without a stored ID or a
    // linker the source is not announced.
    if (auto* stored = storedValue<EntityModulIDProperty>(name); stored && m_linker)
        m_linker->addSource(stored->getID(), access, getCurrentInstance());
}

void CEntityModulDescOperator::addPointerProperty(const CQelString& name, CUniversalPointerSourceAccess* access,
                                                  const CQelString& targetClass)
{
    // Unlike addInput and addSource, a null accessor does not end the call here: describing needs
    // only the name and the target class, and the apply branch makes its own test.
    qel_refptr<CUniversalPointerSourceAccess> hold(access);
    if (m_mode == modeDescribe) {
        if (EntityClassDesc* description = getCurrentDescription()) {
            auto* member = new EntityModulPointerPropertyDesc();
            member->setName(name);
            member->setType(targetClass);
            description->getProperties().pushBack(member);
        }
        return;
    }
    auto* stored = storedValue<EntityModulIDSourceProperty>(name);
    // A null ID means that no target was chosen, so no link is queued and the pointer keeps its
    // initial value.
    if (stored && access && m_linker && !stored->getID().isNull())
        m_linker->addPointerLink(access, stored->getID(), getCurrentInstance(), name);
}

void CEntityModulDescOperator::addListProperty(const CQelString& name, CUniversalListAccess* access,
                                               const SCode& defaultType, const std::vector<SCode>& types,
                                               EntityClass* owner)
{
    qel_refptr<CUniversalListAccess> hold(access);
    EntityGeneralStore* store = EntityGeneralStore::getInstance();
    if (m_mode == modeDescribe) {
        EntityClassDesc* description = getCurrentDescription();
        if (!description)
            return;
        qel_refptr<EntityModulListPropertyDesc> member(new EntityModulListPropertyDesc());
        member->setName(name);
        // The default type is used only when the vector is empty and is not added to it: types {A,
        // B} with default C allow A and B, not C.
        const std::vector<SCode> codes = types.empty() ? std::vector<SCode>{defaultType} : types;
        for (const SCode& code : codes) {
            qel_refptr<EntityClassDesc> element = store->findType(code);
            // A code the store has no description for is skipped. The member is still appended
            // below, even if its type list ends up empty.
            if (!element)
                continue;
            auto* type = new EntityModulListPropertyDescType();
            type->setType(element->getName());
            member->getTypes().pushBack(type);
        }
        description->getProperties().pushBack(member.get());
        return;
    }
    auto* stored = storedValue<EntityModulListProperty>(name);
    if (!stored || !access)
        return;
    // The children may change while they are built; the walk holds them.
    std::vector<qel_refptr<EntityClassInstance>> children(stored->getChildren().begin(), stored->getChildren().end());
    for (const qel_refptr<EntityClassInstance>& child : children) {
        if (!child)
            continue;
        // The linker is passed on, so links inside the children are gathered with those of the
        // parent. The owner is the class given by the caller, not the operator's own entity.
        CQelOB* built = store->createModul(child.get(), CQelString(), m_linker.get(), owner);
        // Null is tested first because add accepts null and would append an empty entry. An
        // element of the wrong class is refused by the list, so nobody owns it and it has to be
        // discarded here.
        if (built && !access->add(built))
            discardBuiltObject(built);
    }
}

void CEntityModulDescOperator::addEvent(const CQelString& name, EventSource* source,
                                        const std::vector<CQelString>& parameterNames)
{
    if (m_mode == modeDescribe) {
        EntityClassDesc* description = getCurrentDescription();
        if (!description)
            return;
        auto* member = new EntityModulEventDesc();
        member->setName(name);
        // An event without a source is still described, with no parameters.
        const int count = source ? source->getParamCount() : 0;
        for (int i = 0; i < count; ++i) {
            auto* parameter = new EntityModulEventParameterDesc();
            parameter->setParameterType(paramValueType(source->getParamSource(i)));
            // The source decides how many parameters there are. With three parameters and two
            // names, the third is still described with its type, but its name stays empty and a
            // report is raised; surplus names are ignored.
            if (static_cast<size_t>(i) < parameterNames.size()) {
                parameter->setParameterName(parameterNames[static_cast<size_t>(i)]);
            } else {
                assertReport(u"i < parameterNames.size()", CQelString(fromUtf8(__FILE__)), __LINE__,
                             CQelString(fromUtf8(__DATE__)),
                             CQelString(u"Event '") + name + u"' has fewer parameter names than parameters");
            }
            member->getParameters().pushBack(parameter);
        }
        description->getProperties().pushBack(member);
        return;
    }
    auto* stored = storedValue<EntityModulEvent>(name);
    if (!stored || !source || !m_linker)
        return;
    // One event can have several stored entries, and each non-null one becomes its own connection
    // from the same source.
    for (EntityModulEventEntry* entry : stored->getEntries())
        if (entry)
            m_linker->addEventConnection(source, entry, getCurrentInstance(), name);
}

void CEntityModulDescOperator::addMethod(const CQelString& name, CUniversalMethodAccess* access)
{
    qel_refptr<CUniversalMethodAccess> hold(access);
    if (!access)
        return;
    if (m_mode == modeDescribe) {
        EntityClassDesc* description = getCurrentDescription();
        if (!description)
            return;
        auto* member = new EntityModulMethodDesc();
        member->setName(name);
        // Count, types and names all come from the accessor, so unlike addEvent there is no
        // separate name list that could be shorter.
        for (int i = 0; i < access->getParameterCount(); ++i) {
            auto* parameter = new EntityModulEventParameterDesc();
            parameter->setParameterType(access->getParameterType(i));
            parameter->setParameterName(access->getParameterName(i));
            member->getParameters().pushBack(parameter);
        }
        description->getProperties().pushBack(member);
        return;
    }
    // Only the stored ID and the accessor go to the linker; the member name was needed just for
    // the lookup.
    if (auto* stored = storedValue<EntityModulMethod>(name); stored && m_linker)
        m_linker->addMethod(stored->getID(), access);
}

void CEntityModulDescOperator::addAllowedChildType(const SCode& type)
{
    if (m_mode != modeDescribe)
        return;
    // Only module descriptions carry a list of allowed children; for a plain class description the
    // call is ignored.
    auto* description = dynamic_cast<EntityModulDesc*>(getCurrentDescription());
    if (!description)
        return;
    qel_refptr<EntityClassDesc> child = EntityGeneralStore::getInstance()->findType(type);
    // A null result from findType also fails this cast, so unknown codes and types that are not
    // modules are both left out.
    if (auto* modul = dynamic_cast<EntityModulDesc*>(child.get()))
        description->getAllowChildTypes().pushBack(modul);
}

} // namespace QelGame
