// Dynamic materials and their graphic objects on a manager whose world has a
// recording canvas (software bitmaps) and an engine whose material list
// really loses materials: the lazy repaint, binding, the white background,
// the end of a material, and the trees' change reports and cycle refusal.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "engine/Texture.h"
#include "graphic/LocalDynamicMaterial.h"
#include "graphic/LocalSimpleGraphicObject.h"
#include "manager/LocalEntityManager.h"
#include "scenegraph/Group.h"
#include "scenegraph/World.h"
#include "software/BinBitmap.h"
#include "support/ListEngine.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// The flow under test: a change in a graphic object travels up its parents to the material and
// marks it, and the manager's next think() repaints the marked material and clears the mark.
struct DynamicMaterials : ::testing::Test {
    DynamicMaterials()
    {
        main = new CMainGroup(nullptr, &world);
        manager = new LocalEntityManager(nullptr, &world, main);
    }
    // The manager ends first because it was built on both the world and the main group. The group
    // is a plain pointer owned by this fixture, so it is deleted by hand, before the world goes
    // with the members.
    ~DynamicMaterials() override
    {
        manager->destroy();
        manager = nullptr;
        delete main;
    }
    LocalDynamicMaterial* material(const char16_t* name = u"sign", int width = 16, int height = 8)
    {
        return static_cast<LocalDynamicMaterial*>(manager->createDynamicMaterial(CQelString(name), width, height, 1));
    }
    // The returned reference is the test's own, so an object stays alive after it is taken out of
    // a tree or its material is destroyed.
    qel_refptr<LocalSimpleGraphicObject> object(int kind)
    {
        return qel_refptr<LocalSimpleGraphicObject>(
            static_cast<LocalSimpleGraphicObject*>(manager->createSimpleGraphicObject(kind)));
    }
    // One frame of the manager.
    void frame() { manager->think(0.016); }

    testsupport::RecordingCanvas canvas{64, 64};
    qel_refptr<scenetest::ListEngine> engine{new scenetest::ListEngine()};
    // The world takes the engine and the canvas by pointer, so both are declared before it and
    // outlive it.
    CWorld world{engine.get(), &canvas};
    CGroup* main;
    qel_refptr<LocalEntityManager> manager;
};

TEST_F(DynamicMaterials, TheMaterialIsBuiltOnItsTextureStage)
{
    LocalDynamicMaterial* m = material(u"board", 32, 16);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getWidth(), 32);
    EXPECT_EQ(m->getHeight(), 16);
    EXPECT_EQ(toUtf8(m->getName()), "board");
    ASSERT_NE(m->getMaterial(), nullptr);
    EXPECT_EQ(m->getMaterial()->flags, 5);
    EXPECT_EQ(toUtf8(m->getMaterial()->getName()), "board");
    CSimpleTexture* stage = m->getMaterial()->findTexture(CQelString(u"TEXTURE"));
    ASSERT_NE(stage, nullptr);
    // The manager's lookup by name must lead to the same engine material that the dynamic material
    // holds, not to a second one.
    EXPECT_EQ(manager->findMaterial(CQelString(u"board")), m->getMaterial());
    m->Destroy();
}

TEST_F(DynamicMaterials, SizesOfZeroAreRefusedAndHugeOnesClamped)
{
    // A width of zero and a negative height both answer null, so callers of createDynamicMaterial
    // have to check the result.
    EXPECT_EQ(manager->createDynamicMaterial(CQelString(u"a"), 0, 8, 1), nullptr);
    EXPECT_EQ(manager->createDynamicMaterial(CQelString(u"b"), 8, -1, 1), nullptr);
    LocalDynamicMaterial* huge = material(u"c", 1 << 20, 4);
    EXPECT_EQ(huge->getWidth(), LocalDynamicMaterial::kMaxSize);
    huge->Destroy();
    // The two refused requests have left no entry behind, and the destroyed one has taken its own
    // away.
    EXPECT_EQ(manager->getDynamicMaterialCount(), 0);
}

TEST_F(DynamicMaterials, NothingIsPaintedUntilTheTreeReportsAChange)
{
    LocalDynamicMaterial* m = material();
    qel_refptr<LocalSimpleGraphicObject> layer = object(0), text = object(1);
    m->setLayer(layer.get());
    layer->addChild(text.get());
    frame();
    // Binding the layer and adding the child do not count as changes, so the first frame paints
    // nothing.
    EXPECT_EQ(m->getRepaintCount(), 0);
    // The text is not bound to the material itself; its report goes up through the layer.
    text->setText(CQelString(u"Hi"));
    EXPECT_TRUE(m->isChanged());
    frame();
    EXPECT_EQ(m->getRepaintCount(), 1);
    // The same text again marks nothing.
    text->setText(CQelString(u"Hi"));
    EXPECT_FALSE(m->isChanged());
    // Ten changes between two frames: one repaint.
    for (int i = 0; i < 10; ++i)
        text->setText(fromInt(i));
    // Each of the ten texts differs from the one before, but they only set the same mark. The
    // first frame repaints once and the second finds no mark, which makes 2 in total.
    frame();
    frame();
    EXPECT_EQ(m->getRepaintCount(), 2);
    m->Destroy();
}

TEST_F(DynamicMaterials, WithoutAnObjectTheBitmapIsPlainWhite)
{
    LocalDynamicMaterial* m = material(u"white", 4, 4);
    // There is no layer that could report a change, so the material has to be marked directly to
    // be painted at all.
    m->markChanged();
    frame();
    // The recording canvas makes software bitmaps, whose pixels can be read; the cast fails for
    // any other kind.
    auto* bitmap = dynamic_cast<CBinBitmap*>(m->getBitmap());
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(bitmap->getPixels(), nullptr);
    const int bytes = bitmap->getBitsPerPixel() / 8;
    ASSERT_GE(bytes, 3);
    // The 16 pixels are read as one run, without gaps between rows. Only three bytes of each are
    // compared, so a fourth byte may hold anything.
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(bitmap->getPixels()[i * bytes + c], 255) << i;
    m->Destroy();
}

TEST_F(DynamicMaterials, BindingTakesOneReferenceAndNoneCutsTheBackPointer)
{
    LocalDynamicMaterial* m = material();
    qel_refptr<LocalSimpleGraphicObject> layer = object(0);
    m->setLayer(layer.get());
    // The count is taken after the first binding. Binding the same object again must leave it
    // unchanged, or the extra reference would keep the object alive for ever.
    const int held = layer->getRefCount();
    m->setLayer(layer.get());
    EXPECT_EQ(layer->getRefCount(), held);
    EXPECT_EQ(layer->getMaterial(), m);
    m->setLayer(nullptr);
    EXPECT_EQ(layer->getMaterial(), nullptr);
    // The object lives on without a material. With its back pointer cleared, its report has
    // nowhere to go and the old material stays unmarked.
    layer->notifyChanged();
    EXPECT_FALSE(m->isChanged());
    m->Destroy();
}

TEST_F(DynamicMaterials, DestroyTakesTheMaterialOutOfTheEngineAndTheNames)
{
    LocalDynamicMaterial* m = material(u"gone");
    // This reference keeps the bitmap alive beyond the material's end, which the last step of the
    // test needs.
    qel_refptr<CQelBitmap> bitmap = m->getBitmap();
    CMaterial* engineMaterial = m->getMaterial();
    const int before = engine->getMaterialCount();
    m->Destroy();
    // Destroying has to undo all three registrations: the engine's list, the name lookup and the
    // manager's count.
    EXPECT_EQ(engine->getMaterialCount(), before - 1);
    EXPECT_EQ(manager->findMaterial(CQelString(u"gone")), nullptr);
    EXPECT_EQ(manager->getDynamicMaterialCount(), 0);
    (void)engineMaterial;
    // A late repaint request of the bitmap that outlived it does nothing.
    bitmap->notifyChanged();
}

TEST_F(DynamicMaterials, ChangesTravelUpEveryParentAndStopAfterRemoval)
{
    LocalDynamicMaterial* first = material(u"first");
    LocalDynamicMaterial* second = material(u"second");
    qel_refptr<LocalSimpleGraphicObject> a = object(0), b = object(0), text = object(1);
    first->setLayer(a.get());
    second->setLayer(b.get());
    // One text hangs in two trees at once, so an object can have several parents and a change has
    // to go up through each of them.
    a->addChild(text.get());
    b->addChild(text.get());
    text->setText(CQelString(u"both"));
    EXPECT_TRUE(first->isChanged());
    EXPECT_TRUE(second->isChanged());
    frame();
    EXPECT_TRUE(a->removeChild(text.get()));
    // Clears both marks, so that what is seen after the next setText comes from that call alone.
    frame();
    text->setText(CQelString(u"only b"));
    EXPECT_FALSE(first->isChanged());
    EXPECT_TRUE(second->isChanged());
    // The text is no longer a child of a, so a second removal answers false. An index past the
    // last child answers null.
    EXPECT_FALSE(a->removeChild(text.get()));
    EXPECT_EQ(a->getChild(5), nullptr);
    first->Destroy();
    second->Destroy();
}

TEST_F(DynamicMaterials, OnlyTheDrawingSettersReportAChange)
{
    LocalDynamicMaterial* m = material();
    qel_refptr<LocalSimpleGraphicObject> layer = object(0), shape = object(2), other = object(3);
    m->setLayer(layer.get());
    layer->addChild(shape.get());
    struct Case {
        const char* name;
        std::function<void()> set;
        bool reports;
    };
    // The cases run in this order and build on each other: "same bitmap" needs the name set just
    // before it, and "remove child at" takes out the child that "add child" put in.
    const std::vector<Case> cases = {
        {"position", [&] { shape->setPosition(CVector2(1, 2)); }, true},
        {"rotation", [&] { shape->setRotation(30); }, true},
        {"scale", [&] { shape->setScale(CVector2(2, 2)); }, true},
        {"brush", [&] { shape->setBrushColor(CVector4(1, 0, 0, 1)); }, true},
        {"pen", [&] { shape->setPenColor(CVector4(0, 1, 0, 1)); }, true},
        {"pen width", [&] { shape->setPenWidth(3); }, true},
        {"second colour", [&] { shape->setSecondColor(CVector4(0, 0, 1, 1)); }, true},
        {"reference", [&] { shape->setReference(other.get()); }, true},
        {"bitmap", [&] { shape->setBitmap(CQelString(u"logo")); }, true},
        {"same bitmap", [&] { shape->setBitmap(CQelString(u"logo")); }, false},
        {"rectangle", [&] { shape->setRect(CRect(0, 0, 5, 5)); }, false},
        {"corner radius", [&] { shape->setCornerRadius(CVector2(1, 1)); }, false},
        {"angles and pie", [&] { shape->setStartAngle(10), shape->setEndAngle(20), shape->setPie(true); }, false},
        {"points", [&] { shape->addPoint(CVector2(1, 1)), shape->setPoint(0, CVector2(2, 2)); }, false},
        {"draw info", [&] { shape->setDrawInfo(di_normal()); }, false},
        {"add child", [&] { shape->addChild(object(1).get()); }, false},
        {"remove child at", [&] { shape->removeChildAt(0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Repaints and clears the mark left by the case before. The check after it stops the test
        // if a mark remains, since each later result would then be meaningless.
        frame();
        ASSERT_FALSE(m->isChanged());
        c.set();
        // Setters listed with false change the object but do not ask for a repaint. The new
        // rectangle or points show only once something else marks the material.
        EXPECT_EQ(m->isChanged(), c.reports);
    }
    // The referenced object is no child: its changes do not reach the
    // referrer's material.
    frame();
    // other became the shape's reference in the table above, but a reference adds no parent, and
    // reports travel through parents only.
    other->setBrushColor(CVector4(0, 0, 0, 1));
    EXPECT_FALSE(m->isChanged());
    m->Destroy();
}

TEST_F(DynamicMaterials, RemovedChildrenNoLongerReport)
{
    LocalDynamicMaterial* m = material();
    qel_refptr<LocalSimpleGraphicObject> layer = object(0), a = object(1), b = object(1);
    m->setLayer(layer.get());
    layer->addChild(a.get());
    layer->addChild(b.get());
    layer->removeChildAt(0);
    ASSERT_EQ(layer->getChildCount(), 1);
    // The later children move up, so b is now at index 0.
    EXPECT_EQ(layer->getChild(0), b.get());
    // The link is cut on both sides. A parent left in the child's list would still get its
    // reports.
    EXPECT_TRUE(a->getParents().empty());
    frame();
    a->setText(CQelString(u"gone"));
    EXPECT_FALSE(m->isChanged());
    layer->removeAllChildren();
    EXPECT_EQ(layer->getChildCount(), 0);
    EXPECT_TRUE(b->getParents().empty());
    frame();
    b->setText(CQelString(u"gone too"));
    EXPECT_FALSE(m->isChanged());
    // A non-child through the world interface changes nothing.
    static_cast<NetSimpleGraphicObject*>(layer.get())->removeChild(a.get());
    // The first child was removed long before this call, so the removal finds nothing and the
    // count stays as it was.
    EXPECT_EQ(layer->getChildCount(), 0);
    m->Destroy();
}

TEST_F(DynamicMaterials, AnObjectCannotBecomeItsOwnAncestor)
{
    qel_refptr<LocalSimpleGraphicObject> a = object(0), b = object(0), c = object(0);
    a->addChild(b.get());
    b->addChild(c.get());
    // The chain is a, b, c. Adding a below c would close a ring in which a report would go round
    // without end; adding a to itself is the shortest such ring. Both are ignored without an
    // error, so only b remains as a child of a.
    c->addChild(a.get());
    a->addChild(a.get());
    EXPECT_EQ(c->getChildCount(), 0);
    EXPECT_EQ(a->getChildCount(), 1);
    // Deep trees report and paint without recursion.
    LocalDynamicMaterial* m = material();
    qel_refptr<LocalSimpleGraphicObject> root = object(0);
    m->setLayer(root.get());
    LocalSimpleGraphicObject* at = root.get();
    qel_refptr<LocalSimpleGraphicObject> leaf;
    // Builds a single chain of 100000 levels. leaf lets go of each object when it takes the next,
    // but the parent already holds it, so at stays valid. Only the last object is a text.
    for (int i = 0; i < 100000; ++i) {
        leaf = object(i + 1 == 100000 ? 1 : 0);
        at->addChild(leaf.get());
        at = leaf.get();
    }
    // The report has to climb the whole chain to reach the material, and the frame then paints
    // down through it. One nested call per level could use up the stack.
    leaf->setText(CQelString(u"deep"));
    EXPECT_TRUE(m->isChanged());
    frame();
    EXPECT_EQ(m->getRepaintCount(), 1);
    m->setLayer(nullptr);
    // The material has let go of the root just before, so this drops the last reference to it and
    // the long chain is taken down here, while leaf still holds the lowest object.
    root = nullptr;
    m->Destroy();
}

} // namespace
