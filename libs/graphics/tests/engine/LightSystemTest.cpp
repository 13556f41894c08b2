// The screen-space light list: projecting light boxes through the
// z-mirrored projection of the canvas, coverage, painting in arrival order,
// the tile grid, and the text of the deferred finalizer.
#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <string>
#include <vector>

#include "engine/LightSystem.h"
#include "shader/compose/ComposeProperty.h"
#include "shader/compose/ComposeText.h"

namespace {

// Collects the lights that the light list hands to its paint callback, so that a test can compare
// their order. It keeps the light pointer and not the paint info, because the list is reset once
// painting ends and a kept record would no longer be valid.
class RecordingPaint : public CDeferredLightSystem_PaintCallback {
public:
    void paintLight(CDeferredPaintInfo* info) override { painted.push_back(info->light); }
    std::vector<scenemanager::IntLight*> painted;
};

// Made-up addresses that differ for each n. They serve as identities to compare and must never be
// dereferenced; n starts at 1, as 0 would give a null pointer.
scenemanager::IntLight* fakeLight(int n) { return reinterpret_cast<scenemanager::IntLight*>(uintptr_t(0x1000 * n)); }

// Camera at the origin looking along +z, a 60-degree perspective mirrored in
// z as the canvas sets it, near depth 0.5.
class LightSystem : public ::testing::Test {
protected:
    // The camera state has to be in place before lights are added, since addLight projects the box
    // at once and stores the result.
    void SetUp() override
    {
        CMatrix projection;
        projection.SetPerspective(60.0f, 1.0f, 0.1f, 100.0f);
        // Turns the viewing direction to +z, so the boxes ahead of the camera have positive z.
        projection.Scal(1.0f, 1.0f, -1.0f);
        system->setProjectionMatrix(projection);
        system->setViewMatrix(CMatrix());
        // Set apart from the projection, whose own near plane is 0.1; 0.5 is the depth reported
        // for boxes around the camera and for global lights.
        system->setNearDepth(0.5f);
        system->setPaintCallback(paint);
        system->clear();
    }

    // A cube with centre (x, y, z) and half edge r, so its depths are z - r and z + r.
    SDeferredLightRequest box(float x, float y, float z, float r, int n = 1)
    {
        SDeferredLightRequest q;
        q.light = fakeLight(n);
        q.boxMinimum = CVector3(x - r, y - r, z - r);
        q.boxMaximum = CVector3(x + r, y + r, z + r);
        return q;
    }

    qel_refptr<CDeferredLightSystem> system{new CDeferredLightSystem};
    qel_refptr<RecordingPaint> paint{new RecordingPaint};
};

// The near face sets the rectangle because it appears largest: at depth 9 the half height of the
// screen is 9 x 0.577 = 5.196, so a half edge of 1 covers 0.192.
TEST_F(LightSystem, ALightTenUnitsAheadProjectsToASmallRectangleAroundTheCentre)
{
    system->addLight(box(0.0f, 0.0f, 10.0f, 1.0f));
    ASSERT_EQ(system->getLightCount(), 1);
    const CDeferredPaintInfo* info = system->getRecord(0);
    EXPECT_FLOAT_EQ(info->depth, 9.0f);
    EXPECT_FLOAT_EQ(info->farDepth, 11.0f); // the box's back face
    // tan(30 degrees) x 9 is the half height at the near face of the box.
    const float half = 1.0f / (9.0f * std::tan(3.14159265f / 6.0f));
    EXPECT_NEAR(info->rect[0], -half, 1e-5f);
    EXPECT_NEAR(info->rect[1], -half, 1e-5f);
    EXPECT_NEAR(info->rect[2], half, 1e-5f);
    EXPECT_NEAR(info->rect[3], half, 1e-5f);
    // Coverage is a share of the screen: (2 x 0.192)² over the 2 x 2 area of the clip square,
    // about 0.037.
    EXPECT_NEAR(system->getCoverage(), half * half, 1e-6f);
}

// Even at its far face, depth 11, the first box begins at 99 / 6.35 = 15.6, well outside the range
// up to 1. A box around the camera has corners behind it that cannot be projected, so it gets the
// whole screen and the near depth instead of -3.
TEST_F(LightSystem, BoxesAreDroppedOffScreenClampedAroundTheCameraAndGlobalLightsCoverAll)
{
    system->addLight(box(100.0f, 0.0f, 10.0f, 1.0f)); // far to the right
    system->addLight(box(0.0f, -100.0f, 10.0f, 1.0f)); // far below
    EXPECT_EQ(system->getLightCount(), 0);
    EXPECT_EQ(system->getCoverage(), 0.0f);

    system->addLight(box(0.0f, 0.0f, 0.0f, 3.0f, 2)); // contains the camera
    ASSERT_EQ(system->getLightCount(), 1);
    const CDeferredPaintInfo* around = system->getRecord(0);
    EXPECT_EQ(around->rect[0], -1.0f);
    EXPECT_EQ(around->rect[1], -1.0f);
    EXPECT_EQ(around->rect[2], 1.0f);
    EXPECT_EQ(around->rect[3], 1.0f);
    EXPECT_EQ(around->depth, 0.5f);
    EXPECT_FLOAT_EQ(around->farDepth, 3.0f);

    // Without this the full coverage could still come from the box before.
    system->clear();
    // The box lies far behind the camera, so only the global flag can bring this light into the
    // list.
    SDeferredLightRequest sun = box(0.0f, 0.0f, -1000.0f, 1.0f, 3);
    sun.global = true;
    system->addLight(sun);
    ASSERT_EQ(system->getLightCount(), 1);
    EXPECT_EQ(system->getCoverage(), 1.0f);
    EXPECT_EQ(system->getRecord(0)->depth, 0.5f);
    EXPECT_EQ(system->getRecord(0)->global, 1);
    EXPECT_EQ(system->getRecord(0)->farDepth, std::numeric_limits<float>::infinity()); // reaches everything
}

// The light at x = 100 is rejected when added, so it leaves no gap: the callback sees 1, then 3.
// Painting an empty list is allowed and calls nothing.
TEST_F(LightSystem, PaintAllHandsOverTheRecordsInOrderAndResets)
{
    system->paintAll();
    EXPECT_TRUE(paint->painted.empty());
    EXPECT_EQ(system->getCoverage(), 0.0f);

    system->addLight(box(0.0f, 0.0f, 10.0f, 1.0f, 1));
    system->addLight(box(100.0f, 0.0f, 10.0f, 1.0f, 2));
    system->addLight(box(1.0f, 0.0f, 12.0f, 1.0f, 3));
    EXPECT_GT(system->getCoverage(), 0.0f);
    system->paintAll();
    EXPECT_EQ(paint->painted, (std::vector<scenemanager::IntLight*>{fakeLight(1), fakeLight(3)}));
    EXPECT_EQ(system->getLightCount(), 0);
    EXPECT_EQ(system->getCoverage(), 0.0f);
}

// Tile counts round up: 1000 / 32 = 31.25 gives 32, 700 / 32 = 21.9 gives 22. The generation
// changes with the tile counts and not with every new size, so 1024 x 704, which fills the same 32
// x 22 tiles exactly, keeps the grid; one more pixel in width needs a 33rd column.
TEST_F(LightSystem, TheTileGridFollowsTheScreenSizeInTilesOf32)
{
    system->setScreenSize(1000, 700);
    EXPECT_EQ(system->getTileCountX(), 32);
    EXPECT_EQ(system->getTileCountY(), 22);
    const int generation = system->getTileGridGeneration();
    system->setScreenSize(1024, 704);
    EXPECT_EQ(system->getTileGridGeneration(), generation);
    EXPECT_EQ(system->getScreenWidth(), 1024);
    EXPECT_EQ(system->getScreenHeight(), 704);
    system->setScreenSize(1025, 700);
    EXPECT_EQ(system->getTileCountX(), 33);
    EXPECT_EQ(system->getTileCountY(), 22);
    EXPECT_NE(system->getTileGridGeneration(), generation);
}

// The finalizer writes a block that declares the output colour, followed by the fog code working
// on that same name.
TEST(DeferredFinalizer, WritesTheColourWithFog)
{
    qel_refptr<CDeferredFinalizer> finalizer = new CDeferredFinalizer(new CStdVector4Source("temp_colour"));
    EXPECT_EQ(finalizer->getModuleType(), CDeferredBaseFinalizer().getModuleType());
    qel_refptr<CSimpleDestination> declarations = new CSimpleDestination;
    qel_refptr<CSimpleDestination> main = new CSimpleDestination;
    qel_refptr<CSimpleDestination> fog = new CSimpleDestination;
    qel_refptr<CComposeContextInfo> context = new CComposeContextInfo;
    finalizer->writeDeclarations(declarations, context);
    finalizer->writeMainCode(main, context);
    // Produces the expected fog text with the same function and context, so the test fixes its
    // place in the block and not its wording.
    writeFogOutput(fog, context, "fragcolor");
    EXPECT_EQ(declarations->getText(), "");
    EXPECT_EQ(main->getText(), "{\nvec4 fragcolor = temp_colour;\n" + fog->getText() + "}\n");
}

} // namespace
