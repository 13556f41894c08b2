// The bases whose behaviour comes with their subclasses: the model module's
// vocabulary, the key module's reactions, the HUD element and the effect
// module's settings and per-entity items.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/RefPtr.h"
#include "effect/BaseEffect.h"
#include "hud/BaseHUD.h"
#include "io/NodeItem.h"
#include "key/KeyToEventModul.h"
#include "model/ModelModul.h"
#include "modul/Value.h"
#include "support/FiringLog.h"
#include "support/GameFixture.h"
#include "support/RecordingHUDBridge.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// The class can be made in a member initializer because the fixture base is constructed before the
// members.
struct ModulBasesTest : ::testing::Test, gametest::GameFixture {
    EntityClass* cls = makeClass(u"Player");
};

TEST_F(ModulBasesTest, APlainModelModuleTouchesNoWorldObject)
{
    qel_refptr<ModelModul> model(new ModelModul(cls));
    // The position differs from the vector (1, 1, 1) passed below, so a call that did move the net
    // entity would show.
    entitytest::TestEntity* e = makePlacedEntity(cls, CVector3(1, 2, 3));
    const CQelString name(u"hand"), file(u"models/axe.qel3d");
    const CVector3 v(1, 1, 1);
    model->setVisible(e, false);
    model->swapVisible(e);
    model->setItemHangIn(e, name, file);
    model->setItemHangInCoordinates(e, name, file, v, v, v);
    model->playItemAnimation(e, name);
    model->setFirstPersonSkelet(e, file);
    model->playFirstPersonAnimationSpeed(e, name, 2.5f);
    model->setFirstPersonNone(e);
    EXPECT_EQ(netOf(e)->position, CVector3(1, 2, 3));
    // A counter next to the position check, since writing the same position again would leave the
    // position itself unchanged.
    EXPECT_EQ(netOf(e)->positionDataSets, 0);
    EXPECT_EQ(toUtf8(model->getClassName()), "EntityModul");
    EXPECT_TRUE(model->GetTypeCode().isNull());
    // Only the first member is given. The flags and the distance have to come from their own
    // defaults of -1.
    const TMeshDescription hangIn{bmHangIn};
    EXPECT_EQ(hangIn.m_meshflags, -1);
    EXPECT_EQ(hangIn.m_maxdistance, -1.0f);
}

TEST_F(ModulBasesTest, KeyReactionsAreFoundByTheirFirstExactMask)
{
    qel_refptr<KeyToEventModul> keys(new KeyToEventModul(cls));
    keys->setName(u"Keys");
    EXPECT_EQ(keys->getModulCount(), 1); // the mouse output
    KeyReaction* walk = keys->addKeyReaction(NetKey::FORWARD | NetKey::BACKWARD);
    // The same mask a second time makes a second reaction and is not merged with the first. Lookup
    // by mask then returns the first, so the second is reached only through the pointer kept here.
    KeyReaction* again = keys->addKeyReaction(NetKey::FORWARD | NetKey::BACKWARD);
    EXPECT_NE(walk, again);
    EXPECT_EQ(keys->getKeyReaction(NetKey::FORWARD | NetKey::BACKWARD), walk);
    // The mask has to match as a whole: FORWARD alone finds nothing although both reactions
    // contain it.
    EXPECT_EQ(keys->getKeyReaction(NetKey::FORWARD), nullptr);
    EXPECT_EQ(keys->getKeyReactionCount(), 2);
    // A reaction adds three modules, so two of them and the mouse output make 1 + 2 * 3 = 7.
    EXPECT_EQ(keys->getModulCount(), 7);
    EXPECT_EQ(keys->getModul(1), walk->getPressSource());
    EXPECT_EQ(walk->getKey(), 0x30000u);

    EXPECT_FALSE(keys->needThink());
    gametest::FiringLog log;
    // The watched source belongs to the second reaction, the one lookup does not return, so
    // needThink has to consider more than the first match.
    log.watch(again->getHeldSource(), keys.get(), "held");
    EXPECT_TRUE(keys->needThink());

    entitytest::TestEntity* e = makeEntity(cls);
    EXPECT_FALSE(keys->isKeyBlocked(e));
    qel_refptr<FixedModul<bool>> block(new FixedModul<bool>(cls));
    // Without a source the keys were not blocked; from here the value of the source decides.
    block->setValue(true);
    keys->setKeyBlockSource(block.get());
    EXPECT_TRUE(keys->isKeyBlocked(e));

    // Registering creates the key item and names it after the module, Keys followed by currentKey,
    // so the module's name has to be set before this.
    keys->doRegister(cls->getStateDescription());
    ASSERT_NE(keys->getCurrentKeyItem(), nullptr);
    EXPECT_EQ(toUtf8(keys->getCurrentKeyItem()->getName()), "KeyscurrentKey");
    EXPECT_EQ(keys->getMouseSource()->getParamCount(), 2);
}

TEST_F(ModulBasesTest, HUDElementsTellEveryBridge)
{
    qel_refptr<BaseHUD> root(new BaseHUD(cls, nullptr));
    // The constructor enters the child into its parent, as the count of 1 shows. The root
    // therefore holds it, and a plain pointer is enough here.
    auto* child = new BaseHUD(cls, root.get());
    EXPECT_EQ(root->getModulCount(), 1);
    EXPECT_EQ(child->getHUDParent(), root.get());
    EXPECT_EQ(child->getWidth(), 32.0f);
    EXPECT_EQ(child->getHeight(), 32.0f);
    entitytest::TestEntity* e = makeEntity(cls);
    EXPECT_TRUE(child->getVisibleValue(e));
    EXPECT_TRUE(child->getEnabledValue(e));
    EXPECT_TRUE(child->getCaption(e).isEmpty());

    // The bridges are held by pointer so that one can be destroyed while the element lives. A
    // bridge enters itself on construction and leaves on destruction, which the drop from 2 to 1
    // below shows.
    std::vector<std::unique_ptr<gametest::RecordingHUDBridge>> bridges;
    bridges.emplace_back(new gametest::RecordingHUDBridge(child, true));
    bridges.emplace_back(new gametest::RecordingHUDBridge(child, true));
    child->addBridge(bridges[0].get()); // a second insertion changes nothing
    EXPECT_EQ(child->getBridgeCount(), 2);
    child->notifyDataChange(e);
    for (const auto& b : bridges) {
        EXPECT_EQ(b->types(), std::vector<int>{20000});
        EXPECT_EQ(b->messages[0].sender, child);
    }
    // The flag is shared: the bridge added second sees it set.
    EXPECT_FALSE(bridges[0]->messages[0].handledBefore);
    // The bridges are told in the order they were added, which is what makes the second one see
    // the flag.
    EXPECT_TRUE(bridges[1]->messages[0].handledBefore);
    bridges.pop_back();
    EXPECT_EQ(child->getBridgeCount(), 1);

    qel_refptr<BaseHUDClientData> first(new BaseHUDClientData());
    qel_refptr<BaseHUDClientData> second(new BaseHUDClientData());
    child->setClientData(e, first.get());
    // The data set first stays: a second call for the same entity does not replace it. Only
    // destroy clears the slot.
    child->setClientData(e, second.get());
    EXPECT_EQ(child->getClientData(e), first.get());
    child->destroy(e);
    EXPECT_EQ(child->getClientData(e), nullptr);

    // A bridge that outlives its element no longer reaches it.
    qel_refptr<BaseHUD> lone(new BaseHUD(nullptr, nullptr)); // no class holds it
    gametest::RecordingHUDBridge survivor(lone.get());
    // Releases the last reference and so destroys the element while the bridge still exists. The
    // bridge has to give null afterwards and not a dangling pointer.
    lone = nullptr;
    EXPECT_EQ(survivor.getElement(), nullptr);
}

TEST_F(ModulBasesTest, EffectModulesKeepTheirItemsByModuleName)
{
    auto* flame = new BaseEffect(cls);
    auto* smoke = new BaseEffect(cls);
    // The names are set before registering and compiling because the per-entity items are kept
    // under them. Two effects in one class need different names to stay apart.
    flame->setName(u"Flame");
    smoke->setName(u"Smoke");
    cls->registerModul(flame);
    cls->registerModul(smoke);
    cls->compile();
    entitytest::TestEntity* e = makeEntity(cls);
    EXPECT_FALSE(flame->isEffectEnabled(e));
    EXPECT_EQ(flame->getActiveEffect(e), nullptr);
    flame->setEffectEnabled(e, true);
    qel_refptr<entitytest::RecordingNetEffectInstance> instance(new entitytest::RecordingNetEffectInstance());
    flame->setActiveEffect(e, instance.get());
    EXPECT_TRUE(flame->isEffectEnabled(e));
    EXPECT_EQ(flame->getActiveEffect(e), instance.get());
    // Enabling flame must leave smoke alone, although both modules belong to the same class and
    // entity.
    EXPECT_FALSE(smoke->isEffectEnabled(e));
    EXPECT_EQ(flame->getEffectPosition(e), CVector3(0, 0, 0));
    EXPECT_EQ(flame->getEffectDirection(e), CVector3(1, 0, 0));

    BaseEffectDescription record;
    flame->description.spriteValueB = 7;
    flame->description.spriteBrightness = 2.0f;
    // Copies the module's settings into the caller's record. Two fields were changed above, while
    // the material name still has its default.
    flame->getEffectDescription(record);
    EXPECT_EQ(toUtf8(record.materialName), "sprite\\glow.qelmat");
    EXPECT_EQ(record.spriteValueB, 7);
    EXPECT_EQ(record.spriteBrightness, 2.0f);
    BaseEffectInstanceParameters parameters;
    // Set beforehand to show that the call overwrites what the caller left in the record: the 3
    // has to become 0.
    parameters.intValue = 3;
    flame->getInstanceParameters(e, parameters);
    EXPECT_EQ(parameters.sizeX, -1.0f);
    EXPECT_EQ(parameters.intValue, 0);
}

} // namespace
