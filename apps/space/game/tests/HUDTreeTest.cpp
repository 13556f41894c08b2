// The HUD tree's shared parts: bridges told in the order they joined, and
// the counted layout records of containers and elements.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "event/Event.h"
#include "hud/BaseHUD.h"
#include "hud/BaseHUDEvents.h"
#include "hud/HUDContainer.h"
#include "hud/HUDLayout.h"
#include "hud/HUDManager.h"
#include "support/GameFixture.h"
#include "support/RecordingHUDBridge.h"
#include "text/TextConvert.h"

using namespace QelGame;
using gametest::RecordingHUDBridge;

namespace {

struct HUDTreeTest : ::testing::Test, gametest::GameFixture {
    EntityClass* cls = makeClass(u"Player");
};

// Removes another bridge of the same element when it is told.
class RemovingBridge : public RecordingHUDBridge {
public:
    using RecordingHUDBridge::RecordingHUDBridge;
    int receiveEvent(CQelOB* sender, int type, int parameter, CQelOB* object, bool* handled) override
    {
        if (victim)
            getElement()->removeBridge(victim);
        return RecordingHUDBridge::receiveEvent(sender, type, parameter, object, handled);
    }
    RecordingHUDBridge* victim = nullptr;
};

TEST_F(HUDTreeTest, BridgesAreToldInTheOrderTheyJoinedNotByAddress)
{
    qel_refptr<BaseHUD> element(new BaseHUD(cls, nullptr));
    std::vector<const RecordingHUDBridge*> order;
    // Side by side in memory, made from the highest address down, so that
    // address order is the reverse of joining order.
    std::optional<RecordingHUDBridge> bridges[4];
    for (int i = 3; i >= 0; --i)
        bridges[i].emplace(element.get(), i == 3, &order);
    element->sendToClients(nullptr, element.get(), 1000, 7, nullptr);
    ASSERT_EQ(order.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], &*bridges[3 - i]) << i;
    // The first one marked it handled; everyone after it was still told.
    EXPECT_FALSE(bridges[3]->messages[0].handledBefore);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(bridges[i]->messages[0].handledBefore);
        EXPECT_EQ(bridges[i]->messages[0].parameter, 7);
        EXPECT_FALSE(bridges[i]->messages[0].hasObject);
    }

    // A bridge that leaves and joins again goes to the end.
    element->removeBridge(&*bridges[3]);
    element->addBridge(&*bridges[3]);
    order.clear();
    element->notifyDataChange(nullptr);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order.back(), &*bridges[3]);
}

TEST_F(HUDTreeTest, ABridgeRemovedWhileAMessageGoesRoundIsNotTold)
{
    qel_refptr<BaseHUD> element(new BaseHUD(cls, nullptr));
    RemovingBridge first(element.get());
    std::optional<RecordingHUDBridge> second;
    second.emplace(element.get());
    first.victim = &*second;
    element->notifyDataChange(nullptr);
    EXPECT_EQ(first.types(), std::vector<int>{BaseHUD::messageDataChanged});
    EXPECT_TRUE(second->messages.empty());
    EXPECT_EQ(element->getBridgeCount(), 1);
    first.victim = nullptr;
    second.reset(); // leaving twice is harmless
    EXPECT_EQ(element->getBridgeCount(), 1);
}

TEST_F(HUDTreeTest, ContainersAndElementsHoldOneReferenceOfTheirLayoutRecords)
{
    qel_refptr<HUDLayout> grid(new HUDGridLayout(3, 2.0f, 4.0f));
    qel_refptr<HUDLayout> text(new HUDTextLayout(1.0f, 1.0f));
    qel_refptr<HUDLayoutInfo> info(new HUDBorderLayoutInfo(5, 1.0f, 2.0f, 64.0f, 32.0f));
    {
        // Made without owner: a class would keep its modules.
        qel_refptr<HUDContainer> panel(new HUDContainer(nullptr, nullptr));
        EXPECT_EQ(panel->getLayout(), nullptr);
        EXPECT_EQ(panel->getLayoutInfo(), nullptr);
        panel->setLayout(grid.get());
        panel->setLayout(grid.get());
        EXPECT_EQ(grid->getRefCount(), 2);
        panel->setLayout(text.get());
        EXPECT_EQ(grid->getRefCount(), 1);
        EXPECT_EQ(text->getRefCount(), 2);
        EXPECT_EQ(panel->getLayout(), text.get());

        panel->setLayoutInfo(info.get());
        panel->setLayoutInfo(info.get());
        EXPECT_EQ(info->getRefCount(), 2);
        EXPECT_EQ(panel->getLayoutInfo(), info.get());
        EXPECT_EQ(toUtf8(panel->getClassName()), "EntityModul");
    }
    // The element's end releases both.
    EXPECT_EQ(text->getRefCount(), 1);
    EXPECT_EQ(info->getRefCount(), 1);

    // A record no one else holds goes with its last holder.
    qel_refptr<HUDContainer> form(new HUDContainer(cls, nullptr));
    form->setLayout(new HUDLayerLayout());
    form->setLayout(nullptr);
    EXPECT_EQ(form->getLayout(), nullptr);
    HUDBorderLayout border;
    for (int32_t v : border.values)
        EXPECT_EQ(v, 0);
}

TEST_F(HUDTreeTest, ClientDataGoesWithItsEntity)
{
    GameEntity* player = makeGameClass(u"Hero");
    auto* hud = new HUDManager(player);
    player->setHUDManager(hud);
    auto* label = new BaseHUD(player, new HUDContainer(player, hud)); // two levels down
    player->compile();
    qel_refptr<BaseHUDClientData> data(new BaseHUDClientData());
    qel_refptr<EntityInstance> hero(new EntityInstance(server.get(), player));
    hero->create();
    Entity* const address = hero.get();
    label->setClientData(address, data.get());
    EXPECT_EQ(data->getRefCount(), 2);
    hero = nullptr; // the instance goes and its class's modules destroy it
    EXPECT_EQ(label->getClientData(address), nullptr);
    EXPECT_EQ(data->getRefCount(), 1);
}

TEST_F(HUDTreeTest, TheDataChangeEventTellsOnlyTheElementsOwnBridges)
{
    qel_refptr<BaseHUD> root(new BaseHUD(cls, nullptr));
    auto* bare = new BaseHUD(cls, root.get());
    auto* watched = new BaseHUD(cls, root.get());
    RecordingHUDBridge onRoot(root.get());
    RecordingHUDBridge first(watched, true);
    RecordingHUDBridge second(watched);
    Event_BaseHUD_notifyDataChangeCreator creator;
    entitytest::TestEntity* e = makeEntity(cls);
    std::unique_ptr<Event> event(creator.createEvent(e));
    ASSERT_TRUE(event->isDirectCaller(e, bare));
    event->directCall(e, e, bare); // no bridges: no one is told
    EXPECT_TRUE(onRoot.messages.empty());
    EXPECT_TRUE(first.messages.empty());

    event->directCall(e, e, watched);
    EXPECT_TRUE(onRoot.messages.empty());
    for (const RecordingHUDBridge* b : {&first, &second}) {
        ASSERT_EQ(b->types(), std::vector<int>{BaseHUD::messageDataChanged});
        EXPECT_EQ(b->messages[0].sender, watched);
        EXPECT_EQ(b->messages[0].parameter, 0);
        EXPECT_FALSE(b->messages[0].hasObject);
    }
    EXPECT_TRUE(second.messages[0].handledBefore); // one flag for all
}

} // namespace
