/*
 * Checks how a tool's paint box turns paint calls into marker objects on a recording player, and
 * how the place module makes, resets and drops that box. The fixture builds a tool entity whose
 * class carries the module; the tests ask the module for the box, paint into it and read the
 * markers back from the player. Markers sit in the player's list in the order they were made, so
 * index 0 is the main marker of the first box and pooled ones follow from 1. The box is made on
 * demand, so before the first ask the list is empty.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/RefPtr.h"
#include "entity/EntityClass.h"
#include "io/NodeItem.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "support/FiringLog.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"
#include "voxeltool/NormalPlaceModul.h"
#include "voxeltool/PaintBox.h"

using namespace QelGame;
using entitytest::RecordingNetGraphicObject;

namespace {

// Compares with a tolerance because corners such as 1 - 0.05 are not exact in float. Boxes that
// are passed through unchanged are compared with EXPECT_EQ instead.
void expectBox(const CBox& box, const CVector3& low, const CVector3& high)
{
    EXPECT_NEAR(box.m_min.x, low.x, 1e-5f);
    EXPECT_NEAR(box.m_min.y, low.y, 1e-5f);
    EXPECT_NEAR(box.m_min.z, low.z, 1e-5f);
    EXPECT_NEAR(box.m_max.x, high.x, 1e-5f);
    EXPECT_NEAR(box.m_max.y, high.y, 1e-5f);
    EXPECT_NEAR(box.m_max.z, high.z, 1e-5f);
}

// A tool entity of a class with a normal place module, drawn for `player`.
struct PaintBoxTest : ::testing::Test, gametest::GameFixture {
    // The order matters: the module is named and registered before compile(), the entity is made
    // from the compiled class, and it has its player before create(). The name "place" also starts
    // the state item names looked up further down, such as "placemode".
    PaintBoxTest()
    {
        tools = makeClass(u"Tool");
        place = new NormalPlaceModul(tools);
        place->setName(CQelString(u"place"));
        tools->registerModul(place);
        tools->compile();
        tool = makeEntity(tools);
        tool->player = player.get();
        tool->create();
    }
    // at() throws for an index that was never created, so a missing marker fails the test instead
    // of reading past the list.
    RecordingNetGraphicObject* marker(size_t index) const { return player->markers.at(index).get(); }
    // Goes through the module on each call: the first ask builds the box, later ones return the
    // stored one until disablePaintBox drops it.
    CPaintBox* paintBox() { return place->getPaintBox(tool); }

    qel_refptr<entitytest::RecordingNetPlayer> player{new entitytest::RecordingNetPlayer()};
    EntityClass* tools = nullptr;
    NormalPlaceModul* place = nullptr;
    entitytest::TestEntity* tool = nullptr;
    // Differs from the main marker's opaque red in both colour and alpha, so a marker that kept a
    // wrong colour shows up.
    const CVector4 green{0, 1, 0, 0.5f};
};

TEST_F(PaintBoxTest, TheMainMarkerStartsRedWithAGridAndHidden)
{
    CPaintBox* box = paintBox();
    ASSERT_NE(box, nullptr);
    // Asking for the box is enough to make the main marker; nothing has been painted at this
    // point.
    ASSERT_EQ(player->markers.size(), 1u);
    RecordingNetGraphicObject* main = marker(0);
    EXPECT_EQ(box->getMainMarker(), main);
    EXPECT_EQ(main->colour, CVector4(1, 0, 0, 1));
    EXPECT_EQ(main->flags, 0);
    EXPECT_EQ(main->box, CBox(0, 0, 0, 0, 0, 0));
    EXPECT_FLOAT_EQ(main->gridSpacing, 0.25f);
    EXPECT_FALSE(main->visible);
    box->setMainMarkerFlags(6);
    EXPECT_EQ(main->getFlags(), 6);
    // The same box on the next ask.
    EXPECT_EQ(paintBox(), box);
    // A second marker here would mean that a new box had been built on the second ask.
    EXPECT_EQ(player->markers.size(), 1u);
}

TEST_F(PaintBoxTest, MarkerBoxesOfTheFourPaintOperations)
{
    CPaintBox* box = paintBox();
    // A point becomes a cube reaching 0.05 to each side, so y = 2 gives 1.95 to 2.05.
    box->paintPoint(CVector3(1, 2, 3), green);
    // Integer boxes count voxels of a quarter unit: x from 4 to 8 becomes 1 to 2, and the margin
    // 0.1 widens that to 0.9 to 2.1.
    box->paintBox(CIntBox(4, 0, 8, 8, 4, 12), green, 0.1f);
    // A single voxel ends one past its index and gets a margin of 0.01: x = 4 covers 1 to 1.25,
    // drawn as 0.99 to 1.26. The next call spells out the same box by hand.
    box->paintVoxel(CIVector3(4, 0, 8), green);
    box->paintBox(CIntBox(4, 0, 8, 5, 1, 9), green, 0.01f);
    // Already in world units, so neither the quarter scale nor a margin is applied.
    box->paintWorldBox(CBox(-1, -2, -3, 1, 2, 3), green);
    ASSERT_EQ(player->markers.size(), 6u);
    expectBox(marker(1)->box, CVector3(0.95f, 1.95f, 2.95f), CVector3(1.05f, 2.05f, 3.05f));
    expectBox(marker(2)->box, CVector3(0.9f, -0.1f, 1.9f), CVector3(2.1f, 1.1f, 3.1f));
    expectBox(marker(3)->box, CVector3(0.99f, -0.01f, 1.99f), CVector3(1.26f, 0.26f, 2.26f));
    EXPECT_EQ(marker(3)->box, marker(4)->box);
    EXPECT_EQ(marker(5)->box, CBox(-1, -2, -3, 1, 2, 3));
    // Starts at 1 to leave out the main marker, which painting does not show.
    for (size_t i = 1; i < 6; ++i) {
        EXPECT_TRUE(marker(i)->visible);
        EXPECT_EQ(marker(i)->colour, green);
        EXPECT_EQ(marker(i)->flags, 0);
    }
    // Five paints made five pooled markers; the main one is the sixth in the player's list but is
    // not counted as used.
    EXPECT_EQ(box->getUsedMarkers(), 5u);
    EXPECT_FALSE(marker(0)->visible);
}

TEST_F(PaintBoxTest, ResetsReuseThePooledMarkersInOrder)
{
    CPaintBox* box = paintBox();
    box->resetMarkers();
    box->paintBox(CIntBox(0, 0, 0, 1, 1, 1), green, 0);
    box->paintBox(CIntBox(4, 0, 0, 5, 1, 1), green, 0);
    ASSERT_EQ(box->getMarkerPoolSize(), 2u);
    // Kept as pointers so that the checks after the reset look at the same objects and not at
    // replacements.
    RecordingNetGraphicObject* first = marker(1);
    RecordingNetGraphicObject* second = marker(2);
    EXPECT_TRUE(first->visible);
    EXPECT_TRUE(second->visible);

    box->resetMarkers();
    EXPECT_EQ(box->getUsedMarkers(), 0u);
    EXPECT_FALSE(first->visible);
    EXPECT_FALSE(second->visible);
    const CVector4 blue(0, 0, 1, 1);
    box->paintBox(CIntBox(8, 0, 0, 9, 1, 1), blue, 0);
    // Still the main marker and two pooled ones: the third paint took the first pooled marker
    // again instead of making another.
    EXPECT_EQ(player->markers.size(), 3u);
    EXPECT_EQ(box->getMarkerPoolSize(), 2u);
    EXPECT_EQ(box->getUsedMarkers(), 1u);
    EXPECT_TRUE(first->visible);
    EXPECT_EQ(first->colour, blue);
    // Reuse rewrites the box as well as the colour: voxels 8 to 9 become 2 to 2.25.
    expectBox(first->box, CVector3(2, 0, 0), CVector3(2.25f, 0.25f, 0.25f));
    EXPECT_FALSE(second->visible);
}

TEST_F(PaintBoxTest, ThePoolAndTheClickPointsAreCapped)
{
    CPaintBox* box = paintBox();
    // Ten paints more than the pool holds; pool size and used count both stop at the limit.
    for (size_t i = 0; i < CPaintBox::maxMarkers + 10; ++i)
        box->paintPoint(CVector3(float(i), 0, 0), green);
    EXPECT_EQ(box->getMarkerPoolSize(), CPaintBox::maxMarkers);
    EXPECT_EQ(box->getUsedMarkers(), unsigned(CPaintBox::maxMarkers));
    box->resetMarkers();
    box->paintPoint(CVector3(0, 0, 0), green);
    // A reset frees a full pool for use again, so counting restarts at one.
    EXPECT_EQ(box->getUsedMarkers(), 1u);

    for (size_t i = 0; i < CPaintBox::maxClickPoints + 5; ++i)
        box->addClickPoint(CIVector3(int(i), 1, 2));
    EXPECT_EQ(box->getClickPointCount(), CPaintBox::maxClickPoints);
    // Going over the limit leaves the earlier points in place: index 7 still holds the point added
    // with x = 7.
    EXPECT_EQ(box->getClickPoint(7)->x, 7);
}

TEST_F(PaintBoxTest, ClickPointsLiveAsLongAsThePaintBox)
{
    CPaintBox* box = paintBox();
    box->addClickPoint(CIVector3(1, 2, 3));
    box->addClickPoint(CIVector3(-4, 5, 6));
    // Resets act on the markers only; the points added before must survive both of them.
    box->resetMarkers();
    box->resetMarkers();
    ASSERT_EQ(box->getClickPointCount(), 2u);
    EXPECT_EQ(box->getClickPoint(0)->x, 1);
    EXPECT_EQ(box->getClickPoint(1)->x, -4);
    EXPECT_EQ(box->getClickPoint(1)->z, 6);

    // Dropping the paint box destroys its main marker and hides the pooled
    // ones; the next ask makes a fresh box without click points.
    box->paintPoint(CVector3(0, 0, 0), green);
    // Takes a reference of its own, so the point can still be inspected after its box is gone.
    qel_refptr<COneVoxelClickPoint> kept(box->getClickPoint(0));
    place->disablePaintBox(tool);
    EXPECT_EQ(marker(0)->destroys, 1);
    EXPECT_FALSE(marker(1)->visible);
    // Only the test's reference is left, which shows that the dropped box released its own.
    EXPECT_EQ(kept->getRefCount(), 1);
    CPaintBox* fresh = paintBox();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getClickPointCount(), 0u);
    // The player's list keeps dropped markers, so the old main is 0, the pooled one 1 and the new
    // main 2.
    EXPECT_EQ(fresh->getMainMarker(), marker(2));
}

TEST_F(PaintBoxTest, AHeldToolDrawsForItsHolder)
{
    qel_refptr<entitytest::RecordingNetPlayer> holderPlayer(new entitytest::RecordingNetPlayer());
    entitytest::TestEntity* holder = makeEntity(makeClass(u"Holder"));
    holder->player = holderPlayer.get();
    // With an inventory parent set, the markers go to the parent's player even though the tool has
    // one itself.
    tool->setInventoryParent(holder);
    ASSERT_NE(paintBox(), nullptr);
    EXPECT_EQ(holderPlayer->markers.size(), 1u);
    EXPECT_TRUE(player->markers.empty());
    // Drops the box made for the holder, so that the next ask has to choose a player again.
    place->disablePaintBox(tool);
    tool->setInventoryParent(nullptr);

    // Without a net player nothing is drawn and nothing fails.
    tool->player = nullptr;
    CPaintBox* box = paintBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getMainMarker(), nullptr);
    box->paintPoint(CVector3(0, 0, 0), green);
    box->setMainMarkerFlags(1);
    // The box exists but has nobody to draw for, so the point takes no marker and the count stays
    // at zero.
    EXPECT_EQ(box->getUsedMarkers(), 0u);
}

TEST_F(PaintBoxTest, NormalPlaceModulRegistersItsItemsAndNeverThinks)
{
    EXPECT_EQ(toUtf8(place->getClassName()), "NormalPlaceModul");
    EXPECT_FALSE(place->needThink());
    CNodeDescription* description = tools->getStateDescription();
    int found = 0;
    for (int i = 0; i < description->getItemCount(); ++i) {
        const std::string name = toUtf8(description->getItem(i)->getName());
        // Adds one for each matching name, so the total of 2 stands for both items together.
        found += name == "placepaintboxobject" || name == "placemode";
    }
    EXPECT_EQ(found, 2);
}

TEST_F(PaintBoxTest, AHitHidesEveryMarkerAndAMissChangesNothing)
{
    gametest::FiringLog log;
    log.watch(place->getHitEventSource(), place, "hit");

    // A miss makes no paint box.
    place->onHitWorld(tool, CVector3(0, 0, 0), CVector3(1, 0, 0));
    EXPECT_TRUE(player->markers.empty());

    // A first hit makes it, with everything hidden.
    place->onHitEntity(tool, nullptr, CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(2, 0, 0),
                       CVector3(-1, 0, 0), CIVector3(8, 0, 0), 0, 2.0f, nullptr);
    ASSERT_EQ(player->markers.size(), 1u);
    EXPECT_FALSE(marker(0)->visible);

    CPaintBox* box = paintBox();
    box->paintBox(CIntBox(0, 0, 0, 1, 1, 1), green, 0);
    box->paintPoint(CVector3(1, 1, 1), green);
    // Shown by hand, since the main marker starts hidden and the hit could otherwise not be seen
    // to hide it.
    marker(0)->setVisible(true);
    place->onHitEntity(tool, tool, CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(2, 0, 0), CVector3(-1, 0, 0),
                       CIVector3(8, 0, 0), 0, 2.0f, nullptr);
    EXPECT_EQ(box->getUsedMarkers(), 0u);
    for (const auto& m : player->markers)
        EXPECT_FALSE(m->visible);
    // Neither hit fired the module's hit event, and no voxels were read from the net.
    EXPECT_TRUE(log.firings.empty());
    EXPECT_TRUE(net->voxelReads.empty());

    // A miss leaves the box as it is.
    box->paintPoint(CVector3(1, 1, 1), green);
    place->onHitWorld(tool, CVector3(0, 0, 0), CVector3(1, 0, 0));
    EXPECT_EQ(box->getUsedMarkers(), 1u);
    EXPECT_TRUE(marker(1)->visible);
}

} // namespace
