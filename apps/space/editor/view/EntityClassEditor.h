// The sub-editor of an entity class file: the class graph of the file's
// stored entity class.
#pragma once

#include "view/SubEditor.h"

namespace QelGame {
class GameEntityInstance;
}

namespace QelEditor {

class CEntityClassDataModel;

class CEntityClassEditor : public CSubEditor {
public:
    CEntityClassEditor(C2DEditor* owner, QelGame::GameEntityInstance* entity);
    CEntityClassDataModel* getClassModel() const;
};

} // namespace QelEditor
