/*
 * Applies the rules for burning, conducted heat, plant cover on soil, collapsing tree blocks and
 * flowing water to one cell, the one at ctx.position. The updateVoxel overrides choose the rule;
 * dirt and wood run updateFire first and then add a step of their own. Neighbours are mostly read
 * from ctx.snapshot while changes go to ctx.liveArray. The fire and water gates, kSlowUpdate and
 * kFastUpdate, are tested on the snapshot, so a cell woken now acts once a snapshot carries its
 * flag, and a rule has to leave the flag set to keep a cell running. The returned flags report
 * what changed and which follow-up updates are requested.
 */
#include "voxel/types/UpdateRules.h"

#include <algorithm>
#include <cmath>

#include "containers/Array3DYContainer.h"
#include "math/Numeric.h"
#include "voxel/world/EntityControl.h"
#include "voxel/world/OstrelController.h"

using namespace ostrelcell;

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

// The lookup result is dereferenced without a test, so the controller must not be null and the
// type must have a record.
const COstrelInfo& record(COstrelController* controller, uint32_t type)
{
    return *controller->getBlockInfo(int32_t(type));
}

// Six bools in a row swap without a compiler error; keep to the parameter order when adding a
// call.
TOstrelUpdateResult flags(bool cellChanged, bool neighboursChanged, bool full, bool recalc, bool water, bool stop)
{
    TOstrelUpdateResult r;
    r.cellChanged = cellChanged;
    r.neighboursChanged = neighboursChanged;
    r.requestFullUpdate = full;
    r.requestRecalc = recalc;
    r.requestWaterUpdate = water;
    r.stopPass = stop;
    return r;
}

// A cell read from an array; absent cells read as nothing at all (type 0
// without a record lookup is never wanted, so callers test the pointer).
const TOstrelData* peek(Array3DYContainer<TOstrelData>* array, const CIVector3& p) { return ostrelCellAt(array, p); }

CIVector3 offset(const CIVector3& p, int dx, int dy, int dz) { return CIVector3(p.x + dx, p.y + dy, p.z + dz); }

// --- fire

TOstrelUpdateResult heatBranch(COstrelController* c, TOstrelUpdateContext& ctx, TOstrelData& cell,
                               const COstrelInfo& R)
{
    // Reached for a cell that is heated or cannot burn. Heat rises: the new level comes from the
    // snapshot cell below, and the old state is kept because smelting further down asks for the
    // level before this update.
    const TOstrelData before = cell;
    const TOstrelData* b = peek(ctx.snapshot, offset(ctx.position, 0, -1, 0));
    const COstrelInfo* B = b ? &record(c, b->getType()) : nullptr;
    // A burnable block below without kHeated is a fire source, not a conductor: while it burns the
    // cell gets the full 15 whatever its own heatLoss, and when it is out the cell goes cold.
    if (b && B->burnable && !has(*b, kHeated)) {
        if (fireLevel(*b) != 0) {
            setFireLevel(cell, 15);
            put(cell, kHeated, true);
        } else {
            setFireLevel(cell, 0);
            put(cell, kHeated, false);
        }
    } else {
        // Conducted heat shrinks by the cell's heatLoss per block: 15 below with a loss of 4 gives
        // 11, the next such block 7. At exactly 0 the cell is no longer heated, and an absent cell
        // below counts as level 0.
        const int d = int(b ? fireLevel(*b) : 0) - R.heatLoss;
        if (d < 0) {
            setFireLevel(cell, 0);
            put(cell, kHeated, false);
        } else {
            setFireLevel(cell, uint32_t(std::min(d, 15)));
            put(cell, kHeated, d > 0);
        }
    }
    // The level from before this update decides, so a cell that was cold until now cannot smelt in
    // the same step. R still refers to the record of the old type after setType.
    if (fireLevel(before) != 0 && R.smelts && randomUnit() < R.smeltChance)
        cell.setType(uint32_t(R.smeltType));

    bool neighbours = false;
    if (TOstrelData* a = ostrelCellAt(ctx.liveArray, offset(ctx.position, 0, 1, 0))) {
        const COstrelInfo& A = record(c, a->getType());
        // A block above that burns by itself is left alone, since its level is its own fire and
        // not heat from here.
        if (!(A.burnable && fireLevel(*a) != 0 && !has(*a, kHeated))) {
            // The cell above is woken only when its level differs from what it would work out:
            // level 11 here and a loss of 4 there want 7, so a cell already at 7 stays asleep.
            // Setting kHeated as well sends a burnable block into heatBranch instead of
            // burnBranch.
            const int want = std::max(int(fireLevel(cell)) - A.heatLoss, 0);
            if (want != int(fireLevel(*a))) {
                put(*a, kHeated | kSlowUpdate, true);
                neighbours = true;
            }
        }
    }
    // A cold cell goes idle here, unless a support check is pending, which needs the slow updates
    // to go on.
    put(cell, kSlowUpdate, fireLevel(cell) != 0 || has(cell, kSupportCheck));
    return flags(true, neighbours, false, true, false, false);
}

TOstrelUpdateResult burnBranch(COstrelController* c, TOstrelUpdateContext& ctx, TOstrelData& cell,
                               const TOstrelData& snap, const COstrelInfo& R)
{
    // Fire acts only if the cell burned in the snapshot and still burns now. A cell lit during
    // this pass has s == 0, so it just keeps kSlowUpdate and waits, which stops fire from running
    // through many blocks in one pass.
    const uint32_t s = fireLevel(snap);
    const uint32_t level = fireLevel(cell);
    if (s == 0 || level == 0) {
        const bool was = has(cell, kSlowUpdate);
        put(cell, kSlowUpdate, level > 0 || has(cell, kSupportCheck));
        return was != has(cell, kSlowUpdate) ? flags(true, false, false, false, false, false) : TOstrelUpdateResult();
    }
    // A cold block above that cannot burn is woken so that heatBranch can take up the heat. L
    // carries this result through the later returns, including the one where the growth draw
    // fails.
    TOstrelData* a = ostrelCellAt(ctx.liveArray, offset(ctx.position, 0, 1, 0));
    TOstrelUpdateResult L;
    if (a && !record(c, a->getType()).burnable && fireLevel(*a) == 0) {
        put(*a, kSlowUpdate, true);
        L = flags(true, true, false, true, false, false);
    }
    // The draw is made only for an exposed cell; one without air, or touched by water, goes out at
    // once. The cell above is woken so that it can lose its heat.
    if (!isExposedToAir(c, ctx.snapshot, ctx.position) || randomUnit() < R.fireExtinguishChance) {
        setFireLevel(cell, 0);
        put(cell, kHeated, false);
        put(cell, kSlowUpdate, has(cell, kSupportCheck));
        if (a)
            put(*a, kSlowUpdate, true);
        return flags(true, true, L.requestFullUpdate, true, L.requestWaterUpdate, L.stopPass);
    }
    if (!(randomUnit() < R.fireGrowChance))
        return L;
    // Fire levels end at 15, and growing past that consumes the block: level 13 with a growth of 2
    // burns on at 15, with a growth of 3 it reaches 16 and the cell becomes empty.
    const int grown = int(std::max(level, s)) + R.fireGrowth;
    if (grown > 15) {
        cell = TOstrelData();
        if (a)
            put(*a, kSlowUpdate, true);
        // Runs after the cell is cleared and lights neighbours without the air test that ordinary
        // spreading applies below.
        igniteNeighbours(c, ctx.liveArray, ctx.position);
        return L | flags(true, true, true, false, false, false);
    }
    // A negative fireGrowth can shrink the fire; the lower bound keeps the conversion to unsigned
    // from wrapping.
    setFireLevel(cell, uint32_t(std::max(grown, 0)));
    put(cell, kHeated, false);
    if (R.fireSpreads == 0)
        return L | flags(true, false, false, true, false, false);
    bool ignited = false;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dz = -1; dz <= 1; ++dz) {
                // The 26 surrounding cells are tried. Blocks with notifyOnFire are reported to the
                // listener instead of lit. Others must be burnable and not yet alight, and inside
                // ctx.box they must also be exposed to air in the snapshot; outside the box that
                // test is skipped.
                if (dx == 0 && dy == 0 && dz == 0)
                    continue;
                const CIVector3 np = offset(ctx.position, dx, dy, dz);
                TOstrelData* n = ostrelCellAt(ctx.liveArray, np);
                if (!n)
                    continue;
                const COstrelInfo& N = record(c, n->getType());
                if (N.notifyOnFire) {
                    // Without a listener nobody takes the placeholder: it is
                    // left alone.
                    if (ctx.burnListener)
                        ctx.burnListener->placeholderBurning(np);
                } else if (fireLevel(*n) == 0 && N.burnable &&
                           (!ctx.box.contains(np) || isExposedToAir(c, ctx.snapshot, np))) {
                    setFireLevel(*n, 1);
                    put(*n, kSlowUpdate, true);
                    put(*n, kHeated, false);
                    ignited = true;
                }
            }
    return L | flags(true, ignited, false, true, false, false);
}

// --- water

// The level water in a cell belongs to: still water its own y (modulo 1024),
// flowing water its source level, other water 0.
uint32_t waterLevelOf(const TOstrelData& w, int y)
{
    // The mask keeps levels in 0..1023: y = 1030 gives 6 and y = -1 gives 1023.
    switch (w.getWaterType()) {
    case 0: return uint32_t(y) & 0x3FFu;
    case 1: return waterSourceLevel(w);
    default: return 0;
    }
}

bool isStill(const TOstrelData& w) { return w.getWaterType() == 0 && holdsWater(w); }
bool isFlowing(const TOstrelData& w) { return w.getWaterType() == 1 && holdsWater(w); }

// Pairs a cell with its height, because the level of still water follows from y and is not read
// from the cell.
struct WaterView {
    COstrelController* c;
    const TOstrelData* cell; // may be null (outside the snapshot)
    int y;

    // Blocks that keep water out, or water below the level that holds.
    bool supports(uint32_t L) const
    {
        // Outside the snapshot counts as a floor, so water at its edge spreads sideways as if on
        // solid ground.
        if (!cell)
            return true;
        if (cell->getType() != 0 && !record(c, cell->getType()).canTakeLiquid)
            return true;
        // For L = 64, still water at y = 63 has level 63 and holds, while flowing water whose
        // source level is 64 belongs to the same level and does not.
        if (!holdsWater(*cell) || waterLevelOf(*cell, y) >= L)
            return false;
        return isStill(*cell) || (isFlowing(*cell) && cell->getWaterInputDir() != 8);
    }
};

// Rewrites the water word but keeps its top byte: amount in bits 0..3, bit 4 set, direction in
// bits 10..13, source level in bits 14..23, the rest zero. Level 64, amount 12 and direction 2
// give 0x10081C in the low 24 bits.
void makeFlowing(TOstrelData& n, uint32_t L, uint32_t amount, uint32_t dir)
{
    n.m_data[2] = (n.m_data[2] & 0xFF000000u) | (amount & 0xFu) | (1u << 4) | ((dir & 0xFu) << 10) |
                  ((L & 0x3FFu) << 14);
}

// atan2 of the flow in eighths of a turn, halves away from zero, as a
// direction code 0..7.
uint32_t directionCode(float vx, float vz)
{
    const float len = std::sqrt(vx * vx + vz * vz);
    // Opposite feeders can cancel out; the near-zero vector is then not divided by its length, and
    // atan2(0, 0) yields code 0.
    if (len >= 0.00001f) {
        vx /= len;
        vz /= len;
    }
    // The angle lies in -4..4 eighths, so 8 is added before the modulo: flow along +z is 2, flow
    // along -z is -2 and becomes 6, and -4 and 4 both become 4.
    const int r = int(std::round(std::atan2(vz, vx) / kTwoPi * 8.0f));
    return uint32_t(((r + 8) % 8 + 8) % 8);
}

} // namespace

// These types both hold up wood and are rechecked when a wood cell beside or below them collapses.
// A type left out of the list does neither.
bool COstrelWoodInfo::isTreeType(uint32_t type)
{
    switch (type) {
    case 6: case 35: case 40: case 41: case 43: case 53: case 54: case 55: case 56: case 191: case 192: case 193:
        return true;
    default:
        return false;
    }
}

// The gate reads the snapshot, but the branch is chosen from the live cell, so a kHeated set
// earlier in this pass already counts. An empty result means that nothing was done.
TOstrelUpdateResult updateFire(COstrelController* controller, TOstrelUpdateContext& ctx)
{
    if (!controller)
        return TOstrelUpdateResult();
    const TOstrelData* snap = peek(ctx.snapshot, ctx.position);
    TOstrelData* cell = ostrelCellAt(ctx.liveArray, ctx.position);
    if (!snap || !cell || !has(*snap, kSlowUpdate))
        return TOstrelUpdateResult();
    const COstrelInfo& R = record(controller, cell->getType());
    if (has(*cell, kHeated) || !R.burnable)
        return heatBranch(controller, ctx, *cell, R);
    return burnBranch(controller, ctx, *cell, *snap, R);
}

// True for a dry burnable cell with type 0 or 9 among its neighbours. The cell directly above is
// ignored, for air and for water alike. Water in any examined neighbour overrides air, so the loop
// cannot stop at the first open one.
bool isExposedToAir(COstrelController* controller, Array3DYContainer<TOstrelData>* array, const CIVector3& p)
{
    const TOstrelData* centre = peek(array, p);
    if (!controller || !centre || !record(controller, centre->getType()).burnable || holdsWater(*centre))
        return false;
    bool open = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz) {
                if (dy >= 0 && dx == 0 && dz == 0)
                    continue;
                const TOstrelData* n = peek(array, offset(p, dx, dy, dz));
                if (!n)
                    continue;
                if (holdsWater(*n))
                    return false;
                const uint32_t t = n->getType();
                open = open || t == 0 || t == 9;
            }
    return open;
}

// Unlike isExposedToAir, this counts the cell directly above: a burnable block whose only open
// neighbour is on top passes here and fails there. The centre is visited for its water but never
// counts as air.
bool canIgniteVoxel(COstrelController* controller, Array3DYContainer<TOstrelData>* array, const CIVector3& p)
{
    const TOstrelData* centre = peek(array, p);
    if (!controller || !centre || !record(controller, centre->getType()).burnable)
        return false;
    bool open = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz) {
                const TOstrelData* n = peek(array, offset(p, dx, dy, dz));
                if (!n)
                    continue;
                if (holdsWater(*n))
                    return false;
                const uint32_t t = n->getType();
                open = open || ((dx != 0 || dy != 0 || dz != 0) && (t == 0 || t == 9));
            }
    return open;
}

// Lights burnable cells that do not burn yet, column by column from the bottom up. Water ends its
// column, so water at the lowest height shields the two cells over it. In the centre column only
// the cell below is tried.
void igniteNeighbours(COstrelController* controller, Array3DYContainer<TOstrelData>* array, const CIVector3& p)
{
    if (!controller)
        return;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx) {
            const int top = dx == 0 && dz == 0 ? -1 : 1;
            for (int dy = -1; dy <= top; ++dy) {
                TOstrelData* n = ostrelCellAt(array, offset(p, dx, dy, dz));
                if (!n)
                    continue;
                if (holdsWater(*n))
                    break;
                if (fireLevel(*n) == 0 && record(controller, n->getType()).burnable) {
                    setFireLevel(*n, 1);
                    put(*n, kSlowUpdate, true);
                    put(*n, kHeated, false);
                }
            }
        }
}

// Searches a cube around the cell, the cell itself excluded: radius 1 covers up to 26 cells, and a
// radius of 0 or less finds nothing.
bool isPlantNearby(TOstrelUpdateContext& ctx, int radius)
{
    if (!ctx.snapshot || !ctx.controller || radius <= 0)
        return false;
    const CIntBox b = ctx.snapshot->getBox();
    const CIVector3& p = ctx.position;
    // Clipping to the box, whose maximum is exclusive, lets getData be called below without a test
    // per cell. With x in 0..15, p.x = 15 and radius 2, columns 13 to 15 are searched.
    const int x0 = std::max(p.x - radius, b.m_min.x), x1 = std::min(p.x + radius, b.m_max.x - 1);
    const int y0 = std::max(p.y - radius, b.m_min.y), y1 = std::min(p.y + radius, b.m_max.y - 1);
    const int z0 = std::max(p.z - radius, b.m_min.z), z1 = std::min(p.z + radius, b.m_max.z - 1);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y) {
                if (x == p.x && y == p.y && z == p.z)
                    continue;
                if (record(ctx.controller, ctx.snapshot->getData(CIVector3(x, y, z)).getType()).isPlantNode)
                    return true;
            }
    return false;
}

TOstrelUpdateResult COstrelBurnableInfo::updateVoxel(TOstrelUpdateContext& context)
{
    return updateFire(getOwner(), context);
}

TOstrelUpdateResult COstrelDirtInfo::updateVoxel(TOstrelUpdateContext& ctx)
{
    const TOstrelUpdateResult r = updateFire(getOwner(), ctx);
    const TOstrelUpdateResult plain = flags(true, false, false, true, false, false);
    // The plain result is also what heatBranch returns when it woke nothing above, so ordinary
    // soil goes on to the plant step. Any other non-empty fire result ends the update here.
    if (r.any() && r != plain)
        return r;
    TOstrelData* cell = ostrelCellAt(ctx.liveArray, ctx.position);
    if (!cell)
        return r;
    // Plant cover changes on odd passes only. The flag is set again because heatBranch clears it
    // on a cold cell, which would otherwise never reach an odd pass.
    if (ctx.pass % 2 == 0) {
        put(*cell, kSlowUpdate, true);
        return plain;
    }
    const TOstrelData* u = peek(ctx.snapshot, offset(ctx.position, 0, 1, 0));
    const bool covered = u && record(getOwner(), u->getType()).isDrawn;
    // Soil goes idle once its state is settled: planted, or covered by a drawn block, which also
    // removes the plant. Bare open soil stays awake until a draw of 0.25 or less plants it. An
    // absent cell above counts as open.
    if (cell->getPlantType() != 0) {
        if (covered)
            cell->setPlantType(0);
        put(*cell, kSlowUpdate, false);
    } else if (covered) {
        put(*cell, kSlowUpdate, false);
    } else if (randomUnit() > 0.25f) {
        put(*cell, kSlowUpdate, true);
    } else {
        cell->setPlantType(1);
        put(*cell, kSlowUpdate, false);
    }
    return plain;
}

TOstrelUpdateResult COstrelWoodInfo::updateVoxel(TOstrelUpdateContext& ctx)
{
    const TOstrelUpdateResult r = updateFire(getOwner(), ctx);
    TOstrelData* cell = ostrelCellAt(ctx.liveArray, ctx.position);
    // Support is checked on even passes; on odd ones the pending flag simply stays, and the fire
    // branches keep kSlowUpdate set for it.
    if (!cell || ctx.pass % 2 != 0 || !has(*cell, kSupportCheck))
        return r;
    // A block below that is itself under check gives no support, so a stack with all its cells
    // flagged loses the upper ones at once instead of waiting for the lowest to settle.
    const TOstrelData* b = peek(ctx.snapshot, offset(ctx.position, 0, -1, 0));
    const bool supported =
        b && !has(*b, kSupportCheck) && (isTreeType(b->getType()) || b->getType() == groundType());
    if (supported) {
        put(*cell, kSupportCheck | kSlowUpdate, false);
        // Clearing the check also cleared kSlowUpdate, which a burning or heated cell still needs.
        if (fireLevel(*cell) != 0)
            put(*cell, kSlowUpdate, true);
        return r | flags(true, false, false, false, false, false);
    }
    *cell = TOstrelData();
    // The check spreads sideways and upwards but not down, as lower blocks do not rest on this
    // one. The stump under a removed block therefore stays, while what stood on it is examined
    // next.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = 0; dy <= 1; ++dy)
            for (int dz = -1; dz <= 1; ++dz) {
                if (dx == 0 && dy == 0 && dz == 0)
                    continue;
                TOstrelData* n = ostrelCellAt(ctx.liveArray, offset(ctx.position, dx, dy, dz));
                if (n && isTreeType(n->getType()))
                    put(*n, kSupportCheck | kSlowUpdate, true);
            }
    return flags(true, true, true, r.requestRecalc, r.requestWaterUpdate, r.stopPass);
}

TOstrelUpdateResult COstrelGeneralFastInfo::updateVoxel(TOstrelUpdateContext& context)
{
    return updateWater(getOwner(), context);
}

// Works out the cell's water afresh from its snapshot neighbours instead of moving amounts between
// cells. It writes no neighbour's water and only wakes cells when the result differs. Still water
// is a fixed source and is left as it is.
TOstrelUpdateResult updateWater(COstrelController* c, TOstrelUpdateContext& ctx)
{
    const CIVector3& p = ctx.position;
    const TOstrelData* snap = peek(ctx.snapshot, p);
    TOstrelData* cell = ostrelCellAt(ctx.liveArray, p);
    if (!c || !snap || !cell || !has(*snap, kFastUpdate))
        return TOstrelUpdateResult();
    // The flag now follows the fast list, so a cell no longer queued there drops out of the water
    // updates.
    put(*cell, kFastUpdate, ctx.isInFastList(p));
    const TOstrelUpdateResult R = flags(true, false, false, false, true, false);
    if (cell->getType() != 0 && !record(c, cell->getType()).canTakeLiquid)
        return R;
    if (isStill(*snap))
        return R;

    TOstrelData n = *cell;
    const bool hadOut = isFlowing(*cell);
    // Saved before the rewrite, since the cell that the old flow ran towards has to be woken at
    // the end.
    const uint32_t oldOut = cell->getWaterOutputDir();
    // Clears amount, type and direction but not the source level in the bits above. With no water
    // beside or above, the loop below does not run and the cell simply dries.
    n.m_data[2] &= ~0x3FFFu;

    // The side neighbours +x, +z, -x, -z (with the step from each to the
    // cell), the cells below them, and the cells above and below.
    static const int kSide[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const TOstrelData* side[4];
    const TOstrelData* sideBelow[4];
    for (int i = 0; i < 4; ++i) {
        side[i] = peek(ctx.snapshot, offset(p, kSide[i][0], 0, kSide[i][1]));
        sideBelow[i] = peek(ctx.snapshot, offset(p, kSide[i][0], -1, kSide[i][1]));
    }
    const TOstrelData* above = peek(ctx.snapshot, offset(p, 0, 1, 0));
    const WaterView below{c, peek(ctx.snapshot, offset(p, 0, -1, 0)), p.y - 1};

    // Four sides and the cell above give at most five distinct levels. They are sorted so that the
    // lowest is tried first; the first one that yields water wins.
    uint32_t levels[16];
    int count = 0;
    auto addLevel = [&](uint32_t L) {
        for (int i = 0; i < count; ++i)
            if (levels[i] == L)
                return;
        levels[count++] = L;
    };
    for (int i = 0; i < 4; ++i)
        if (side[i] && holdsWater(*side[i]))
            addLevel(waterLevelOf(*side[i], p.y));
    if (above && holdsWater(*above))
        addLevel(waterLevelOf(*above, p.y + 1));
    std::sort(levels, levels + count);

    auto feeds = [&](int i, uint32_t L) {
        const TOstrelData* s = side[i];
        return s && ((isStill(*s) && (uint32_t(p.y) & 0x3FFu) == L) || (isFlowing(*s) && waterSourceLevel(*s) == L));
    };
    auto feedAmount = [&](int i) { return isStill(*side[i]) ? 15u : side[i]->getWaterAmount(); };

    for (int k = 0; k < count; ++k) {
        const uint32_t L = levels[k];
        // A feeder over an open cell pours down instead of sideways. The sum below skips such
        // feeders too, so without a supported one maxA stays 0 and spread is dropped, even if this
        // cell has a floor.
        bool fed = false, feederOnSupport = false;
        for (int i = 0; i < 4; ++i)
            if (feeds(i, L)) {
                fed = true;
                feederOnSupport = feederOnSupport || WaterView{c, sideBelow[i], p.y - 1}.supports(L);
            }
        const bool belowOpen = !below.supports(L);
        bool spread = fed && (feederOnSupport || !belowOpen);
        uint32_t fromAbove = 0;
        if (above && isStill(*above) && (uint32_t(p.y + 1) & 0x3FFu) == L)
            fromAbove = 15;
        else if (above && isFlowing(*above) && waterSourceLevel(*above) == L)
            fromAbove = above->getWaterAmount();

        uint32_t newA = 0, dir = 0;
        if (spread) {
            uint32_t maxA = 0;
            float vx = 0.0f, vz = 0.0f;
            for (int i = 0; i < 4; ++i)
                if (feeds(i, L) && WaterView{c, sideBelow[i], p.y - 1}.supports(L)) {
                    const uint32_t a = feedAmount(i);
                    maxA = std::max(maxA, a);
                    // kSide points at the feeder, so subtracting it gives the direction away from
                    // it: a single feeder at +x yields (-a, 0), code 4.
                    vx -= float(a) * float(kSide[i][0]);
                    vz -= float(a) * float(kSide[i][1]);
                }
            if (maxA == 0) {
                spread = false;
            } else if (above && isFlowing(*above) && waterSourceLevel(*above) > L) {
                // With flowing water of a higher source level above, the side flow gains one
                // instead of losing three, 9 becoming 10, and takes over the direction of the
                // water above.
                newA = std::min(maxA + 1, 15u);
                dir = above->getWaterOutputDir();
            } else {
                dir = directionCode(vx, vz);
                // Each step sideways costs 3, so still water at 15 gives 12, 9, 6 and 3 and ends
                // after four cells.
                newA = maxA > 3 ? maxA - 3 : 0;
            }
        }
        if (!spread) {
            newA = 0;
            dir = 0;
        }
        if (fromAbove > 0) {
            // Falling water gains one per cell up to 15. It replaces the side flow only when
            // stronger: 12 above falls as 13, which beats a side amount of 12 but not one of 13.
            const uint32_t fall = std::min(fromAbove + 1, 15u);
            if (newA < fall)
                makeFlowing(n, L, fall, 8);
            else
                makeFlowing(n, L, newA, dir);
            break;
        }
        if (newA > 0) {
            makeFlowing(n, L, newA, dir);
            break;
        }
        // This level gave no water. Only the top byte and the direction remain, so the source
        // level is dropped too, and the next higher level is tried.
        n.m_data[2] = (n.m_data[2] & 0xFF000000u) | ((dir & 0xFu) << 10);
    }

    // The update flags are masked out because kFastUpdate may just have changed; comparing it
    // would make a settled cell look different and keep waking its neighbours.
    const uint32_t flagBits = kSlowUpdate | kFastUpdate;
    if ((n.m_data[0] & ~flagBits) == (snap->m_data[0] & ~flagBits) && n.m_data[1] == snap->m_data[1] &&
        n.m_data[2] == snap->m_data[2])
        return R;
    *cell = n;
    // Waking follows the write and happens only on a real change, which lets a steady flow come to
    // rest.
    ctx.wakeLiquidNeighbours();
    if (hadOut)
        ctx.wakeAlongDirection(int(oldOut));
    return flags(true, true, false, false, true, false);
}
