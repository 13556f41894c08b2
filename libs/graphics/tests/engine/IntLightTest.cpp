// Engine lights and their controller: views in the scene manager, the wanted
// shadow size, shadow memory in 64 bits and the budget step, the appearance
// factor, removal, and the owner pointer of the advanced light after removal.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "canvas/RecordingCanvas.h"
#include "engine/IntLight.h"
#include "scene/RecordingSceneManager.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/deferred/DrawAbleSurface.h"
#include "shader/forward/SceneShader.h"

namespace {

using scenemanager::SceneView;

// Drives lights through one controller and reads the results back from a recording scene manager.
// Creating a light gives it a scene view whose user pointer leads back to it; its setters update
// that view and the wanted shadow size, and think() runs the shadow budget. Members are built in
// declaration order, so the scene gets the address of a finished canvas, and they are destroyed in
// reverse, so the controller lets go of its lights while the scene still exists. Lights are
// handled as raw pointers and must not be used after removeLight, while advanced lights are
// reference counted and may outlive their light.
class Lights : public ::testing::Test {
protected:
    testsupport::RecordingCanvas canvas;
    testsupport::RecordingSceneManager scene{&canvas};
    qel_refptr<IntLightController> controller{new IntLightController(&scene)};
};

// Gives the light a shadow as the render mode would: an advanced light and a
// light shader, created at the light's current wanted size.
void giveShadow(IntLight* light)
{
    // The light takes over the new objects through its reference-counted members, so callers hold
    // nothing that has to be released.
    light->setAdvancedLight(new CAdvancedLight);
    light->setLightShader(new ReferenceQelOB);
    // The created size has to equal the wanted size here. The budget step looks for lights whose
    // two sizes have drifted apart, so a later change of the resolution factor is what makes this
    // shadow a candidate for retiring.
    light->createdWantedWidth = light->getWantedWidth();
    light->createdWantedHeight = light->getWantedHeight();
}

// With a null scene the controller still creates lights and the setters still store their values,
// but there is no view to update, no wanted size is recomputed and a reported map size adds
// nothing to the shadow memory.
TEST(LightsWithoutScene, GetNoViewAndCountNoMemory)
{
    qel_refptr<IntLightController> controller = new IntLightController(nullptr);
    IntLight* light = controller->createLight();
    EXPECT_EQ(light->getView(), nullptr);
    light->setPosition(CVector3(100.0f, 0.0f, 0.0f));
    light->setRadius(-1.0f);
    light->setShadowMapSize(256, 256);
    EXPECT_EQ(light->getPosition(), CVector3(100.0f, 0.0f, 0.0f));
    EXPECT_EQ(light->getRadius(), -1.0f);
    EXPECT_EQ(light->getShadowMapWidth(), 256);
    EXPECT_EQ(controller->getShadowMemory(), 0);
    EXPECT_EQ(light->getWantedWidth(), 128); // setters store only
    // A light without a pattern is at full strength. With a pattern the factor stays below 1,
    // since even 'z' gives 25/26.
    EXPECT_EQ(light->getAppearanceFactor(), 1.0f);
}

// Creating a light does not recompute sizes: the second light shows the initial 128 although it
// sits at the camera, where a recomputation gives 256. Creating it also leaves the size of the
// first light alone.
TEST_F(Lights, ANewLightHasAViewOfEdgeEightAndKeeps128UntilTheNextRecomputation)
{
    IntLight* first = controller->createLight();
    first->setPosition(CVector3(10.0f, 0.0f, 0.0f));
    // Radius 4 at distance 10 with factor 8 gives 64, the same numbers as the first case of the
    // wanted size table below.
    EXPECT_EQ(first->getWantedWidth(), 64);
    IntLight* light = controller->createLight();
    EXPECT_EQ(light->getListIndex(), 1);
    ASSERT_NE(light->getView(), nullptr);
    // The view callback receives this user pointer and gets from the scene view back to the light
    // through it.
    EXPECT_EQ(light->getView()->user, light);
    EXPECT_EQ(light->getView()->boxMinimum, CVector3(-4.0f, -4.0f, -4.0f));
    EXPECT_EQ(light->getView()->boxMaximum, CVector3(4.0f, 4.0f, 4.0f));
    EXPECT_EQ(light->getWantedWidth(), 128);
    EXPECT_EQ(first->getWantedWidth(), 64);

    controller->setCameraPosition(CVector3(0.0f, 2.0f, 0.0f)); // not more than 2 units: nothing
    EXPECT_EQ(light->getWantedWidth(), 128);
    // The threshold counts from the camera position of the last recomputation, not from the last
    // call: this step is only 0.5 long, but the camera is now 2.5 units from the origin, which is
    // more than 2.
    controller->setCameraPosition(CVector3(0.0f, 2.5f, 0.0f));
    EXPECT_EQ(light->getWantedWidth(), 256); // distance 2.5 from the origin
    EXPECT_EQ(light->getWantedHeight(), 256);
}

// Twice the radius at the same distance doubles the size (4 gives 64, 8 gives 128 at distance 10).
// Results stay within 16 and 1024, distances 0 and 1 give the same size, so there is no division
// by zero, and a negative radius ends at the minimum. A NaN radius passes no comparison and has to
// come out as 128, the size a new light starts with.
TEST(LightWantedSize, FollowsRadiusDistanceAndFactor)
{
    struct Case {
        float radius, distance;
        int32_t factor, size;
    } cases[] = {
        {4.0f, 10.0f, 8, 64},     {4.0f, 0.0f, 8, 256},   {4.0f, 1.0f, 8, 256},  {4.0f, 1000.0f, 8, 16},
        {4.0f, 10.0f, 64, 16},    {0.0f, 10.0f, 8, 16},   {-1.0f, 10.0f, 8, 16}, {-500.0f, 0.0f, 8, 16},
        {1000.0f, 2.0f, 8, 1024}, {8.0f, 10.0f, 8, 128},
        {std::numeric_limits<float>::quiet_NaN(), 10.0f, 8, 128},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntLightController::wantedShadowSize(c.radius, c.distance, c.factor), c.size)
            << c.radius << " at " << c.distance << " factor " << c.factor;
}

// A setter recomputes its own light only, which is valid as long as the size of a light depends on
// nothing but its own values, the camera and the factor. The full pass afterwards has to reproduce
// each size; if one light influenced another, the two results would differ.
TEST_F(Lights, MovingOneLightRecomputesOnlyThatLightWithTheSameResult)
{
    std::vector<IntLight*> lights;
    for (int i = 0; i < 20; ++i) {
        lights.push_back(controller->createLight());
        lights.back()->setPosition(CVector3(float(i) * 7.0f, 0.0f, 3.0f));
    }
    // Taken after the loop because the setPosition calls in it already count as recomputations.
    const int64_t before = controller->getRecomputeCount();
    lights[5]->setPosition(CVector3(1.0f, 1.0f, 1.0f));
    lights[6]->setRadius(12.0f);
    // One recomputation for setPosition and one for setRadius. A setter that ran the full pass
    // would add 20 each time.
    EXPECT_EQ(controller->getRecomputeCount() - before, 2);

    std::vector<int32_t> incremental;
    for (IntLight* l : lights)
        incremental.push_back(l->getWantedWidth());
    controller->computeAllWantedShadowSizes();
    for (size_t i = 0; i < lights.size(); ++i)
        EXPECT_EQ(lights[i]->getWantedWidth(), incremental[i]) << i;
}

TEST_F(Lights, ShadowMemoryCountsTheReportedSizesIn64Bits)
{
    // 100 point maps of 1024 x 1024 are 2.5 GB: past the range of 32 bits.
    for (int i = 0; i < 100; ++i)
        controller->createLight()->setShadowMapSize(1024, 1024);
    // The cast on the first factor makes the whole product 64 bits wide: 2,516,582,400 does not
    // fit a signed 32-bit int, whose maximum is 2,147,483,647.
    EXPECT_EQ(controller->getShadowMemory(), int64_t(100) * 1024 * 1024 * 24);
    for (int i = 0; i < 10; ++i)
        controller->think(0.0);
    EXPECT_EQ(controller->getResolutionFactor(), 16); // the over-budget path

    // A directional map counts 4 bytes a texel; a type change in between
    // subtracts what was counted.
    IntLight* sun = controller->createLight();
    // Differences from this base isolate the new light from the 100 maps that are still counted.
    const int64_t base = controller->getShadowMemory();
    sun->setType(IntLight::kDirectional);
    sun->setShadowMapSize(512, 512);
    EXPECT_EQ(controller->getShadowMemory() - base, 512 * 512 * 4);
    // The type changes while 512 x 512 x 4 = 1,048,576 bytes are counted. The next size report
    // must take back exactly that amount; subtracting by the new type would take 512 x 512 x 24 =
    // 6,291,456 and leave the total below the base.
    sun->setType(IntLight::kPoint);
    sun->setShadowMapSize(16, 16);
    EXPECT_EQ(controller->getShadowMemory() - base, 16 * 16 * 24);
    // Removing a light also gives back the memory of its last reported map, so the total does not
    // creep up as lights come and go.
    controller->removeLight(sun);
    EXPECT_EQ(controller->getShadowMemory(), base);
}

// The table probes both sides of two limits. Above 536870912 bytes (512 x 1024 x 1024) the factor
// doubles, up to 64; below a quarter of that, 134217728, it halves, but not under 8, so 9 becomes
// 8 and not 4. Exactly on either limit it stays as it is, which keeps the factor from swinging
// back and forth.
TEST_F(Lights, TheBudgetStepRunsEveryTenthCallByItsThreeThresholds)
{
    struct Case {
        int64_t memory;
        int32_t factorBefore, factorAfter;
    } cases[] = {
        {536870913, 8, 16},  {536870913, 64, 64}, {536870912, 8, 8},
        {134217728, 32, 32}, {134217727, 32, 16}, {0, 9, 8},
    };
    for (const Case& c : cases) {
        // A new controller for each case starts with a call count and a memory total of zero, so
        // the tenth call falls where the loop expects it.
        qel_refptr<IntLightController> ctl = new IntLightController(&scene);
        ctl->setResolutionFactor(c.factorBefore);
        // Memory is booked directly, without lights, so the total can be set to the exact byte.
        ctl->addShadowMemory(c.memory);
        for (int i = 0; i < 9; ++i)
            ctl->think(0.0);
        EXPECT_EQ(ctl->getResolutionFactor(), c.factorBefore) << c.memory;
        ctl->think(0.0);
        EXPECT_EQ(ctl->getResolutionFactor(), c.factorAfter) << c.memory;
    }
}

// The two budget paths differ in how much they retire at once. Retiring moves the current light
// shader to the previous slot instead of dropping it, so the old shadow remains available while a
// new one is made.
TEST_F(Lights, OverBudgetRetiresOversizedShadowsAndTheNormalStepRetiresOnlyTheNearest)
{
    IntLight* nearLight = controller->createLight();
    IntLight* farLight = controller->createLight();
    IntLight* sun = controller->createLight();
    nearLight->setPosition(CVector3(0.0f, 0.0f, 3.0f));
    farLight->setPosition(CVector3(0.0f, 0.0f, 6.0f));
    sun->setPosition(CVector3(0.0f, 0.0f, 1.0f));
    sun->setType(IntLight::kDirectional);
    for (IntLight* l : {nearLight, farLight, sun})
        giveShadow(l);

    // Over budget: the factor doubles and every shrinking point or spot shadow retires.
    controller->addShadowMemory(IntLightController::kDefaultBudget + 1);
    for (int i = 0; i < 10; ++i)
        controller->think(0.0);
    EXPECT_EQ(controller->getResolutionFactor(), 16);
    EXPECT_EQ(nearLight->getLightShader(), nullptr);
    EXPECT_NE(nearLight->getPreviousLightShader(), nullptr);
    EXPECT_EQ(farLight->getLightShader(), nullptr);
    EXPECT_NE(sun->getLightShader(), nullptr); // directional shadows stay

    // Between a quarter and the whole budget: at most the nearest differing light.
    controller->addShadowMemory(-1 - IntLightController::kDefaultBudget / 2);
    // Has to run before the factor is set back. The created sizes are recorded at factor 16, so
    // that at factor 8 the wanted sizes of both lights differ from them and only the distance, 3
    // against 6, decides.
    for (IntLight* l : {nearLight, farLight})
        giveShadow(l);
    controller->setResolutionFactor(8);
    for (int i = 0; i < 10; ++i)
        controller->think(0.0);
    EXPECT_EQ(nearLight->getLightShader(), nullptr);
    EXPECT_NE(farLight->getLightShader(), nullptr);
}

// A negative radius takes the view out of the spatial search and registers it as the global view
// of the scene. A radius of 0 or more is expected to undo both and to rebuild the box around the
// current position.
TEST_F(Lights, ANegativeRadiusMakesTheViewGlobalUntilItTurnsBackOrTheLightGoes)
{
    IntLight* light = controller->createLight();
    light->setPosition(CVector3(1.0f, 2.0f, 3.0f));
    light->setRadius(-1.0f);
    EXPECT_EQ(scene.getGlobalView(), light->getView());
    EXPECT_FALSE(light->getView()->spatial);
    light->setRadius(5.0f);
    EXPECT_EQ(scene.getGlobalView(), nullptr);
    EXPECT_TRUE(light->getView()->spatial);
    // The box is the position plus and minus the radius: 1 - 5, 2 - 5, 3 - 5 here and 1 + 5, 2 +
    // 5, 3 + 5 for the maximum.
    EXPECT_EQ(light->getView()->boxMinimum, CVector3(-4.0f, -3.0f, -2.0f));
    EXPECT_EQ(light->getView()->boxMaximum, CVector3(6.0f, 7.0f, 8.0f));

    // Destroying a global light clears the global view, whoever set it last.
    light->setRadius(-1.0f);
    IntLight* other = controller->createLight();
    other->setRadius(-2.0f);
    EXPECT_EQ(scene.getGlobalView(), other->getView());
    const int views = scene.getViewCount();
    controller->removeLight(light);
    EXPECT_EQ(scene.getGlobalView(), nullptr);
    EXPECT_EQ(scene.getViewCount(), views - 1);
}

// The letter index is the time divided by the step, cut towards zero, made positive and wrapped at
// the pattern length; the factor is the letter's distance from 'a' over 26. Time 0.75 with step
// 0.5 gives 1.5, index 1, 'z', 25/26. Time -0.75 gives -1.5 and also index 1; rounding down would
// give -2 and so 'a'. A time of 1e300 is far beyond any integer type, so the wrapping has to
// happen before a conversion to an integer.
TEST_F(Lights, TheAppearanceFactorReadsALetterOfThePatternAtAnyTime)
{
    IntLight* light = controller->createLight();
    light->setAppearance(CQelString(u"az"));
    light->setAppearanceStep(0.5);
    struct Case {
        double time;
        float factor;
    } cases[] = {
        {0.0, 0.0f},     {0.25, 0.0f},     {0.75, 25.0f / 26.0f}, {1.25, 0.0f},
        {-0.75, 25.0f / 26.0f}, {-1.25, 0.0f}, {-1e12, 0.0f},   {1e300, 0.0f},
    };
    for (const Case& c : cases) {
        scene.setTime(c.time);
        EXPECT_FLOAT_EQ(light->getAppearanceFactor(), c.factor) << c.time;
    }
    EXPECT_NEAR(25.0f / 26.0f, 0.9615f, 1e-4f);

    // A step of 0 or a quotient that is not finite: the first letter.
    light->setAppearance(CQelString(u"mz"));
    // 0.75 / 0 is infinite, which selects the first letter: 'm' is 12 letters after 'a'.
    light->setAppearanceStep(0.0);
    scene.setTime(0.75);
    EXPECT_FLOAT_EQ(light->getAppearanceFactor(), 12.0f / 26.0f);
    light->setAppearanceStep(0.5);
    scene.setTime(std::numeric_limits<double>::infinity());
    EXPECT_FLOAT_EQ(light->getAppearanceFactor(), 12.0f / 26.0f);

    // Letters outside 'a'..'z' are clamped.
    light->setAppearance(CQelString(u"A~"));
    scene.setTime(0.0);
    EXPECT_FLOAT_EQ(light->getAppearanceFactor(), 0.0f);
    scene.setTime(0.5);
    EXPECT_FLOAT_EQ(light->getAppearanceFactor(), 25.0f / 26.0f);
}

// Removal moves the last light into the freed slot and rewrites its index, so it takes constant
// time but does not keep the order: a, b, c becomes c, b. Code that walks the list by index while
// removing has to visit the same slot again.
TEST_F(Lights, RemovalSwapsTheLastLightInAndIgnoresLightsNotInTheList)
{
    IntLight* a = controller->createLight();
    IntLight* b = controller->createLight();
    IntLight* c = controller->createLight();
    qel_refptr<IntLightController> otherController = new IntLightController(&scene);
    // Its index is valid in the other list too, where slot 0 holds a. Removal therefore has to
    // compare the pointer in the slot and not rely on the index.
    IntLight* stranger = otherController->createLight(); // index 0, but not ours
    controller->removeLight(stranger);
    controller->removeLight(nullptr);
    EXPECT_EQ(controller->getLightCount(), 3);

    controller->removeLight(a);
    ASSERT_EQ(controller->getLightCount(), 2);
    EXPECT_EQ(controller->getLight(0), c);
    EXPECT_EQ(c->getListIndex(), 0);
    EXPECT_EQ(b->getListIndex(), 1);
    EXPECT_EQ(otherController->getLightCount(), 1);
}

// Values reach the advanced light partly converted: the direction arrives negated, and a negative
// radius, which means a global light, arrives as 512. The record is read only after
// applyToAdvancedLight, so the checks cover the setters and that call together.
TEST_F(Lights, SettersForwardToTheAdvancedLight)
{
    IntLight* light = controller->createLight();
    // The test's own reference keeps the record alive after the light drops it, so its owner can
    // still be asked for at the end.
    qel_refptr<CAdvancedLight> record = new CAdvancedLight;
    light->setAdvancedLight(record);
    EXPECT_EQ(IntLight::ownerOf(record), light);
    light->setPosition(CVector3(1.0f, 2.0f, 3.0f));
    light->setDirection(CVector3(0.0f, -1.0f, 0.0f));
    light->setSpotExponent(2.5f);
    light->setSpotCutoff(30.0f);
    light->setRadius(-3.0f);
    light->setAttenuation(0.5f, 0.25f);
    light->setColor(CVector3(1.0f, 0.5f, 0.0f));
    light->setIntensity(3.0f);
    light->setType(IntLight::kSpot);
    light->applyToAdvancedLight();
    EXPECT_EQ(record->getPosition(), CVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(record->getDirection(), CVector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(record->getSpotExponent(), 2.5f);
    EXPECT_EQ(record->getSpotCutoff(), 30.0f);
    EXPECT_EQ(record->getRadius(), 512.0f);
    EXPECT_EQ(record->getQuadraticAttenuation(), 0.25f);
    EXPECT_EQ(record->getColor(), CVector3(1.0f, 0.5f, 0.0f));
    EXPECT_EQ(record->getIntensity(), 3.0f);
    EXPECT_EQ(record->getType(), IntLight::kSpot);

    // Casting shadows anew drops the pair; the dropped record has no owner.
    light->setLightShader(new ReferenceQelOB);
    light->setCastShadow(0);
    EXPECT_EQ(light->getCastShadow(), 0);
    EXPECT_EQ(light->getAdvancedLight(), nullptr);
    EXPECT_EQ(light->getLightShader(), nullptr);
    EXPECT_EQ(IntLight::ownerOf(record), nullptr);
}

// A change in the scene marks only the part of a shadow face that it can touch, while a change to
// the excluded groups affects what is drawn everywhere and marks all faces.
TEST_F(Lights, GeometryChangesAndShadowGroupsInvalidateTheShadowSurfaces)
{
    IntLight* light = controller->createLight();
    light->setPosition(CVector3(0.0f, 0.0f, 0.0f));
    qel_refptr<CAdvancedLight> record = new CAdvancedLight;
    record->setType(CAdvancedLight::kPoint);
    qel_refptr<CShadowMapCubeMapSurface> cube = new CShadowMapCubeMapSurface(record, nullptr, 64, 64);
    record->addSurface(cube);
    // The faces are listed beside the cube itself, since the light passes a change on to the
    // surfaces in the list of its advanced light.
    for (auto& face : cube->faces)
        record->addSurface(face);
    light->setAdvancedLight(record);
    // All faces must start out rendered, or the dirty flags below would say nothing about the
    // notification.
    for (auto& face : cube->faces) {
        face->getViewInfo();
        face->markRendered();
    }

    // Beyond the radius: nothing. Right of the light: the centre of the face
    // that the lighting reads for surfaces at +X (the -X face).
    light->getView()->notifyChanged(CBox(5.0f, -0.5f, -0.5f, 6.0f, 0.5f, 0.5f), nullptr);
    for (auto& face : cube->faces)
        EXPECT_FALSE(face->isDirty());
    light->getView()->notifyChanged(CBox(2.0f, -0.5f, -0.5f, 3.0f, 0.5f, 0.5f), nullptr);
    ASSERT_TRUE(cube->faces[1]->isDirty());
    // A cube face spans 90 degrees, so at the near side of the box, x = 2, the half height 0.5
    // covers 0.5 / 2 = a quarter of the half width of 32 texels: 32 - 8 = 24 to 32 + 8 = 40. One
    // more texel on each side gives 23 to 41.
    EXPECT_EQ(cube->faces[1]->getTexelRect(), (STexelRect{23, 23, 41, 41}));

    // No object lies behind this address. It works as a group only because the light stores and
    // compares the pointer without reading through it.
    light->addShadowExcludedGroup(reinterpret_cast<void*>(0x10));
    for (auto& face : cube->faces)
        EXPECT_TRUE(face->isDirty());
    EXPECT_EQ(light->getShadowExcludedGroups().size(), 1u);
    // Rendered again so that the dirty flag after clearing comes from the clearing and not from
    // the addition above.
    for (auto& face : cube->faces)
        face->markRendered();
    light->clearShadowExcludedGroups();
    EXPECT_TRUE(cube->faces[3]->isDirty());
    EXPECT_TRUE(light->getShadowExcludedGroups().empty());
}

// The shadow pass can hold advanced lights longer than the light lives. Removal therefore has to
// clear the owner pointer of both the current and the previous record, or ownerOf would return a
// freed light.
TEST_F(Lights, ARemovedLightLeavesItsHeldAdvancedLightsWithoutOwner)
{
    IntLight* light = controller->createLight();
    qel_refptr<CAdvancedLight> current = new CAdvancedLight;
    qel_refptr<CAdvancedLight> previous = new CAdvancedLight;
    light->setAdvancedLight(previous);
    light->setLightShader(new ReferenceQelOB);
    // Moves the advanced light to the previous slot and frees the current one for the next record,
    // so the light now holds two.
    light->retireShadow();
    EXPECT_EQ(light->getPreviousAdvancedLight(), previous.get());
    light->setAdvancedLight(current);
    qel_refptr<CShadowMapSimpleSurface> map = new CShadowMapSimpleSurface(current, nullptr, 32, 32);
    current->addSurface(map);

    controller->removeLight(light);
    // What the shadow pass does with a record it still holds.
    for (CAdvancedLight* record : {current.get(), previous.get()}) {
        EXPECT_EQ(IntLight::ownerOf(record), nullptr);
        for (int i = 0; i < record->getSurfaceCount(); ++i)
            if (IntLight* owner = IntLight::ownerOf(record))
                owner->getShadowExcludedGroups();
    }
    // The surface still belongs to a living record, so asking for its view must work without an
    // owner.
    map->getViewInfo();
    EXPECT_TRUE(map->isDirty());
}

// Each think() advances the frame counter by one, independent of the time passed in.
TEST_F(Lights, MarkPaintedStoresTheFrameCounter)
{
    IntLight* light = controller->createLight();
    for (int i = 0; i < 7; ++i)
        controller->think(0.0);
    light->markPainted();
    EXPECT_EQ(light->getLastPaintedFrame(), 7);
}

} // namespace

namespace {

// A shadow surface that writes its name when told about a change and may
// take the advanced light away from its light while being told.
class NotedSurface : public CBaseDrawAbleSurface {
public:
    NotedSurface(std::vector<std::string>* notes, std::string name) : notes(notes), name(std::move(name)) {}
    // Notes the name before dropping the advanced light, so that the surface which causes the drop
    // still appears in the notes.
    void invalidateRegion(const CBox& /*box*/, const CMatrix* /*transform*/, int32_t /*flag*/) override
    {
        notes->push_back(name);
        if (dropFrom)
            dropFrom->setAdvancedLight(nullptr);
    }
    // Not owned; the vector has to live for as long as changes are reported to the surface.
    std::vector<std::string>* notes;
    std::string name;
    // Not owned. Null means the surface only takes notes.
    IntLight* dropFrom = nullptr;
};

} // namespace

// The callback runs code of the surfaces while it walks their list, and that code may release the
// list's owner. The walk needs its own hold on the advanced light and has to stop once the light
// no longer has it.
TEST_F(Lights, AViewChangeReachesEachShadowMapOnceInListOrderAndSurvivesALightThatDropsThem)
{
    IntLight* light = controller->createLight();
    std::vector<std::string> notes;
    const CBox box(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    IntLight::onViewChanged(light->getView(), light, box, nullptr); // no advanced light: nothing
    EXPECT_TRUE(notes.empty());

    // The light holds the only reference, so taking the record away in the second part really
    // destroys it in the middle of the walk.
    light->setAdvancedLight(new CAdvancedLight);
    qel_refptr<NotedSurface> a = new NotedSurface(&notes, "a");
    qel_refptr<NotedSurface> b = new NotedSurface(&notes, "b");
    qel_refptr<NotedSurface> c = new NotedSurface(&notes, "c");
    for (NotedSurface* s : {a.get(), b.get(), c.get()})
        light->getAdvancedLight()->addSurface(s);
    IntLight::onViewChanged(light->getView(), light, box, nullptr);
    EXPECT_EQ(notes, (std::vector<std::string>{"a", "b", "c"}));

    // The second surface takes the advanced light (the only reference) away:
    // the third is not told and nothing freed is read.
    notes.clear();
    b->dropFrom = light;
    IntLight::onViewChanged(light->getView(), light, box, nullptr);
    EXPECT_EQ(notes, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(light->getAdvancedLight(), nullptr);
}
