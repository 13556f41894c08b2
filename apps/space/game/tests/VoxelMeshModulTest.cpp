// Voxel mesh objects: orientations, the free-place test, building objects
// into the voxel grid and out again, the spatial index, and the electronic
// state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "property/EntityInstanceProperty.h"
#include "server/NetInterfaces.h"
#include "server/Server.h"
#include "support/FiringLog.h"
#include "support/FixedValue.h"
#include "support/RegisteredEvent.h"
#include "support/VoxelMeshWorld.h"
#include "voxeltool/VoxelMeshEvents.h"
#include "voxeltool/VoxelMeshModul.h"

using namespace QelGame;

namespace {

// Adds to the shared voxel world a way to put an obstacle in front of the physics. The tests set
// up a class, place objects through its module, and then look at the cells, at the recorded
// network calls and at the server's index.
struct VoxelMeshModulTest : gametest::VoxelMeshWorld {
    // A body (world box) that the physics reports in the way of every box
    // it overlaps.
    void bodyAt(const CBox& body)
    {
        // The body is captured by value because the parameter is gone by the time the callback
        // runs. A second call replaces the first body, so only one stands in the way at a time.
        net->freeBox = [body](const CBox& b) {
            // True means free. The comparisons are strict, so boxes that merely touch do not
            // overlap: a box ending at x = 1.5 is free beside a body starting at 1.5.
            return !(b.m_min.x < body.m_max.x && body.m_min.x < b.m_max.x && b.m_min.y < body.m_max.y &&
                     body.m_min.y < b.m_max.y && b.m_min.z < body.m_max.z && body.m_min.z < b.m_max.z);
        };
    }
};

TEST_F(VoxelMeshModulTest, BoundingBoxesHoldTheOriginAndEveryBox)
{
    // Lies wholly on the negative side, so the maximum of the bounding box can be 0 only because
    // the origin is included.
    VoxelMeshBoxOrientation* below = orientationOf({CIntBox(-3, -2, -4, -1, -1, -2)});
    EXPECT_EQ(below->getBoundingBox(), CIntBox(-3, -2, -4, 0, 0, 0));
    // Without boxes just the origin is left, which gives an empty box.
    VoxelMeshBoxOrientation* none = orientationOf({});
    EXPECT_EQ(none->getBoundingBox(), CIntBox(0, 0, 0, 0, 0, 0));
    // The helper returns plain pointers. These references take the two orientations over and
    // release them at the end of the test.
    qel_refptr<VoxelMeshBoxOrientation> keep1(below), keep2(none);

    // Registration computes them for the module's orientations.
    VoxelMeshModul* mesh = meshClass(u"Shelf", {});
    // Added after the class was made, so the box can enter the result only through the computation
    // that compile() sets off.
    mesh->getOrientation(0)->addBox(new VoxelMeshBox(CIntBox(1, 1, 1, 3, 2, 5)));
    meshOwner(mesh)->compile();
    EXPECT_EQ(mesh->getFirstBoundingBox(), CIntBox(0, 0, 0, 3, 2, 5));
}

TEST_F(VoxelMeshModulTest, PerEntityStateAndWorldBoxes)
{
    VoxelMeshModul* mesh = meshClass(u"Chest", {CIntBox(0, 0, 0, 2, 1, 1), CIntBox(0, 1, 0, 1, 2, 1)}, 2);
    // Only orientation 1 gets an origin, so a result without the shift would reveal that the
    // entity's orientation was ignored.
    mesh->getOrientation(1)->setOrigin(CIVector3(1, 0, 0));
    qel_refptr<CVoxelSolidInfo> top(new CVoxelSolidInfo(true, false, false, false, false, false));
    mesh->setVoxelSolidInfo(top.get());
    // Two entities of one class: whatever is set on the first must leave the second at position
    // zero, orientation 0 and not instanced.
    EntityInstance* a = spawnInWorld(meshOwner(mesh));
    EntityInstance* b = spawnInWorld(meshOwner(mesh));
    mesh->setEntityPosition(a, CIVector3(5, 6, 7));
    mesh->setEntityOrientation(a, 1);
    mesh->setEntityInstanced(a, true);
    EXPECT_EQ(mesh->getEntityPosition(b), CIVector3(0, 0, 0));
    EXPECT_EQ(mesh->getEntityOrientation(b), 0);
    EXPECT_FALSE(mesh->isEntityInstanced(b));
    // Moved by position - origin.
    EXPECT_EQ(mesh->getWorldBox(a), CIntBox(4, 6, 7, 6, 8, 8));
    EXPECT_EQ(mesh->getVoxelBox(a), mesh->getWorldBox(a));
    std::vector<SVoxelWorldBox> boxes;
    mesh->getWorldBoxes(a, boxes);
    ASSERT_EQ(boxes.size(), 2u);
    // The second box, (0, 1, 0) to (1, 2, 1), is moved by the same (4, 6, 7). The order of the
    // boxes is kept.
    EXPECT_EQ(boxes[1].box, CIntBox(4, 7, 7, 5, 8, 8));
    EXPECT_EQ(boxes[1].solid, top.get());
    EXPECT_EQ(mesh->getElectronic_Position(a), CIVector3(4, 6, 7));
    // For orientation 0, whose origin was left alone, the position is simply the lower corner of
    // the box.
    EXPECT_EQ(mesh->getPositionForBox(0, CIntBox(3, 3, 3, 5, 5, 4)), CIVector3(3, 3, 3));
}

TEST_F(VoxelMeshModulTest, OrientationListKeepsOrderAndIgnoresAbsentEntries)
{
    VoxelMeshModul* mesh = meshClass(u"List", {});
    // These references keep the orientations alive after removal, so the pointer to the removed
    // one can still be looked up at the end.
    qel_refptr<VoxelMeshBoxOrientation> a(new VoxelMeshBoxOrientation()), b(new VoxelMeshBoxOrientation()),
        c(new VoxelMeshBoxOrientation());
    // A new mesh class already has an orientation of its own, which would shift the indices below
    // by one.
    mesh->clearOrientations();
    mesh->addOrientation(a.get());
    mesh->addOrientation(c.get());
    mesh->insertOrientation(1, b.get());
    EXPECT_EQ(mesh->indexOfOrientation(b.get()), 1);
    EXPECT_EQ(mesh->indexOfOrientation(c.get()), 2);
    mesh->removeOrientation(a.get());
    // The second removal finds nothing and must not take out a neighbour instead: the count of two
    // below depends on it.
    mesh->removeOrientation(a.get());
    EXPECT_EQ(mesh->getOrientationCount(), 2);
    EXPECT_EQ(mesh->getOrientation(0), b.get());
    EXPECT_EQ(mesh->getOrientation(5), nullptr);
    EXPECT_EQ(mesh->indexOfOrientation(a.get()), -1);
    mesh->deleteOrientation(7);
    EXPECT_EQ(mesh->getOrientationCount(), 2);
}

TEST_F(VoxelMeshModulTest, FacingOfADirectionOnlyForOrientationTypeOne)
{
    VoxelMeshModul* mesh = meshClass(u"Lamp", {});
    // With the default type the direction is ignored. The same direction gives 3 once the type is
    // 1.
    EXPECT_EQ(mesh->getOrientationForDirection(CVector3(0, 0, -1)), 0);
    mesh->setOrientationType(1);
    EXPECT_EQ(mesh->getOrientationForDirection(CVector3(0, 0, -1)), 3);
    EXPECT_EQ(mesh->getOrientationForDirection(CVector3(-1, 0, 0)), 0);
    EXPECT_EQ(mesh->getOrientationForDirection(CVector3(0, 0, 1)), 1);
    EXPECT_EQ(mesh->getOrientationForDirection(CVector3(1, 0, 0)), 2);
    // Nearly straight up: the x part is too small to choose a side, so the answer is 0 and not the
    // 2 that +x would give.
    EXPECT_EQ(mesh->getOrientationForDirection(CVector3(0.00005f, 1, 0)), 0);
}

// One voxel is a quarter unit: the box (4..6, 4..5, 4..5) is the world box
// (1..1.5, 1..1.25, 1..1.25).
TEST_F(VoxelMeshModulTest, BodiesNearTheBoxesBlockThePlace)
{
    VoxelMeshModul* mesh = meshClass(u"Bench", {CIntBox(0, 0, 0, 2, 1, 1)});
    meshOwner(mesh)->compile();
    const CIVector3 at(4, 4, 4);
    EXPECT_TRUE(mesh->isPlaceFree(user(), at, 0, nullptr));
    // A free place takes two physics tests, a narrow one and a wider one. The box ends at x = 1.5,
    // so their edges lie at 1.5 + 0.01 = 1.51 and 1.5 + 0.05 = 1.55.
    ASSERT_EQ(net->boxTests.size(), 2u);
    EXPECT_EQ(net->boxTests[0].groupMask, VOXEL_PLACECHECK);
    EXPECT_FLOAT_EQ(net->boxTests[0].box.m_max.x, 1.51f);
    EXPECT_FLOAT_EQ(net->boxTests[1].box.m_max.x, 1.55f);

    struct Case {
        float gap;
        bool free;
    } cases[] = {{0.009f, false}, {0.03f, false}, {0.049f, false}, {0.06f, true}};
    // A gap of 0.009 lies inside both margins, 0.03 and 0.049 are caught only by the wider test,
    // and 0.06 is beyond both.
    for (const Case& c : cases) {
        // A body beside the +x face at the gap.
        bodyAt(CBox(1.5f + c.gap, 1.0f, 1.0f, 2.0f, 1.25f, 1.25f));
        EXPECT_EQ(mesh->isPlaceFree(user(), at, 0, nullptr), c.free) << c.gap;
    }
}

TEST_F(VoxelMeshModulTest, LocksBlocksAndWaterMakeThePlaceNotFree)
{
    VoxelMeshModul* mesh = meshClass(u"Bed", {CIntBox(0, 0, 0, 2, 1, 2)});
    meshOwner(mesh)->compile();
    // The object covers x 8 to 10, y 8 to 9 and z 8 to 10, upper ends excluded, so both cells
    // changed below lie inside it.
    const CIVector3 at(8, 8, 8);
    EXPECT_TRUE(mesh->isPlaceFree(user(), at, 0, nullptr));
    EXPECT_FALSE(mesh->isPlaceFree(user(), at, 3, nullptr)) << "no such orientation";

    // Water alone does not block a place. It does so only once the class asks to be free of water.
    cell(9, 8, 9).setWaterAmount(1);
    EXPECT_TRUE(mesh->isPlaceFree(user(), at, 0, nullptr));
    mesh->setWaterFree(true);
    EXPECT_FALSE(mesh->isPlaceFree(user(), at, 0, nullptr));
    // Taken out again so that the next refusal can come only from the stone.
    cell(9, 8, 9).setWaterAmount(0);

    cell(8, 8, 8).setType(kStone);
    EXPECT_FALSE(mesh->isPlaceFree(user(), at, 0, nullptr));
    // The caller's array is read instead of the world when it covers the
    // object.
    qel_refptr<Array3DYContainer<TOstrelData>> air(new Array3DYContainer<TOstrelData>());
    // Covers 7 to 11, 7 to 10 and 7 to 11, one cell more than the object on each side. Its cells
    // are default air, so a free result shows that the stone in the world was not consulted.
    air->m_origin = CIVector3(7, 7, 7);
    air->m_array.setSize(4, 3, 4);
    net->voxelReads.clear();
    EXPECT_TRUE(mesh->isPlaceFree(user(), at, 0, air.get()));
    EXPECT_TRUE(net->voxelReads.empty());
    cell(8, 8, 8).setType(kAir);

    // The electronic lock concerns only classes with an electronic type. It is lifted and the type
    // reset before the general lock is set, so each refusal has a single cause.
    net->electronicLocked = [](const CIntBox&) { return true; };
    EXPECT_TRUE(mesh->isPlaceFree(user(), at, 0, nullptr)) << "not electronic";
    mesh->setElectronicType(3);
    EXPECT_FALSE(mesh->isPlaceFree(user(), at, 0, nullptr));
    net->electronicLocked = nullptr;
    net->locked = [](const CIntBox&) { return true; };
    mesh->setElectronicType(0);
    EXPECT_FALSE(mesh->isPlaceFree(user(), at, 0, nullptr));
}

TEST_F(VoxelMeshModulTest, PlacingWritesThePlaceholderAndFilesTheObject)
{
    // The two boxes form an L: the bounding box is 2 x 2 x 1, but its cell (1, 1, 0) belongs to
    // neither.
    VoxelMeshModul* mesh = meshClass(u"Chest", {CIntBox(0, 0, 0, 2, 1, 1), CIntBox(0, 1, 0, 1, 2, 1)});
    mesh->getOrientation(0)->setModelShift(CVector3(0.25f, 0, 0.125f));
    mesh->getOrientation(0)->setModelRotation(CVector3(0, 90, 0));
    EntityInstance* chest = objectOf(mesh);
    cell(5, 5, 5).setData2(77); // the neighbour keeps its voxel

    mesh->placeEntity(chest, CIVector3(3, 4, 5), 0);
    EXPECT_EQ(chest->getEntityState(), esWorld);
    EXPECT_TRUE(mesh->isEntityInstanced(chest));
    EXPECT_EQ(countType(CIntBox(3, 4, 5, 5, 5, 6), VoxelMeshModul::placeholderType), 2);
    EXPECT_EQ(cell(3, 5, 5).getType(), VoxelMeshModul::placeholderType);
    // The empty corner of the L: inside the bounding box but in no box, so it must stay as it was.
    EXPECT_EQ(cell(4, 5, 5).getType(), 0u);
    EXPECT_EQ(cell(5, 5, 5).getData2(), 77u);
    // One write covers the whole bounding box instead of one per box, which is why untouched cells
    // within it have to keep their contents.
    ASSERT_EQ(net->voxelWrites.size(), 1u);
    EXPECT_EQ(net->voxelWrites[0].box, CIntBox(3, 4, 5, 5, 6, 6));
    EXPECT_EQ(net->voxelWrites[0].mode, 5);
    EXPECT_EQ(gameServer()->ostrel_searchInVoxelStructure(CIVector3(4, 4, 5)), chest);
    // A quarter unit per voxel plus the model shift: 3 / 4 + 0.25 = 1, 4 / 4 + 0 = 1 and 5 / 4 +
    // 0.125 = 1.375.
    const CVector3 p = chest->ei_getPosition();
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 1.0f);
    EXPECT_FLOAT_EQ(p.z, 1.375f);
    EXPECT_FLOAT_EQ(chest->ei_getRotation().angles.y, 90.0f);

    mesh->removeVoxels(chest);
    EXPECT_FALSE(mesh->isEntityInstanced(chest));
    EXPECT_EQ(countType(CIntBox(0, 0, 0, 32, 32, 32), VoxelMeshModul::placeholderType), 0);
    EXPECT_EQ(gameServer()->ostrel_searchInVoxelStructure(CIVector3(4, 4, 5)), nullptr);
}

TEST_F(VoxelMeshModulTest, TemplateCellsAreWrittenAndRemovedToAir)
{
    VoxelMeshModul* mesh = meshClass(u"Statue", {CIntBox(0, 0, 0, 1, 2, 1)});
    qel_refptr<Array3DYContainer<TOstrelData>> form(new Array3DYContainer<TOstrelData>());
    // Only the upper of the two cells is filled. The lower keeps its default value and shows what
    // an empty template cell does.
    form->m_array.setSize(1, 2, 1);
    TOstrelData stone;
    stone.setType(kStone);
    stone.setWaterAmount(2);
    form->setData(CIVector3(0, 1, 0), stone);
    mesh->getOrientation(0)->setVoxelTemplate(form.get());
    EntityInstance* statue = objectOf(mesh);
    mesh->placeEntity(statue, CIVector3(10, 10, 10), 0);
    // The whole cell is compared, so the water amount has to arrive along with the type.
    EXPECT_EQ(cell(10, 11, 10), stone);
    // With a template, its cells are written as they are, so an empty one stays air and gets no
    // placeholder.
    EXPECT_EQ(cell(10, 10, 10), TOstrelData());
    mesh->removeVoxels(statue);
    EXPECT_EQ(cell(10, 11, 10), TOstrelData());
}

TEST_F(VoxelMeshModulTest, LockedAreasAreNeitherWrittenNorCleared)
{
    testsupport::LogCapture log;
    VoxelMeshModul* mesh = meshClass(u"Chest", {CIntBox(0, 0, 0, 1, 1, 1)});
    EntityInstance* chest = objectOf(mesh);
    mesh->placeEntity(chest, CIVector3(2, 2, 2), 0);
    net->voxelWrites.clear();
    net->locked = [](const CIntBox&) { return true; };
    // A refused removal leaves everything standing: the voxels are still there, so the object must
    // go on counting as built in.
    mesh->removeVoxels(chest);
    EXPECT_TRUE(net->voxelWrites.empty());
    EXPECT_TRUE(mesh->isEntityInstanced(chest));
    EXPECT_EQ(cell(2, 2, 2).getType(), VoxelMeshModul::placeholderType);
    EntityInstance* other = objectOf(mesh);
    mesh->placeEntity(other, CIVector3(6, 2, 2), 0);
    EXPECT_TRUE(net->voxelWrites.empty());
    EXPECT_FALSE(mesh->isEntityInstanced(other));
    EXPECT_TRUE(log.contains("locked"));
}

TEST_F(VoxelMeshModulTest, ObjectsWithoutVoxelsOrBoxes)
{
    // The boat floats: instanced without voxels or filing.
    VoxelMeshModul* boat = meshClass(u"Boat", {CIntBox(0, 0, 0, 4, 2, 8)});
    // Turns off the grid for this class: no cell is read or written and nothing enters the index,
    // yet the object still counts as instanced.
    boat->setWriteVoxels(false);
    EntityInstance* b = objectOf(boat);
    boat->placeEntity(b, CIVector3(4, 4, 4), 0);
    EXPECT_TRUE(boat->isEntityInstanced(b));
    EXPECT_TRUE(net->voxelWrites.empty());
    EXPECT_TRUE(net->voxelReads.empty());
    EXPECT_FALSE(gameServer()->getVoxelBoxes().isFiled(b));

    // Writing and no boxes: filed with its bounding box, nothing changed.
    VoxelMeshModul* ghost = meshClass(u"Marker", {});
    EntityInstance* g = objectOf(ghost);
    // Set by hand because the computed one would be empty without boxes, and the object is filed
    // by this box.
    ghost->getOrientation(0)->setBoundingBox(CIntBox(0, 0, 0, 1, 1, 1));
    ghost->placeEntity(g, CIVector3(20, 20, 20), 0);
    EXPECT_TRUE(ghost->isEntityInstanced(g));
    EXPECT_TRUE(gameServer()->getVoxelBoxes().isFiled(g));
    EXPECT_EQ(countType(CIntBox(0, 0, 0, 32, 32, 32), 0), 32 * 32 * 32);
}

TEST_F(VoxelMeshModulTest, FlatGroundNeedsBlocksUnderTheWholeObject)
{
    VoxelMeshModul* mesh = meshClass(u"Table", {CIntBox(0, 0, 0, 2, 2, 2)});
    meshOwner(mesh)->compile();
    // Fills only half of the ground: at height 3 the object stands on x 4 to 6 and z 4 to 6, and
    // this covers z 4 alone.
    fill(CIntBox(4, 3, 4, 6, 4, 5), kStone);
    EXPECT_FALSE(mesh->hasFlatGround(user(), CIVector3(4, 4, 4), 0, nullptr));
    // The other half is of another type, which shows that the ground need not be uniform.
    fill(CIntBox(4, 3, 5, 6, 4, 6), kDirt);
    EXPECT_TRUE(mesh->hasFlatGround(user(), CIVector3(4, 4, 4), 0, nullptr));
    net->locked = [](const CIntBox&) { return true; };
    EXPECT_FALSE(mesh->hasFlatGround(user(), CIVector3(4, 4, 4), 0, nullptr));
}

TEST_F(VoxelMeshModulTest, LoadingFilesAndDestroyingForgetsButKeepsTheVoxels)
{
    VoxelMeshModul* mesh = meshClass(u"Lamp", {CIntBox(0, 0, 0, 1, 2, 1)});
    mesh->setElectronicType(2);
    EntityInstance* lamp = objectOf(mesh);
    // Sets the state directly, as if it had been restored, without placing. No voxels are written,
    // so only the filing by afterLoad() is tested.
    mesh->setEntityPosition(lamp, CIVector3(7, 7, 7));
    mesh->afterLoad(lamp);
    EXPECT_FALSE(gameServer()->getVoxelBoxes().isFiled(lamp)) << "not instanced";
    mesh->setEntityInstanced(lamp, true);
    mesh->afterLoad(lamp);
    EXPECT_EQ(gameServer()->ostrel_searchInVoxelStructure(CIVector3(7, 8, 7)), lamp);
    // An object with an electronic type is also kept in the list of block entities, and destroying
    // it has to clear both.
    EXPECT_EQ(gameServer()->getVoxelBoxes().getBlockEntityCount(), 1);

    fill(CIntBox(7, 7, 7, 8, 9, 8), VoxelMeshModul::placeholderType);
    // Unlike removeVoxels(), this takes the object out of the index but leaves its cells in the
    // grid.
    mesh->destroyEntity(lamp);
    EXPECT_FALSE(gameServer()->getVoxelBoxes().isFiled(lamp));
    EXPECT_EQ(gameServer()->getVoxelBoxes().getBlockEntityCount(), 0);
    EXPECT_EQ(countType(CIntBox(7, 7, 7, 8, 9, 8), VoxelMeshModul::placeholderType), 2);
}

struct ElectronicTest : VoxelMeshModulTest {
    void SetUp() override
    {
        // Must come first, since the mesh class below is made in the world that the base sets up.
        VoxelMeshModulTest::SetUp();
        mesh = meshClass(u"Lamp", {CIntBox(0, 0, 0, 1, 1, 1)});
        // A wire box directly below the object. Its tag 7 comes back as "#7" in the recorded
        // network calls.
        mesh->getOrientation(0)->addWireBox(new VoxelMeshBox(CIntBox(0, -1, 0, 1, 0, 1)));
        mesh->getOrientation(0)->getWireBox(0)->setTag(7);
        mesh->setElectronicType(VoxelMeshModul::switchKind);
        log.watch(mesh->getElectronicChangedEvent(), mesh, "changed");
        log.watch(mesh->getElectronicOnEvent(), mesh, "on");
        log.watch(mesh->getElectronicOffEvent(), mesh, "off");
    }
    // The object, made once the test has set its class up.
    EntityInstance* object()
    {
        if (!entity)
            entity = objectOf(mesh);
        return entity;
    }
    // The address is fixed, so the state reaches the object only if it was placed at (2, 3, 4).
    void driveNode(uint64_t state) { net->electronicStates[{2, 3, 4, VoxelMeshModul::electronicStateCommand}] = state; }

    VoxelMeshModul* mesh = nullptr;
    EntityInstance* entity = nullptr;
    gametest::FiringLog log;
};

TEST_F(ElectronicTest, AnUnwiredLampUsesItsOwnStateUntilTheNetworkDrivesIt)
{
    mesh->setElectronicType(1);
    gametest::FixedValue<int> lit(1);
    mesh->setUseOwnState(true);
    mesh->setOwnStateSource(&lit);
    mesh->placeEntity(object(), CIVector3(2, 3, 4), 0);
    EXPECT_TRUE(mesh->getElectronic_BoolState(object()));
    EXPECT_EQ(mesh->getElectronic_IntStateSource()->getValue(object()), 1);
    // Bit 32 says that the network drives the node, and the low 32 bits hold the state. Driven
    // with state 0 therefore beats the object's own state of 1, and the next value reads as 3.
    driveNode(uint64_t(1) << 32); // driven, state 0
    EXPECT_FALSE(mesh->getElectronic_BoolStateSource()->getValue(object()));
    driveNode((uint64_t(1) << 32) | 3u);
    EXPECT_EQ(mesh->getElectronic_IntState(object()), 3);
    mesh->setUseOwnState(false);
    driveNode(0);
    EXPECT_FALSE(mesh->getElectronic_BoolState(object()));
    // An object that is not built in reads as off, even though its node now reports 5.
    mesh->setEntityInstanced(object(), false);
    driveNode(5);
    EXPECT_FALSE(mesh->getElectronic_BoolState(object()));
    EXPECT_EQ(mesh->getElectronic_IntState(object()), 0);
}

TEST_F(ElectronicTest, BuildingAndCollectingWireTheNode)
{
    mesh->placeEntity(object(), CIVector3(2, 3, 4), 0);
    EXPECT_EQ(gameServer()->getBlockEntity(CIVector3(2, 3, 4)), object());
    mesh->removeVoxels(object());
    // The wire box (0, -1, 0) to (1, 0, 1) moved by (2, 3, 4) gives 2 2 4 to 3 3 5. Taking down
    // runs in reverse: the wire goes before the node it hangs on.
    const std::vector<std::string> calls = {"addNode 2 3 4 5", "addWire 2 2 4 3 3 5 @2 3 4 #7",
                                            "removeWire 2 2 4 3 3 5 @2 3 4 #7", "removeNode 2 3 4"};
    EXPECT_EQ(net->electronicCalls, calls);
    EXPECT_EQ(gameServer()->getVoxelBoxes().getBlockEntityCount(), 0);
}

TEST_F(ElectronicTest, TheSwitchSendsItsStateAndFiresTheEvents)
{
    // Registered on the class before object() makes the entity, and it then holds the switch state
    // that the mesh reads.
    auto* state = new EntityInstanceBoolProperty(meshOwner(mesh));
    state->setName(u"boolinst");
    meshOwner(mesh)->registerModul(state);
    mesh->setSwitchStateSource(state);
    mesh->placeEntity(object(), CIVector3(2, 3, 4), 0);
    // Building already made calls and may have fired events. Both records are emptied so that only
    // the switching is compared.
    net->electronicCalls.clear();
    log.firings.clear();

    mesh->setSwitchState(object(), true);
    EXPECT_TRUE(mesh->getSwitchState(object()));
    // The recording network computes nothing, so the state that the command would bring about is
    // set by hand before the update.
    driveNode(1);
    qel_refptr<Event> flip(new Event_VoxelMeshModul_updateElectronic_Switch());
    flip->directCall(object(), object(), mesh);
    EXPECT_EQ(net->electronicCalls, std::vector<std::string>{"command 2 3 4 100 1"});
    EXPECT_EQ(log.names(), (std::vector<std::string>{"changed", "on"}));

    log.firings.clear();
    driveNode(0);
    // When only the network state changes, the update fires the events without sending a switch
    // command.
    mesh->updateElectronic_State(object());
    EXPECT_EQ(log.names(), (std::vector<std::string>{"changed", "off"}));
}

TEST_F(ElectronicTest, SwitchUpdatesOfOtherObjectsChangeNothing)
{
    mesh->updateElectronic_Switch(object()); // not built in
    // Type 1 is not the switch kind, so even when built in, the object must neither send a command
    // nor fire an event.
    mesh->setElectronicType(1);
    mesh->placeEntity(object(), CIVector3(2, 3, 4), 0);
    net->electronicCalls.clear();
    log.firings.clear();
    mesh->updateElectronic_Switch(object());
    EXPECT_TRUE(net->electronicCalls.empty());
    EXPECT_TRUE(log.firings.empty());
}

TEST(VoxelMeshEvents, TheSwitchEventIsRegistered)
{
    gametest::expectRegisteredEvent(13205, "Event_VoxelMeshModul_updateElectronic_Switch");
}

} // namespace
