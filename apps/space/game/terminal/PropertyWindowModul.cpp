/*
 * Keeps typed form values per entity, or passes the calls on to another entity's window.
 * SimplePropertyWindowModul pairs each description with a child module that stores the value; the
 * add methods build both, and typed reads and writes reach that module through targetOf, which
 * checks index and kind. Properties belong in the list before doRegister, where their targets get
 * their names. ForeignPropertyWindowModul has no list: forward finds the stored foreign entity and
 * its class's window and repeats the call there, while ForwardGuard bounds chains of such windows.
 */
#include "terminal/PropertyWindowModul.h"

#include <string>

#include "core/Log.h"
#include "entity/Entity.h"
#include "entity/EntityItem.h"
#include "entity/GameEntity.h"
#include "event/EventSource.h"
#include "property/BoolInstanceProperty.h"
#include "property/EntityProperty.h"
#include "terminal/TerminalSupport.h"
#include "text/NumberFormat.h"

namespace QelGame {

using terminal_detail::ForwardGuard;
using terminal_detail::logIndex;

// ---- SimplePropertyWindowModul

SimplePropertyWindowModul::SimplePropertyWindowModul(EntityClass* owner)
    : PropertyWindowModul(owner), m_okSource(new EventSource(owner, this)),
      m_cancelSource(new EventSource(owner, this))
{
}

// The names have to be set before the base call, which registers the children under the names they
// have then. In a window named "Sign" the second property's unnamed target becomes
// "Sign_property1"; a target that already has a name keeps it. The number is the position in the
// list, so inserting or reordering add calls changes the names of later targets.
void SimplePropertyWindowModul::doRegister(CNodeDescription* stateDescription)
{
    for (size_t i = 0; i < m_properties.size(); ++i) {
        EntityModul* target = m_properties[i]->getTarget();
        if (target && target->getName().isEmpty())
            target->setName(getName() + u"_property" + fromInt(static_cast<int>(i)));
    }
    PropertyWindowModul::doRegister(stateDescription);
}

int SimplePropertyWindowModul::getPropertyCount(Entity* /*entity*/) { return static_cast<int>(m_properties.size()); }

// The list belongs to the window, so the answer is the same for all entities and the entity is not
// looked at. The pointer returned is borrowed: the window's list keeps the reference.
CPropertyWindowModul_BaseProperty* SimplePropertyWindowModul::getProperty(Entity* /*entity*/, int index)
{
    if (index >= 0 && index < static_cast<int>(m_properties.size()))
        return m_properties[static_cast<size_t>(index)].get();
    logIndex("SimplePropertyWindowModul", "getProperty", index, static_cast<int>(m_properties.size()));
    return nullptr;
}

// The common gate of the typed getters and setters: it turns an index into the module that stores
// the value, or null after one log line. The operation name serves the log only. With a bool
// property at 0 and an int property at 1, getIntValue(entity, 1) finds its module,
// getIntValue(entity, 0) logs "is of another kind", and index 2 logs "outside the 2 entries".
template <class T>
T* SimplePropertyWindowModul::targetOf(int index, const char* operation)
{
    const int count = static_cast<int>(m_properties.size());
    if (index < 0 || index >= count) {
        logIndex("SimplePropertyWindowModul", operation, index, count);
        return nullptr;
    }
    // The kind is decided by the class of the target, not by that of the description, so the two
    // have to be paired correctly when the property is added. A missing target fails the cast as
    // well and is logged as another kind.
    T* target = dynamic_cast<T*>(m_properties[static_cast<size_t>(index)]->getTarget());
    if (!target)
        qelLogLine(std::string("SimplePropertyWindowModul::") + operation + ": property " + std::to_string(index) +
                   " is of another kind");
    return target;
}

// A refused write leaves the stored value as it was; the caller learns of it only from the log
// line written in targetOf.
void SimplePropertyWindowModul::setBoolValue(EntityInterface* entity, int index, bool value)
{
    if (auto* target = targetOf<BoolInstanceProperty>(index, "setBoolValue"))
        target->setValue(entity, value);
}

// False is also a valid stored value, so a caller can't tell a refused read from a real one by the
// result. The same goes for 0 and the empty text in the getters below.
bool SimplePropertyWindowModul::getBoolValue(Entity* entity, int index)
{
    auto* target = targetOf<BoolInstanceProperty>(index, "getBoolValue");
    return target ? target->getValue(entity) : false;
}

void SimplePropertyWindowModul::setIntValue(EntityInterface* entity, int index, int value)
{
    if (auto* target = targetOf<PropertyInstance<int>>(index, "setIntValue"))
        target->setValue(entity, value);
}

int SimplePropertyWindowModul::getIntValue(Entity* entity, int index)
{
    auto* target = targetOf<PropertyInstance<int>>(index, "getIntValue");
    return target ? target->getValue(entity) : 0;
}

void SimplePropertyWindowModul::setFloatValue(EntityInterface* entity, int index, float value)
{
    if (auto* target = targetOf<PropertyInstance<float>>(index, "setFloatValue"))
        target->setValue(entity, value);
}

float SimplePropertyWindowModul::getFloatValue(Entity* entity, int index)
{
    auto* target = targetOf<PropertyInstance<float>>(index, "getFloatValue");
    return target ? target->getValue(entity) : 0.0f;
}

void SimplePropertyWindowModul::setStringValue(EntityInterface* entity, int index, const CQelString& value)
{
    if (auto* target = targetOf<PropertyInstance<CQelString>>(index, "setStringValue"))
        target->setValue(entity, value);
}

CQelString SimplePropertyWindowModul::getStringValue(Entity* entity, int index)
{
    auto* target = targetOf<PropertyInstance<CQelString>>(index, "getStringValue");
    return target ? target->getValue(entity) : CQelString();
}

// Fires exactly one of the two outputs and touches no value: the form has to write its values
// through the setters itself.
void SimplePropertyWindowModul::close(EntityInterface* entity, bool ok)
{
    (ok ? m_okSource : m_cancelSource)->sendEvents(entity);
}

// The last step of each add method. The window registers the target as its child module, the
// description merely points at it, and the list takes a counted reference to the description. The
// index of the new property is the list's size before the call, so the order of the add calls is
// the order of the rows.
void SimplePropertyWindowModul::append(CPropertyWindowModul_BaseProperty* property, EntityModul* target)
{
    registerModul(target);
    property->setTarget(target);
    m_properties.emplace_back(property);
}

// The starting value is stored twice: in the description, where the form can read it, and as the
// target's default for entities. It is written out here because BoolInstanceProperty takes its
// default through setDefaultValue, where describe calls setDefault.
CPropertyWindowModul_BoolProperty* SimplePropertyWindowModul::addBoolProperty(const CQelString& name,
                                                                             const CQelString& caption, bool value)
{
    auto* property = new CPropertyWindowModul_BoolProperty();
    property->setName(name);
    property->setCaption(caption);
    property->setValue(value);
    auto* target = new BoolInstanceProperty(getEntityClass());
    target->setDefaultValue(value);
    append(property, target);
    return property;
}

namespace {

// The int, float and text kinds: the same steps with their own classes.
template <class Property, class T>
Property* describe(const CQelString& name, const CQelString& caption, const T& value, PropertyInstance<T>* target)
{
    // T is deduced from both the value and the target, so a value whose type differs from the
    // target's does not compile. The caller makes the target first and still has to call append;
    // until then neither object belongs to the window.
    auto* property = new Property();
    property->setName(name);
    property->setCaption(caption);
    property->setValue(value);
    target->setDefault(value);
    return property;
}

} // namespace

// The limits go into the description only; the target receives the default and no range.
CPropertyWindowModul_IntProperty* SimplePropertyWindowModul::addIntProperty(const CQelString& name,
                                                                           const CQelString& caption, int value,
                                                                           int minimum, int maximum)
{
    auto* target = new PropertyInstance<int>(getEntityClass());
    auto* property = describe<CPropertyWindowModul_IntProperty>(name, caption, value, target);
    property->setMin(minimum);
    property->setMax(maximum);
    append(property, target);
    return property;
}

CPropertyWindowModul_FloatProperty* SimplePropertyWindowModul::addFloatProperty(const CQelString& name,
                                                                               const CQelString& caption,
                                                                               float value, float minimum,
                                                                               float maximum)
{
    auto* target = new PropertyInstance<float>(getEntityClass());
    auto* property = describe<CPropertyWindowModul_FloatProperty>(name, caption, value, target);
    property->setMin(minimum);
    property->setMax(maximum);
    append(property, target);
    return property;
}

CPropertyWindowModul_StringProperty* SimplePropertyWindowModul::addStringProperty(const CQelString& name,
                                                                                 const CQelString& caption,
                                                                                 const CQelString& value)
{
    auto* target = new PropertyInstance<CQelString>(getEntityClass());
    auto* property = describe<CPropertyWindowModul_StringProperty>(name, caption, value, target);
    append(property, target);
    return property;
}

// ---- ForeignPropertyWindowModul

ForeignPropertyWindowModul::ForeignPropertyWindowModul(EntityClass* owner)
    : PropertyWindowModul(owner), m_okSource(new EventSource(owner, this)),
      m_cancelSource(new EventSource(owner, this))
{
}

// The base call comes first, so the children's items precede the foreign entity item in the state
// description. Before this call there is no item in which setForeignEntity could store anything.
void ForeignPropertyWindowModul::doRegister(CNodeDescription* stateDescription)
{
    PropertyWindowModul::doRegister(stateDescription);
    m_foreign.add(stateDescription, getName());
}

void ForeignPropertyWindowModul::setForeignEntity(Entity* entity, Entity* foreign)
{
    m_foreign.set(entity, foreign);
}

Entity* ForeignPropertyWindowModul::getForeignEntity(Entity* entity)
{
    return m_foreign.get(entity);
}

// Null covers three cases alike: no foreign entity, a class that is no game entity class, and a
// game class whose window slot is empty.
PropertyWindowModul* ForeignPropertyWindowModul::foreignWindow(Entity* foreign)
{
    GameEntity* cls = terminal_detail::gameClassOf(foreign);
    return cls ? cls->getPropertyWindowModul() : nullptr;
}

// Runs f on the foreign window, or logs and returns fallback. All reasons for failing share one
// log line with a count of 0, for example "index 2 outside the 0 entries" when the entity has no
// foreign entity. R is deduced from fallback, so its type fixes the return type.
template <class R, class F>
R ForeignPropertyWindowModul::forward(Entity* entity, const char* operation, int index, R fallback, F f)
{
    // The stored link does not own the foreign entity, so a counted reference is held here for as
    // long as the call into its window runs.
    qel_refptr<Entity> foreign(getForeignEntity(entity));
    PropertyWindowModul* window = foreignWindow(foreign.get());
    auto* target = dynamic_cast<EntityInterface*>(foreign.get());
    // The guard lives until f has returned, so a foreign window reached through f counts as a
    // further hop.
    ForwardGuard guard("ForeignPropertyWindowModul");
    if (window && target && guard.passable())
        return f(window, target);
    logIndex("ForeignPropertyWindowModul", operation, index, 0);
    return fallback;
}

// Does not use forward: there is no index to log, so a missing window quietly gives 0 rows. The
// guard is still needed, since the foreign window may itself be a foreign one and ask onward.
int ForeignPropertyWindowModul::getPropertyCount(Entity* entity)
{
    qel_refptr<Entity> foreign(getForeignEntity(entity));
    PropertyWindowModul* window = foreignWindow(foreign.get());
    ForwardGuard guard("ForeignPropertyWindowModul");
    return window && guard.passable() ? window->getPropertyCount(foreign.get()) : 0;
}

CPropertyWindowModul_BaseProperty* ForeignPropertyWindowModul::getProperty(Entity* entity, int index)
{
    // R is spelled out because a bare nullptr would be deduced as std::nullptr_t, to which the
    // property pointer does not convert.
    return forward<CPropertyWindowModul_BaseProperty*>(
        entity, "getProperty", index, nullptr,
        [&](PropertyWindowModul* w, EntityInterface* f) { return w->getProperty(f, index); });
}

// forward has to return something, so the setters use a dummy 0 as both fallback and result and
// drop it.
void ForeignPropertyWindowModul::setBoolValue(EntityInterface* entity, int index, bool value)
{
    forward(entity, "setBoolValue", index, 0, [&](PropertyWindowModul* w, EntityInterface* f) {
        w->setBoolValue(f, index, value);
        return 0;
    });
}

bool ForeignPropertyWindowModul::getBoolValue(Entity* entity, int index)
{
    return forward(entity, "getBoolValue", index, false,
                   [&](PropertyWindowModul* w, EntityInterface* f) { return w->getBoolValue(f, index); });
}

void ForeignPropertyWindowModul::setIntValue(EntityInterface* entity, int index, int value)
{
    forward(entity, "setIntValue", index, 0, [&](PropertyWindowModul* w, EntityInterface* f) {
        w->setIntValue(f, index, value);
        return 0;
    });
}

int ForeignPropertyWindowModul::getIntValue(Entity* entity, int index)
{
    return forward(entity, "getIntValue", index, 0,
                   [&](PropertyWindowModul* w, EntityInterface* f) { return w->getIntValue(f, index); });
}

void ForeignPropertyWindowModul::setFloatValue(EntityInterface* entity, int index, float value)
{
    forward(entity, "setFloatValue", index, 0, [&](PropertyWindowModul* w, EntityInterface* f) {
        w->setFloatValue(f, index, value);
        return 0;
    });
}

float ForeignPropertyWindowModul::getFloatValue(Entity* entity, int index)
{
    return forward(entity, "getFloatValue", index, 0.0f,
                   [&](PropertyWindowModul* w, EntityInterface* f) { return w->getFloatValue(f, index); });
}

void ForeignPropertyWindowModul::setStringValue(EntityInterface* entity, int index, const CQelString& value)
{
    forward(entity, "setStringValue", index, 0, [&](PropertyWindowModul* w, EntityInterface* f) {
        w->setStringValue(f, index, value);
        return 0;
    });
}

CQelString ForeignPropertyWindowModul::getStringValue(Entity* entity, int index)
{
    return forward(entity, "getStringValue", index, CQelString(),
                   [&](PropertyWindowModul* w, EntityInterface* f) { return w->getStringValue(f, index); });
}

// The foreign entity is read once at the start and held by reference, so it stays alive even if a
// handler of its window's outputs changes the stored link. The link is cleared last, so handlers
// of this window's own output can still ask which entity was shown.
void ForeignPropertyWindowModul::close(EntityInterface* entity, bool ok)
{
    qel_refptr<Entity> foreign(getForeignEntity(entity));
    PropertyWindowModul* window = foreignWindow(foreign.get());
    auto* target = dynamic_cast<EntityInterface*>(foreign.get());
    {
        // The inner block ends the hop before this window's own output fires; otherwise calls made
        // by the event's handlers would count as deeper in the chain.
        ForwardGuard guard("ForeignPropertyWindowModul");
        if (window && target && guard.passable())
            window->close(target, ok);
    }
    (ok ? m_okSource : m_cancelSource)->sendEvents(entity);
    // Runs whether or not a foreign window was reached, so the form shows no foreign values after
    // closing.
    setForeignEntity(entity, nullptr);
}

} // namespace QelGame
