// The voxel edit follow-up (update and water marks, the write-back and the
// wake) and the voxel explosion.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "core/Log.h"
#include "io/ValueText.h"
#include "math/Numeric.h"
#include "server/Server.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"
#include "voxeltool/VoxelBlock.h"

namespace QelGame {

namespace {

constexpr uint32_t kUpdateMark = 0x10000u;
constexpr uint32_t kWaterMark = 0x20000u;


// The box grown by n on every side, when every corner stays an int.
bool grownEditBox(const CIntBox& box, int n, CIntBox& out)
{
    const int64_t lo[3] = {int64_t(box.m_min.x) - n, int64_t(box.m_min.y) - n, int64_t(box.m_min.z) - n};
    const int64_t hi[3] = {int64_t(box.m_max.x) + n, int64_t(box.m_max.y) + n, int64_t(box.m_max.z) + n};
    for (int i = 0; i < 3; ++i)
        if (lo[i] < INT32_MIN || hi[i] > INT32_MAX)
            return false;
    out = CIntBox(int32_t(lo[0]), int32_t(lo[1]), int32_t(lo[2]), int32_t(hi[0]), int32_t(hi[1]), int32_t(hi[2]));
    return true;
}

bool sameBox(const CIntBox& a, const CIntBox& b)
{
    return a.m_min == b.m_min && a.m_max == b.m_max;
}

// The five update flags of a block type's module, looked up once per type
// and call. A type without module ("BlockType not found: ", logged once)
// has none.
struct UpdateFlags {
    bool onChange = false;
    bool openAbove = false;
    bool coveredAbove = false;
    bool openBelow = false;
    bool coveredBelow = false;
};

// What one edit needs to know of block types: their modules' flags and
// whether they fill their cell (air never does; without a voxel world every
// other type does).
class BlockFacts {
public:
    BlockFacts(const Server& server, COstrelController* controller) : m_server(server), m_controller(controller) {}

    UpdateFlags flags(uint32_t type)
    {
        uint8_t& k = known(type);
        if (!(k & kFlagsKnown)) {
            k |= kFlagsKnown;
            if (VoxelBlock* block = m_server.getVoxelBlock(int(type)))
                k |= (block->getTriggerOnChange() ? kOnChange : 0) | (block->getTriggerAboveOpen() ? kOpenAbove : 0) |
                     (block->getTriggerAboveOpened() ? kCoveredAbove : 0) |
                     (block->getTriggerBelowOpen() ? kOpenBelow : 0) |
                     (block->getTriggerBelowOpened() ? kCoveredBelow : 0);
        }
        UpdateFlags f;
        f.onChange = (k & kOnChange) != 0;
        f.openAbove = (k & kOpenAbove) != 0;
        f.coveredAbove = (k & kCoveredAbove) != 0;
        f.openBelow = (k & kOpenBelow) != 0;
        f.coveredBelow = (k & kCoveredBelow) != 0;
        return f;
    }
    bool onChange(uint32_t type) { return flags(type).onChange; }
    bool solid(uint32_t type)
    {
        if (type == 0)
            return false;
        uint8_t& k = known(type);
        if (!(k & kSolidKnown)) {
            const COstrelInfo* info = m_controller ? m_controller->getBlockInfo(int32_t(type)) : nullptr;
            k |= kSolidKnown | (!info || info->totalFilled ? kSolid : 0);
        }
        return (k & kSolid) != 0;
    }

private:
    // What is known of a type in one byte, all zero while nothing is: the
    // table is made for every edit, and a byte a type keeps its zeroing
    // down to one short fill (a dig of a few voxels asks of one or two
    // types).
    static constexpr uint8_t kFlagsKnown = 1, kOnChange = 2, kOpenAbove = 4, kCoveredAbove = 8, kOpenBelow = 16,
                             kCoveredBelow = 32, kSolidKnown = 64, kSolid = 128;
    // The block table's types in a flat table, the rare others by type.
    uint8_t& known(uint32_t type) { return type < kTableTypes ? m_table[type] : m_others[type]; }
    static constexpr uint32_t kTableTypes = Server::kBlockTypeCount;
    const Server& m_server;
    COstrelController* m_controller;
    std::array<uint8_t, kTableTypes> m_table{};
    std::map<uint32_t, uint8_t> m_others;
};

// The three arrays of one edit: the edited box N, the previous voxels O
// over the box grown by one, and the grown copy G made on first need.
class EditArrays {
public:
    EditArrays(const CIntBox& box, const CIntBox& grown, Array3DYContainer<TOstrelData>& edited,
               const Array3DYContainer<TOstrelData>& previous)
        : box(box), grown(grown), edited(edited), previous(previous)
    {
    }
    // N inside the box, else G when it exists, else O.
    const TOstrelData& read(const CIVector3& p) const
    {
        if (box.contains(p))
            return edited.getData(p);
        return grownCopy ? grownCopy->getData(p) : previous.getData(p);
    }
    // Into N inside the box, else into G (made from O at first).
    void store(const CIVector3& p, const TOstrelData& value)
    {
        if (box.contains(p)) {
            edited.setData(p, value);
            return;
        }
        if (!grownCopy) {
            grownCopy = new Array3DYContainer<TOstrelData>();
            grownCopy->m_origin = grown.m_min;
            grownCopy->m_array.setSize(grown.size());
            grownCopy->copyFrom(previous);
        }
        grownCopy->setData(p, value);
    }

    const CIntBox box;
    const CIntBox grown;
    Array3DYContainer<TOstrelData>& edited;
    const Array3DYContainer<TOstrelData>& previous;
    qel_refptr<Array3DYContainer<TOstrelData>> grownCopy;
};

bool changedAnything(const EditArrays& a)
{
    const int h = a.box.height();
    for (int z = a.box.m_min.z; z < a.box.m_max.z; ++z)
        for (int x = a.box.m_min.x; x < a.box.m_max.x; ++x) {
            const TOstrelData* n = &a.edited.getData(CIVector3(x, a.box.m_min.y, z));
            const TOstrelData* o = &a.previous.getData(CIVector3(x, a.box.m_min.y, z));
            if (std::memcmp(n, o, sizeof(TOstrelData) * size_t(h)) != 0)
                return true;
        }
    return false;
}

void markChangedTypes(EditArrays& a, BlockFacts& facts)
{
    const int h = a.box.height();
    for (int z = a.box.m_min.z; z < a.box.m_max.z; ++z)
        for (int x = a.box.m_min.x; x < a.box.m_max.x; ++x) {
            TOstrelData* n = &a.edited.getData(CIVector3(x, a.box.m_min.y, z));
            const TOstrelData* o = &a.previous.getData(CIVector3(x, a.box.m_min.y, z));
            for (int y = 0; y < h; ++y) {
                const uint32_t type = n[y].getType();
                if (type == o[y].getType())
                    continue;
                if (facts.onChange(type))
                    n[y].m_data[0] |= kUpdateMark;
                else
                    n[y].m_data[0] &= ~kUpdateMark;
            }
        }
}

// A voxel of a column whose type has one of the four column flags: marked
// when the voxel above or below is open, or was just covered, as its flags
// ask.
void markByNeighbours(EditArrays& a, BlockFacts& facts, const CIVector3& p, const TOstrelData& cell,
                      const UpdateFlags& f, int below, int above)
{
    TOstrelData v = cell;
    const auto mark = [&] {
        v.m_data[0] |= kUpdateMark;
        a.store(p, v);
    };
    if (p.y + 1 <= above) {
        const CIVector3 up(p.x, p.y + 1, p.z);
        const bool solidAbove = facts.solid(a.read(up).getType());
        if (f.openAbove && !solidAbove)
            mark();
        if (f.coveredAbove && solidAbove && !facts.solid(a.previous.getData(up).getType()))
            mark();
    }
    if (p.y - 1 >= below) {
        const CIVector3 down(p.x, p.y - 1, p.z);
        const bool solidBelow = facts.solid(a.read(down).getType());
        if (f.openBelow && !solidBelow)
            mark();
        if (f.coveredBelow && solidBelow && !facts.solid(a.previous.getData(down).getType()))
            mark();
    }
}

void markColumnNeighbours(EditArrays& a, BlockFacts& facts)
{
    const int below = a.box.m_min.y - 1, above = a.box.m_max.y;
    // Air and types without the column flags are passed over.
    const auto visit = [&](const CIVector3& p, const TOstrelData& cell) {
        const uint32_t type = cell.getType();
        if (type == 0)
            return;
        const UpdateFlags f = facts.flags(type);
        if (f.openAbove || f.coveredAbove || f.openBelow || f.coveredBelow)
            markByNeighbours(a, facts, p, cell, f, below, above);
    };
    for (int z = a.box.m_min.z; z < a.box.m_max.z; ++z)
        for (int x = a.box.m_min.x; x < a.box.m_max.x; ++x) {
            // From below the box to above it; the column's voxels inside
            // the box are the edited ones.
            visit(CIVector3(x, below, z), a.read(CIVector3(x, below, z)));
            const TOstrelData* column = &a.edited.getData(CIVector3(x, a.box.m_min.y, z));
            for (int y = a.box.m_min.y; y < above; ++y)
                visit(CIVector3(x, y, z), column[y - a.box.m_min.y]);
            visit(CIVector3(x, above, z), a.read(CIVector3(x, above, z)));
        }
}

// Whether a voxel of the array holds water (its word 2 words taken together
// have bits of the water amount), read straight through the cells.
bool holdsWater(const Array3DYContainer<TOstrelData>& cells)
{
    const TOstrelData* c = cells.m_array.getData();
    const size_t n = cells.m_array.getCellCount();
    uint32_t words = 0;
    size_t i = 0;
    // Four cells a step, so that the loop's own work is shared by four.
    for (; i + 4 <= n; i += 4)
        words |= c[i].getData3() | c[i + 1].getData3() | c[i + 2].getData3() | c[i + 3].getData3();
    for (; i < n; ++i)
        words |= c[i].getData3();
    return (words & 0xFu) != 0;
}

// Every voxel of the grown box within one voxel (diagonals included, the
// grown box only) of a voxel with water gets the water mark. The 3 x 3 x 3
// neighbourhood is taken one axis at a time over a flag per voxel, column by
// column (a column of the box reads the edited voxels over the box's
// height, the rest the grown copy or the previous voxels).
void markNearWater(EditArrays& a)
{
    // No water in the edited voxels nor in the others: nothing gets the
    // mark. (The others' array holds the box's previous voxels too; water
    // there only sends the edit through the flags below, which find none.)
    if (!holdsWater(a.edited) && !holdsWater(a.grownCopy ? *a.grownCopy : a.previous))
        return;
    const CIntBox& g = a.grown;
    const CIntBox& b = a.box;
    const int w = g.width(), h = g.height(), d = g.depth();
    const size_t column = size_t(h);
    const auto at = [&](int x, int z) { return (size_t(z) * size_t(w) + size_t(x)) * column; };
    std::vector<uint8_t> wet(size_t(w) * size_t(h) * size_t(d));
    // The box's rows within a grown column: [inLow, inHigh).
    const int inLow = b.m_min.y - g.m_min.y, inHigh = b.m_max.y - g.m_min.y;
    const auto inBoxColumn = [&](int gx, int gz) {
        return gx >= b.m_min.x && gx < b.m_max.x && gz >= b.m_min.z && gz < b.m_max.z;
    };
    for (int z = 0; z < d; ++z)
        for (int x = 0; x < w; ++x) {
            const int gx = g.m_min.x + x, gz = g.m_min.z + z;
            const Array3DYContainer<TOstrelData>& outside = a.grownCopy ? *a.grownCopy : a.previous;
            const TOstrelData* out = &outside.getData(CIVector3(gx, g.m_min.y, gz));
            uint8_t* flags = &wet[at(x, z)];
            if (inBoxColumn(gx, gz)) {
                const TOstrelData* in = &a.edited.getData(CIVector3(gx, b.m_min.y, gz));
                for (int y = 0; y < h; ++y)
                    flags[y] = (y >= inLow && y < inHigh ? in[y - inLow] : out[y]).getWaterAmount() != 0;
            } else {
                for (int y = 0; y < h; ++y)
                    flags[y] = out[y].getWaterAmount() != 0;
            }
        }
    // No water anywhere in the grown box: nothing gets the mark.
    if (!std::memchr(wet.data(), 1, wet.size()))
        return;
    std::vector<uint8_t> spread(wet.size());
    // Along y, then x, then z.
    for (int z = 0; z < d; ++z)
        for (int x = 0; x < w; ++x) {
            const uint8_t* from = &wet[at(x, z)];
            uint8_t* to = &spread[at(x, z)];
            for (int y = 0; y < h; ++y)
                to[y] = from[y] | (y > 0 && from[y - 1]) | (y + 1 < h && from[y + 1]);
        }
    for (int z = 0; z < d; ++z)
        for (int x = 0; x < w; ++x) {
            const uint8_t* from = &spread[at(x, z)];
            const uint8_t* left = x > 0 ? &spread[at(x - 1, z)] : nullptr;
            const uint8_t* right = x + 1 < w ? &spread[at(x + 1, z)] : nullptr;
            uint8_t* to = &wet[at(x, z)];
            for (int y = 0; y < h; ++y)
                to[y] = from[y] | (left && left[y]) | (right && right[y]);
        }
    for (int z = 0; z < d; ++z)
        for (int x = 0; x < w; ++x) {
            const uint8_t* from = &wet[at(x, z)];
            const uint8_t* front = z > 0 ? &wet[at(x, z - 1)] : nullptr;
            const uint8_t* back = z + 1 < d ? &wet[at(x, z + 1)] : nullptr;
            const int gx = g.m_min.x + x, gz = g.m_min.z + z;
            const bool boxColumn = inBoxColumn(gx, gz);
            TOstrelData* in = boxColumn ? &a.edited.getData(CIVector3(gx, b.m_min.y, gz)) : nullptr;
            for (int y = 0; y < h; ++y) {
                if (!(from[y] | (front && front[y]) | (back && back[y])))
                    continue;
                if (boxColumn && y >= inLow && y < inHigh) {
                    in[y - inLow].m_data[0] |= kWaterMark;
                    continue;
                }
                const CIVector3 p(gx, g.m_min.y + y, gz);
                TOstrelData v = a.read(p);
                v.m_data[0] |= kWaterMark;
                a.store(p, v);
            }
        }
}

bool refuseEdit(const CIntBox& box, const char* why)
{
    qelLogLine("markVoxelUpdates: " + std::string(why) + "; nothing written for " + intBoxText(box));
    return false;
}

} // namespace

bool Server::markVoxelUpdates(const CIntBox& box, const CIVector3& /*unused*/, Array3DYContainer<TOstrelData>& edited,
                              const Array3DYContainer<TOstrelData>& previous)
{
    CIntBox grown;
    if (box.width() < 0 || box.height() < 0 || box.depth() < 0 || !grownEditBox(box, 1, grown))
        return refuseEdit(box, "the box is inverted or too large");
    if (edited.isCompressed() || !sameBox(edited.getBox(), box))
        return refuseEdit(box, "the edited voxels do not cover exactly the box");
    if (previous.isCompressed() || !sameBox(previous.getBox(), grown))
        return refuseEdit(box, "the previous voxels do not cover exactly the box grown by one");
    EditArrays arrays(box, grown, edited, previous);
    if (box.width() == 0 || box.height() == 0 || box.depth() == 0 || !changedAnything(arrays))
        return true;
    // One line per edit: what a player dug or placed can be found again.
    qelLogLine("markVoxelUpdates: voxels edited in " + intBoxText(box));
    NetSystem* system = getNetSystem();
    BlockFacts facts(*this, system ? system->getVoxelController() : nullptr);
    markChangedTypes(arrays, facts);
    markColumnNeighbours(arrays, facts);
    markNearWater(arrays);
    if (!system)
        return true;
    if (Array3DYContainer<TOstrelData>* g = arrays.grownCopy.get()) {
        for (int z = box.m_min.z; z < box.m_max.z; ++z)
            for (int x = box.m_min.x; x < box.m_max.x; ++x)
                std::memcpy(static_cast<void*>(&g->getData(CIVector3(x, box.m_min.y, z))),
                            &edited.getData(CIVector3(x, box.m_min.y, z)), sizeof(TOstrelData) * size_t(box.height()));
        system->setVoxelArray(g->m_origin, CIVector3(0, 0, 0), *g, 5);
    } else {
        system->setVoxelArray(box.m_min, CIVector3(0, 0, 0), edited, 5);
    }
    const CBox world = system->voxelIntRectToPosition(box);
    wakeUpEntities(CBox(world.m_min.x - 0.25f, world.m_min.y - 0.25f, world.m_min.z - 0.25f, world.m_max.x + 0.25f,
                        world.m_max.y + 0.25f, world.m_max.z + 0.25f));
    return true;
}

void Server::ostrel_detonation(const CVector3& position, float radius, float strength)
{
    if (!std::isfinite(radius) || !std::isfinite(strength) || radius < 0 || strength < 0 ||
        !std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
        return;
    NetSystem* system = getNetSystem();
    COstrelController* controller = system ? system->getVoxelController() : nullptr;
    if (!controller) {
        qelLogLine("ostrel_detonation: the game has no voxel world; nothing done");
        return;
    }
    const CIVector3 centre = controller->positionToVoxel(position);
    const int n = int(std::fmin(std::floor(double(radius) * 4.0), double(kMaxDetonationVoxels)));
    CIntBox inner, outer;
    if (!grownEditBox(CIntBox(centre, CIVector3(centre.x + 1, centre.y + 1, centre.z + 1)), n, inner) ||
        !grownEditBox(inner, 1, outer)) {
        qelLogLine("ostrel_detonation: the blast leaves the voxel range; nothing done");
        return;
    }
    qel_refptr<Array3DYContainer<TOstrelData>> before(new Array3DYContainer<TOstrelData>());
    before->m_origin = outer.m_min;
    before->m_array.setSize(outer.size());
    system->getVoxelArray(outer, CIVector3(0, 0, 0), *before);
    qel_refptr<Array3DYContainer<TOstrelData>> after(new Array3DYContainer<TOstrelData>());
    after->m_origin = inner.m_min;
    after->m_array.setSize(inner.size());
    after->copyFrom(*before);

    // Voxels that held a block type or water before the blast cost the ray
    // strength, judged on the blasted copy: a block its explosion
    // resistance (types 12 and 13 and types without module stop it), a
    // voxel cleared by an earlier ray 1, one with water only 5.
    std::map<uint32_t, float> resistance;
    const auto resistanceOf = [&](uint32_t type) {
        float& r = resistance.try_emplace(type, -1.0f).first->second;
        if (r < 0) {
            const VoxelBlock* block = getVoxelBlock(int(type));
            r = block ? std::fmax(0.0f, block->getExplosionResistance()) : INFINITY;
        }
        return r;
    };
    for (int ray = 0; ray < 64; ++ray) {
        CVector3 d(randomUnit() - 0.5f, randomUnit() - 0.5f, randomUnit() - 0.5f);
        const float length = d.length();
        if (length < 0.001f)
            continue;
        d = d * (1.0f / length);
        if (radius <= 0)
            continue;
        float remaining = strength;
        QelGame::traceVoxels(*controller, position, d, radius, *before,
                    [&](const CVector3&, const CIVector3& voxel, float) {
                        if (!inner.contains(voxel))
                            return false;
                        TOstrelData& cell = after->getData(voxel);
                        const uint32_t type = cell.getType();
                        if (type == 12 || type == 13)
                            return false;
                        if (type != 0) {
                            const float r = resistanceOf(type);
                            if (remaining < r)
                                return false;
                            cell.setType(0);
                            remaining -= r;
                            return remaining != 0;
                        }
                        remaining -= cell.getWaterAmount() != 0 ? 5.0f : 1.0f;
                        return remaining > 0;
                    });
    }
    markVoxelUpdates(inner, CIVector3(0, 0, 0), *after, *before);
}

} // namespace QelGame
