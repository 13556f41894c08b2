#include "hud/HUDEdit.h"

#include "core/Log.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "property/EntityProperty.h"

namespace QelGame {

HUDEdit::HUDEdit(EntityClass* owner, BaseHUD* hudParent)
    : BaseHUD(owner, hudParent), m_changed(new EventSource1P<CQelString>(owner, this))
{
}

void HUDEdit::doRegister(CNodeDescription* stateDescription)
{
    BaseHUD::doRegister(stateDescription);
    declareEditorVariable();
    if (!getItem())
        setDefault(m_defaultText);
    addItem(stateDescription, getName() + u"editValue");
}

void HUDEdit::declareEditorVariable()
{
    EntityClass* owner = getEntityClass();
    if (!m_declare || !owner || !owner->getEditor())
        return;
    // The declaration text is read back as source: a default that ends the
    // statement or the line would make a second one.
    if (m_defaultText.indexOfAny(u";\r\n") >= 0) {
        qelLogLine(u"HUDEdit: not declared, the default text holds ';' or a line break: " + m_declarationName);
        return;
    }
    declareInEditor(owner, m_declarationName, u"string " + m_declarationName + u"=" + m_defaultText + u";\n",
                    CQelString(u"HUDEdit"));
}

void HUDEdit::fireValueChanged(EntityInterface* entity)
{
    m_changed->fire(entity, readSlot(entity));
}

} // namespace QelGame
