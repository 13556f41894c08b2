// Client lights: the scene light's defaults, the attach modes (following an
// entity from the scene root, sitting in its model group), the lit entity,
// entities and models that go while a light is bound, and the real light
// module driving a light.
#include <gtest/gtest.h>

#include "engine/IntLight.h"
#include "mirror/LocalLight.h"
#include "scenegraph/Light.h"
#include "support/ManagerFixture.h"

using namespace QelGame;

namespace {

// The scene, the manager and the lights are new for each test, so the light and child counts start
// from zero.
struct LocalLightTest : ::testing::Test, sessiontest::ManagerFixture {
    LocalLight* light(const CVector3& at = CVector3(0, 0, 0))
    {
        return static_cast<LocalLight*>(manager->createLight(at));
    }
    // An entity shown by a static group below the scene root.
    LocalEntity* shownEntity(const CVector3& at, const char16_t* name = u"shown")
    {
        LocalEntity* e = entity(at);
        e->setStaticModel(group(name));
        return e;
    }
};

} // namespace

TEST_F(LocalLightTest, ANewLightHasTheSceneLightsDefaults)
{
    LocalLight* l = light(CVector3(1, 2, 3));
    CLight* scene = l->getSceneLight();
    ASSERT_NE(scene, nullptr);
    // The local variable hides the fixture's member of the same name, so the member has to be
    // reached through this.
    EXPECT_EQ(scene->getParentGroup(), this->scene.main);
    EXPECT_EQ(manager->getLightCount(), 1);
    EXPECT_EQ(scene->getAmbient(), CVector4(0.1f, 0.1f, 0.1f, 1));
    EXPECT_EQ(scene->getDiffuse(), CVector4(0.8f, 0.8f, 0.8f, 1));
    EXPECT_EQ(scene->getSpecular(), CVector4(0.1f, 0.1f, 0.1f, 1));
    EXPECT_EQ(scene->getSpotDirection(), CVector3(0, 0, 1));
    EXPECT_EQ(scene->getAttenuation(), CVector3(1, 0, 0));
    EXPECT_EQ(scene->getRange(), 256.0f);
    EXPECT_EQ(scene->getSpotCutoff(), 180.0f);
    EXPECT_EQ(scene->getSpotExponent(), 0.0f);
    EXPECT_EQ(scene->getIntensity(), 1.0f);
    EXPECT_TRUE(scene->getStyle().isEmpty());
    EXPECT_FLOAT_EQ(scene->getStyleStep(), 0.1f);
    EXPECT_EQ(scene->getRandomStylePhase(), 0);
    // The place given at creation shows in the scene light, while the local position stays zero.
    // The two are separate: setPosition later sets an offset from the parent.
    EXPECT_EQ(scene->getPosition4(), CVector4(1, 2, 3, 1));
    EXPECT_EQ(l->getLocalPosition(), CVector3(0, 0, 0));
    EXPECT_EQ(l->getAttachMode(), 0);
    EXPECT_TRUE(l->getLightParent());
    l->Destroy();
    EXPECT_EQ(manager->getLightCount(), 0);
    // Destroying the light has to take its scene node out as well, or the root would keep an entry
    // for a light the manager no longer counts.
    EXPECT_EQ(this->scene.main->getChildCount(), 0);
}

TEST_F(LocalLightTest, ASpotCutOffOfNinetyOrLessMakesASpotLight)
{
    LocalLight* l = light();
    ASSERT_NE(l->getSceneLight()->getRenderLight(), nullptr);
    struct Case {
        float cutoff;
        int32_t kind;
    };
    // The limit itself belongs to the spot light: 90 gives a spot, 90.5 still a point light. Going
    // from wide to narrow also shows that an existing light changes its kind.
    for (const Case c : {Case{180, scenemanager::IntLight::kPoint}, Case{90.5f, scenemanager::IntLight::kPoint},
                         Case{90, scenemanager::IntLight::kSpot}, Case{30, scenemanager::IntLight::kSpot}}) {
        l->setSpotCutoff(c.cutoff);
        // The kind is read from the render light, so the changed cutoff is brought over by an
        // update first.
        l->update();
        EXPECT_EQ(l->getSceneLight()->getRenderLight()->getType(), c.kind) << c.cutoff;
    }
    l->setShadow(true);
    EXPECT_EQ(l->getSceneLight()->getRenderLight()->getCastShadow(), 1);
    l->Destroy();
}

TEST_F(LocalLightTest, AFollowingLightMovesWithItsParentFromTheRoot)
{
    LocalEntity* e = shownEntity(CVector3(10, 0, 0));
    LocalLight* l = light();
    l->setParentFollow(e);
    EXPECT_EQ(l->getFollowEntity(), e);
    EXPECT_EQ(l->getParent(), e);
    EXPECT_EQ(l->getAttachMode(), 1);
    l->setPosition(CVector3(0, 2, 0));
    EXPECT_EQ(l->getSceneLight()->getParentGroup(), scene.main);
    // The light stays a child of the scene root, so its position there is the sum of the entity's
    // (10, 0, 0) and the offset (0, 2, 0).
    EXPECT_EQ(l->getSceneLight()->getPosition4(), CVector4(10, 2, 0, 1));
    e->setPosition(CVector3(20, 0, 5));
    // No update is called in between: the entity's move itself carries the light along. The offset
    // is added anew, 0 + 2 = 2 in height.
    EXPECT_EQ(l->getSceneLight()->getPosition4(), CVector4(20, 2, 5, 1));
    EXPECT_EQ(l->getWorldPosition(), CVector3(20, 2, 5));
    l->Destroy();
}

TEST_F(LocalLightTest, ALightInTheModelGroupAndBackToTheRoot)
{
    LocalEntity* e = shownEntity(CVector3(10, 0, 0));
    LocalLight* l = light();
    l->setParent(e);
    // Both ways of attaching answer getParent, but the follow entity is set just by
    // setParentFollow. The attach mode tells the two apart, 1 for following and 2 for sitting in
    // the group.
    EXPECT_EQ(l->getFollowEntity(), nullptr);
    EXPECT_EQ(l->getParent(), e);
    EXPECT_EQ(l->getAttachMode(), 2);
    EXPECT_EQ(l->getSceneLight()->getParentGroup(), e->getNode());
    // Sitting in a model also makes that model lit. The next call takes it off the lit list while
    // the light stays attached.
    EXPECT_EQ(l->getLitGroups(), std::vector<CGroup*>{e->getNode()});
    l->setLightGroup(false);
    EXPECT_TRUE(l->getLitGroups().empty());

    l->setParent(nullptr);
    EXPECT_EQ(l->getAttachMode(), 0);
    EXPECT_EQ(l->getParent(), nullptr);
    EXPECT_EQ(l->getSceneLight()->getParentGroup(), scene.main);
    l->Destroy();
}

TEST_F(LocalLightTest, ModelsAndEntitiesThatGoLeaveTheLightInTheRoot)
{
    LocalEntity* parent = shownEntity(CVector3(0, 0, 0), u"parent");
    LocalEntity* lit = shownEntity(CVector3(5, 0, 0), u"lit");
    LocalLight* l = light();
    l->setParent(parent);
    l->setLitEntity(lit);
    // The parent's group comes before the lit entity's, and the comparison depends on that order.
    // The extra brackets keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(l->getLitGroups(), (std::vector<CGroup*>{parent->getNode(), lit->getNode()}));

    // Another look: the light leaves the old group and enters the new one.
    CGroup* other = group(u"other");
    // The entity stays the same while its node changes, so a light that kept the old group pointer
    // would stay behind in a model no longer shown.
    parent->setStaticModel(other);
    EXPECT_EQ(l->getSceneLight()->getParentGroup(), other);

    lit->Destroy();
    EXPECT_EQ(l->getLitEntity(), nullptr);
    // The destroyed entity's group leaves the list at once, so no pointer to it stays there. The
    // parent's group is not affected.
    EXPECT_EQ(l->getLitGroups(), std::vector<CGroup*>{other});

    parent->Destroy();
    EXPECT_EQ(l->getParent(), nullptr);
    EXPECT_EQ(l->getAttachMode(), 0);
    // Losing the parent doesn't end the light. It goes back to the root with mode 0, ready to be
    // attached again.
    EXPECT_EQ(l->getSceneLight()->getParentGroup(), scene.main);
    l->Destroy();
}

TEST_F(LocalLightTest, ALightThatOutlivesTheManagerOnlyGoes)
{
    LocalLight* l = light();
    l->setParent(shownEntity(CVector3(0, 0, 0)));
    // The manager goes first while the test still holds the light, which is attached to an entity
    // of that manager.
    manager->destroy();
    manager = nullptr;
    EXPECT_EQ(l->getSceneLight(), nullptr);
    // With no scene light left, setting a position and destroying must both get by without it.
    l->setPosition(CVector3(1, 1, 1));
    l->Destroy();
}
