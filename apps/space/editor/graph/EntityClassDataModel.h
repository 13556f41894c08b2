// The data model of the entity class graph: it holds the edited entity
// class (a stored GameEntityInstance), builds one description per module
// instance, lays the boxes out, routes the connections into line segments,
// paints the graph on the game canvas and, in the paint after a change,
// records the clickable elements (buttons, slot rows, module boxes). The
// editing half of the protocol (objects, moving, buttons, connecting) acts
// on the entity model through its watched setters.
//
// What a rebuild writes into the entity model (sizes, child positions, the
// owner of top-level modules, connections whose far end is gone) is the
// layout's own bookkeeping, not an edit: it is written with no undo document
// attached, so it never becomes an undo step. User edits are recorded in the
// module store's undo document, a series of them within half a second (one
// drag) as one step.
//
// Once an action or a drag has changed the model, the recorded elements are
// stale: hits on them are ignored until the next paint has rebuilt them, so
// two presses that arrive before a paint never act on what the first one
// removed.
#pragma once

#include <map>
#include <vector>

#include "containers/GrowList.h"
#include "core/RefPtr.h"
#include "graph/EntityDescription.h"
#include "model/DataModel.h"

namespace QelGame {
class EntityClassDesc;
class GameEntityInstance;
class EntityModulEvent;
class EntityModulNormalProperty;
} // namespace QelGame

namespace QelEditor {

class CSubEditor;

class CEntityClassDataModel : public CDataModel {
public:
    // The button actions; the type also names the icon.
    enum ButtonType : int {
        buttonDisconnect = 0,
        buttonShowChildren = 1,
        buttonHideChildren = 2,
        buttonEdit = 3,
        buttonDelete = 5,
        buttonAdd = 6,
        buttonMakeInstanced = 7,
        buttonMakeStatic = 8,
        buttonMakeNone = 9,
    };

    class SGUIElement : public ReferenceQelOB {
    public:
        CRect rect = CRect(0, 0, 0, 0);
        int index = 0;
        // Held, so an element never names an object that is gone.
        qel_refptr<ReferenceQelOB> data;
    };
    class SButton : public SGUIElement {
    public:
        int type = 0;
        CQelString text;
    };
    class SSlot : public SGUIElement {};
    class SNoneRect : public SGUIElement {};

    // The editor answers which modules are selected and shows objects in the
    // property editor; it may be null.
    CEntityClassDataModel(QelGame::GameEntityInstance* entity, CSubEditor* editor);
    ~CEntityClassDataModel() override;

    // --- the data model protocol
    // The width of a slot row beside its box.
    static constexpr float kSlotRowWidth = 100;
    // Boxes stand from 0 on; the input rows of a box at 0 reach a row's
    // width further left, and the document begins there so they show.
    CRect getDocumentRect() override { return CRect(-kSlotRowWidth, 0, 4096, 4096); }
    int getObjectCount() override { return m_flat.getCount(); }
    SModelObject getObject(int index) override;
    bool objectIntersects(const SModelObject& object, const CRect& rect) override;
    CRect getObjectBounds(const SModelObject& object) override;
    void moveObjectTo(const SModelObject& object, const CVector2& point) override;
    CQelString getToolTip(const CVector2& point) override;
    int mouseDown(const SEditorMouseEvent& event, int button) override;
    void connect(const SEditorMouseEvent& press, const SEditorMouseEvent& release, int button) override;
    void paint(CGameCanvas* canvas, CQelOB* unused) override;
    void setChanged() override { m_changed = true; }

    // Nothing in the editor calls these three.
    virtual int reserved0() { return 0; }
    virtual int reserved1() { return 1; }
    virtual SModelObject reserved2() { return SModelObject(); }
    // The element recorded last that holds the point (edges included); null
    // when none does or the elements are stale.
    virtual SGUIElement* elementAt(const CVector2& point);
    virtual SSlot* slotElementAt(const CVector2& point);

    // --- descriptions, layout and routing
    // The cached description of the module, built when missing.
    EntityDescription* getDescription(QelGame::EntityModulInstance* modul);
    EntityDescription* getRootDescription();
    void rebuild();
    void layoutModule(QelGame::EntityModulInstance* modul, bool sizesOnly);
    void routeConnections(QelGame::EntityModulInstance* modul);
    void placeLineEnds(EntityDescription* description);
    // Enters the slot under its property unless one is there already.
    void addSlot(EntityDescriptionSlot* slot);
    EntityDescriptionSlot* findSlot(QelGame::EntityModulProperty* property) const;

    // --- state
    QelGame::GameEntityInstance* getEntityInstance() const { return m_entity.get(); }
    CSubEditor* getEditor() const { return m_editor; }
    bool isChanged() const { return m_changed; }
    bool isRecording() const { return m_recording; }
    float getRowHeight() const { return m_rowHeight; }
    // The row height the next rebuild lays out with (a paint sets it from
    // the canvas's text height).
    void setRowHeight(float height) { m_rowHeight = height; }
    int getElementCount() const { return m_elements.getCount(); }
    SGUIElement* getElement(int index) const { return m_elements.get(index); }
    QelGame::EntityModulInstance* getFlatModul(int index) const { return m_flat.get(index); }

    // --- painting (also used by the layout with a null canvas, which draws
    // and records nothing but makes the slots of list rows)
    void paintModule(CGameCanvas* canvas, QelGame::EntityModulInstance* modul, bool selected, int depth);
    float paintList(CGameCanvas* canvas, QelGame::EntityModulInstance* modul, QelGame::EntityClassInstance* owner,
                    QelGame::EntityModulListProperty* list, const CRect& rect, int depth);
    float paintListItem(CGameCanvas* canvas, QelGame::EntityModulInstance* modul, QelGame::EntityClassInstance* item,
                        const CRect& rect, QelGame::EntityModulListProperty* list, int index, int depth);
    float paintRow(CGameCanvas* canvas, QelGame::EntityModulProperty* property, QelGame::EntityModulInstance* modul,
                   QelGame::EntityClassInstance* item, const CRect& rect, int depth);
    void paintSlotRow(CGameCanvas* canvas, EntityDescriptionSlot* slot, const CRect& row, int index);
    void paintLines(CGameCanvas* canvas, EntityDescription* description);
    // Records a button when recording and the rectangle is visible; the
    // icon variant draws the icon first, always. The text is made only when
    // the button is recorded: the fixed text, or "Add: " and the name.
    void addButton(CGameCanvas* canvas, ReferenceQelOB* data, const CRect& rect, int type, int index,
                   const char16_t* text, const CQelString* name = nullptr);
    void addIconButton(CGameCanvas* canvas, ReferenceQelOB* data, const CRect& rect, int type, int index,
                       const char16_t* text, const CQelString* name = nullptr);
    void addNoneRect(CGameCanvas* canvas, const CRect& rect, EntityDescription* description);

    // How many levels of a module tree or of nested lists are walked; deeper
    // levels (a tree that holds itself) are left out with a log line.
    static int maxDepth();

private:
    struct RouteResult;
    void layoutTree(QelGame::EntityModulInstance* modul, bool sizesOnly, int depth);
    void routeTree(QelGame::EntityModulInstance* modul, int depth);
    void placeTree(QelGame::EntityModulInstance* modul, int depth);
    void collectFlat(QelGame::EntityModulInstance* modul, int depth);
    void routeProperty(QelGame::EntityModulProperty* property, QelGame::EntityClassInstance* owner);
    void routeItemProperties(QelGame::EntityModulListProperty* list, int depth);
    // 1 routed, 0 skipped (an end without a row; left as it is), -1 failed
    // (the far end is gone or on the same module).
    int route(QelGame::EntityModulProperty* near, QelGame::EntityClassInstance* owner, bool outgoing,
              const SCode& target, bool idSource);
    float listHeight(QelGame::EntityModulListProperty* list, int depth) const;
    float itemHeight(QelGame::EntityClassInstance* item, int depth) const;
    void clearBuild();
    void releaseElements();
    void depthExceeded(QelGame::EntityClassInstance* at);
    QelGame::EntityModulInstance* flatModul(const SModelObject& object) const;
    bool acceptsHits() const { return !m_changed; }
    void act(SButton* button);
    void addEventConnection(QelGame::EntityModulEvent* event, QelGame::EntityModulProperty* method);
    void connectInput(QelGame::EntityModulNormalProperty* input, QelGame::EntityModulProperty* source);
    const CQelString& listLabel(QelGame::EntityModulListProperty* list);

    CSubEditor* m_editor = nullptr;
    qel_refptr<EntityDescription> m_root;
    bool m_changed = true;
    qel_refptr<QelGame::GameEntityInstance> m_entity;
    CReferenceGrowList<QelGame::EntityModulInstance> m_flat;
    float m_rowHeight = 8;
    std::map<QelGame::EntityModulInstance*, qel_refptr<EntityDescription>> m_cache;
    std::map<QelGame::EntityModulProperty*, qel_refptr<EntityDescriptionSlot>> m_slots;
    CReferenceGrowList<SGUIElement> m_elements;
    bool m_recording = false;
    // "List(n): name" of each list, made by the layout.
    struct ListLabel {
        int count = -1;
        CQelString text;
    };
    std::map<QelGame::EntityModulListProperty*, ListLabel> m_listLabels;
    bool m_depthLogged = false;
    // The allowed element types of the list being painted (kept, so a paint
    // allocates nothing once it has grown).
    std::vector<QelGame::EntityClassDesc*> m_types;
};

} // namespace QelEditor
