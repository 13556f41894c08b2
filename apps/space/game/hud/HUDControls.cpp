/*
 * Connects each control's stored value, its output and its start value. Registration runs the
 * base's part, offers the editor declaration and adds the item that holds the value per entity;
 * create later overwrites that value when the entity's map group supplies one. Input then arrives
 * through the setters and fire operations. The check box and the scroll bar fire what is stored,
 * while the list box fires the index it is handed and also informs its data model.
 */
#include "hud/HUDControls.h"

#include "entity/Entity.h"
#include "hud/IListBoxDataModel.h"
#include "io/ValueText.h"
#include "property/EntityProperty.h"
#include "server/NetInterfaces.h"
#include "text/NumberFormat.h"

namespace QelGame {

// ---- HUDGroupBinding

NetSystem* HUDGroupBinding::groupToRead(EntityInterface* entity, CQelOB*& group) const
{
    // Cleared first, so the caller gets a null group, not an old pointer, while the flag is clear.
    group = nullptr;
    return m_groupFlag ? mapGroupSource(entity, group) : nullptr;
}

void HUDGroupBinding::declareBound(EntityClass* owner, const CQelString& name, const CQelString& line,
                                   const char16_t* who) const
{
    if (m_groupFlag)
        declareInEditor(owner, name, line, CQelString(who));
}

// ---- HUDButton

HUDButton::HUDButton(EntityClass* owner, BaseHUD* hudParent)
    : BaseHUD(owner, hudParent), m_output(new EventSource(owner, this))
{
}

void HUDButton::press(EntityInterface* entity)
{
    m_output->sendEventsTo(entity, entity);
}

// ---- HUDCheckBox

HUDCheckBox::HUDCheckBox(EntityClass* owner, BaseHUD* hudParent)
    : BaseHUD(owner, hudParent), m_output(new EventSource1P<bool>(owner, this))
{
}

void HUDCheckBox::doRegister(CNodeDescription* stateDescription)
{
    BaseHUD::doRegister(stateDescription);
    declareEditorVariable();
    addItem(stateDescription, getName() + u"checkBoxValue");
}

void HUDCheckBox::create(EntityInterface* entity)
{
    BaseHUD::create(entity);
    CQelOB* group = nullptr;
    if (NetSystem* net = groupToRead(entity, group)) {
        const CQelString text = net->getNetGroupProperty(group, getGroupPropertyName(),
                                                         CQelString(getDefault() ? u"1" : u"0"));
        // An exact comparison: a group text such as "true" or "01" switches the box off.
        writeSlot(entity, text == CQelString(u"1"));
    }
}

void HUDCheckBox::declareEditorVariable()
{
    declareBound(getEntityClass(), getName(), u"bool " + getName() + u"=" + (getDefault() ? u"1" : u"0") + u";\n",
                 u"HUDCheckBox");
}

void HUDCheckBox::fireChanged(EntityInterface* entity)
{
    // The state is read back from the slot, so setValue has to run first; otherwise the output
    // carries the previous state.
    m_output->fireFrom(entity, entity, readSlot(entity));
}

// ---- HUDListBox

HUDListBox::HUDListBox(EntityClass* owner, BaseHUD* hudParent)
    : BaseHUD(owner, hudParent), m_output(new EventSource1P<int>(owner, this))
{
}

void HUDListBox::doRegister(CNodeDescription* stateDescription)
{
    BaseHUD::doRegister(stateDescription);
    declareEditorVariable();
    // The store flag has to be set before registration, since the item is added only here; create,
    // getValue and setValue test the same flag again.
    if (m_store)
        addItem(stateDescription, getName() + u"listboxValue");
}

void HUDListBox::create(EntityInterface* entity)
{
    BaseHUD::create(entity);
    CQelOB* group = nullptr;
    // Without the store flag the group is not asked at all, so the model hears of no start
    // selection either.
    NetSystem* net = m_store ? groupToRead(entity, group) : nullptr;
    if (!net)
        return;
    const int index = net->getNetGroupPropertyInt(group, getGroupPropertyName(), getDefault());
    // Stored even when the model lacks the entry: with 3 entries a group value of 5 is kept, but
    // the model is not told.
    writeSlot(entity, index);
    if (IListBoxDataModel* model = modelWith(entity, index))
        model->selectItem(entity, index);
}

void HUDListBox::declareEditorVariable()
{
    CQelString line = u"int " + getGroupPropertyName() + u"=";
    appendInt(line, getDefault());
    declareBound(getEntityClass(), getGroupPropertyName(), line + u";\n", u"HUDListBox");
}

int HUDListBox::getValue(Entity* entity)
{
    return m_store ? readSlot(entity) : 0;
}

void HUDListBox::setValue(EntityInterface* entity, int index)
{
    // The index is stored unchecked, so -1 can stand for no selection; the range test below guards
    // the model alone.
    if (m_store)
        writeSlot(entity, index);
    if (IListBoxDataModel* model = modelWith(entity, index))
        model->selectItem(entity, index);
}

void HUDListBox::activate(EntityInterface* entity, int index)
{
    // Fires for every index, also one the model does not have, and leaves the stored selection as
    // it is.
    m_output->fireFrom(entity, entity, index);
    if (IListBoxDataModel* model = modelWith(entity, index))
        model->activateItem(entity, index);
}

IListBoxDataModel* HUDListBox::modelWith(Entity* entity, int index) const
{
    // The count is asked anew for the entity on each call, so a list that shrank is respected:
    // with 3 entries, 0 to 2 pass and 3 gives null.
    return m_model && index >= 0 && index < m_model->getItemCount(entity) ? m_model : nullptr;
}

// ---- HUDScrollBar

HUDScrollBar::HUDScrollBar(EntityClass* owner, BaseHUD* hudParent)
    : BaseHUD(owner, hudParent), m_output(new EventSource1P<float>(owner, this))
{
}

void HUDScrollBar::doRegister(CNodeDescription* stateDescription)
{
    BaseHUD::doRegister(stateDescription);
    declareEditorVariable();
    addItem(stateDescription, getName() + u"scrollbarvalue");
}

void HUDScrollBar::create(EntityInterface* entity)
{
    BaseHUD::create(entity);
    CQelOB* group = nullptr;
    // The default serves as the fallback handed to the group query. The result is stored as it
    // comes; the minimum and maximum sources play no part here.
    if (NetSystem* net = groupToRead(entity, group))
        writeSlot(entity, net->getNetGroupPropertyFloat(group, getGroupPropertyName(), getDefault()));
}

void HUDScrollBar::declareEditorVariable()
{
    declareBound(getEntityClass(), getGroupPropertyName(),
                 u"float " + getGroupPropertyName() + u"=" + floatToString(getDefault()) + u";\n", u"HUDScrollBar");
}

void HUDScrollBar::fireChanged(EntityInterface* entity)
{
    // Sends the stored position, so a new one must be written with setValue beforehand.
    m_output->fireFrom(entity, entity, readSlot(entity));
}

} // namespace QelGame
