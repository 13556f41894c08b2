/*
 * Gives property modules their items, their declaration lines and their start values. Registering
 * a GameProperty takes the children first, then registerProperty, which builds a line from name
 * and default and hands it through declare to the editor, and last the item. Creating an entity
 * later overwrites that item with the map group's value. Name and default therefore have to be set
 * before registration, and create has an item to write only after it.
 */
#include "property/EntityProperty.h"

#include "entity/EntityClass.h"
#include "entity/GameEntityEditor.h"
#include "core/Log.h"
#include "property/DeclarationText.h"
#include "server/NetInterfaces.h"
#include "server/ServerCore.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "text/NumberFormat.h"

namespace QelGame {

EntityProperty::EntityProperty(EntityClass* owner) : EntityModulContainer(owner), m_propertyName(u"NONAME") {}

void EntityProperty::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    op->addProperty(u"PropertyName", new CUniversalVarAccessTemplate<CQelString>(&m_propertyName), u"");
}

void EntityProperty::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    // This virtual call runs before the derived doRegister adds its item, so an override may use
    // the name and the default but not the item.
    registerProperty();
}

void EntityProperty::create(EntityInterface* entity)
{
    EntityModulContainer::create(entity);
}

void declareInEditor(EntityClass* owner, const CQelString& name, const CQelString& line, const CQelString& who)
{
    GameEntityEditor* editor = owner ? owner->getEditor() : nullptr;
    if (!editor)
        return;
    // The name stands unquoted in the line, so one such as "2nd" is logged and dropped here before
    // the editor gets it.
    if (!isDeclarationName(name)) {
        qelLogLine(who + u": not declared, the name is no identifier: " + name);
        return;
    }
    editor->declare(name, line);
}

// group can be set although the result is null, when the server or its net system is missing.
// Callers therefore test the result, not group.
NetSystem* mapGroupSource(EntityInterface* entity, CQelOB*& group)
{
    group = entity ? entity->getNetGroup() : nullptr;
    ServerCore* server = entity ? entity->getServer() : nullptr;
    NetSystem* net = server ? server->getNetSystem() : nullptr;
    return group ? net : nullptr;
}

void EntityProperty::declare(const CQelString& line)
{
    declareInEditor(getEntityClass(), m_propertyName, line, CQelString(u"EntityProperty"));
}

namespace {

// The map group's value of a property, with the default when the group has
// none; bool goes through the int form, double through the float form.
CQelString groupValue(NetSystem* net, CQelOB* group, const CQelString& name, const CQelString& def)
{
    return net->getNetGroupProperty(group, name, def);
}
int groupValue(NetSystem* net, CQelOB* group, const CQelString& name, int def)
{
    return net->getNetGroupPropertyInt(group, name, def);
}
bool groupValue(NetSystem* net, CQelOB* group, const CQelString& name, bool def)
{
    // The default travels as 1 or 0, and every nonzero number reads as true, so a group value of 2
    // gives true.
    return net->getNetGroupPropertyInt(group, name, def ? 1 : 0) != 0;
}
float groupValue(NetSystem* net, CQelOB* group, const CQelString& name, float def)
{
    return net->getNetGroupPropertyFloat(group, name, def);
}
double groupValue(NetSystem* net, CQelOB* group, const CQelString& name, double def)
{
    // The default is narrowed to float on the way in, so a double such as 0.1 keeps only float
    // precision even when the group has no value.
    return static_cast<double>(net->getNetGroupPropertyFloat(group, name, static_cast<float>(def)));
}

// The declaration line of a game property of the type.
CQelString declaration(const CQelString& name, int def)
{
    CQelString line = u"int " + name + u"=";
    appendInt(line, def);
    return line + u";\n";
}
CQelString declaration(const CQelString& name, bool def)
{
    return u"bool " + name + u"=" + (def ? u"true" : u"false") + u";\n";
}
CQelString declaration(const CQelString& name, float def)
{
    CQelString line = u"float " + name + u"=";
    appendFloat(line, def);
    return line + u";\n";
}
CQelString declaration(const CQelString& name, const CQelString& def)
{
    // A default of say "hi" for the name title gives string title="say \"hi\"";
    return u"string " + name + u"=" + quotedDeclarationText(def) + u";\n";
}
// A double yields a comment line in place of a declaration; declare still checks the property name
// before passing it on.
CQelString declaration(const CQelString& /*name*/, double /*def*/)
{
    return CQelString(u"//Property kann nicht deklariert werden\n");
}

} // namespace

// ---- GameProperty

template <class T>
void GameProperty<T>::doRegister(CNodeDescription* stateDescription)
{
    EntityProperty::doRegister(stateDescription);
    this->addItem(stateDescription, getName() + u"_property");
}

template <class T>
void GameProperty<T>::create(EntityInterface* entity)
{
    EntityProperty::create(entity);
    CQelOB* group = nullptr;
    // Without a map group nothing is written and the item keeps its start value. The type of
    // getDefault() picks the groupValue overload, so T needs one there and one among the
    // declaration functions.
    if (NetSystem* net = groupSource(entity, group))
        this->writeSlot(entity, static_cast<T>(groupValue(net, group, getPropertyName(), this->getDefault())));
}

template <class T>
void GameProperty<T>::registerProperty()
{
    declare(declaration(getPropertyName(), this->getDefault()));
}

template <class T>
void PropertyInstance<T>::doRegister(CNodeDescription* stateDescription)
{
    EntityProperty::doRegister(stateDescription);
    this->addItem(stateDescription, getName() + u"_propertyinstance");
}

template <class T>
void InstanceProperty<T>::doRegister(CNodeDescription* stateDescription)
{
    // The base here is EntityModul, so no property name is involved and registerProperty does not
    // run.
    EntityModul::doRegister(stateDescription);
    this->addItem(stateDescription, getName() + u"property");
}

template class GameProperty<int>;
template class GameProperty<float>;
template class GameProperty<bool>;
template class GameProperty<double>;
template class GameProperty<CQelString>;
template class PropertyInstance<int>;
template class PropertyInstance<float>;
template class PropertyInstance<CQelString>;
template class InstanceProperty<CQelString>;

} // namespace QelGame
