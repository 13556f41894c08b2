// The block-type table as the voxel queries read it: per block type its fill
// kind, open flag, face tests and hit info, per material its priority, and
// the cover lists of the six faces. The world controller owns the real
// table; until it lands, tests and tools fill this one.
//
// Every lookup is checked: a type or material outside the table answers
// null (callers decide what an unknown entry means; the recalculation counts
// it as open with material 255, the neighbour scheduling as not open).
#pragma once

#include <cstdint>
#include <vector>

#include "containers/OstrelData.h"
#include "math/Vector.h"

struct SVoxelBlockType {
    // 0 plain cube, 1 density terrain, 3 always meshed, others open.
    uint8_t fillKind = 2;
    // Cubes that let water and light through (and count as open).
    bool open = false;
    // Takes part in the face conditions.
    bool faceCheck = false;
    // Always has an open face (always meshed).
    bool alwaysOpen = false;
    // Bit f: the block has a face toward direction f (0 +x, 1 -x, 2 +y,
    // 3 -y, 4 +z, 5 -z).
    uint8_t faces = 0x3F;
    // Blocks of one cover group hide each other's faces.
    int32_t coverGroup = 0;
    uint16_t material = 255;
    // Answered by mesh-mode rays for triangles of this face type.
    int32_t hitInfo = 0;
    // Burns while a voxel's rule level is set (recalculation flag 0x0004).
    bool burnable = false;
    // The type's flag B (recalculation flag 0x0400).
    bool flagB = false;
};

// One neighbour of a face's cover list: its offset and the face it must
// show toward the block.
struct SVoxelCoverEntry {
    CIVector3 offset;
    int face = 0;
};

class CVoxelBlockTypeTable {
public:
    // Direction vectors of the six faces.
    static const CIVector3 kFaceOffsets[6];

    CVoxelBlockTypeTable();

    // Null outside the table.
    const SVoxelBlockType* find(uint32_t type) const
    {
        return type < m_types.size() ? &m_types[type] : nullptr;
    }
    // What a type adds to the recalculation's weighted sums: kFillTerrain
    // (fill kind 1), kFillPlain (a closed plain cube), or 0 (open, and types
    // outside the table).
    static constexpr uint8_t kFillTerrain = 1;
    static constexpr uint8_t kFillPlain = 2;
    uint8_t fillClass(uint32_t type) const { return type < m_fillClasses.size() ? m_fillClasses[type] : 0; }
    // fillClass of each of count cells into out; cells of type 7 get unknown.
    void fillClassesOf(const TOstrelData* cells, size_t count, uint8_t unknown, uint8_t* out) const;
    // Material priority; materials outside the table rank below every known
    // one.
    int priority(uint32_t material) const
    {
        return material < m_priorities.size() ? m_priorities[material] : kUnknownPriority;
    }
    // The hit info of a face type; 0 outside the table.
    int32_t hitInfo(uint32_t faceType) const
    {
        const SVoxelBlockType* t = find(faceType);
        return t ? t->hitInfo : 0;
    }
    // Type 0, or a known type with the open flag. Unknown types are not open.
    bool isOpen(uint32_t type) const
    {
        if (type == 0)
            return true;
        const SVoxelBlockType* t = find(type);
        return t && t->open;
    }

    void setType(uint32_t type, const SVoxelBlockType& record);
    void setPriority(uint32_t material, int priority);

    // Classes name material records 0 .. count - 1 (the world's 4096 by
    // default); any other class means no material.
    bool isMaterialRecord(uint32_t material) const { return material < m_materialRecords; }
    void setMaterialRecordCount(uint32_t count) { m_materialRecords = count; }
    static constexpr uint32_t kMaterialRecords = 4096;

    // The neighbours that can hide face f; by default the one face neighbour
    // showing its opposite face.
    std::vector<SVoxelCoverEntry> m_cover[6];

    static constexpr int kUnknownPriority = -2147483647 - 1;

private:
    std::vector<SVoxelBlockType> m_types;
    // fillClass of every type of m_types, one byte each (kept by setType).
    std::vector<uint8_t> m_fillClasses;
    std::vector<int> m_priorities;
    uint32_t m_materialRecords = kMaterialRecords;
};

// One face numbering for the block-type records of the world and this
// table. A block-type record numbers the sides of its cell 0 -x, 1 +x, 2 -y,
// 3 +y, 4 -z, 5 +z; its face numbers run from its first side to first side
// + 5, face number f being side f - firstSide (and the side record of that
// index). This table numbers faces 0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z: side
// s is face s ^ 1 here. Answers the side of face number f, or -1 when f is
// not one of the record's six faces.
inline int blockSideOfFace(int faceNumber, int firstSide)
{
    const long long s = static_cast<long long>(faceNumber) - firstSide;
    return s >= 0 && s < 6 ? static_cast<int>(s) : -1;
}
// This table's face of a record's side (0..5), or -1 for any other side.
inline int tableFaceOfSide(int side) { return side >= 0 && side < 6 ? side ^ 1 : -1; }
// This table's face of a record's face number, or -1 outside its six.
inline int tableFaceOfBlockFace(int faceNumber, int firstSide)
{
    return tableFaceOfSide(blockSideOfFace(faceNumber, firstSide));
}

// The water substitute: a voxel with water reads as type 38 holding only the
// water bits.
TOstrelData waterSubstitute(const TOstrelData& voxel);

// The voxel flag rule: the starting flags of a voxel cell (0x1000 with
// water, 0x2000 without, 0x0800 for a type neither 0 nor 7, 0x0200 for
// type 7).
uint16_t voxelFlagRule(const TOstrelData& voxel);

// The face conditions of a voxel among its 27 neighbours (x fastest, then
// y, then z; index 13 the voxel): 0x40 for an open face of its block, 0x80
// for an open face of the water in it. Shared by every recalculation.
uint16_t voxelFaceConditions(const CVoxelBlockTypeTable& table, const TOstrelData neighbourhood[27]);
// Whether voxelFaceConditions looks beyond the voxel: only a voxel of a type
// with face tests, or one holding water; for any other it answers 0.
inline bool faceConditionsReadNeighbours(const CVoxelBlockTypeTable& table, const TOstrelData& voxel)
{
    const SVoxelBlockType* t = table.find(voxel.getType());
    return (t && t->faceCheck) || voxel.getWaterAmount() != 0;
}
