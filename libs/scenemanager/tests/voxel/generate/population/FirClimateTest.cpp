// The fir's leaf variant from the climate of its column in the generator
// outputs the generation hands to the elements: 26 in a cold column, 16 to
// 25 elsewhere, 16 when the column is not among the outputs.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "containers/Array2D.h"
#include "containers/Array3DYContainer.h"
#include "containers/ImagePyramid.h"
#include "containers/OstrelData.h"
#include "core/NoiseSeedScope.h"
#include "support/PlantFixtures.h"
#include "voxel/generate/GeneratorRecords.h"
#include "voxel/generate/population/Trees.h"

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

} // namespace
