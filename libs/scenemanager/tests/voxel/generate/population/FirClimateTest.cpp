// The fir's leaf variant from the climate of its column in the generator
// outputs the generation hands to the elements: 26 in a cold column, 16 to
// 25 elsewhere, 16 when the column is not among the outputs; and so for firs
// the placing job stored and a generation job draws.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "containers/Array2D.h"
#include "containers/Array3DYContainer.h"
#include "containers/ImagePyramid.h"
#include "containers/OstrelData.h"
#include "core/NoiseSeedScope.h"
#include "support/FunctionTerrainGenerator.h"
#include "support/PlantFixtures.h"
#include "support/VoxelWorldFixture.h"
#include "voxel/generate/GenerateDataJob.h"
#include "voxel/generate/GeneratorRecords.h"
#include "voxel/generate/PlaceObjects.h"
#include "voxel/generate/population/Distribution.h"
#include "voxel/generate/population/Trees.h"
#include "voxel/world/OstrelController.h"

namespace {

const SGeneratorWorld kWorld; // 4 voxels per metre

// The leaf variants (bits 0-4 of word 1) of the leaf cells in the fir's
// column, bottom to top.
std::vector<int> leafVariants(const Array3DYContainer<TOstrelData>& box, const CIVector3& column, int leafType)
{
    std::vector<int> out;
    for (int y = box.m_origin.y; y < box.m_origin.y + box.m_array.height(); ++y) {
        const TOstrelData& cell = box.getData(CIVector3(column.x, y, column.z));
        if (cell.getType() == uint32_t(leafType))
            out.push_back(int(cell.getData2() & 0x1Fu));
    }
    return out;
}

TEST(FirClimate, TheLeafVariantFollowsTheColumnClimateOfTheGeneratorOutputs)
{
    testsupport::NoiseSeedScope seed(17);
    qel_refptr<COstrelTreeEntity> tree(new COstrelTreeEntity());
    tree->setFir(true);
    SObjectGenerateInfo info;
    info.position = CVector3(4.125f, 10.0f, 4.125f); // voxel (16, 40, 16)
    const CIVector3 column(16, 0, 16);

    // The outputs of the columns (12..19, 12..19) as a generation job holds
    // them; the fir's column is (4, 4) of the slice.
    Array2D<TGeneratorSliceOutput> outputs;
    outputs.setSize(8, 8);
    for (int x = 0; x < 8; ++x)
        for (int z = 0; z < 8; ++z) {
            outputs.get(x, z) = TGeneratorSliceOutput{};
            outputs.get(x, z).climate = 0.9f;
        }
    struct Case {
        float climate;   // of the fir's column
        int originX;     // of the slice
        bool inSlices;
        int lo, hi;      // the variant range
    };
    const Case cases[] = {
        {0.1f, 12, true, 26, 26},
        {0.2499f, 12, true, 26, 26},
        {0.25f, 12, true, 16, 25},
        {0.8f, 12, true, 16, 25},
        {0.1f, 17, false, 16, 16}, // the column lies outside the outputs
    };
    std::set<int> warm;
    for (const Case& c : cases) {
        outputs.get(4, 4).climate = c.climate;
        qel_refptr<CArraySliceContainer> slices(new CArraySliceContainer(&outputs, c.originX, 12));
        qel_refptr<CGenerateTreeElement> fir(new CGenerateTreeElement(kWorld, info, 0, tree.get(), 10.0f, 6.0f, false));
        auto box = scenetest::voxelBox(CIVector3(0, 30, 0), CIVector3(32, 90, 32));
        fir->apply(box.get(), slices.get());
        const std::vector<int> variants = leafVariants(*box, column, tree->getLeafType());
        ASSERT_EQ(variants.size(), 13u) << "one leaf per crown level";
        for (int v : variants) {
            EXPECT_GE(v, c.lo) << c.climate;
            EXPECT_LE(v, c.hi) << c.climate;
            EXPECT_EQ(v, variants.front()) << "one variant per tree";
        }
        EXPECT_EQ(fir->firLeafVariant(slices.get()), variants.front());
        if (c.lo == 16 && c.hi == 25)
            warm.insert(variants.front());
    }
    EXPECT_EQ(warm.size(), 1u) << "the warm variant comes from the position, not the climate";

    // Without the outputs the variant is the default.
    qel_refptr<CGenerateTreeElement> fir(new CGenerateTreeElement(kWorld, info, 0, tree.get(), 10.0f, 6.0f, false));
    auto box = scenetest::voxelBox(CIVector3(0, 30, 0), CIVector3(32, 90, 32));
    fir->apply(box.get(), nullptr);
    for (int v : leafVariants(*box, column, tree->getLeafType()))
        EXPECT_EQ(v, 16);
}

class FirClimateWorld : public scenetest::VoxelWorldFixture {};

TEST_F(FirClimateWorld, PlacedFirsGetTheColdVariantWhereTheGeneratorGivesAColdColumn)
{
    testsupport::NoiseSeedScope seed(23);
    controller->createTerrainSegment(CIVector2(0, 0));
    // Stone up to voxel 100; cold (0.1) for z below 64, warm (0.8) beyond.
    qel_refptr<scenetest::FunctionTerrainGenerator> generator(
        new scenetest::FunctionTerrainGenerator([](int, float y, int) { return y < 100.0f ? btStone : 0; }));
    generator->column = [](int, int z, TGeneratorSliceOutput& out) {
        out.climate = out.climateValues.climate = z < 64 ? 0.1f : 0.8f;
    };
    controller->setTerrainGenerator(generator.get());
    ZipArray2D<TGenerationInfo>& grid = controller->getColumnRecord(CIVector2(0, 0))->generationInfo();
    grid.setSize(128, 128);
    for (int x = 0; x < 128; ++x)
        for (int z = 0; z < 128; ++z)
            grid.get(x, z).setSurfaceHeight(100);
    grid.compress();

    // A fir in the middle of every 8 m cell: voxels 16, 48, 80, 112.
    qel_refptr<CPoisonDiskDistribution> cells(new CPoisonDiskDistribution());
    cells->setGridSize(CVector2(8.0f, 8.0f));
    cells->setRandomness(CVector2(0.0f, 0.0f));
    qel_refptr<COstrelTreeEntity> fir(new COstrelTreeEntity());
    fir->setFir(true);
    fir->setObjectID(61);
    fir->setDistributionType(cells.get());
    controller->addEntity(fir.get());
    controller->buildDistributionLevels();
    qel_refptr<CPlaceObjects> placing(
        new CPlaceObjects(nullptr, controller.get(), CIntRect(0, 0, 1, 1), controller->getDistributionLevels(0)));
    placing->executeJob(0, 1);
    placing->finishJob();
    ASSERT_EQ(controller->getColumnRecord(CIVector2(0, 0))->getObjectCount(), 16);

    qel_refptr<CGenerateDataJob> job(
        new CGenerateDataJob(controller.get(), CIVector3(0, 1, 0), 0, controller->getWorker(0).buffer.get()));
    job->executeJob(0, 1);
    const Array3DYContainer<TOstrelData>& buffer = *controller->getWorker(0).buffer;
    std::set<int> warm;
    for (int x = 16; x < 128; x += 32)
        for (int z = 16; z < 128; z += 32) {
            std::vector<int> variants;
            for (int y = 101; y < 128; ++y) {
                const TOstrelData& cell = buffer.getData(CIVector3(x, y, z));
                if (cell.getType() == uint32_t(fir->getLeafType()))
                    variants.push_back(int(cell.getData2() & 0x1Fu));
            }
            ASSERT_GE(variants.size(), 8u) << x << ", " << z;
            for (int v : variants) {
                if (z < 64) {
                    EXPECT_EQ(v, 26) << "cold at " << x << ", " << z;
                } else {
                    EXPECT_GE(v, 16);
                    EXPECT_LE(v, 25);
                    warm.insert(v);
                }
            }
        }
    EXPECT_FALSE(warm.empty());
}

} // namespace
