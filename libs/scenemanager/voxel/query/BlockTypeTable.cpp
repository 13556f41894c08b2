/*
 * Fills the block-type table and derives a voxel's flags from it. The records and the one-byte
 * fill classes are parallel arrays that setType grows and writes together, so bulk code can
 * classify cells from the bytes alone. voxelFlagRule needs only the voxel, while
 * voxelFaceConditions looks up the voxel and its neighbours and walks the cover lists to decide
 * whether a block or water face is open.
 */
#include "voxel/query/BlockTypeTable.h"

// The order must match the bits of a record's faces, and opposite directions must stay paired,
// because f ^ 1 is used as the opposite face: 2 (+y) gives 3 (-y).
const CIVector3 CVoxelBlockTypeTable::kFaceOffsets[6] = {CIVector3(1, 0, 0),  CIVector3(-1, 0, 0),
                                                         CIVector3(0, 1, 0),  CIVector3(0, -1, 0),
                                                         CIVector3(0, 0, 1),  CIVector3(0, 0, -1)};

CVoxelBlockTypeTable::CVoxelBlockTypeTable()
{
    for (int f = 0; f < 6; ++f)
        m_cover[f].push_back(SVoxelCoverEntry{kFaceOffsets[f], f ^ 1});
    // Type 0 (empty) and 7 (below the world) are always known.
    SVoxelBlockType empty;
    empty.fillKind = 2;
    empty.open = true;
    // Without face bits or faceCheck an empty, dry neighbour covers nothing, so faces toward it
    // count as open.
    empty.faces = 0;
    setType(0, empty);
    SVoxelBlockType below;
    below.fillKind = 1;
    below.material = 255;
    // This record keeps the default faces 0x3F, so it blocks a water face beside it, but its
    // faceCheck is false, so it doesn't cover a block's face.
    setType(7, below);
}

namespace {

uint8_t fillClassOf(const SVoxelBlockType& t)
{
    if (t.fillKind == 1)
        return CVoxelBlockTypeTable::kFillTerrain;
    return t.fillKind == 0 && !t.open ? CVoxelBlockTypeTable::kFillPlain : 0;
}

} // namespace

void CVoxelBlockTypeTable::setType(uint32_t type, const SVoxelBlockType& record)
{
    if (type > 0xFFFF)
        return;
    if (m_types.size() <= type) {
        // Growing makes skipped types known too: after the constructor, find(3) gives a default
        // record (fill kind 2, not open), not null. It can also move the records, so pointers from
        // find don't survive it.
        m_types.resize(size_t(type) + 1);
        m_fillClasses.resize(size_t(type) + 1, fillClassOf(SVoxelBlockType()));
    }
    m_types[type] = record;
    m_fillClasses[type] = fillClassOf(record);
}

void CVoxelBlockTypeTable::fillClassesOf(const TOstrelData* cells, size_t count, uint8_t unknown, uint8_t* out) const
{
    // The table's bytes in locals: the stores through out may alias them.
    const uint8_t* classes = m_fillClasses.data();
    const size_t known = m_fillClasses.size();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t type = cells[i].getType();
        // Type 7 is tested first, so the caller's value wins over the terrain class stored for it.
        out[i] = type == 7 ? unknown : type < known ? classes[type] : 0;
    }
}

void CVoxelBlockTypeTable::setPriority(uint32_t material, int priority)
{
    if (material > 0xFFFF)
        return;
    if (m_priorities.size() <= material)
        m_priorities.resize(size_t(material) + 1, kUnknownPriority);
    m_priorities[material] = priority;
}

TOstrelData waterSubstitute(const TOstrelData& voxel)
{
    // A dry voxel comes back unchanged with its own type, so callers check the water amount first.
    if (voxel.getWaterAmount() == 0)
        return voxel;
    return TOstrelData(38, 0, voxel.getData3() & 0x3Fu);
}

uint16_t voxelFlagRule(const TOstrelData& voxel)
{
    // Exactly one of the two water bits is set; a type 5 voxel with water ends as 0x1800.
    uint16_t flags = voxel.getWaterAmount() != 0 ? 0x1000 : 0x2000;
    const uint32_t type = voxel.getType();
    if (type == 7)
        flags |= 0x0200;
    else if (type != 0)
        flags |= 0x0800;
    return flags;
}

namespace {

inline int neighbourIndex(const CIVector3& o)
{
    // Offsets must lie within -1..1: (0, 0, 0) gives 13 and (1, 0, 0) gives 14.
    return (o.x + 1) + 3 * (o.y + 1) + 9 * (o.z + 1);
}

bool inWindow(const CIVector3& o)
{
    return o.x >= -1 && o.x <= 1 && o.y >= -1 && o.y <= 1 && o.z >= -1 && o.z <= 1;
}

bool hasFace(const SVoxelBlockType* t, int face)
{
    return t && face >= 0 && face < 6 && (t->faces & (1u << face)) != 0;
}

} // namespace

uint16_t voxelFaceConditions(const CVoxelBlockTypeTable& table, const TOstrelData neighbourhood[27])
{
    uint16_t flags = 0;
    const TOstrelData& v = neighbourhood[13];
    const SVoxelBlockType* t = table.find(v.getType());
    if (t && t->faceCheck) {
        if (t->alwaysOpen || t->fillKind == 3) {
            flags |= 0x40;
        } else if (t->fillKind == 0 && v.getType() != 0) {
            // A data3 value beyond 24 bits counts as an open face at once, and the face loop is
            // then skipped.
            if (v.getData3() > 0xFFFFFFu)
                flags |= 0x40;
            for (int f = 0; f < 6 && !(flags & 0x40); ++f) {
                if (!hasFace(t, f))
                    continue;
                bool covered = false;
                for (const SVoxelCoverEntry& e : table.m_cover[f]) {
                    if (!inWindow(e.offset))
                        continue;
                    const SVoxelBlockType* n = table.find(neighbourhood[neighbourIndex(e.offset)].getType());
                    // For face 0 the default entry reads index 14 and needs that block's face 1. A
                    // different cover group doesn't hide the face, even when the shapes would.
                    if (n && n->faceCheck && n->coverGroup == t->coverGroup && hasFace(n, e.face)) {
                        covered = true;
                        break;
                    }
                }
                if (!covered)
                    flags |= 0x40;
            }
        }
    }
    if (v.getWaterAmount() != 0) {
        const SVoxelBlockType* w = table.find(waterSubstitute(v).getType());
        for (int f = 0; f < 6 && !(flags & 0x80); ++f) {
            // If type 38 has no record, all six water faces are tested.
            if (w && !hasFace(w, f))
                continue;
            bool blocked = false;
            for (const SVoxelCoverEntry& e : table.m_cover[f]) {
                if (!inWindow(e.offset))
                    continue;
                const TOstrelData& nv = neighbourhood[neighbourIndex(e.offset)];
                const SVoxelBlockType* n = table.find(nv.getType());
                // Water is blocked more easily than a block face: more water, a face-checked block
                // or a facing side is enough, and cover groups don't matter. A dry neighbour of
                // unknown type leaves the face open.
                if (nv.getWaterAmount() != 0 || (n && n->faceCheck) || hasFace(n, e.face)) {
                    blocked = true;
                    break;
                }
            }
            if (!blocked)
                flags |= 0x80;
        }
    }
    return flags;
}
