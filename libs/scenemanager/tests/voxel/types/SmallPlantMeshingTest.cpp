// A small-plant cell meshed by the block mesher: every level of detail gets
// the plant that painting the node type directly gives, the draws of a
// level continuing those of the level before; the player's grass distance
// leaves it out of the coarser levels (and out of all at 0) while the
// blocks around it are drawn in every level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/RefPtr.h"
#include "support/FoliagePaintFixture.h"
#include "support/RecordingPainter.h"
#include "support/VoxelMesherFixture.h"
#include "voxel/types/SmallPlant.h"

namespace {

class PlantMeshing : public scenetest::VoxelMesherFixture {};

bool same(const std::vector<scenetest::RecordingPainter::Polygon>& got, const std::vector<COstrelPaintPolygon>& want)
{
    if (got.size() != want.size())
        return false;
    for (size_t i = 0; i < got.size(); ++i)
        if (std::memcmp(&got[i].polygon, &want[i], sizeof(COstrelPaintPolygon)) != 0)
            return false;
    return true;
}

} // namespace

TEST_F(PlantMeshing, TheMesherPaintsAPlantCellIntoEveryBindingWithTheDrawsContinued)
{
    qel_refptr<CSmallPlantInfo> plant(new CSmallPlantInfo(controller.get()));
    qel_refptr<CSmallPlantStem> stem(new CSmallPlantStem());
    stem->setRandomSizeVariance(0.6f);
    stem->setRotationPerMeterVariance(CVector3(40, 40, 40));
    plant->addChildren(stem.get());
    tables()->defineCubeBlock(CQelString(u"grass"), 4, 2, plant.get());
    tables()->getBlockInfo(4)->blockKind = 3;
    tables()->updateQueryType(4);
    const CIVector3 at(20, 21, 22);
    const TOstrelData cell(4, 0, 0);
    write([&](const CIVector3& p) { return p == at ? cell : air(); });
    qel_refptr<scenetest::RecordingPainter> fine(new scenetest::RecordingPainter()),
        coarse(new scenetest::RecordingPainter());
    mesh(CIntBox(8, 8, 8, 40, 40, 40), {{fine.get(), 0}, {coarse.get(), 1}});

    TOstrelPaintContext direct;
    direct.position = &at;
    direct.cell = &cell;
    direct.blockInfo = tables()->getBlockInfo(4);
    direct.controller = controller.get();
    const auto want = scenetest::paintFoliageLevels(*plant, direct, 2);
    ASSERT_FALSE(want[0].empty());
    EXPECT_TRUE(same(fine->polygons, want[0]));
    EXPECT_TRUE(same(coarse->polygons, want[1]));
    EXPECT_EQ(fine->polygons[0].origin, at);
    // The coarser level drew its own values: the stem differs.
    EXPECT_FALSE(same(coarse->polygons, want[0]));
}

TEST_F(PlantMeshing, TheGrassDistanceKeepsPlantsInTheNearestLevelsOnly)
{
    qel_refptr<CSmallPlantInfo> plant(new CSmallPlantInfo(controller.get()));
    plant->addChildren(qel_refptr<CSmallPlantStem>(new CSmallPlantStem()).get());
    tables()->defineCubeBlock(CQelString(u"grass"), 4, 2, plant.get());
    tables()->getBlockInfo(4)->blockKind = 3;
    tables()->updateQueryType(4);
    const CIVector3 at(20, 21, 22), rock(30, 21, 22);
    write([&](const CIVector3& p) { return p == at ? TOstrelData(4, 0, 0) : p == rock ? stone() : air(); });

    // Grass distance as stored -> the levels (0 the finest) that get the plant.
    const struct {
        int32_t segments;
        int levelsWithPlant;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {-1, 0}, {9, 4}};
    for (const auto& c : cases) {
        controller->setGrassSegments(c.segments);
        std::vector<qel_refptr<scenetest::RecordingPainter>> levels;
        std::vector<SOzeCreateInfo> bindings;
        for (int lod = 0; lod < 4; ++lod) {
            levels.emplace_back(new scenetest::RecordingPainter());
            bindings.push_back({levels.back().get(), lod});
        }
        mesh(CIntBox(8, 8, 8, 40, 40, 40), bindings);
        for (int lod = 0; lod < 4; ++lod) {
            const scenetest::RecordingPainter& level = *levels[size_t(lod)];
            const auto plantPolygons = std::count_if(level.polygons.begin(), level.polygons.end(),
                                                     [&](const auto& p) { return p.origin == at; });
            EXPECT_EQ(plantPolygons > 0, lod < c.levelsWithPlant) << "grass distance " << c.segments << ", level " << lod;
            EXPECT_GT(level.polygons.size() + level.triangles.size() - size_t(plantPolygons), 0u)
                << "the rock is not drawn at grass distance " << c.segments << ", level " << lod;
        }
    }
}
