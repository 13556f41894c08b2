#include "view/EntityClassEditor.h"

#include "graph/EntityClassDataModel.h"

namespace QelEditor {

CEntityClassEditor::CEntityClassEditor(C2DEditor* owner, QelGame::GameEntityInstance* entity) : CSubEditor(owner)
{
    m_model = new CEntityClassDataModel(entity, this);
}

CEntityClassDataModel* CEntityClassEditor::getClassModel() const
{
    return static_cast<CEntityClassDataModel*>(m_model.get());
}

} // namespace QelEditor
