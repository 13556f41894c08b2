// The shares of a map's spread redraw: planned by what each caster drew the
// last time the map was drawn complete, every caster drawn once a spread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "engine/CasterShares.h"

namespace {

// Stands for the scene's instances: the table only tells them apart.
struct Casters {
    explicit Casters(size_t count) : items(count) {}
    std::vector<const void*> all() const
    {
        std::vector<const void*> out;
        for (const char& c : items)
            out.push_back(&c);
        return out;
    }
    const void* at(size_t i) const { return &items[i]; }
    std::vector<char> items;
};

// A pass as the depth pass runs one: plans when asked, then draws every
// caster the table draws, telling it the caster's weight. The casters drawn.
std::vector<size_t> runPass(CasterShares& table, int32_t share, int32_t shares, const Casters& casters,
                            const std::vector<uint64_t>& weights, size_t visible)
{
    table.beginPass(share, shares);
    std::vector<const void*> collected = casters.all();
    collected.resize(visible);
    if (table.needsPlan())
        table.planShares(collected);
    std::vector<size_t> drawn;
    for (size_t i = 0; i < visible; ++i)
        if (table.draws(casters.at(i))) {
            table.noteDrawn(casters.at(i), weights[i]);
            drawn.push_back(i);
        }
    table.endPass();
    return drawn;
}

TEST(CasterShares, ASpreadDrawsEveryCasterOnceWithNoShareMoreThanOneCasterAboveAnEvenPart)
{
    struct Case {
        const char* name;
        std::vector<uint64_t> weights;
        int32_t shares;
    };
    const Case cases[] = {
        {"one large, many small", {325000, 14000, 9000, 8000, 8000, 7000, 5000, 5000, 3000, 2000, 1000, 500}, 8},
        {"even", std::vector<uint64_t>(40, 15600), 8},
        {"fewer casters than shares", {900, 100, 50}, 8},
        {"nothing drawn", std::vector<uint64_t>(16, 0), 8},
        {"uneven, four shares", {70000, 3, 64000, 5, 30000, 30000, 29000, 1, 18000, 17000, 9000}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Casters casters(c.weights.size());
        CasterShares table;
        runPass(table, 0, 1, casters, c.weights, c.weights.size()); // the whole draw before
        std::vector<int> times(c.weights.size(), 0);
        std::vector<uint64_t> load;
        std::vector<size_t> count;
        for (int32_t s = 0; s < c.shares; ++s) {
            const std::vector<size_t> drawn = runPass(table, s, c.shares, casters, c.weights, c.weights.size());
            uint64_t sum = 0;
            for (size_t i : drawn) {
                ++times[i];
                sum += c.weights[i];
            }
            load.push_back(sum);
            count.push_back(drawn.size());
        }
        EXPECT_TRUE(std::all_of(times.begin(), times.end(), [](int t) { return t == 1; }));
        const uint64_t total = std::accumulate(c.weights.begin(), c.weights.end(), uint64_t(0));
        const uint64_t largest = *std::max_element(c.weights.begin(), c.weights.end());
        EXPECT_LE(*std::max_element(load.begin(), load.end()), total / uint64_t(c.shares) + largest);
        if (total == 0) // casters that drew nothing still go round the shares
            EXPECT_LE(*std::max_element(count.begin(), count.end()) - *std::min_element(count.begin(), count.end()),
                      1u);
    }
}

TEST(CasterShares, CastersMetAfterThePlanAreDrawnOnceAndAnUnfinishedSpreadIsPlannedAgain)
{
    const std::vector<uint64_t> weights = {800, 700, 600, 500, 400, 300, 200, 100, 100, 100};
    const Casters casters(weights.size());
    CasterShares table;
    runPass(table, 0, 1, casters, weights, 6); // the last four not yet in the map
    // The first share sees six; the rest come into view from the third on.
    std::vector<int> times(weights.size(), 0);
    for (int32_t s = 0; s < 4; ++s)
        for (size_t i : runPass(table, s, 4, casters, weights, s < 2 ? 6 : weights.size()))
            ++times[i];
    EXPECT_TRUE(std::all_of(times.begin(), times.end(), [](int t) { return t == 1; }));
    // What the finished spread drew is what the next one plans with: the
    // four that came late are known now.
    EXPECT_EQ(table.lastDrawn(casters.at(9)), 100u);
    EXPECT_EQ(table.lastDrawn(casters.at(0)), 800u);

    // A spread begun again before its end drops its plan and what it
    // measured, and plans anew with the last complete draw's weights.
    runPass(table, 0, 4, casters, weights, weights.size());
    runPass(table, 1, 4, casters, weights, weights.size());
    std::fill(times.begin(), times.end(), 0);
    for (int32_t s = 0; s < 4; ++s)
        for (size_t i : runPass(table, s, 4, casters, weights, weights.size()))
            ++times[i];
    EXPECT_TRUE(std::all_of(times.begin(), times.end(), [](int t) { return t == 1; }));
    EXPECT_EQ(table.plannedShare(casters.at(0)), -1); // the spread ended

    // A spread whose first shares' passes collected nothing plans at the
    // first that does, over the shares still to come.
    table.beginPass(0, 4);
    table.endPass();
    std::fill(times.begin(), times.end(), 0);
    for (int32_t s = 1; s < 4; ++s)
        for (size_t i : runPass(table, s, 4, casters, weights, weights.size()))
            ++times[i];
    EXPECT_TRUE(std::all_of(times.begin(), times.end(), [](int t) { return t == 1; }));

    // By address (the comparison), a caster's share is its address's.
    CasterShares::setWeighed(false);
    runPass(table, 0, 4, casters, weights, weights.size());
    for (size_t i = 0; i < weights.size(); ++i) {
        table.beginPass(2, 4);
        EXPECT_EQ(table.draws(casters.at(i)), CasterShares::shareByAddress(casters.at(i), 4) == 2) << i;
        table.cancel();
    }
    CasterShares::setWeighed(true);
}

} // namespace
