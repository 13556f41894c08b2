// The totals of the registration tables against the running registries: one
// class creator per built row of each table, and no key registered twice.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "event/Event.h"
#include "io/ClassRegistry.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "support/RegistrationTable.h"
#include "text/TextConvert.h"

namespace {

// The class registry's creators by registered name.
std::map<std::string, int> creatorsByName()
{
    // Counts instead of collecting a set, so a name registered twice shows up as 2 and does not
    // pass for a single creator.
    std::map<std::string, int> count;
    CRTTIManager* registry = CRTTIManager::getInstance();
    for (int i = 0; i < registry->getCreatorCount(); ++i)
        ++count[toUtf8(registry->getCreator(i)->getClassName())];
    return count;
}

struct TableTotal {
    const char* table;
    int rows;
};

// 153 framework and game classes, 135 creatable module types, 171 event
// classes: each row has one class creator once it is built.
constexpr TableTotal kTotals[] = {{"classes", 153}, {"modules", 135}, {"events", 171}};

// Compares one table with the class registry. The row total and the check for repeated names
// include pending rows; the search for a creator skips them.
void checkTable(const TableTotal& total)
{
    const gametest::RegistrationTable table = gametest::loadRegistrationTable(total.table);
    EXPECT_EQ(static_cast<int>(table.rows.size()), total.rows) << total.table;
    const std::map<std::string, int> creators = creatorsByName();
    std::set<std::string> names;
    for (const gametest::RegistrationRow& row : table.rows) {
        const std::string& name = row["name"];
        // A fatal check, which leaves this function at the first nameless row, because the
        // remaining checks need the name as their key.
        ASSERT_FALSE(name.empty()) << total.table << ":" << row.line << " has no name";
        EXPECT_TRUE(names.insert(name).second) << total.table << ":" << row.line << " repeats " << name;
        // The application's records are registered by its own library, which
        // this program does not link; the program's tests audit them.
        if (row.isPending() || row["library"] == "orb_application")
            continue;
        // A missing name counts as 0, so the failure message tells a class without creator (0)
        // from one registered twice (2).
        auto found = creators.find(name);
        EXPECT_EQ(found == creators.end() ? 0 : found->second, 1)
            << total.table << ":" << row.line << " " << name << ": creators of that name";
    }
}

TEST(RegistrationTotals, EveryBuiltClassRowHasOneCreator) { checkTable(kTotals[0]); }
TEST(RegistrationTotals, EveryBuiltModulRowHasOneCreator) { checkTable(kTotals[1]); }
TEST(RegistrationTotals, EveryBuiltEventRowHasOneCreator) { checkTable(kTotals[2]); }

TEST(RegistrationTotals, NoRegistryHoldsAKeyTwice)
{
    CRTTIManager* classes = CRTTIManager::getInstance();
    // SCode is ordered by the registry's own comparison, so two codes count as equal here exactly
    // when that comparison puts neither before the other.
    std::set<SCode, CRTTIManager::CodeLess> codes;
    std::set<std::string> names;
    for (int i = 0; i < classes->getCreatorCount(); ++i) {
        CClassRTTI* creator = classes->getCreator(i);
        const std::string name = toUtf8(creator->getClassName());
        EXPECT_TRUE(codes.insert(creator->getObjectCode()).second)
            << "class code " << registrationCodeText(creator->getObjectCode()) << " of " << name;
        EXPECT_TRUE(names.insert(name).second) << "class name " << name;
    }

    QelGame::EventRegistry* events = QelGame::EventRegistry::getInstance();
    // The registry's entries are compared with the number of registrations made. A repeated id or
    // name leaves fewer entries than registrations, so the two numbers differ.
    EXPECT_EQ(events->getCount(), events->getRegistrationCount()) << "an event id was registered twice";
    EXPECT_EQ(events->getNameCount(), events->getRegistrationCount()) << "an event name was registered twice";

    QelGame::EntityGeneralStore* store = QelGame::EntityGeneralStore::getInstance();
    std::set<int> rows;
    for (int i = 0; i < store->getRegistrarCount(); ++i)
        EXPECT_TRUE(rows.insert(store->getRegistrar(i)->getRow()).second)
            << "module row " << store->getRegistrar(i)->getRow() << " is taken twice";
    // The descriptions are built before the loop that reads them. The row check above needs only
    // the registrars and can run earlier.
    store->describeRegisteredModulsDetached();
    std::map<std::string, SCode> modulNames;
    for (int i = 0; i < store->getModulDescCount(); ++i) {
        QelGame::EntityModulDesc* d = store->getModulDesc(i);
        // A slot may hold no description; it is passed over, not counted as an error.
        if (!d)
            continue;
        // emplace keeps the first type code entered for a name. A second description of that name
        // passes if it has the same type code and fails if it belongs to another type.
        const auto [it, entered] = modulNames.emplace(toUtf8(d->getName()), d->getClassTypeCode());
        EXPECT_TRUE(entered || it->second == d->getClassTypeCode()) << "module name " << it->first;
    }
}

} // namespace
