// A text field of the HUD with one text per entity, kept in the item
// "<module name>editValue" whose default is the element's default text as
// it stood when the class was compiled. The client's bridge puts a changed
// value into the field and hands the user's edits back through setValue and
// fireValueChanged; the value-changed output carries the text as "P1".
// With the declare flag the class's editor text declares the value once
// under the declaration name. Built by code; reports the module base's
// class name.
#pragma once

#include "event/EventSource.h"
#include "hud/BaseHUD.h"
#include "modul/Value.h"
#include "property/PropertySlot.h"
#include "text/QelString.h"

namespace QelGame {

class HUDEdit : public BaseHUD, public IValue<CQelString>, private PropertySlot<CQelString> {
public:
    HUDEdit(EntityClass* owner, BaseHUD* hudParent);

    // The container's registration, the declaration, then the value item
    // with the default text (once).
    void doRegister(CNodeDescription* stateDescription) override;
    // Appends "string <declaration name>=<default text>;" and a line break
    // to the owner's editor text, once per name, while the declare flag is
    // set. A declaration name that is no identifier, or a default text with
    // ';' or a line break, is not declared (logged).
    virtual void declareEditorVariable();
    // The entity's text; the default text of the compile for an entity
    // whose block has no room for it.
    CQelString getValue(Entity* entity) override { return readSlot(entity); }

    void setValue(Entity* entity, const CQelString& text) { writeSlot(entity, text); }
    // The output for the entity with its current text as "P1".
    void fireValueChanged(EntityInterface* entity);

    CQelString getDefaultText() const { return m_defaultText; }
    void setDefaultText(const CQelString& text) { m_defaultText = text; }
    bool getDeclareFlag() const { return m_declare; }
    void setDeclareFlag(bool on) { m_declare = on; }
    CQelString getDeclarationName() const { return m_declarationName; }
    void setDeclarationName(const CQelString& name) { m_declarationName = name; }
    EventSource1P<CQelString>* getValueChangedSource() const { return m_changed; }
    // Null before the class was compiled.
    CDefaultItem<CQelString>* getValueItem() const { return getItem(); }

private:
    CQelString m_defaultText;
    EventSource1P<CQelString>* m_changed; // a child: the container holds it
    bool m_declare = false;
    CQelString m_declarationName;
};

} // namespace QelGame
