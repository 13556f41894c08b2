// The placement systems over a voxel world in memory: stone below y 4, air
// above, a stone pillar at x 20, z 10.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "support/VoxelMeshWorld.h"
#include "text/TextConvert.h"
#include "support/RecordingNet.h"
#include "voxeltool/PaintBox.h"
#include "voxeltool/PlaceSystem.h"
#include "voxeltool/VoxelMeshModul.h"

using namespace QelGame;

namespace {

// Turns hits on voxel faces into placement requests and checks the object box, support box,
// orientation and messages that come back. SetUp() builds the stone scene and a compiled lamp
// class; hit() makes a request from a voxel and its face normal, and place() runs it through one
// placement system. The recording net answers for locked areas and free space through replaceable
// functions and notes the voxel reads. The player's message list grows from call to call, so a
// test that reads it after several placements clears it in between.
struct PlaceSystemTest : gametest::VoxelMeshWorld {
    void SetUp() override
    {
        VoxelMeshWorld::SetUp();
        // The upper corner of a box is exclusive: this fills y 0 to 3, so a floor hit names voxel
        // y 3 and the first free layer is y 4.
        fill(CIntBox(0, 0, 0, 32, 4, 32), kStone);
        // One column of voxels from y 4 to y 11. Its faces lie at x 20 and x 21, which is why wall
        // objects are expected at x 19 or x 21.
        fill(CIntBox(20, 4, 10, 21, 12, 11), kStone);
        // With 4 as the last argument the lamp can be placed in orientations 0 to 3. A class made
        // without it has no orientation 1, which a later test relies on.
        lamp = meshClass(u"Lamp", {CIntBox(0, 0, 0, 1, 1, 1)}, 4);
        meshOwner(lamp)->compile();
    }
    // A request from the hit of the voxel's face with the normal.
    SPlaceRequest hit(const CIVector3& voxel, const CVector3& normal, VoxelMeshModul* mesh = nullptr)
    {
        SPlaceRequest r;
        r.user = user();
        r.hitVoxel = voxel;
        r.hitNormal = normal;
        // The ray runs straight against the face: a floor hit with normal (0, 1, 0) gives a ray
        // down y with no sideways part. The orientation test replaces it, since x and z then
        // choose the index.
        r.rayDirection = CVector3(-normal.x, -normal.y, -normal.z);
        r.voxelOrientation = 0;
        // Messages are on by default so that a refusal can be checked by its text; silent previews
        // switch them off on the request.
        r.showMessages = true;
        r.meshModul = mesh ? mesh : lamp;
        return r;
    }
    SPlaceResult place(CPlaceSystem& system, const SPlaceRequest& request)
    {
        // A fresh result for each call, so a box left from an earlier placement cannot make a
        // later check pass.
        SPlaceResult result;
        system.findPlace(request, result);
        return result;
    }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const auto& m : player->messages)
            out.push_back(toUtf8(m.text));
        return out;
    }

    VoxelMeshModul* lamp = nullptr;
    CPlaceWall wall;
    CPlaceGroundCeil ground;
};

TEST_F(PlaceSystemTest, AGroundObjectStandsOnTheBlockItWasPointedAt)
{
    const SPlaceResult r = place(ground, hit(CIVector3(10, 3, 10), CVector3(0, 1, 0)));
    EXPECT_TRUE(r.success);
    // The hit voxel (10, 3, 10) becomes the support, and the lamp's box is that voxel moved one
    // layer along the normal, from y 3 to y 4.
    EXPECT_EQ(r.objectBox, CIntBox(10, 4, 10, 11, 5, 11));
    EXPECT_EQ(r.supportBox, CIntBox(10, 3, 10, 11, 4, 11));
    EXPECT_EQ(r.orientation, 0);
    EXPECT_TRUE(messages().empty());
    // The candidate range is read once for every candidate and the surface.
    ASSERT_EQ(net->voxelReads.size(), 1u);
    // The one read covers y 2 to 7 in the hit column, which holds both the support at y 3 and the
    // object at y 4.
    EXPECT_EQ(net->voxelReads[0], CIntBox(10, 2, 10, 11, 8, 11));
}

TEST_F(PlaceSystemTest, TheTakenPlaceIsPreviewedThroughThePaintBox)
{
    // The reference here keeps the paint box alive; the request gets the bare pointer.
    qel_refptr<CPaintBox> preview(new CPaintBox(user(), player.get()));
    SPlaceRequest request = hit(CIVector3(10, 3, 10), CVector3(0, 1, 0));
    request.paintBox = preview.get();
    ASSERT_TRUE(place(ground, request).success);
    ASSERT_EQ(preview->getUsedMarkers(), 1u);
    auto* marker = static_cast<entitytest::RecordingNetGraphicObject*>(preview->getPooledMarker(0));
    EXPECT_EQ(marker->colour, CVector4(0.25f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(marker->visible);
    // The object box (10, 4, 10)-(11, 5, 11) in world units, 0.025 around.
    EXPECT_NEAR(marker->box.m_max.x - marker->box.m_min.x, marker->box.m_max.y - marker->box.m_min.y, 1e-5f);
    // Equal extents alone would also hold for an empty box, so one extent is checked to be
    // positive.
    EXPECT_GT(marker->box.m_max.x, marker->box.m_min.x);

    // A refused place shows nothing.
    preview->resetMarkers();
    // The ground system refuses a side face. The markers were reset just before, so a count of 0
    // shows that the refused call took none.
    request = hit(CIVector3(10, 3, 10), CVector3(1, 0, 0));
    request.paintBox = preview.get();
    request.showMessages = false;
    EXPECT_FALSE(place(ground, request).success);
    EXPECT_EQ(preview->getUsedMarkers(), 0u);
}

TEST_F(PlaceSystemTest, AWallObjectHangsInFrontOfTheFaceThatWasHit)
{
    // A face to negative x: the first candidate lies in front of the voxel.
    SPlaceResult r = place(wall, hit(CIVector3(20, 6, 10), CVector3(-1, 0, 0)));
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.objectBox, CIntBox(19, 6, 10, 20, 7, 11));
    EXPECT_EQ(r.supportBox, CIntBox(20, 6, 10, 21, 7, 11));
    // A face to positive x: the first candidate overlaps the hit voxel, the
    // object ends one layer further out.
    r = place(wall, hit(CIVector3(20, 6, 10), CVector3(1, 0, 0)));
    EXPECT_TRUE(r.success);
    // The hit voxel's box ends at x 21, exclusive, so the object starts exactly there. The support
    // stays the hit voxel for both directions.
    EXPECT_EQ(r.objectBox, CIntBox(21, 6, 10, 22, 7, 11));
    EXPECT_EQ(r.supportBox, CIntBox(20, 6, 10, 21, 7, 11));
}

TEST_F(PlaceSystemTest, RefusalsAreSentLetterForLetterOnlyWhenAsked)
{
    // The floor hit that the default ground system accepts is refused by this one, so the refusal
    // comes from the constructor arguments and not from the place.
    CPlaceGroundCeil noGround(false, false, 0);
    struct Case {
        CPlaceSystem* system;
        CIVector3 voxel;
        CVector3 normal;
        const char* text;
    } cases[] = {
        {&wall, {10, 3, 10}, {0, 1, 0}, "You cannot place this object on the ground or on the ceiling"},
        {&ground, {20, 6, 10}, {-1, 0, 0}, "You cannot place this object on a wall"},
        {&ground, {10, 3, 10}, {0, -1, 0}, "You cannot place this object on the ceiling"},
        {&noGround, {10, 3, 10}, {0, 1, 0}, "You cannot place this object on the ground"},
    };
    for (const Case& c : cases) {
        // The list is compared with exactly one text, so a message left over from the previous row
        // would fail the check.
        player->messages.clear();
        SPlaceRequest request = hit(c.voxel, c.normal);
        const SPlaceResult r = place(*c.system, request);
        EXPECT_FALSE(r.success) << c.text;
        EXPECT_EQ(messages(), std::vector<std::string>{c.text});
        // The same request again without messages: switching them off must silence the refusal,
        // not turn it into a success.
        request.showMessages = false;
        player->messages.clear();
        EXPECT_FALSE(place(*c.system, request).success);
        EXPECT_TRUE(player->messages.empty()) << "the preview is silent";
    }
}

TEST_F(PlaceSystemTest, LockedAreasAndOccupiedPlacesAreRefused)
{
    net->locked = [](const CIntBox&) { return true; };
    SPlaceResult r = place(ground, hit(CIVector3(10, 3, 10), CVector3(0, 1, 0)));
    EXPECT_FALSE(r.success);
    // A lock refusal reports the box at the hit voxel itself, y 3 to 4, before it was moved out to
    // y 4.
    EXPECT_EQ(r.objectBox, CIntBox(10, 3, 10, 11, 4, 11));
    EXPECT_EQ(messages(), std::vector<std::string>{"The engine has locked this area"});

    // The first layer beyond the lock box is locked: no candidate at all.
    player->messages.clear();
    // The unmoved box ends at y 4, and 4 > 4 is false, so the first lock check passes. The
    // candidate above ends at y 5 and is locked, which gives the other message.
    net->locked = [](const CIntBox& b) { return b.m_max.y > 4; };
    EXPECT_FALSE(place(ground, hit(CIVector3(10, 3, 10), CVector3(0, 1, 0))).success);
    EXPECT_EQ(messages(), std::vector<std::string>{"No free place. You or other objects are in my way. Can't build."});

    // A body in the way of every candidate.
    player->messages.clear();
    // The lock has to go first, or the refusal would again come from it and not from the blocked
    // space.
    net->locked = nullptr;
    net->freeBox = [](const CBox&) { return false; };
    r = place(ground, hit(CIVector3(10, 3, 10), CVector3(0, 1, 0)));
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.objectBox, CIntBox(10, 3, 10, 11, 4, 11)) << "the unmoved box";
    EXPECT_EQ(messages(), std::vector<std::string>{"No free place. You or other objects are in my way. Can't build."});
}

TEST_F(PlaceSystemTest, ObjectsNeedAFlatSurface)
{
    // A bench two voxels wide over the edge of a hole.
    VoxelMeshModul* bench = meshClass(u"Bench", {CIntBox(0, 0, 0, 2, 1, 1)});
    meshOwner(bench)->compile();
    // The hole at x 9 borders the hit voxel at x 10. The hit voxel is still stone, so a test of
    // that voxel alone would let the two-voxel bench through.
    fill(CIntBox(9, 3, 10, 10, 4, 11), kAir);
    SPlaceResult r = place(ground, hit(CIVector3(10, 3, 10), CVector3(0, 1, 0), bench));
    EXPECT_FALSE(r.success);
    EXPECT_EQ(messages(), std::vector<std::string>{"You can only place this on a flat surface.\nCraft for example "
                                                   "planks and place them on the ground."});
    // On the pillar's side the wall object needs the voxel behind it.
    player->messages.clear();
    VoxelMeshModul* picture = meshClass(u"Picture", {CIntBox(0, 0, 0, 1, 2, 1)});
    meshOwner(picture)->compile();
    // The gap at y 9 lies directly below the hit voxel at y 10, so only one of the picture's two
    // voxels has stone behind it.
    fill(CIntBox(20, 9, 10, 21, 10, 11), kAir);
    r = place(wall, hit(CIVector3(20, 10, 10), CVector3(-1, 0, 0), picture));
    EXPECT_FALSE(r.success);
    // The wall text is the short one: the hint about planks belongs to the ground refusal.
    EXPECT_EQ(messages(), std::vector<std::string>{"You can only place this on a flat surface"});
}

TEST_F(PlaceSystemTest, TheBoatStandsOnWaterWithoutTheSurfaceTest)
{
    // A lake: the stone below y 4 around (10, 3, 10) is water.
    for (int x = 6; x < 16; ++x)
        for (int z = 6; z < 16; ++z)
            for (int y = 1; y < 4; ++y) {
                // Water is not a block type here: the cell's type is air and the water amount says
                // what fills it. The loop stops at y 1, so the lake keeps a stone bottom at y 0.
                cell(x, y, z).setType(kAir);
                cell(x, y, z).setWaterAmount(8);
            }
    CPlaceGroundCeil boat;
    // Both systems are built with default arguments and get the same request, so this setting
    // alone explains why the boat is accepted and the ground object is not.
    boat.setFlatSurface(false);
    const SPlaceRequest request = hit(CIVector3(10, 3, 10), CVector3(0, 1, 0));
    EXPECT_TRUE(place(boat, request).success);
    EXPECT_FALSE(place(ground, request).success);
}

TEST_F(PlaceSystemTest, ObjectsRestOnOtherObjectsOnlyThroughSolidSides)
{
    VoxelMeshModul* table = meshClass(u"Table", {CIntBox(0, 0, 0, 1, 1, 1)});
    EntityInstance* t = objectOf(table);
    // The table fills voxel (10, 4, 10), so the hits below point at an object and not at stone,
    // and its solid info decides.
    table->placeEntity(t, CIVector3(10, 4, 10), 0);
    const SPlaceRequest onTop = hit(CIVector3(10, 4, 10), CVector3(0, 1, 0));
    EXPECT_FALSE(place(ground, onTop).success) << "no solid info";
    // Of the six flags only the fourth is on. It is the right side: the wall placement on the +x
    // face passes without further change and fails after setRight(false).
    qel_refptr<CVoxelSolidInfo> sides(new CVoxelSolidInfo(false, false, false, true, false, false));
    table->setVoxelSolidInfo(sides.get());
    EXPECT_FALSE(place(ground, onTop).success) << "the top is not solid";
    // The flag changes after the info was handed to the table, and the next placement sees it: the
    // table refers to this object and keeps no copy.
    sides->setTop(true);
    const SPlaceResult r = place(ground, onTop);
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.objectBox, CIntBox(10, 5, 10, 11, 6, 11));
    // A picture on the table's east face needs its Right side.
    EXPECT_TRUE(place(wall, hit(CIVector3(10, 4, 10), CVector3(1, 0, 0))).success);
    sides->setRight(false);
    EXPECT_FALSE(place(wall, hit(CIVector3(10, 4, 10), CVector3(1, 0, 0))).success);
}

TEST_F(PlaceSystemTest, BoxFlagsTurnWithTheOrientation)
{
    struct Case {
        uint32_t flags;
        // Entry i is the flags with their low four bits rotated right i + 1 times; bit 4 stays.
        // For 3: 0011 gives 1001 (9), 1100 (12), 0110 (6) and at i 3 again 0011.
        uint32_t turned[4];
    } cases[] = {{3, {9, 12, 6, 3}}, {5, {10, 5, 10, 5}}, {11, {13, 14, 7, 11}}, {0x13, {0x19, 0x1C, 0x16, 0x13}}};
    for (const Case& c : cases)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(CPlaceGroundCeil::turnBoxFlags(c.flags, i), c.turned[i]) << c.flags << " " << i;

    // Through a placement turned twice.
    CPlaceGroundCeil turned(true, false, 2, 3);
    const SPlaceResult r = place(turned, hit(CIVector3(10, 3, 10), CVector3(0, 1, 0)));
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.orientation, 2);
    // Flags 3 at orientation 2 give the third entry of the first row above, 6.
    EXPECT_EQ(r.boxFlags, 6);
}

TEST_F(PlaceSystemTest, OrientationsFollowTheViewAndTheTurn)
{
    lamp->setOrientationType(1);
    struct Case {
        CVector3 direction;
        // Added to the index from the view and wrapped into 0 to 3. A ray straight down has index
        // 0, so -1 gives 3; the ray (-1, -1, 1) has index 0 too, and 7 gives 3.
        int add;
        int index;
    } cases[] = {{{1, -1, 1}, 0, 1},  {{-1, -1, -1}, 0, 3}, {{1, -1, -1}, 0, 3}, {{-1, -1, 1}, 0, 0},
                 {{0, -1, 0}, 2, 2},  {{1, -1, 0}, 1, 3},   {{0, -1, 0}, -1, 3}, {{-1, -1, 1}, 7, 3}};
    for (const Case& c : cases) {
        CPlaceGroundCeil system(true, false, c.add);
        SPlaceRequest request = hit(CIVector3(10, 3, 10), CVector3(0, 1, 0));
        request.rayDirection = c.direction;
        const SPlaceResult r = place(system, request);
        EXPECT_TRUE(r.success);
        EXPECT_EQ(r.orientation, c.index) << c.direction.x << " " << c.direction.z << " + " << c.add;
    }
}

TEST_F(PlaceSystemTest, AMissingOrientationIsRefused)
{
    // The capture has to exist before the placement runs, or the logged line would be missed.
    testsupport::LogCapture log;
    VoxelMeshModul* single = meshClass(u"Single", {CIntBox(0, 0, 0, 1, 1, 1)});
    meshOwner(single)->compile();
    CPlaceWall turned;
    // The lamp is accepted at this same wall hit, so the refusal comes from asking for orientation
    // 1 of a class that has just orientation 0.
    turned.setAddToOrientation(1);
    EXPECT_FALSE(place(turned, hit(CIVector3(20, 6, 10), CVector3(-1, 0, 0), single)).success);
    EXPECT_TRUE(log.contains("no orientation 1"));
}

TEST_F(PlaceSystemTest, TheBaseSystemAcceptsWithAnAllZeroBox)
{
    CPlaceSystem base;
    const SPlaceResult r = place(base, hit(CIVector3(10, 3, 10), CVector3(0, 1, 0)));
    EXPECT_TRUE(r.success);
    // The base class reports success without working out a place, so success alone does not mean
    // that the boxes can be used.
    EXPECT_EQ(r.objectBox, CIntBox(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(r.orientation, 0);
    EXPECT_EQ(base.getClassName(), CQelString(u"CPlaceSystem"));
    EXPECT_EQ(wall.getClassName(), CQelString(u"CPlaceWall"));
    EXPECT_EQ(ground.getClassName(), CQelString(u"CPlaceGroundCeil"));
}

} // namespace
