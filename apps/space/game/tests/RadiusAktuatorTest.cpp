/*
 * Checks that a RadiusAktuatorModul stores two settings, both null at first, and otherwise behaves
 * as an ordinary actuator when it runs its targets for a user.
 */
#include <gtest/gtest.h>

#include "core/RefPtr.h"
#include "logic/RadiusAktuatorModul.h"
#include "server/NetInterfaces.h"
#include "support/GameFixture.h"
#include "support/RecordingModifier.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

struct RadiusAktuatorTest : ::testing::Test, gametest::GameFixture {};

TEST_F(RadiusAktuatorTest, KeepsItsTwoSettingsAndActivatesAsItsBase)
{
    EntityClass* cls = makeClass(u"Users");
    qel_refptr<RadiusAktuatorModul> aktuator(new RadiusAktuatorModul(cls));
    EXPECT_EQ(toUtf8(aktuator->getClassName()), "AktuatorModul");
    EXPECT_EQ(aktuator->getFirstSetting(), nullptr);
    EXPECT_EQ(aktuator->getSecondSetting(), nullptr);
    qel_refptr<ReferenceQelOB> a(new ReferenceQelOB()), b(new ReferenceQelOB());
    aktuator->setFirstSetting(a.get());
    aktuator->setSecondSetting(b.get());
    EXPECT_EQ(aktuator->getFirstSetting(), a.get());
    EXPECT_EQ(aktuator->getSecondSetting(), b.get());

    // The refusing target is added first and the run is told to stop at the first. The second is
    // still applied, so a refusal does not count as the one to stop at.
    gametest::RecordingModifier refusing{"T1", false}, applying{"T2", true};
    aktuator->addTarget(&refusing, CQelString(u"Use"));
    aktuator->addTarget(&applying, CQelString(u"Use"));
    aktuator->setStopAtFirst(true);
    entitytest::TestEntity* user = makeEntity(cls);
    entitytest::TestEntity* target = makeEntity(cls);
    NetRayResult hit;
    aktuator->activateTargets(user, target, &hit, 0);
    EXPECT_EQ(applying.applied(), 1);
    // Its own activation finds no target.
    aktuator->activate(user);
    // The count is unchanged from the run above, which was handed its target entity directly.
    EXPECT_EQ(applying.applied(), 1);
}

} // namespace
