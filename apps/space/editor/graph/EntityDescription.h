// The layout records of an entity class graph. An EntityDescription is the
// box of one module instance: its connectable properties sorted into a left
// column (inputs, methods, pointers) and a right column (sources, events,
// identities), its list properties drawn inside it, the section holding its
// child modules, and the line segments that run inside it. The root
// description has no module and holds the segments between top-level boxes.
// A slot is one property row; a line is one straight segment of a
// connection; a shared point joins two segments of one connection.
//
// All of it lives from one rebuild of the data model to the next and is
// never saved.
#pragma once

#include <vector>

#include "containers/GrowList.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

namespace QelGame {
class EntityClassDesc;
class EntityClassInstance;
class EntityModulDesc;
class EntityModulInstance;
class EntityModulListProperty;
class EntityModulProperty;
} // namespace QelGame

namespace QelEditor {

class CEntityClassDataModel;
class CGameCanvas;

class EntitySharedPoint : public ReferenceQelOB {
public:
    float outgoingStub = 0;
    float incomingStub = 0;
    float x = 0;
    float y = 0;
};

class EntityDescLine : public ReferenceQelOB {
public:
    // Where an end sits: on no edge, or on the left or right edge of the box
    // of the description that holds the line.
    enum Edge : int { edgeFree = 0, edgeLeft = 1, edgeRight = 2 };

    qel_refptr<EntitySharedPoint> start;
    qel_refptr<EntitySharedPoint> end;
    int endEdge = edgeFree;
    int startEdge = edgeFree;
};

class EntityDescriptionSlot : public ReferenceQelOB {
public:
    // Draws the row, its mode button and its "Disconnect" button.
    void paint(CEntityClassDataModel* model, CGameCanvas* canvas);

    // Held, so a slot never names a property that is gone.
    qel_refptr<QelGame::EntityModulProperty> property;
    // The module whose box shows the row; for a list row the item that owns
    // the property (null for a column slot).
    QelGame::EntityModulInstance* modul = nullptr;
    QelGame::EntityClassInstance* listItem = nullptr;
    int propertyIndex = 0;
    bool connected = false;
    CVector2 point = CVector2(0, 0);
    CRect row = CRect(0, 0, 0, 0);
    CRect disconnect = CRect(0, 0, 0, 0);
    // The row's text ("N: Threshold" for an input) and the input mode it was
    // made for (-1 for other properties).
    CQelString label;
    int labelMode = -1;
};

class EntityDescription : public ReferenceQelOB {
public:
    // The description of the module, or the root description for null; its
    // slots are entered in the model's slot index.
    EntityDescription(CEntityClassDataModel* model, QelGame::EntityModulInstance* modul);
    ~EntityDescription() override;

    // Appends the line and counts its ends on the box's edges.
    void addLine(EntityDescLine* line);

    // Held while the description lives (the flat list holds the same).
    qel_refptr<QelGame::EntityModulInstance> modul;
    QelGame::EntityClassDesc* classDescription = nullptr;
    // The class description as a module description; null for others.
    QelGame::EntityModulDesc* modulDescription = nullptr;
    CEntityClassDataModel* model = nullptr;
    CQelString name;
    // "name (class)", the box's title.
    CQelString title;
    CRect box = CRect(0, 0, 1024, 1024);
    CRect outer = CRect(0, 0, 1024, 1024);
    bool allowsChildren = true;
    bool hasLists = false;
    std::vector<QelGame::EntityModulListProperty*> lists;
    CRect listArea = CRect(0, 0, 0, 0);
    CRect childrenSection = CRect(0, 0, 1024, 1024);
    CRect childrenArea = CRect(0, 0, 0, 0);
    CReferenceGrowList<EntityDescriptionSlot> leftSlots;
    CReferenceGrowList<EntityDescriptionSlot> rightSlots;
    CReferenceGrowList<EntityDescLine> lines;
    int leftEnds = 0;
    int rightEnds = 0;
};

} // namespace QelEditor
