// Voxel update rule benchmarks: one sub-cube of the update passes (the rule
// driver over a 10 x 10 x 10 work array, every one of the 8 x 8 x 8 inner
// cells selected) with the water rule (fast pass) and with the fire rule
// (slow pass), against a reference in the same run: a plain step of the same
// two rules over a flat array of words with a flat table of block types (no
// node types, records, contexts or climate). Both start from the same cells
// and the same seed of the project generator and must end with the same
// cells; a mismatch stops the benchmark.
// Reports ours_ns, ref_ns and ratio = ref / ours (above 1: ours is faster),
// rules_per_ms (ours), and frame_share: the part of a 16.7 ms frame that
// the per-frame budget of 4 fast and 8 slow sub-cubes of this kind takes.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/Hash.h"
#include "core/QelOB.h"
#include "core/Random.h"
#include "math/Numeric.h"
#include "software/BinCanvas.h"
#include "voxel/types/UpdateRules.h"
#include "voxel/update/SlowFastUpdate.h"
#include "voxel/world/OstrelController.h"

namespace {

// Eight inner cells per edge plus a margin of one on each side, so each inner cell has its 26
// neighbours inside the array. The rules run on the inner cells but may write into the margin.
constexpr int N = 10;
// Bits of a cell's first word. They lie above the 16-bit block type; the fire level sits between
// them in bits 20 to 23.
constexpr uint32_t kSlow = 1u << 16, kFast = 1u << 17, kSupport = 1u << 18, kHeated = 1u << 27;
// Array position of cell (0, 0, 0) in the world. The height matters to the water rule, which
// compares world heights: array y 2 is world y 302. The work array in run() gets the same origin,
// otherwise the levels would differ.
const CIVector3 kOrigin(96, 300, 96);

// --- the reference: flat cells, flat block types

struct RefType {
    bool burnable = false, canTakeLiquid = false, notifyOnFire = false, drawn = true, smelts = false;
    // The Rig constructor copies only the flags from the real records; these numbers and chances
    // stay at the defaults given here. Both sides end with equal cells only while they agree with
    // what the real fire rule uses.
    int fireGrowth = 1, fireSpreads = 1, heatLoss = 4, smeltType = 2;
    float grow = 0.5f, extinguish = 0.5f, smeltChance = 0.25f;
    bool typeFlagA = true, typeFlagB = false;
};

// The reference side. A cell is three consecutive words; `live` is the state being written, `snap`
// the state at the start of the step. Decisions that must not depend on the visiting order read
// `snap`, while writes go to `live`. `fastList` holds a byte per cell for those scheduled during
// the step.
struct Flat {
    std::vector<uint32_t> live, snap;
    std::vector<uint8_t> fastList;
    const RefType* types = nullptr;

    // y runs fastest, then x, then z, the layout run() also expects of the work array it copies to
    // and compares with. Cell (1, 2, 3) is (3 * 10 + 1) * 10 + 2 = 312, so its words start at 936.
    static int index(int x, int y, int z) { return (z * N + x) * N + y; }
    static bool inside(int x, int y, int z) { return x >= 0 && y >= 0 && z >= 0 && x < N && y < N && z < N; }
    // Null outside the array. Callers that step to a neighbour test for it; those that ask for an
    // inner cell need not.
    uint32_t* at(std::vector<uint32_t>& a, int x, int y, int z)
    {
        return inside(x, y, z) ? &a[size_t(index(x, y, z)) * 3] : nullptr;
    }
    // No bounds check: a type in the cells has to be below the size of the table, 1024 in Rig.
    const RefType& type(const uint32_t* c) const { return types[c[0] & 0xFFFF]; }
    static uint32_t fire(const uint32_t* c) { return (c[0] >> 20) & 0xF; }
    // The level is not masked, so callers must pass 0 to 15; 16 would spill into bit 24.
    static void setFire(uint32_t* c, uint32_t l) { c[0] = (c[0] & ~(0xFu << 20)) | (l << 20); }
    static void flag(uint32_t* c, uint32_t bit, bool on) { c[0] = on ? c[0] | bit : c[0] & ~bit; }
    static bool water(const uint32_t* c) { return (c[2] & 0xF) != 0; }

    // Whether a cell can burn: it is burnable and dry, no neighbour looked at holds water, and at
    // least one of them is of type 0 or 9. The array is a parameter so that callers can ask about
    // the snapshot.
    bool exposed(std::vector<uint32_t>& a, int x, int y, int z)
    {
        const uint32_t* c = at(a, x, y, z);
        if (!c || !type(c).burnable || water(c))
            return false;
        bool open = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                for (int dz = -1; dz <= 1; ++dz) {
                    // Leaves out the cell itself and the one straight above, so neither air nor
                    // water on top counts.
                    if (dy >= 0 && dx == 0 && dz == 0)
                        continue;
                    const uint32_t* n = at(a, x + dx, y + dy, z + dz);
                    if (!n)
                        continue;
                    // Water overrides an open neighbour found earlier, which is why the loop
                    // cannot stop at the first open one.
                    if (water(n))
                        return false;
                    const uint32_t t = n[0] & 0xFFFF;
                    open = open || t == 0 || t == 9;
                }
        return open;
    }
    // Lights the surroundings of a cell that has burnt away: the eight columns around it over
    // three heights, and in its own column just the cell below.
    void ignite(int x, int y, int z)
    {
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= (dx == 0 && dz == 0 ? -1 : 1); ++dy) {
                    uint32_t* n = at(live, x + dx, y + dy, z + dz);
                    if (!n)
                        continue;
                    // Leaves this column only. As dy rises, water at the bottom also shields the
                    // two cells above it, while water at the top shields nothing below.
                    if (water(n))
                        break;
                    if (fire(n) == 0 && type(n).burnable) {
                        setFire(n, 1);
                        flag(n, kSlow, true);
                        // Without the heated mark the cell counts as burning itself; with it,
                        // fireRule would take the level as heat passed up from below.
                        flag(n, kHeated, false);
                    }
                }
    }
    // Fire and heat; the flags in the order of the rule results.
    uint8_t fireRule(int x, int y, int z)
    {
        const uint32_t* s = at(snap, x, y, z);
        uint32_t* c = at(live, x, y, z);
        // The driver loop selects by the live flag, so a cell woken earlier in this step does get
        // here. It waits for the next step because its snapshot has no flag, which keeps fire and
        // heat from racing along the visiting order.
        if (!(s[0] & kSlow))
            return 0;
        const RefType& R = type(c);
        uint32_t* a = at(live, x, y + 1, z);
        // Heated or unburnable cells only carry heat upward. The cell below is read from the
        // snapshot, so heat climbs one cell per step.
        if ((c[0] & kHeated) || !R.burnable) {
            const uint32_t before = c[0];
            const uint32_t* b = at(snap, x, y - 1, z);
            // Directly above a burnable, unheated cell the heat is 15 if that cell burns and 0 if
            // not. Further up, each cell loses its own heatLoss: with 4, a column settles at 15,
            // 11, 7, 3, 0.
            if (b && type(b).burnable && !(b[0] & kHeated)) {
                setFire(c, fire(b) ? 15 : 0);
                flag(c, kHeated, fire(b) != 0);
            } else {
                const int d = int(b ? fire(b) : 0) - R.heatLoss;
                setFire(c, d < 0 ? 0 : uint32_t(std::min(d, 15)));
                flag(c, kHeated, d > 0);
            }
            // Uses the level from before this update. The draw comes last in the condition, so a
            // cell that cannot smelt takes no random number; an extra draw would shift every later
            // one and the two sides would part.
            if (((before >> 20) & 0xF) && R.smelts && randomUnit() < R.smeltChance)
                c[0] = (c[0] & ~0xFFFFu) | uint32_t(R.smeltType);
            uint8_t out = 1 | 8;
            if (a && !(type(a).burnable && fire(a) && !(a[0] & kHeated))) {
                // The level the cell above should settle at. It is woken only if it has another
                // level now, so a column in balance stops waking itself: 11 here and a loss of 4
                // want 7, and a 7 above is left alone. Its level is set by its own run of the
                // rule.
                const int want = std::max(int(fire(c)) - type(a).heatLoss, 0);
                if (want != int(fire(a))) {
                    flag(a, kHeated | kSlow, true);
                    out |= 2;
                }
            }
            flag(c, kSlow, fire(c) != 0 || (c[0] & kSupport));
            return out;
        }
        const uint32_t sl = fire(s), cl = fire(c);
        // Burning needs a fire in both states. A cell lit during this step keeps its slow flag and
        // starts to grow in the next one; the result is 1 only if the flag changed.
        if (sl == 0 || cl == 0) {
            const bool was = c[0] & kSlow;
            flag(c, kSlow, cl > 0 || (c[0] & kSupport));
            return was != bool(c[0] & kSlow) ? 1 : 0;
        }
        uint8_t L = 0;
        // A cold, unburnable cell on top is woken so that it starts to take up heat. The bits in L
        // are merged into the later results, even when the fire does not grow.
        if (a && !type(a).burnable && fire(a) == 0) {
            flag(a, kSlow, true);
            L = 1 | 2 | 8;
        }
        // An unexposed fire goes out without a draw; an exposed one draws here and, if it
        // survives, once more for growth. This order of draws is part of the match with the other
        // side.
        if (!exposed(snap, x, y, z) || randomUnit() < R.extinguish) {
            setFire(c, 0);
            flag(c, kHeated, false);
            flag(c, kSlow, c[0] & kSupport);
            if (a)
                flag(a, kSlow, true);
            return 1 | 2 | 8;
        }
        if (!(randomUnit() < R.grow))
            return L;
        // With a growth of 1, level 14 becomes 15, and the next growth gives 16: the cell is
        // cleared to air and lights its surroundings.
        const int level = int(std::max(cl, sl)) + R.fireGrowth;
        if (level > 15) {
            c[0] = c[1] = c[2] = 0;
            if (a)
                flag(a, kSlow, true);
            ignite(x, y, z);
            return L | 1 | 2 | 4;
        }
        setFire(c, uint32_t(level));
        flag(c, kHeated, false);
        if (R.fireSpreads == 0)
            return L | 1 | 8;
        bool lit = false;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    if (!dx && !dy && !dz)
                        continue;
                    uint32_t* n = at(live, x + dx, y + dy, z + dz);
                    if (!n || type(n).notifyOnFire)
                        continue;
                    // Margin cells skip the exposure test, since some of their own neighbours lie
                    // outside the array and cannot be judged.
                    const bool outside = x + dx < 1 || y + dy < 1 || z + dz < 1 || x + dx > 8 || y + dy > 8 ||
                                         z + dz > 8;
                    if (fire(n) == 0 && type(n).burnable && (outside || exposed(snap, x + dx, y + dy, z + dz))) {
                        setFire(n, 1);
                        flag(n, kSlow, true);
                        flag(n, kHeated, false);
                        lit = true;
                    }
                }
        return L | 1 | 8 | (lit ? 2 : 0);
    }

    // --- water
    bool open(int x, int y, int z)
    {
        const uint32_t* c = at(snap, x, y, z);
        if (!c)
            return false;
        const RefType& t = type(c);
        return (c[0] & 0xFFFF) == 0 || t.canTakeLiquid || !t.drawn;
    }
    // Marks a cell for the next fast pass. The list entry is needed besides the flag: waterRule
    // first resets the flag of the cell it visits and restores it only if the list says that an
    // earlier cell asked for it in this step.
    void schedule(int x, int y, int z)
    {
        if (uint32_t* c = at(live, x, y, z)) {
            c[0] |= kFast;
            fastList[size_t(index(x, y, z))] = 1;
        }
    }
    static uint32_t wtype(const uint32_t* c) { return (c[2] >> 4) & 3; }
    static uint32_t source(const uint32_t* c) { return (c[2] >> 14) & 0x3FF; }
    static bool still(const uint32_t* c) { return c && wtype(c) == 0 && water(c); }
    static bool flowing(const uint32_t* c) { return c && wtype(c) == 1 && water(c); }
    // The height the water comes from, modulo 1024: its own height for still water, the stored
    // source height for flowing water.
    static uint32_t levelOf(const uint32_t* c, int y)
    {
        return wtype(c) == 0 ? uint32_t(y) & 0x3FF : wtype(c) == 1 ? source(c) : 0;
    }
    // Whether water of level L can spread sideways over this cell: outside the array and on blocks
    // that take no liquid, yes; on air, no; on water, only if its level is below L. For L = 302,
    // still water at height 301 qualifies.
    bool supports(const uint32_t* c, int y, uint32_t L)
    {
        if (!c)
            return true;
        if ((c[0] & 0xFFFF) != 0 && !type(c).canTakeLiquid)
            return true;
        if (!water(c) || levelOf(c, y) >= L)
            return false;
        return still(c) || (flowing(c) && ((c[2] >> 6) & 0xF) != 8);
    }
    // Works out the cell's water anew from its neighbours in the snapshot, then wakes the
    // surroundings if it changed. The candidate levels are tried from the lowest up, and the first
    // that yields water wins.
    uint8_t waterRule(int x, int y, int z)
    {
        const int wy = kOrigin.y + y;
        const uint32_t* s = at(snap, x, y, z);
        uint32_t* c = at(live, x, y, z);
        if (!(s[0] & kFast))
            return 0;
        flag(c, kFast, fastList[size_t(index(x, y, z))] != 0);
        if ((c[0] & 0xFFFF) != 0 && !type(c).canTakeLiquid)
            return 1 | 16;
        if (still(s))
            return 1 | 16;
        // Starts with amount, type and direction cleared, so a cell that nothing feeds any more
        // dries up. Taken after the flag update above, because this copy is later written back
        // whole.
        uint32_t n[3] = {c[0], c[1], c[2] & ~0x3FFFu};
        // The old outflow is saved now, as the write below replaces it and the cells it used to
        // feed must still be woken.
        const bool hadOut = flowing(c);
        const uint32_t oldOut = (c[2] >> 10) & 0xF;
        static const int kSide[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        const uint32_t* side[4];
        const uint32_t* sideBelow[4];
        for (int i = 0; i < 4; ++i) {
            side[i] = at(snap, x + kSide[i][0], y, z + kSide[i][1]);
            sideBelow[i] = at(snap, x + kSide[i][0], y - 1, z + kSide[i][1]);
        }
        const uint32_t* above = at(snap, x, y + 1, z);
        const uint32_t* below = at(snap, x, y - 1, z);
        // Holds at most five entries: four sides and the cell above.
        uint32_t levels[8];
        int count = 0;
        // The distinct levels, kept in ascending order.
        auto add = [&](uint32_t L) {
            if (std::find(levels, levels + count, L) != levels + count)
                return;
            int i = count++;
            for (; i > 0 && levels[i - 1] > L; --i)
                levels[i] = levels[i - 1];
            levels[i] = L;
        };
        for (const uint32_t* sd : side)
            if (sd && water(sd))
                add(levelOf(sd, wy));
        if (above && water(above))
            add(levelOf(above, wy + 1));
        auto feeds = [&](int i, uint32_t L) {
            return (still(side[i]) && (uint32_t(wy) & 0x3FF) == L) || (flowing(side[i]) && source(side[i]) == L);
        };
        for (int k = 0; k < count; ++k) {
            const uint32_t L = levels[k];
            bool fed = false, onSupport = false;
            for (int i = 0; i < 4; ++i)
                if (feeds(i, L)) {
                    fed = true;
                    onSupport = onSupport || supports(sideBelow[i], wy - 1, L);
                }
            bool spread = fed && (onSupport || supports(below, wy - 1, L));
            uint32_t fromAbove = 0;
            if (still(above) && (uint32_t(wy + 1) & 0x3FF) == L)
                fromAbove = 15;
            else if (flowing(above) && source(above) == L)
                fromAbove = above[2] & 0xF;
            uint32_t newA = 0, dir = 0;
            if (spread) {
                uint32_t maxA = 0;
                float vx = 0, vz = 0;
                // Only feeding sides that stand on support count. If there are none, maxA stays 0
                // and nothing spreads, even with support under this cell.
                for (int i = 0; i < 4; ++i)
                    if (feeds(i, L) && supports(sideBelow[i], wy - 1, L)) {
                        const uint32_t a = still(side[i]) ? 15 : side[i][2] & 0xF;
                        maxA = std::max(maxA, a);
                        // Points away from the feeding side, weighted by its amount. Still water
                        // at x - 1 on support gives vx = 15, hence direction 0 (+x) and amount 15
                        // - 3 = 12. The cells after it get 9, 6, 3 and then 0.
                        vx -= float(a) * float(kSide[i][0]);
                        vz -= float(a) * float(kSide[i][1]);
                    }
                if (maxA == 0) {
                    // Where water from a higher source flows in from above, the stream gains 1
                    // instead of losing 3 and takes over the direction of the cell above.
                    spread = false;
                } else if (flowing(above) && source(above) > L) {
                    newA = std::min(maxA + 1, 15u);
                    dir = (above[2] >> 10) & 0xF;
                } else {
                    const float len = std::sqrt(vx * vx + vz * vz);
                    // Feeds from opposite sides cancel; the test avoids a division by zero, and
                    // the direction then comes out as 0.
                    if (len >= 0.00001f) {
                        vx /= len;
                        vz /= len;
                    }
                    const int r = int(std::round(std::atan2(vz, vx) / 6.28318530717958647692f * 8.0f));
                    // Brings the rounded eighth of a turn into 0 to 7: flow toward -z gives -2,
                    // which becomes 6, the entry {0, -1} of kDir below.
                    dir = uint32_t(((r + 8) % 8 + 8) % 8);
                    newA = maxA > 3 ? maxA - 3 : 0;
                }
            }
            if (!spread)
                newA = dir = 0;
            auto make = [&](uint32_t amount, uint32_t d) {
                n[2] = (n[2] & 0xFF000000u) | amount | (1u << 4) | (d << 10) | (L << 14);
            };
            if (fromAbove > 0) {
                // Falling water is one fuller than the cell above, up to 15, with direction 8 for
                // down. The sideways flow replaces it only if it is at least as full.
                const uint32_t fall = std::min(fromAbove + 1, 15u);
                newA < fall ? make(fall, 8) : make(newA, dir);
                break;
            }
            if (newA > 0) {
                make(newA, dir);
                break;
            }
            // This level brings no water, so the next is tried. A feed of 3 ends here with amount
            // 0, yet its direction is still stored.
            n[2] = (n[2] & 0xFF000000u) | (dir << 10);
        }
        const uint32_t flags = kSlow | kFast;
        // The pass flags are left out of the comparison, since they change without the water
        // changing. Returning here wakes no neighbour, which is how the water comes to rest.
        if ((n[0] & ~flags) == (s[0] & ~flags) && n[1] == s[1] && n[2] == s[2])
            return 1 | 16;
        // Has to precede the scheduling, which includes this cell: copying afterwards would wipe
        // the fast flag just set on it.
        std::memcpy(c, n, sizeof(n));
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz)
                    if (open(x + dx, y + dy, z + dz))
                        schedule(x + dx, y + dy, z + dz);
        if (hadOut) {
            static const int kDir[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
            // Water that fell wakes the cell below, or the four sides if the way down is closed.
            if (oldOut == 8) {
                if (open(x, y - 1, z)) {
                    schedule(x, y - 1, z);
                } else {
                    schedule(x + 1, y, z);
                    schedule(x - 1, y, z);
                    schedule(x, y, z + 1);
                    schedule(x, y, z - 1);
                }
            } else {
                // Otherwise the cell it flowed toward is woken, along with those below and above.
                // Codes over 8 give no offset, so kDir is never read past its eight entries.
                const int dx = oldOut < 8 ? kDir[oldOut][0] : 0, dz = oldOut < 8 ? kDir[oldOut][1] : 0;
                schedule(x + dx, y, z + dz);
                if (open(x, y - 1, z))
                    schedule(x, y - 1, z);
                schedule(x, y + 1, z);
            }
        }
        return 1 | 2 | 16;
    }

    // One sub-cube: the snapshot, then the selected inner cells in the
    // driver's order (y, then z, then x), each result cleared when the cell
    // ends as its snapshot. Returns the rules run.
    int step(bool fast)
    {
        // Must come before the first rule, as the rules compare against the state at the start of
        // the step.
        snap = live;
        int rules = 0;
        for (int y = 1; y <= 8; ++y)
            for (int z = 1; z <= 8; ++z)
                for (int x = 1; x <= 8; ++x) {
                    uint32_t* c = at(live, x, y, z);
                    // Reads the live flags, so cells flagged earlier in the step are selected and
                    // counted too, although their rule returns 0 at once.
                    const bool selected = fast ? (c[0] & kFast) : ((c[0] & kSlow) || type(c).typeFlagB);
                    if (!selected)
                        continue;
                    ++rules;
                    uint8_t r = fast ? waterRule(x, y, z) : fireRule(x, y, z);
                    // Bit 2 marks effects beyond the cell itself, so such a result stands even if
                    // the cell's own 12 bytes are unchanged.
                    if (!(r & 2) && std::memcmp(c, at(snap, x, y, z), 12) == 0)
                        r = 0;
                    benchmark::DoNotOptimize(r);
                }
        return rules;
    }
};

// --- the scenes and the two sides

struct Scene {
    std::vector<uint32_t> cells; // N^3 cells of three words, y fastest
    bool fast = false;
};

TOstrelData& cellOf(std::vector<uint32_t>& words, int x, int y, int z)
{
    // Relies on a TOstrelData being exactly the three words that Flat reads.
    return *reinterpret_cast<TOstrelData*>(&words[size_t(Flat::index(x, y, z)) * 3]);
}

// A stone floor with a still-water row along x = 1 and air elsewhere; every
// inner cell waits for the fast pass.
Scene waterScene()
{
    Scene s;
    s.fast = true;
    s.cells.assign(size_t(N * N * N) * 3, 0);
    for (int z = 0; z < N; ++z)
        for (int x = 0; x < N; ++x)
            for (int y = 0; y < N; ++y) {
                TOstrelData& c = cellOf(s.cells, x, y, z);
                // The floor fills y 0 and 1, margin included, so the inner cells at y 1 are floor
                // and the water at y 2 lies on it.
                if (y <= 1)
                    c.setType(2);
                else if (x == 1 && y == 2)
                    c.setWaterAmount(15);
                // Just the inner cells are flagged; step() does not visit the margin.
                if (x >= 1 && y >= 1 && z >= 1 && x <= 8 && y <= 8 && z <= 8)
                    c.m_data[0] |= kFast;
            }
    return s;
}

// Wood in the lower half with fires of every level in a checker, air above;
// every inner cell waits for the slow pass.
Scene fireScene()
{
    Scene s;
    s.cells.assign(size_t(N * N * N) * 3, 0);
    for (int z = 0; z < N; ++z)
        for (int x = 0; x < N; ++x)
            for (int y = 0; y < N; ++y) {
                TOstrelData& c = cellOf(s.cells, x, y, z);
                // Every third diagonal of columns stays air, which gives the wood open sides to
                // burn from.
                if (y <= 4 && (x + z) % 3 != 0)
                    c.setType(6);
                if (c.getType() == 6 && (x + y + z) % 2 == 0)
                    ostrelcell::setFireLevel(c, uint32_t(1 + (x * 7 + y * 3 + z) % 14));
                if (x >= 1 && y >= 1 && z >= 1 && x <= 8 && y <= 8 && z <= 8)
                    c.m_data[0] |= kSlow;
            }
    return s;
}

struct Rig {
    // Declared first and therefore released last: the controller is set up with a plain pointer to
    // it, as the node types below are with the controller.
    qel_refptr<CBinCanvas> canvas = new CBinCanvas(nullptr);
    qel_refptr<COstrelController> controller;
    qel_refptr<COstrelNodeInfo> fire, water;
    std::vector<RefType> types = std::vector<RefType>(1024);

    Rig()
    {
        rememberMainThread();
        QuietLog quiet;
        SOstrelTablesSetup setup;
        setup.canvas = canvas.get();
        setup.atlasWidth = setup.atlasHeight = 256;
        const int32_t cellSize[2] = {128, 128};
        controller = new COstrelController(nullptr, nullptr, nullptr, cellSize, setup);
        fire = new COstrelBurnableInfo(controller.get());
        water = new COstrelGeneralFastInfo(controller.get());
        controller->setDefaultSlowNodeInfo(fire.get());
        controller->setDefaultFastNodeInfo(water.get());
        for (int t : {2, 6}) {
            COstrelInfo* r = controller->getBlockInfo(t);
            r->defined = true;
            r->burnable = t == 6;
            controller->getTables()->updateQueryType(t);
        }
        // The flat table mirrors the records the rules read.
        for (int t : {0, 2, 6, 9, 38, 39}) {
            // Type 9 is in the list because exposed() treats it as open, though the scenes place
            // none. Types not listed keep the RefType defaults.
            const COstrelInfo* r = controller->getBlockInfo(t);
            RefType& f = types[size_t(t)];
            f.burnable = r->burnable;
            f.canTakeLiquid = r->canTakeLiquid;
            f.notifyOnFire = r->notifyOnFire;
            f.drawn = r->isDrawn;
            f.typeFlagB = r->typeFlagB;
        }
    }
};

// Runs both sides from the same cells in every iteration. Restoring the scene, clearing the
// scheduled cells and seeding are done outside the timed parts.
void run(benchmark::State& state, const Scene& scene)
{
    Rig rig;
    QuietLog quiet;
    COstrelSlow_FastUpdate* updates = rig.controller->getSlowFastUpdate();
    Array3DYContainer<TOstrelData>* work = updates->getWork();
    Flat flat;
    flat.types = rig.types.data();
    // The upper corner is exclusive: origin + 1 up to origin + 9 covers the eight inner cells per
    // edge.
    const CIntBox cell(kOrigin.x + 1, kOrigin.y + 1, kOrigin.z + 1, kOrigin.x + 9, kOrigin.y + 9, kOrigin.z + 9);
    PairTimer timer;
    int64_t rules = 0;
    for (auto _ : state) {
        // Ours: the driver with the node types.
        work->m_origin = kOrigin;
        std::memcpy(static_cast<void*>(work->m_array.getData()), scene.cells.data(), scene.cells.size() * 4);
        // Cells scheduled in the previous iteration would otherwise keep their fast flag in this
        // one; the reference clears its list for the same reason.
        updates->clearFastUpdateSet();
        qelSrand(77);
        const int32_t rulesBefore = updates->getRulesRun();
        timer.ours += PairTimer::time([&] {
            CIntBox box = cell;
            int level = 0;
            bool stop = false;
            benchmark::DoNotOptimize(updates->applyRules(work, box, level, scene.fast, stop, 1));
        });
        rules += updates->getRulesRun() - rulesBefore;
        // The reference.
        flat.live = scene.cells;
        flat.fastList.assign(size_t(N * N * N), 0);
        // Same seed as before our side, so that both draw the same sequence for extinguishing and
        // growth.
        qelSrand(77);
        int refRules = 0;
        timer.ref += PairTimer::time([&] { refRules = flat.step(scene.fast); });
        // Compares all 1000 cells with their flags, margin included, so a wrong wake-up shows as
        // well as a wrong level or amount.
        if (std::memcmp(work->m_array.getData(), flat.live.data(), flat.live.size() * 4) != 0) {
            state.SkipWithError("the rules and the flat reference end with different cells");
            return;
        }
        (void)refRules;
    }
    timer.report(state, 512.0);
    const double oursMs = timer.ours / 1e6;
    // Rules and time are both totals over all iterations, so the quotient needs no division by
    // their number.
    state.counters["rules_per_ms"] = oursMs > 0 ? double(rules) / oursMs : 0.0;
    // Per frame: 4 fast and 8 slow sub-cubes; the share of this kind if all
    // 12 were like it.
    const double perSubCube = timer.ours / double(state.iterations());
    // Both in nanoseconds: at 20000 ns per sub-cube, 12 of them take 240000 of 16.7e6, a share of
    // about 0.014.
    state.counters["frame_share"] = perSubCube * 12.0 / 16.7e6;
}

void BM_WaterRuleSubCube(benchmark::State& state) { run(state, waterScene()); }
void BM_FireRuleSubCube(benchmark::State& state) { run(state, fireScene()); }

} // namespace

BENCHMARK(BM_WaterRuleSubCube)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FireRuleSubCube)->Unit(benchmark::kMicrosecond);
