/*
 * Gives two published values their start value and their declaration line. In create the base runs
 * first; then, if groupSource yields a net system, the value is read from the entity's map group
 * and written to the slot, otherwise the slot stays as registration left it. The bool's later
 * changes go through swap and setValue to that same slot.
 */
#include "property/GameBoolProperty.h"

#include "entity/Entity.h"
#include "property/DeclarationText.h"
#include "property/GameBoolPropertyEvents.h"
#include "server/NetInterfaces.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_GameBoolProperty_setTrue);
QEL_REGISTER_EVENT(Event_GameBoolProperty_setFalse);
QEL_REGISTER_EVENT(Event_GameBoolProperty_swap);
QEL_REGISTER_EVENT(Event_GameBoolProperty_setValue);

// ---- GameBoolProperty

void GameBoolProperty::doRegister(CNodeDescription* stateDescription)
{
    EntityProperty::doRegister(stateDescription);
    addItem(stateDescription, getName() + u"_property");
}

void GameBoolProperty::create(EntityInterface* entity)
{
    EntityProperty::create(entity);
    CQelOB* group = nullptr;
    if (NetSystem* net = groupSource(entity, group))
        writeSlot(entity, net->getNetGroupPropertyInt(group, getPropertyName(), getDefault() ? 1 : 0) != 0);
}

void GameBoolProperty::registerProperty()
{
    declare(u"bool " + getPropertyName() + u"=" + (getDefault() ? u"true" : u"false") + u";\n");
}

void GameBoolProperty::swap(EntityInterface* entity)
{
    writeSlot(entity, !readSlot(entity));
}

void GameBoolProperty::setValue(EntityInterface* entity, bool value)
{
    writeSlot(entity, value);
}

// ---- EnumProperty

void EnumProperty::doRegister(CNodeDescription* stateDescription)
{
    EntityProperty::doRegister(stateDescription);
    addItem(stateDescription, getName() + u"_property");
}

void EnumProperty::create(EntityInterface* entity)
{
    EntityProperty::create(entity);
    CQelOB* group = nullptr;
    NetSystem* net = groupSource(entity, group);
    if (!net)
        return;
    int number = getDefault();
    // The group holds a text, not a number: with entries "off" = 0 and "on" = 1, the group text
    // "on" writes 1. A text the table lacks writes the default number.
    auto it = m_enums.find(net->getNetGroupProperty(group, getName(), CQelString()));
    if (it != m_enums.end())
        number = it->second;
    writeSlot(entity, number);
}

void EnumProperty::registerProperty()
{
    CQelString texts;
    // Several texts may share the default's number: "a" = 0, "b" = 0 and "c" = 1 with default 0
    // give "ab".
    for (const auto& [text, number] : m_enums)
        if (number == getDefault())
            texts.append(text);
    declare(u"enum " + getPropertyName() + u"=" + quotedDeclarationText(texts) + u";\n");
}

} // namespace QelGame
