// The model tool's table of items hung into the first-person hand
// (modelgen::handHeldRows, which the tool solves the hold of "Gruppe" from)
// against what the game's built-in hand tools and the bucket really hang
// there: the same models and vectors, row for row, so the two cannot drift.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ModelRecipes.h"
#include "core/LogCapture.h"
#include "entity/GameClassFactory.h"
#include "entity/GameEntity.h"
#include "event/EventSource.h"
#include "item/ItemModul.h"
#include "model/ModelModulEvents.h"
#include "server/Server.h"
#include "support/GameFixture.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

TEST(HandHeldTableTest, TheToolsRowsAreTheGamesHandToolsAndBucketInSlotOrder)
{
    testsupport::QuietLog quiet; // a server without a game folder misses icons and patterns
    gametest::NetHolder holder;
    GameClassFactory::install();
    auto server = std::make_unique<Server>(holder.net.get(), nullptr, Server::Content::classes);
    // The hand tools before the pistol (it has its own first-person model),
    // then the bucket.
    std::vector<int> slots;
    for (int slot = Server::builtInFirstHandTool; slot < Server::builtInPistoleItem; ++slot)
        slots.push_back(slot);
    slots.push_back(Server::builtInBucket);
    const auto& rows = modelgen::handHeldRows();
    ASSERT_EQ(rows.size(), slots.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        const modelgen::HandHeld& row = rows[r];
        SCOPED_TRACE("row " + std::to_string(r) + " " + row.firstPerson);
        auto* cls = dynamic_cast<GameEntity*>(server->getBuiltInClass(slots[r]));
        ASSERT_NE(cls, nullptr);
        ASSERT_NE(cls->getItemModul(), nullptr);
        EventSource* onUse = cls->getItemModul()->getOnUseSource();
        std::vector<qel_refptr<Event>> hung;
        for (int i = 0; i < onUse->getEventCount(); ++i) {
            qel_refptr<Event> made(onUse->getEvent(i).creator->createEvent(nullptr));
            if (dynamic_cast<Event_ModelModul_setFirstPersonHangInCoordinates*>(made.get()))
                hung.push_back(made);
        }
        ASSERT_EQ(hung.size(), 1u);
        const auto* hang = static_cast<Event_ModelModul_setFirstPersonHangInCoordinates*>(hung[0].get());
        EXPECT_EQ(toUtf8(hang->name), "Gruppe");
        EXPECT_EQ(toUtf8(hang->filename), row.firstPerson);
        const CVector3 position(row.position[0], row.position[1], row.position[2]);
        const CVector3 rotation(row.rotation[0], row.rotation[1], row.rotation[2]);
        EXPECT_EQ(hang->position, position);
        EXPECT_EQ(hang->rotation, rotation);
        EXPECT_EQ(hang->scal, CVector3(row.scale, row.scale, row.scale));
    }
}

} // namespace
