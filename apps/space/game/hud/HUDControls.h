// The HUD elements that take the player's input: a button, a check box, a
// list box and a scroll bar. Like every element they only hold data: the
// client's bridge draws the control, reads these members for the player's
// entity every frame and calls the setters and fire operations on input.
//
// The three value controls keep one value per entity in an item of their
// own (the module's name followed by "checkBoxValue", "listboxValue",
// "scrollbarvalue"), fire an output whose "P1" carries the value, and may
// take their start value from the map group the entity was placed from;
// with the group flag set the class's editor text declares the value once.
// All four are built by code; the list box alone names its class.
#pragma once

#include "entity/Entity.h"
#include "event/EventSource.h"
#include "hud/BaseHUD.h"
#include "modul/Value.h"
#include "property/PropertySlot.h"

namespace QelGame {

class IListBoxDataModel;

// The map group binding of a value control. With the flag set, an entity
// placed from a map group starts with the group's property of the name,
// and the editor text declares the value.
class HUDGroupBinding {
public:
    bool getGroupFlag() const { return m_groupFlag; }
    void setGroupFlag(bool on) { m_groupFlag = on; }
    const CQelString& getGroupPropertyName() const { return m_groupPropertyName; }
    void setGroupPropertyName(const CQelString& name) { m_groupPropertyName = name; }

protected:
    // The net system to ask and the entity's group; null while the flag is
    // clear or when the entity comes from no group.
    NetSystem* groupToRead(EntityInterface* entity, CQelOB*& group) const;
    // The line goes into the owner's editor text under the name, once, and
    // only while the flag is set.
    void declareBound(EntityClass* owner, const CQelString& name, const CQelString& line, const char16_t* who) const;

private:
    bool m_groupFlag = false;
    CQelString m_groupPropertyName;
};

// Fires its output when the user clicks it; the caption is its text.
class HUDButton : public BaseHUD {
public:
    HUDButton(EntityClass* owner, BaseHUD* hudParent);

    // The output with the entity as both entities.
    void press(EntityInterface* entity);
    EventSource* getEventSource() const { return m_output; }

private:
    EventSource* m_output; // a child: the container holds it
};

class HUDCheckBox : public BaseHUD, public IValue<bool>, public HUDGroupBinding, private PropertySlot<bool> {
public:
    HUDCheckBox(EntityClass* owner, BaseHUD* hudParent);

    // The container's registration, the declaration, then the item.
    void doRegister(CNodeDescription* stateDescription) override;
    // The children's create; with the group flag an entity from a map group
    // is on exactly when the group's text under the group property name is
    // "1" (asked with "1" or "0" for the default).
    void create(EntityInterface* entity) override;
    // "bool <module name>=1;" or "=0;" and a line break.
    virtual void declareEditorVariable();
    bool getValue(Entity* entity) override { return readSlot(entity); }

    void setValue(EntityInterface* entity, bool on) { writeSlot(entity, on); }
    // The output with the stored state as "P1".
    void fireChanged(EntityInterface* entity);

    bool getDefaultState() const { return getDefault(); }
    void setDefaultState(bool on) { setDefault(on); }
    EventSource1P<bool>* getEventSource() const { return m_output; }
    // Null before the class was compiled.
    CDefaultItem<bool>* getValueItem() const { return getItem(); }

private:
    EventSource1P<bool>* m_output; // a child
};

// The list's entries come from the data model (not owned). The selection is
// kept per entity only with the store flag; without it every entity answers
// 0. Only indices of entries the model has reach the model.
class HUDListBox : public BaseHUD, public IValue<int>, public HUDGroupBinding, private PropertySlot<int> {
public:
    HUDListBox(EntityClass* owner, BaseHUD* hudParent);

    CQelString getClassName() override { return CQelString(u"HUDListBox"); }
    // The container's registration, the declaration, then the item when the
    // store flag is set.
    void doRegister(CNodeDescription* stateDescription) override;
    // The children's create; with the group and store flags an entity from a
    // map group starts at the group's int under the group property name, and
    // the model hears that the entry was selected.
    void create(EntityInterface* entity) override;
    // "int <group property name>=<default selection>;" and a line break.
    virtual void declareEditorVariable();
    int getValue(Entity* entity) override;

    // Stores the index (store flag), then tells the model.
    void setValue(EntityInterface* entity, int index);
    // Fires the output with the index as "P1", then tells the model.
    void activate(EntityInterface* entity, int index);

    IListBoxDataModel* getDataModel() const { return m_model; }
    void setDataModel(IListBoxDataModel* model) { m_model = model; }
    bool getStoreFlag() const { return m_store; }
    void setStoreFlag(bool on) { m_store = on; }
    // Whether the client keeps a state without selection (-1) from storing.
    bool getKeepSelection() const { return m_keepSelection; }
    void setKeepSelection(bool on) { m_keepSelection = on; }
    int getDefaultSelection() const { return getDefault(); }
    void setDefaultSelection(int index) { setDefault(index); }
    EventSource1P<int>* getEventSource() const { return m_output; }
    // Null without the store flag and before the class was compiled.
    CDefaultItem<int>* getValueItem() const { return getItem(); }

private:
    // The model and whether it has the entry.
    IListBoxDataModel* modelWith(Entity* entity, int index) const;

    bool m_keepSelection = true;
    EventSource1P<int>* m_output; // a child
    bool m_store = false;
    IListBoxDataModel* m_model = nullptr;
};

// The range it shows comes from the two sources (not owned).
class HUDScrollBar : public BaseHUD, public HUDGroupBinding, private PropertySlot<float> {
public:
    HUDScrollBar(EntityClass* owner, BaseHUD* hudParent);

    void doRegister(CNodeDescription* stateDescription) override;
    // The children's create; with the group flag an entity from a map group
    // starts at the group's float under the group property name.
    void create(EntityInterface* entity) override;
    // "float <group property name>=<default, six decimals>;" and a line break.
    virtual void declareEditorVariable();

    float getValue(Entity* entity) { return readSlot(entity); }
    void setValue(EntityInterface* entity, float position) { writeSlot(entity, position); }
    // The output with the stored position as "P1".
    void fireChanged(EntityInterface* entity);

    float getDefaultPosition() const { return getDefault(); }
    void setDefaultPosition(float position) { setDefault(position); }
    IValue<float>* getMinimumSource() const { return m_minimum; }
    void setMinimumSource(IValue<float>* source) { m_minimum = source; }
    IValue<float>* getMaximumSource() const { return m_maximum; }
    void setMaximumSource(IValue<float>* source) { m_maximum = source; }
    EventSource1P<float>* getEventSource() const { return m_output; }
    CDefaultItem<float>* getValueItem() const { return getItem(); }

private:
    EventSource1P<float>* m_output; // a child
    IValue<float>* m_minimum = nullptr;
    IValue<float>* m_maximum = nullptr;
};

} // namespace QelGame
