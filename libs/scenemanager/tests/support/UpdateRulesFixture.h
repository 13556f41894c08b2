// A world controller without a world (its tables only) for the voxel update
// rules, with a few block types of the rules' kinds, a live array and its
// snapshot, and a context for one cell. The project generator is seeded in
// SetUp, so the rules' chances repeat.
//
//   class Fire : public scenetest::UpdateRulesFixture {};
//   TEST_F(Fire, GoesOut)
//   {
//       put(p, burning(5));
//       TOstrelUpdateResult r = run(burnable.get(), p, 1);
//   }
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>

#include "containers/Array3DYContainer.h"
#include "containers/Hash.h"
#include "core/Random.h"
#include "support/OstrelTablesFixture.h"
#include "support/RecordingEntityControl.h"
#include "support/RecordingUpdateServer.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/types/UpdateRules.h"
#include "voxel/world/OstrelController.h"

namespace scenetest {

class UpdateRulesFixture : public testsupport::OstrelTablesFixture {
protected:
    // Block types of the fixture.
    static constexpr uint32_t kAir = 0, kDirt = 1, kStone = 2, kSand = 5, kWood = 6, kPlaceholder = 9,
                              kOre = 12, kLeaf = 35, kPlant = 60;

    void SetUp() override
    {
        OstrelTablesFixture::SetUp();
        rememberMainThread();
        qelSrand(12345);
        entities = new RecordingEntityControl();
        const int32_t cellSize[2] = {128, 128};
        controller = new COstrelController(nullptr, entities.get(), nullptr, cellSize,
                                           tablesSetup(path("lowres") + CQelString(u"/")));
        define(kDirt, [](COstrelInfo&) {});
        define(kStone, [](COstrelInfo&) {});
        define(kSand, [](COstrelInfo&) {});
        define(kWood, [](COstrelInfo& r) { r.burnable = true; });
        define(kLeaf, [](COstrelInfo& r) { r.burnable = true; });
        define(kOre, [](COstrelInfo& r) {
            r.smelts = true;
            r.smeltType = int32_t(kStone);
            r.smeltChance = 1.0f;
        });
        define(kPlant, [](COstrelInfo& r) { r.isPlantNode = true; });
        live = array(CIVector3(0, 0, 0), CIVector3(10, 10, 10));
        snapshot = array(CIVector3(0, 0, 0), CIVector3(10, 10, 10));
    }
    void TearDown() override
    {
        controller = nullptr;
        COzeCreateVoxelArray::releaseShared();
        OstrelTablesFixture::TearDown();
    }

    template <class F>
    void define(uint32_t type, F change)
    {
        COstrelInfo* r = controller->getBlockInfo(int32_t(type));
        r->defined = true;
        change(*r);
        controller->getTables()->updateQueryType(int32_t(type));
    }
    COstrelInfo& info(uint32_t type) { return *controller->getBlockInfo(int32_t(type)); }

    static qel_refptr<Array3DYContainer<TOstrelData>> array(const CIVector3& origin, const CIVector3& size)
    {
        qel_refptr<Array3DYContainer<TOstrelData>> a(new Array3DYContainer<TOstrelData>());
        a->m_array.setSize(size.x, size.y, size.z);
        a->m_array.fill(TOstrelData());
        a->m_origin = origin;
        return a;
    }

    // Cells of the kinds the rules read.
    static TOstrelData block(uint32_t type, uint32_t flags = 0) { return TOstrelData(type | flags, 0, 0); }
    static TOstrelData burning(uint32_t level, uint32_t type = kWood)
    {
        TOstrelData c = block(type, ostrelcell::kSlowUpdate);
        ostrelcell::setFireLevel(c, level);
        return c;
    }
    static TOstrelData stillWater()
    {
        TOstrelData c;
        c.setWaterAmount(15);
        return c;
    }
    static TOstrelData flowing(uint32_t amount, uint32_t level, uint32_t out)
    {
        TOstrelData c;
        c.m_data[2] = amount | (1u << 4) | (out << 10) | (level << 14);
        return c;
    }

    TOstrelData& at(const CIVector3& p) { return live->getData(p); }
    void put(const CIVector3& p, const TOstrelData& c) { live->setData(p, c); }
    void fill(uint32_t type)
    {
        live->m_array.fill(block(type));
    }
    // The snapshot becomes the live array as it is now.
    void takeSnapshot() { snapshot->copyFrom(*live); }

    // A context for the cell at p in pass `pass`, over the whole live array.
    TOstrelUpdateContext context(const CIVector3& p, int pass)
    {
        TOstrelUpdateContext c;
        c.pass = pass;
        c.box = live->getBox();
        c.position = p;
        c.controller = controller.get();
        c.liveArray = live.get();
        c.snapshot = snapshot.get();
        c.cell = &live->getData(p);
        c.burnListener = listener;
        c.fastUpdateSet = &fastSet;
        return c;
    }
    // Takes the snapshot, then runs the rule on the cell.
    TOstrelUpdateResult run(COstrelNodeInfo* rule, const CIVector3& p, int pass = 1)
    {
        takeSnapshot();
        TOstrelUpdateContext c = context(p, pass);
        return rule->updateVoxel(c);
    }

    static TOstrelUpdateResult result(std::initializer_list<bool TOstrelUpdateResult::*> on)
    {
        TOstrelUpdateResult r;
        for (bool TOstrelUpdateResult::*f : on)
            r.*f = true;
        return r;
    }

    qel_refptr<RecordingEntityControl> entities;
    qel_refptr<COstrelController> controller;
    qel_refptr<Array3DYContainer<TOstrelData>> live;
    qel_refptr<Array3DYContainer<TOstrelData>> snapshot;
    COstrelFastUpdateSet fastSet{3083};
    COstrelBurnListener* listener = nullptr;
};

} // namespace scenetest

// How test failures show a rule's result.
inline std::ostream& operator<<(std::ostream& os, const TOstrelUpdateResult& r)
{
    return os << "{changed " << r.cellChanged << ", neighbours " << r.neighboursChanged << ", full "
              << r.requestFullUpdate << ", recalc " << r.requestRecalc << ", water " << r.requestWaterUpdate
              << ", stop " << r.stopPass << "}";
}
