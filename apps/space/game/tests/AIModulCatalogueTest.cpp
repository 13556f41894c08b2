/*
 * Checks the table of AI classes and events against what the singleton class registry and the
 * described store really hold. Rows that are on are made through the registry and compared by
 * identity and category, and their creators must stand in the registry in table order. The last
 * two tests look at what a shared class code creates and at the parameters two event creators
 * report.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <typeinfo>

#include "ai/StateMachine.h"
#include "ai/StateMachineEvents.h"
#include "core/RefPtr.h"
#include "event/Event.h"
#include "io/ClassRegistry.h"
#include "modul/EntityModul.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "support/AIModulCatalogue.h"
#include "support/DescribedModuls.h"
#include "support/RegisteredClass.h"
#include "support/RegisteredEvent.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// The position of the code's creator in the class registry, which keeps its
// creators in the order they were registered.
int creatorPosition(const SCode& code)
{
    CRTTIManager* registry = CRTTIManager::getInstance();
    for (int i = 0; i < registry->getCreatorCount(); ++i)
        if (registry->getCreator(i)->getObjectCode() == code)
            return i;
    // The result -1 lies below every real position, so a missing creator also fails the order
    // test, which compares with greater-than. A code registered twice gives its first position.
    return -1;
}

TEST(AIModulCatalogue, EveryRowSwitchedOnHasItsIdentityAndRegistration)
{
    EntityGeneralStore* store = entitytest::describedStore();
    std::set<std::string> names;
    std::set<int> codes;
    for (const gametest::AICatalogueRow& row : gametest::kAICatalogueRows) {
        // Names and codes are collected before the switched-off rows are skipped, so a row that is
        // off still may not repeat another row's name or code.
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_TRUE(codes.insert(row.code).second) << row.name;
        if (!row.on)
            continue;
        SCOPED_TRACE(row.name);
        qel_refptr<ReferenceQelOB> made = gametest::expectRegisteredOnce(row.code, row.name);
        ASSERT_NE(made, nullptr);
        auto* modul = dynamic_cast<EntityModul*>(made.get());
        qel_refptr<EntityClassDesc> described = store->findType(SCode(row.code));
        // A missing description is no error here: the cast of null gives null, which a plain class
        // must have anyway, while a module row fails on its assertion below.
        auto* modulDesc = dynamic_cast<EntityModulDesc*>(described.get());
        if (row.kind == gametest::kModule) {
            ASSERT_NE(modul, nullptr);
            EXPECT_EQ(toUtf8(modul->getCategory()), row.category);
            ASSERT_NE(modulDesc, nullptr);
            EXPECT_EQ(toUtf8(modulDesc->getCategory()), row.category);
        } else {
            EXPECT_EQ(modul, nullptr);
            EXPECT_EQ(modulDesc, nullptr);
        }
    }
}

// Events first, in table order, then the classes in table order.
TEST(AIModulCatalogue, RowsAreRegisteredInTableOrder)
{
    int previous = -1;
    for (const gametest::AICatalogueEvent& event : gametest::kAICatalogueEvents) {
        if (!event.on)
            continue;
        const int position = creatorPosition(eventClassCode(event.id));
        EXPECT_GT(position, previous) << event.name;
        previous = position;
    }
    for (const gametest::AICatalogueRow& row : gametest::kAICatalogueRows) {
        if (!row.on)
            continue;
        const int position = creatorPosition(SCode(row.code));
        // The position carries over from the event loop, so the first class must come after the
        // last event. With positions 4, -1, 5 only the middle row fails, since the next one is
        // compared with -1.
        EXPECT_GT(position, previous) << row.name;
        previous = position;
    }
}

TEST(AIModulCatalogue, EventClassesAreRegisteredUnderTheirIdAndCode)
{
    for (const gametest::AICatalogueEvent& event : gametest::kAICatalogueEvents) {
        if (!event.on)
            continue;
        gametest::expectRegisteredEvent(event.id, event.name);
        const uint8_t zero[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_TRUE(eventClassCode(event.id) == SCode(event.id, 0x1000, 0x1000, zero));
    }
}

// The state classes derived later share the code 768594; the first creator
// of the code is the one the registry keeps.
TEST(AIModulCatalogue, TheStateMachineCodeMakesABaseStateMachine)
{
    qel_refptr<ReferenceQelOB> made(
        dynamic_cast<ReferenceQelOB*>(CRTTIManager::getInstance()->createObject(SCode(768594), nullptr)));
    ASSERT_NE(made, nullptr);
    // The dereferenced object gives its dynamic type, so a derived state class fails here although
    // a dynamic_cast to the base would accept it.
    EXPECT_EQ(typeid(*made.get()), typeid(BaseStateMachine));
}

TEST(AIModulCatalogue, StateMachineEventCreatorsReportTheirParameterV)
{
    qel_refptr<EventCreator> creators[] = {new Event_BaseStateMachine_changeToNewParentStateCreator(),
                                           new Event_BaseStateMachine_trigger_notifyEventCreator()};
    for (const qel_refptr<EventCreator>& creator : creators) {
        EXPECT_EQ(creator->getParamCount(), 1);
        EXPECT_EQ(toUtf8(creator->getParamName(0)), "v");
        EXPECT_EQ(creator->getParamType(0), 0);
        EXPECT_EQ(toUtf8(creator->getParamName(1)), "");
        EXPECT_EQ(toUtf8(creator->getParamName(-1)), "");
    }
}

} // namespace
