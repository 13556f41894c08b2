#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "core/LogCapture.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "text/QelString.h"

using namespace QelGame;

namespace {

// A registrar that notes when it is asked, in place of describing a class.
class NotingRegistrar : public RegisterEntityModulBase {
public:
    NotingRegistrar(int row, std::vector<int>& asked) : RegisterEntityModulBase(row), m_asked(asked) {}
    void describeModul() override { m_asked.push_back(getRow()); }

private:
    std::vector<int>& m_asked;
};

struct RegistrarSet {
    std::vector<int> asked;
    std::vector<std::unique_ptr<NotingRegistrar>> registrars;

    // Hands registrars of the rows to the store in the order given.
    void handTo(EntityGeneralStore& store, const std::vector<int>& rows)
    {
        for (int row : rows) {
            registrars.push_back(std::make_unique<NotingRegistrar>(row, asked));
            store.addRegistrar(registrars.back().get());
        }
    }
};

// Static initialisers run in link order, which changes with the build: the
// store asks its registrars by row whatever order they arrived in.
TEST(ModulRegistrars, AreAskedInRowOrderWhateverTheOrderOfArrival)
{
    std::vector<int> rows(135);
    std::iota(rows.begin(), rows.end(), 1);
    std::vector<int> sorted = rows;
    std::mt19937 random(115);
    for (int round = 0; round < 4; ++round) {
        std::shuffle(rows.begin(), rows.end(), random);
        EntityGeneralStore store;
        RegistrarSet set;
        set.handTo(store, rows);
        EXPECT_EQ(store.getRegistrarCount(), 135);
        store.describeRegisteredModulsDetached();
        EXPECT_EQ(set.asked, sorted);
        EXPECT_EQ(store.getRegistrarCount(), 0);
        // The registrars are used up: a second run asks none.
        store.describeRegisteredModulsDetached();
        EXPECT_EQ(set.asked.size(), 135u);
    }
}

// A process that never starts the editor (a headless server, a tool) still
// finds descriptions by name and by code: the first lookup of either kind
// has every registered class described first, in row order.
TEST(ModulRegistrars, TheFirstLookupDescribesEveryRegisteredClass)
{
    struct Lookup {
        const char* what;
        void (*look)(EntityGeneralStore&);
    };
    const Lookup lookups[] = {
        {"by name", [](EntityGeneralStore& s) { s.findDescription(CQelString(u"NoSuchModul")); }},
        {"by code", [](EntityGeneralStore& s) { s.findType(SCode(987654321)); }},
        {"the module list", [](EntityGeneralStore& s) { s.getModulDescCount(); }},
        {"the class list", [](EntityGeneralStore& s) { s.getDescriptions(); }},
    };
    for (const Lookup& lookup : lookups) {
        SCOPED_TRACE(lookup.what);
        testsupport::QuietLog quiet; // the code names no class
        EntityGeneralStore store;
        RegistrarSet set;
        set.handTo(store, {3, 1, 2});
        lookup.look(store);
        EXPECT_EQ(set.asked, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(store.getRegistrarCount(), 0);
        lookup.look(store);
        EXPECT_EQ(set.asked.size(), 3u);
    }
}

} // namespace
