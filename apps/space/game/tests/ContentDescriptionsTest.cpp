// The content description records: their class names and defaults, the
// block description's fields, the list accessors of the voxel-mesh
// descriptions (checked indexes, counted references, the growth rule) and
// the orientation generators as members of the description.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "content/ContentDescriptions.h"
#include "content/VoxelMeshDescription.h"
#include "core/RefPtr.h"
#include "text/TextConvert.h"
#include "voxeltool/VoxelBlockDescription.h"

using namespace QelGame;

namespace {

// Compares the corners separately, so a failure shows which one is off. It is reported at the
// lines in here and does not stop the calling test.
void expectBox(const CIntBox& box, const CIntBox& expected)
{
    EXPECT_EQ(box.m_min, expected.m_min);
    EXPECT_EQ(box.m_max, expected.m_max);
}

} // namespace

TEST(ContentDescriptionsTest, EveryKindNamesItsClassAndTheVoxelMeshDefaultsHoldForTheSpecialisedKinds)
{
    std::vector<std::pair<qel_refptr<ReferenceADR>, std::string>> kinds = {
        {new CBaseEntityDescription(), "CBaseEntityDescription"},
        {new CVoxelBlockDescription(), "CVoxelBlockDescription"},
        {new CVoxelToolDescription(), "CVoxelToolDescription"},
        {new CVoxelShapeDescription(), "CVoxelShapeDescription"},
        {new CVoxelMeshDescription_MeshBox(), "CVoxelMeshDescription_MeshBox"},
        {new CVoxelMeshDescription_Orientation(), "CVoxelMeshDescription_Orientation"},
        {new CVoxelMeshDescription(), "CVoxelMeshDescription"},
        {new CVoxelMeshDescription_Door(), "CVoxelMeshDescription_Door"},
        {new CVoxelMeshDescription_Sign(), "CVoxelMeshDescription_Sign"},
        {new CVoxelMeshDescription_ConstructionSet(), "CVoxelMeshDescription_ConstructionSet"},
        {new CVoxelMeshDescription_Detonator(), "CVoxelMeshDescription_Detonator"},
        {new CVoxelMeshDescription_Ladder(), "CVoxelMeshDescription_Ladder"},
        {new CVoxelMeshDescription_Boat(), "CVoxelMeshDescription_Boat"},
        {new CVoxelMeshDescription_Chest(), "CVoxelMeshDescription_Chest"},
        {new CVoxelMeshDescription_Light(), "CVoxelMeshDescription_Light"},
    };
    // The name is asked through the common base type, so each kind has to answer for its real
    // class. One that did not override getClassName would answer with the name of its base.
    for (auto& [object, name] : kinds)
        EXPECT_EQ(toUtf8(object->getClassName()), name);

    qel_refptr<CVoxelMeshDescription_Ladder> ladder(new CVoxelMeshDescription_Ladder());
    EXPECT_EQ(ladder->getLadder_End(), CVector3(0, 1, 0));
    EXPECT_EQ(ladder->getMode(), 1);
    EXPECT_FLOAT_EQ(ladder->getGameRules_Health(), 100.0f);
    EXPECT_FLOAT_EQ(ladder->getUseDistance(), 4.0f);
    EXPECT_FLOAT_EQ(ladder->getExpandBox(), 0.0f);
    EXPECT_TRUE(ladder->getGameRules_OnlyFireDamage());
    EXPECT_EQ(ladder->getOrientationsCount(), 0);
    EXPECT_EQ(ladder->getPlaceMode(), nullptr);
    EXPECT_TRUE(ladder->getIsItem());
    EXPECT_FLOAT_EQ(ladder->getMaxDistance(), 64.0f);
    // The ladder does not take the value over: after setting true the getter still answers false.
    ladder->setNeedFlatGround(true);
    EXPECT_FALSE(ladder->getNeedFlatGround());

    qel_refptr<CVoxelMeshDescription_Light> light(new CVoxelMeshDescription_Light());
    EXPECT_EQ(light->getLight_Attenuation(), CVector3(0, 0, 0.1f));
    EXPECT_TRUE(light->getLight_Shadow());
    qel_refptr<CVoxelMeshDescription_Door> door(new CVoxelMeshDescription_Door());
    EXPECT_DOUBLE_EQ(door->getDoor_SoundDuration(), 2.0);
    EXPECT_EQ(door->getDoor_End(), CVector3(0, 1, 0));
    qel_refptr<CVoxelMeshDescription_Sign> sign(new CVoxelMeshDescription_Sign());
    // Only the sum is fixed here. The two values may differ as long as they add up to 256.
    EXPECT_EQ(sign->getSign_ValueA() + sign->getSign_ValueB(), 256);
    EXPECT_FLOAT_EQ(qel_refptr<CVoxelMeshDescription_Chest>(new CVoxelMeshDescription_Chest())->getChest_MaxWeight(),
                    250.0f);
    EXPECT_FLOAT_EQ(qel_refptr<CVoxelToolDescription>(new CVoxelToolDescription())->getStrength(), 1.0f);

    // The three box constructors.
    expectBox(CVoxelMeshDescription_MeshBox().getBox(), CIntBox(0, 0, 0, 4, 4, 4));
    // This constructor takes one corner and a kind, and the box reaches one unit further on each
    // axis: from (2, 3, 4) to (3, 4, 5).
    qel_refptr<CVoxelMeshDescription_MeshBox> unit(new CVoxelMeshDescription_MeshBox(CIVector3(2, 3, 4), 2));
    expectBox(unit->getBox(), CIntBox(2, 3, 4, 3, 4, 5));
    EXPECT_EQ(unit->getBoxKind(), 2);
}

TEST(ContentDescriptionsTest, TheBlockDescriptionStartsWithItsOwnToolValuesAndTheContentDefaults)
{
    qel_refptr<CVoxelBlockDescription> a(new CVoxelBlockDescription()), b(new CVoxelBlockDescription());
    ASSERT_NE(a->getToolInfo(), nullptr);
    // Each description makes its own record. With a shared one, changing the tool values of one
    // block would change them for the others.
    EXPECT_NE(a->getToolInfo(), b->getToolInfo());
    for (int kind = 0; kind < COstrelToolInfo::kEntryCount; ++kind) {
        EXPECT_EQ(a->getToolInfo()->getEntry(kind).m_mode, 0);
        EXPECT_EQ(a->getToolInfo()->getEntry(kind).m_breakpropability, 0.0f);
    }
    EXPECT_FLOAT_EQ(a->getHealth(), 100.0f);
    EXPECT_EQ(a->getRegisterMode(), 1);
    EXPECT_TRUE(a->getUserPlaceAble());
    EXPECT_TRUE(a->getCollision() && a->getBlockSnow() && a->getTotalFilled());
    EXPECT_FALSE(a->getNoPenShape() || a->getCanTakeLiquid() || a->getDeleteOnPickUp() || a->getBurnAble());
    EXPECT_EQ(a->getPickUpBlockType(), 37);
    EXPECT_FLOAT_EQ(a->getExplosionResistance(), 4.0f);
    EXPECT_EQ(a->getFireIncrease(), 1);
    EXPECT_FLOAT_EQ(a->getFireGrowChance(), 0.5f);
    EXPECT_EQ(a->getFireSpread(), 1);
    EXPECT_EQ(a->getHeatDecrease(), 4);
    EXPECT_EQ(a->getSmeltingResult(), 37);
    EXPECT_FLOAT_EQ(a->getSmeltingChance(), 0.25f);

    // Replacing the tool values lets the old record go.
    qel_refptr<COstrelToolInfo> own(a->getToolInfo()), shared(new COstrelToolInfo());
    a->setToolInfo(shared.get());
    EXPECT_EQ(own->getRefCount(), 1);
    EXPECT_EQ(shared->getRefCount(), 2);
}

// The same accessors on the three lists: the orientations of a voxel-mesh
// description and the two box lists of an orientation.
TEST(ContentDescriptionsTest, TheThreeListsCheckTheirIndexCountReferencesAndFollowTheGrowthRule)
{
    // One row of functions per list, so that the same steps run on all three. The elements pass
    // through as ReferenceADR and are cast back without a check, so a row must be given only
    // elements from its own make or null.
    struct List {
        const char* name;
        std::function<ReferenceADR*()> make;
        std::function<void(ReferenceADR*)> add;
        std::function<bool(int, ReferenceADR*)> insert;
        std::function<ReferenceADR*(int)> get;
        std::function<int()> count;
        std::function<int(ReferenceADR*)> indexOf;
        std::function<bool(ReferenceADR*)> remove;
        std::function<bool(int)> erase;
        std::function<void()> clear;
        std::function<int()> capacity;
    };
    // The functions below capture these two by reference, so both must outlive the table. The two
    // box lists belong to the same orientation but hold separate entries.
    qel_refptr<CVoxelMeshDescription> mesh(new CVoxelMeshDescription());
    qel_refptr<CVoxelMeshDescription_Orientation> o(new CVoxelMeshDescription_Orientation());
    using Or = CVoxelMeshDescription_Orientation;
    using Box = CVoxelMeshDescription_MeshBox;
    const std::vector<List> lists = {
        {"Orientations", [] { return new Or(); }, [&](ReferenceADR* e) { mesh->addOrientations(static_cast<Or*>(e)); },
         [&](int i, ReferenceADR* e) { return mesh->insertOrientations(i, static_cast<Or*>(e)); },
         [&](int i) { return mesh->getOrientations(i); }, [&] { return mesh->getOrientationsCount(); },
         [&](ReferenceADR* e) { return mesh->indexOfOrientations(static_cast<Or*>(e)); },
         [&](ReferenceADR* e) { return mesh->removeOrientations(static_cast<Or*>(e)); },
         [&](int i) { return mesh->deleteOrientations(i); }, [&] { mesh->clearOrientations(); },
         [&] { return mesh->getOrientationsList().getCapacity(); }},
        {"Box", [] { return new Box(); }, [&](ReferenceADR* e) { o->addBox(static_cast<Box*>(e)); },
         [&](int i, ReferenceADR* e) { return o->insertBox(i, static_cast<Box*>(e)); },
         [&](int i) { return o->getBox(i); }, [&] { return o->getBoxCount(); },
         [&](ReferenceADR* e) { return o->indexOfBox(static_cast<Box*>(e)); },
         [&](ReferenceADR* e) { return o->removeBox(static_cast<Box*>(e)); }, [&](int i) { return o->deleteBox(i); },
         [&] { o->clearBox(); }, [&] { return o->getBoxList().getCapacity(); }},
        {"ConnectorBox", [] { return new Box(); }, [&](ReferenceADR* e) { o->addConnectorBox(static_cast<Box*>(e)); },
         [&](int i, ReferenceADR* e) { return o->insertConnectorBox(i, static_cast<Box*>(e)); },
         [&](int i) { return o->getConnectorBox(i); }, [&] { return o->getConnectorBoxCount(); },
         [&](ReferenceADR* e) { return o->indexOfConnectorBox(static_cast<Box*>(e)); },
         [&](ReferenceADR* e) { return o->removeConnectorBox(static_cast<Box*>(e)); },
         [&](int i) { return o->deleteConnectorBox(i); }, [&] { o->clearConnectorBox(); },
         [&] { return o->getConnectorBoxList().getCapacity(); }},
    };
    for (const List& l : lists) {
        SCOPED_TRACE(l.name);
        qel_refptr<ReferenceADR> a(l.make()), b(l.make()), stranger(l.make());
        l.add(a.get());
        l.add(nullptr);
        l.add(a.get());
        EXPECT_EQ(l.count(), 3);
        // One reference from the test and one for each of the two entries. The same element may
        // stand in a list twice, and a null entry takes a place of its own.
        EXPECT_EQ(a->getRefCount(), 3);
        EXPECT_EQ(l.get(1), nullptr);
        EXPECT_EQ(l.indexOf(stranger.get()), -1);
        EXPECT_EQ(l.get(-1), nullptr);
        EXPECT_EQ(l.get(3), nullptr);
        // Nothing changes outside the list or for an element not in it.
        EXPECT_FALSE(l.erase(3));
        // The list has three entries, so 4 lies beyond even the position behind the last one. The
        // refused insert must not take a reference on b either, which its final count of 1
        // confirms.
        EXPECT_FALSE(l.insert(4, b.get()));
        EXPECT_FALSE(l.remove(stranger.get()));
        EXPECT_EQ(l.count(), 3);
        // The order is now b, a, null, a, which puts the first a at index 1.
        EXPECT_TRUE(l.insert(0, b.get()));
        EXPECT_EQ(l.get(0), b.get());
        EXPECT_EQ(l.indexOf(a.get()), 1);
        // Removes the first match only. What is left is b, null, a, so a is now found at index 2
        // and has lost one of its three references.
        EXPECT_TRUE(l.remove(a.get()));
        EXPECT_EQ(l.indexOf(a.get()), 2);
        EXPECT_EQ(a->getRefCount(), 2);
        EXPECT_TRUE(l.erase(0));
        EXPECT_EQ(b->getRefCount(), 1);
        // Clearing gives back the storage as well as the references, so the growth check below
        // starts from a capacity of 0.
        l.clear();
        EXPECT_EQ(l.count(), 0);
        EXPECT_EQ(l.capacity(), 0);
        EXPECT_EQ(a->getRefCount(), 1);
        // Storage grows to the count plus 20 and shrinks once more than 40
        // slots stand unused.
        std::vector<qel_refptr<ReferenceADR>> many;
        // The vector keeps a reference to every element, so the erasing below changes the list
        // without destroying the elements.
        for (int i = 0; i < 45; ++i) {
            many.emplace_back(l.make());
            l.add(many.back().get());
        }
        // The first element makes 1 + 20 = 21 slots, the 22nd makes 42 and the 43rd makes 63,
        // which is enough for all 45.
        EXPECT_EQ(l.capacity(), 63);
        for (int i = 0; i < 44; ++i)
            l.erase(0);
        EXPECT_EQ(l.count(), 1);
        // With 22 entries left, 63 - 22 = 41 slots are unused and the storage shrinks to 22 + 20 =
        // 42. With one entry left, 42 - 1 = 41 are unused again, and it shrinks to 21.
        EXPECT_EQ(l.capacity(), 21);
        l.clear();
    }
}

TEST(ContentDescriptionsTest, TheGeneratorMembersAppendTurnedOrientationsAndSetTheOrientationType)
{
    qel_refptr<CVoxelMeshDescription> d(new CVoxelMeshDescription());
    d->createAuto4Corner(CIntBox(0, 0, 0, 1, 1, 3));
    ASSERT_EQ(d->getOrientationsCount(), 4);
    EXPECT_EQ(d->getOrientationType(), 1);
    // Each quarter turn maps (x, z) to (z, -x). The first box spans x 0 to 1 and z 0 to 3, so the
    // second spans x 0 to 3 and z -1 to 0. The sign change swaps the ends of an axis, so the
    // corners have to be sorted again for min to stay below max.
    const CIntBox boxes[4] = {CIntBox(0, 0, 0, 1, 1, 3), CIntBox(0, 0, -1, 3, 1, 0), CIntBox(-1, 0, -3, 0, 1, 0),
                              CIntBox(-3, 0, 0, 0, 1, 1)};
    for (int k = 0; k < 4; ++k) {
        CVoxelMeshDescription_Orientation* o = d->getOrientations(k);
        ASSERT_EQ(o->getBoxCount(), 1);
        expectBox(o->getBox(0)->getBox(), boxes[k]);
        // The orientation holds the only reference, so no box is shared between two of the four.
        EXPECT_EQ(o->getBox(0)->getRefCount(), 1);
        EXPECT_EQ(o->getModelRotation(), CVector3(0, float(90 * k), 0));
        EXPECT_EQ(o->getOrigin(), CIVector3(0, 0, 0));
        EXPECT_EQ(o->getVoxelData(), nullptr);
    }

    // Origin, voxel cells and connector boxes.
    qel_refptr<Array3DYContainer<TOstrelData>> cells(new Array3DYContainer<TOstrelData>());
    cells->m_origin = CIVector3(5, 6, 7);
    cells->m_array.setSize(CIVector3(2, 3, 4));
    // Marks one cell, the last one on each axis, so that its place can be followed through the
    // turn below.
    cells->m_array.get(1, 2, 3) = TOstrelData(77, 0, 0);
    MeshBoxList connectors;
    connectors.pushBack(new CVoxelMeshDescription_MeshBox(CIntBox(0, 0, 0, 1, 1, 1), 2));
    d->createAuto4Orientations(CIntBox(0, 0, 0, 2, 3, 4), CIVector3(1, 0, 2), CVector3(0, 0, 0), cells.get(),
                               &connectors);
    // The generators append: the four orientations of the first call stay at 0 to 3, and the new
    // ones follow at 4 to 7.
    ASSERT_EQ(d->getOrientationsCount(), 8);
    // The call writes to the array it was given: the origin (5, 6, 7) is replaced by the lower
    // corner of the box.
    EXPECT_EQ(cells->m_origin, CIVector3(0, 0, 0));
    // The origins turn the other way round from the boxes, with (x, z) going to (-z, x): (1, 2)
    // becomes (-2, 1), then (-1, -2), then (2, -1).
    const CIVector3 origins[4] = {CIVector3(1, 0, 2), CIVector3(-2, 0, 1), CIVector3(-1, 0, -2), CIVector3(2, 0, -1)};
    for (int k = 0; k < 4; ++k) {
        CVoxelMeshDescription_Orientation* o = d->getOrientations(4 + k);
        EXPECT_EQ(o->getOrigin(), origins[k]);
        ASSERT_EQ(o->getConnectorBoxCount(), 1);
        EXPECT_EQ(o->getConnectorBox(0)->getBoxKind(), 2);
        ASSERT_NE(o->getVoxelData(), nullptr);
        // Each orientation has its own array, held by nobody else, and not the one passed in.
        // Later changes to the caller's cells therefore do not reach the description.
        EXPECT_NE(o->getVoxelData(), cells.get());
        EXPECT_EQ(o->getVoxelData()->getRefCount(), 1);
    }
    Array3DYContainer<TOstrelData>* turned = d->getOrientations(5)->getVoxelData();
    // The box spans x 0 to 2 and z 0 to 4. After one turn it spans x 0 to 4 and z -2 to 0, which
    // gives this origin and swaps the sizes 2 and 4.
    EXPECT_EQ(turned->m_origin, CIVector3(0, 0, -2));
    EXPECT_EQ(turned->m_array.size(), CIVector3(4, 3, 2));
    // A cell fills a whole unit, so its index turns to (z, -1 - x) and not to (z, -x): the marked
    // cell (1, 2, 3) lands at x 3, y 2, z -2. getData takes the position with the origin included,
    // unlike the plain index used with m_array above.
    EXPECT_EQ(turned->getData(CIVector3(3, 2, -2)).getData1(), 77u);

    // The single orientation moves the array but keeps no cells.
    d->createAutoOrientations(CIntBox(1, 1, 1, 2, 2, 2), CIVector3(0, 0, 0), CVector3(0.5f, 0, 0), cells.get());
    ASSERT_EQ(d->getOrientationsCount(), 9);
    // The type follows the latest call, so it goes back from 1 to 0 although the eight turned
    // orientations are still in the list.
    EXPECT_EQ(d->getOrientationType(), 0);
    EXPECT_EQ(cells->m_origin, CIVector3(1, 1, 1));
    EXPECT_EQ(d->getOrientations(8)->getVoxelData(), nullptr);
    EXPECT_EQ(d->getOrientations(8)->getModelShift(), CVector3(0.5f, 0, 0));

    // Several boxes in each of the four.
    d->clearOrientations();
    // Both boxes go into each orientation, so the result is four orientations with two boxes and
    // not eight with one. The list was cleared first because the call would otherwise append to
    // the nine already there.
    d->createAuto4CornerMulti({CIntBox(0, 0, 0, 1, 1, 1), CIntBox(0, 1, 0, 1, 2, 1)});
    ASSERT_EQ(d->getOrientationsCount(), 4);
    EXPECT_EQ(d->getOrientations(3)->getBoxCount(), 2);
}
