// The key module: which key module an automated test drives, and how key
// masks and mouse motion become press, held, release and mouse events,
// for the entity itself and for the vehicle it rides.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/RefPtr.h"
#include "entity/EntityClass.h"
#include "key/AutomatedTestInterface.h"
#include "key/KeyToEventModul.h"
#include "server/ServerCore.h"
#include "support/DescribedModuls.h"
#include "support/GameFixture.h"
#include "support/ScriptedTestInterface.h"

using namespace QelGame;

namespace {

struct AutomatedTestHandOver : ::testing::Test, gametest::TestInterfaceHolder, gametest::GameFixture {
    AutomatedTestHandOver() { server->setAutomatedTestInterface(tests.get()); }
};

TEST_F(AutomatedTestHandOver, TheKeyModuleMadeLastIsDrivenUntilItGoes)
{
    // A class holds its modules until it goes.
    qel_refptr<EntityClass> early(new EntityClass(server.get(), CQelString(u"Early")));
    qel_refptr<EntityClass> late(new EntityClass(server.get(), CQelString(u"Late")));
    new KeyToEventModul(early.get());
    auto* last = new KeyToEventModul(late.get());
    EXPECT_EQ(tests->getKeyModul(), last);

    // One that is not driven leaves the driven one in place.
    early.release();
    EXPECT_EQ(tests->getKeyModul(), last);
    // The driven one goes: the interface keeps no pointer to it.
    late.release();
    EXPECT_EQ(tests->getKeyModul(), nullptr);
    EXPECT_EQ(tests->handed.size(), 3u);
}

TEST_F(AutomatedTestHandOver, ModulesWithoutOwnerAreNeverHandedOver)
{
    qel_refptr<KeyToEventModul> driven(new KeyToEventModul(makeClass(u"Player")));
    // The store makes a prototype of every registered module type without
    // an owner, and its registrars make key modules the same way.
    entitytest::describedStore();
    {
        qel_refptr<KeyToEventModul> prototype(new KeyToEventModul(nullptr));
        prototype->addKeyReaction(NetKey::JUMP);
        EXPECT_EQ(prototype->getServer(), nullptr);
        EXPECT_EQ(tests->getKeyModul(), driven.get());
    }
    EXPECT_EQ(tests->getKeyModul(), driven.get());
    EXPECT_EQ(tests->handed.size(), 1u);
}

} // namespace
