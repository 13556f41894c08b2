// The ladders' climbing line against their model: the line the ladder
// movement of each placed ladder class moves a climber along runs at
// x = 1.0 m of the object's frame, in front of the ladder, while the model
// (the tool's group, which ModelFilesTest checks against the written file)
// and the class's bounding box stay one voxel (0.25 m) thick against the
// wall side x = 0. The climber's middle on the line keeps a figure's half
// width clear of the rungs, and the line spans the ladder's height at the
// middle of its width.
#include <gtest/gtest.h>

#include <string>

#include "ModelRecipes.h"
#include "RigRecipes.h"
#include "content/VoxelMeshDescription.h"
#include "entity/GameEntity.h"
#include "movement/MovementControls.h"
#include "server/EntityFactory.h"
#include "support/ContentWorld.h"
#include "text/TextConvert.h"
#include "voxeltool/VoxelMeshModul.h"

using namespace QelGame;

namespace {

struct LadderLineTest : gametest::ContentWorld {};

TEST_F(LadderLineTest, TheClimbingLineRunsInFrontOfTheOneVoxelLadderOverItsHeight)
{
    content()->loadVoxelContent();
    const struct {
        const char16_t* name;
        const char* group;
        int voxels;
    } ladders[] = {{u"Voxel_Ladder_1_4m", "MODERN_LADDER", 1},
                   {u"Voxel_Ladder_1_2m", "MODERN_LADDER2", 2},
                   {u"Voxel_Ladder_1m", "MODERN_LADDER4", 4},
                   {u"Voxel_Ladder_2m", "MODERN_LADDER8", 8}};
    const auto groups = modelgen::modelGroups();
    for (const auto& l : ladders) {
        SCOPED_TRACE(l.group);
        auto* cls = dynamic_cast<GameEntity*>(content()->getEntityFactory()->findEntityClass(CQelString(l.name)));
        ASSERT_NE(cls, nullptr);
        auto* climb = dynamic_cast<LadderMovementControl*>(cls->getSpecialMovement());
        ASSERT_NE(climb, nullptr);
        const CVector3 start = climb->getStartValue(nullptr), end = climb->getEndValue(nullptr);
        const float height = 0.25f * float(l.voxels);
        EXPECT_EQ(start, CVector3(1.0f, 0, 0.5f));
        EXPECT_EQ(end, CVector3(1.0f, height, 0.5f));

        const modelgen::Group* model = nullptr;
        for (const modelgen::Group& g : groups)
            if (g.file == modelgen::kVoxelEntities && g.name == l.group)
                model = &g;
        ASSERT_NE(model, nullptr);
        // The model: one voxel thick against the wall, as high as the line
        // is long, four voxels wide with the line at its middle.
        EXPECT_NEAR(model->box.x0, 0.0f, 1e-6f);
        EXPECT_NEAR(model->box.x1, 0.25f, 1e-6f);
        EXPECT_NEAR(model->box.y0, start.y, 1e-6f);
        EXPECT_NEAR(model->box.y1, end.y, 1e-6f);
        EXPECT_NEAR((model->box.z0 + model->box.z1) / 2, start.z, 1e-6f);
        // The class's box is the model's, not the line's.
        auto* d = dynamic_cast<CVoxelMeshDescription_Ladder*>(cls->getVoxelMeshModul()->getDescription());
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->getUseBBox());
        EXPECT_EQ(d->getBoundingBox().m_max, CVector3(model->box.x1, model->box.y1, model->box.z1));
        // A climber's middle on the line: its figure's half width clear of
        // the rungs.
        EXPECT_GE(start.x - model->box.x1, modelgen::kFigureBox.x1);
    }
}

} // namespace
