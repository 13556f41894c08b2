// Fuzz target: entity class files (".xmlentity"). The bytes are written to a
// real file and read as the game directory reads them
// (loadObjectFromXMLFile). A stored class that loads must be a tree: every
// value's and child's parent is the instance that holds it, every instance
// is found by its ID, and paths and kind tests end. Its modules are then
// built into a live entity class (with a describable module class of this
// target) and linked, every module's sum read (a loop of value links must
// stay open, so each read ends), its links released, and it is saved and
// read back: saving the read-back class gives the same bytes. The editor's
// panel of every module is built too, and each row reads its stored text
// and writes back what it read. Then the class is shown as the editor's
// class graph: laid out, routed and painted on a canvas that measures text
// (its cursor answers may run past a text's end), every recorded button
// pressed in turn with a paint after each, slots dragged onto each other and
// modules moved, the edits recorded in an undo document of the run's own
// that is undone at the end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "canvas/Canvas.h"
#include "core/RefPtr.h"
#include "entity/EntityClass.h"
#include "graph/EntityClassDataModel.h"
#include "model/GameCanvas.h"
#include "gui-description/GUICreator.h"
#include "io/ObjectFile.h"
#include "modul/EntityModulContainer.h"
#include "modul/Value.h"
#include "server/ServerCore.h"
#include "store/DescOperator.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "text/TextConvert.h"
#include "undo/UndoControl.h"

namespace {

// A module with a member of every kind, named "FuzzModul" in the seeds. Its
// output Sum reads its input Speed.
class FuzzModul : public QelGame::EntityModulContainer, public QelGame::IValue<float> {
public:
    explicit FuzzModul(QelGame::EntityClass* owner)
        : EntityModulContainer(owner), output(new QelGame::FixedModul<float>(owner))
    {
        registerModul(output);
    }
    SCode GetTypeCode() override { return SCode(7790001); }
    CQelString getClassName() override { return CQelString(u"FuzzModul"); }
    void describeProperties(QelGame::CEntityModulDescOperator* op, int flags) override
    {
        using namespace QelGame;
        EntityModulContainer::describeProperties(op, flags);
        op->setParent(u"EntityModulContainer");
        op->addProperty(u"Range", new CUniversalVarAccessTemplate<float>(&range), u"1");
        op->addProperty(u"Place", new CUniversalVarAccessTemplate<CVector3>(&place), u"");
        op->addProperty(u"Area", new CUniversalVarAccessTemplate<CBox>(&area), u"");
        op->addInput(u"Speed", new CUniversalIVarAccessTemplate<float>(&speed, op->getEntity()), u"0");
        op->addInput(u"Where", new CUniversalIVarAccessTemplate<CVector3>(&where, op->getEntity()), u"");
        op->addSource(u"Out", new CUniversalIVarSourceAccessTemplate<float>(output->getValueInterface()));
        op->addSource(u"Sum", new CUniversalIVarSourceAccessTemplate<float>(this));
        op->addPointerProperty(u"Other", new CUniversalPointerSourceAccessTemplate<EntityModul>(&other), u"FuzzModul");
        op->addListProperty(u"Parts", new CUniversalListReferenceAccess<FuzzModul>(&parts), SCode(7790001), {},
                            op->getEntity());
        op->addAllowedChildType(SCode(7790001));
    }

    float getValue(QelGame::Entity* context) override { return 1 + (speed ? speed->getValue(context) : 0); }

    float range = 0;
    CVector3 place;
    CBox area;
    QelGame::IValue<float>* speed = nullptr;
    QelGame::IValue<CVector3>* where = nullptr;
    QelGame::FixedModul<float>* output;
    QelGame::EntityModul* other = nullptr;
    CReferenceGrowList<FuzzModul> parts;
};

QEL_REGISTER_MODUL_CLASS(FuzzModul, SCode(7790001), 1);

// Walks the tree below an instance; traps on a value or child that names
// another parent, or an instance the store does not find by its ID.
int checkTree(QelGame::EntityClassInstance* instance, int depth)
{
    using namespace QelGame;
    if (depth > 100000)
        __builtin_trap(); // deeper than any document may nest: not a tree
    EntityGeneralStore* store = EntityGeneralStore::getInstance();
    if (!store->findClassInstance(instance->getID()) && !instance->getID().isNull())
        __builtin_trap();
    int count = 1;
    for (EntityModulProperty* p : instance->getProperties()) {
        if (!p || p->getParent() != instance)
            __builtin_trap();
        (void)p->getDescription();
        (void)p->hasLink();
        if (auto* list = dynamic_cast<EntityModulListProperty*>(p))
            for (EntityClassInstance* element : list->getChildren()) {
                if (!element || element->getParent() != instance)
                    __builtin_trap();
                count += checkTree(element, depth + 1);
            }
    }
    if (auto* modul = dynamic_cast<EntityModulInstance*>(instance)) {
        (void)toUtf8(modul->getPath());
        for (EntityModulInstance* child : modul->getChildren()) {
            if (!child || child->getParent() != modul)
                __builtin_trap();
            count += checkTree(child, depth + 1);
        }
    }
    (void)instance->isKindOf(u"EntityModul");
    (void)instance->isKindOf(u"FuzzModul");
    return count;
}

// Every row of the module's panel (and of its children's) reads through its
// source and writes the value back.
void exerciseRows(QelGame::EntityModulInstance* modul, int depth)
{
    if (depth > 1000)
        return;
    qel_refptr<CGroupDesc> root(new CGroupDesc());
    {
        CGroupGUIGenerator generator(root.get());
        modul->createGUI(&generator, 0, 0);
    }
    const TSourceAccess access{};
    for (int i = 0; i < root->getChildCount(); ++i) {
        CBaseDesc* row = root->getChild(i);
        if (auto* r = dynamic_cast<CIntDesc*>(row))
            r->setValue(access, r->getValue(access) + 1);
        else if (auto* f = dynamic_cast<CFloatDesc*>(row))
            f->setValue(access, f->getValue(access) * 2);
        else if (auto* b = dynamic_cast<CBoolDesc*>(row))
            b->setValue(access, !b->getValue(access));
        else if (auto* t = dynamic_cast<CStringDesc*>(row))
            t->setValue(access, t->getValue(access));
        else if (auto* e = dynamic_cast<CEnumDesc*>(row))
            e->setValue(access, e->getItemValue(e->getItemCount() - 1));
        else if (auto* v = dynamic_cast<CVectorDesc*>(row))
            v->setValue(access, v->getValue(access));
        else if (auto* iv = dynamic_cast<CIVectorDesc*>(row))
            iv->setValue(access, iv->getValue(access));
    }
    for (QelGame::EntityModulInstance* child : modul->getChildren())
        if (child)
            exerciseRows(child, depth + 1);
}

// Text 5 wide per character and 10 high; the cursor position is the
// character under x, also past the text's end.
class MeasuringCanvas : public CQelCanvas {
public:
    MeasuringCanvas() { createPenAndBrush(); }
    void setModelViewMatrix(const CMatrix&) override {}
    void setProjectionMatrix(const CMatrix&) override {}
    void setTextureMatrix(int, const CMatrix&) override {}
    int getWidth() override { return 4096; }
    int getHeight() override { return 4096; }
    float TextWidth(const CQelString& text) override { return 5.0f * static_cast<float>(text.length()); }
    float TextWidth(const CQelString&, int count) override { return 5.0f * static_cast<float>(count); }
    float TextHeight(const CQelString&) override { return 10; }
    float TextHeight() override { return 10; }
    int XPosToCurser(const CQelString&, float x) override { return x > 0 ? static_cast<int>(x / 5) : 0; }
    void Line(float, float, float, float) override {}
    void Rectangle(float, float, float, float, const DrawInfo&) override {}
    void textOutChars(float, float, const char16_t*, int) override {}
};

// The class graph of the stored class: painted, every button pressed once
// (a paint between presses, as the editor paints between clicks), slots
// dragged onto the next slot and onto boxes, each module moved.
void exerciseGraph(QelGame::GameEntityInstance* stored)
{
    using namespace QelEditor;
    qel_refptr<CUndoDocument> document(new CUndoDocument());
    CUndoControl* control = CUndoControl::getCurrent();
    qel_refptr<CUndoDocument> previous(control->getDocument());
    control->attachDocument(document.get());
    control->setDocument(document.get()); // also under an attachment made before
    MeasuringCanvas canvas;
    qel_refptr<CGameCanvas> game(new CGameCanvas());
    game->setCanvas(&canvas);
    game->setVisibleRect(CRect(-100000, -100000, 100000, 100000));
    qel_refptr<CEntityClassDataModel> model(new CEntityClassDataModel(stored, nullptr));
    model->paint(game.get(), nullptr);
    std::vector<CVector2> points;
    for (int i = 0; i < model->getElementCount() && i < 64; ++i)
        points.push_back(model->getElement(i)->rect.center());
    SEditorMouseEvent press, release;
    for (size_t i = 0; i < points.size(); ++i) {
        press.x = points[i].x, press.y = points[i].y;
        release.x = points[(i + 1) % points.size()].x, release.y = points[(i + 1) % points.size()].y;
        if (model->mouseDown(press, -1) == 2)
            model->connect(press, release, -1);
        model->setChanged();
        model->paint(game.get(), nullptr);
        (void)model->getToolTip(release.x == 0 ? CVector2(0, 0) : CVector2(release.x, release.y));
    }
    for (int i = 0; i < model->getObjectCount() && i < 16; ++i) {
        const SModelObject object = model->getObject(i);
        const CRect bounds = model->getObjectBounds(object);
        model->moveObjectTo(object, CVector2(bounds.m_min.x + 7, bounds.m_min.y - 3));
        (void)model->objectAt(bounds.center());
    }
    model->setChanged();
    model->paint(game.get(), nullptr);
    control->setDocument(previous.get());
    control->detachDocument(document.get());
    // Undone, so what is saved next is the class as read (and laid out).
    while (document->getUndoCount() > 0)
        document->undo();
}

qel_refptr<QelGame::GameEntityInstance> classOf(CQelOB* object)
{
    return fuzzHeldObject<QelGame::GameEntityInstance>(object);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QelGame;
    fuzzQuiet();
    EntityGeneralStore* store = EntityGeneralStore::getInstance();
    store->describeRegisteredModulsDetached();

    const std::string path = fuzzScratchFolder() + "class.xmlentity";
    if (!fuzzWriteFile(path, data, size))
        __builtin_trap();
    CQelOB* object = nullptr;
    if (loadObjectFromXMLFile(fromUtf8(path), nullptr, &object) != 0) {
        if (object)
            __builtin_trap(); // a failed load hands out nothing
        return 0;
    }
    qel_refptr<GameEntityInstance> stored = classOf(object);
    if (!stored)
        return 0;
    for (EntityModulInstance* modul : stored->getModuls()) {
        if (!modul || modul->getParent() || modul->getEntityInstance() != stored.get())
            __builtin_trap();
        checkTree(modul, 0);
        exerciseRows(modul, 0);
    }
    exerciseGraph(stored.get());

    {
        ServerCore server;
        qel_refptr<EntityClass> cls(new EntityClass(&server, stored->getName()));
        store->buildClassModuls(cls.get(), stored.get());
        for (int i = 0; i < cls->getClassModulCount(); ++i)
            if (auto* modul = dynamic_cast<FuzzModul*>(cls->getClassModul(i)))
                (void)modul->getValue(nullptr);
    }

    const std::string first = fuzzScratchFolder() + "first.xmlentity";
    const std::string second = fuzzScratchFolder() + "second.xmlentity";
    if (saveObjectToXMLFile(fromUtf8(first), stored.get()) != 0)
        return 0; // nested deeper than a document may be written
    CQelOB* again = nullptr;
    if (loadObjectFromXMLFile(fromUtf8(first), nullptr, &again) != 0)
        __builtin_trap(); // what is saved reads back
    qel_refptr<GameEntityInstance> reread = classOf(again);
    if (!reread || saveObjectToXMLFile(fromUtf8(second), reread.get()) != 0)
        __builtin_trap();
    qel_refptr<GameEntityInstance> third;
    {
        CQelOB* once = nullptr;
        if (loadObjectFromXMLFile(fromUtf8(second), nullptr, &once) != 0)
            __builtin_trap();
        third = classOf(once);
    }
    const std::string thirdPath = fuzzScratchFolder() + "third.xmlentity";
    if (!third || saveObjectToXMLFile(fromUtf8(thirdPath), third.get()) != 0 ||
        fuzzFileBytes(second) != fuzzFileBytes(thirdPath))
        __builtin_trap(); // ... to the same bytes

    CodeSet ids;
    stored->releaseLinks(ids);
    stored->removeLinksTo(ids);
    return 0;
}
