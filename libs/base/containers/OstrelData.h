// TOstrelData: one voxel cell of the world, three unsigned 32-bit words
// (word 0, word 1, word 2 in this order, 12 bytes). Cells are copied, stored
// and streamed as the three words; two cells are equal when all three words
// are equal. The zero cell (three zero words) is the default of new cells.
//
// Word 0: type (bits 0-15), rule flags 16-18, rule (fire) level 20-23, plant
// type 24-26, rule level flag 27, grow level 28-31.
// Word 1, block view: material (0-15), low half of the shape type (16-31);
// target view: two positions of three 5-bit offsets (0-14, 15-29); leaf
// view: the leaf information in bits 15-29.
// Word 2: water amount (0-3), water type (4-5), input and output direction
// codes (6-9, 10-13), water body (14-23); the high half of the shape type
// (8-23) in the shape view; byte 11 (24-31): the shape mode of a shaped
// block or the coded density of a terrain cell (s > 64: s, else 64 - s, so
// 0 is a full block).
//
// Every setter changes only its own bits.
#pragma once

#include <cstdint>
#include <type_traits>

#include "math/Vector.h"

namespace qel_cell_detail {

// Rounds half away from zero; NaN gives 0, values beyond +-2^30 are clamped.
constexpr int32_t roundHalfAway(float value)
{
    if (!(value == value))
        return 0;
    double v = double(value);
    if (v > 1073741824.0)
        v = 1073741824.0;
    if (v < -1073741824.0)
        v = -1073741824.0;
    return v >= 0.0 ? int32_t(v + 0.5) : -int32_t(-v + 0.5);
}

constexpr int32_t clampTo(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace qel_cell_detail

struct TOstrelData {
    uint32_t m_data[3] = {0, 0, 0};

    constexpr TOstrelData() = default;
    constexpr TOstrelData(uint32_t word0, uint32_t word1, uint32_t word2) : m_data{word0, word1, word2} {}

    // Raw words.
    constexpr uint32_t getData1() const { return m_data[0]; }
    constexpr uint32_t getData2() const { return m_data[1]; }
    constexpr uint32_t getData3() const { return m_data[2]; }
    constexpr void setData1(uint32_t value) { m_data[0] = value; }
    constexpr void setData2(uint32_t value) { m_data[1] = value; }
    constexpr void setData3(uint32_t value) { m_data[2] = value; }

    // Block type: low 16 bits of word 0 (0 empty, 7 below the world).
    constexpr uint32_t getType() const { return m_data[0] & 0xFFFFu; }
    constexpr void setType(uint32_t type) { m_data[0] = (m_data[0] & ~0xFFFFu) | (type & 0xFFFFu); }
    // Fire (rule) level: bits 20 to 23 of word 0.
    constexpr uint32_t getFireValue() const { return (m_data[0] >> 20) & 0xFu; }
    constexpr void setFireValue(uint32_t level) { setBits(0, 20, 4, level); }
    // The update mark (bit 16 of word 0): the cell is due for its block
    // type's slow update.
    constexpr bool getUpdateMark() const { return (m_data[0] & (1u << 16)) != 0; }
    constexpr void setUpdateMark(bool on) { setBits(0, 16, 1, on ? 1u : 0u); }
    // The rule level flag (bit 27 of word 0): the fire rule's heat mark.
    constexpr bool getRuleLevelFlag() const { return (m_data[0] & (1u << 27)) != 0; }
    constexpr void setRuleLevelFlag(bool on) { setBits(0, 27, 1, on ? 1u : 0u); }
    // Plant type: bits 24 to 26 of word 0.
    constexpr uint32_t getPlantType() const { return (m_data[0] >> 24) & 0x7u; }
    constexpr void setPlantType(uint32_t plant)
    {
        m_data[0] = (m_data[0] & ~(0x7u << 24)) | ((plant & 0x7u) << 24);
    }
    constexpr uint32_t getGrowLevel() const { return m_data[0] >> 28; }
    constexpr void setGrowLevel(uint32_t level) { setBits(0, 28, 4, level); }

    // Not empty space.
    constexpr bool isSolid() const { return getType() != 0; }
    static constexpr bool isSolid(uint32_t type) { return type != 0; }

    // Block view of word 1 and the shape fields.
    constexpr uint32_t getMaterial() const { return m_data[1] & 0xFFFFu; }
    constexpr void setMaterial(uint32_t material) { setBits(1, 0, 16, material); }
    // Low half in word 1 bits 16-31, high half in word 2 bits 8-23.
    constexpr uint32_t getShapeType() const { return (m_data[1] >> 16) | (((m_data[2] >> 8) & 0xFFFFu) << 16); }
    constexpr void setShapeType(uint32_t shape)
    {
        setBits(1, 16, 16, shape & 0xFFFFu);
        setBits(2, 8, 16, shape >> 16);
    }
    // Byte 11 as a plain value.
    constexpr uint32_t getShapeMode() const { return m_data[2] >> 24; }
    constexpr void setShapeMode(uint32_t mode) { setBits(2, 24, 8, mode); }

    // Density in 64ths, coded in byte 11.
    constexpr int32_t getVoxelDensity() const
    {
        const int32_t s = int32_t(m_data[2] >> 24);
        return s > 64 ? s : 64 - s;
    }
    constexpr void setVoxelDensity(int32_t density)
    {
        setBits(2, 24, 8, uint32_t(density <= 64 ? 64 - density : density));
    }
    constexpr float getVoxelDensityAsFloat() const { return float(getVoxelDensity()) / 64.0f; }
    constexpr void setVoxelDensityAsFloat(float density)
    {
        setVoxelDensity(qel_cell_detail::roundHalfAway(density * 64.0f));
    }

    // Water amount (bits 0 to 3 of word 2) and water type (bits 4 and 5).
    constexpr uint32_t getWaterAmount() const { return m_data[2] & 0xFu; }
    constexpr void setWaterAmount(uint32_t amount) { setBits(2, 0, 4, amount); }
    constexpr uint32_t getWaterType() const { return (m_data[2] >> 4) & 0x3u; }
    constexpr void setWaterType(uint32_t type) { setBits(2, 4, 2, type); }
    // The amount, and water type 1 (flowing) when it is not 0, else 0.
    constexpr void setWaterAutomaticFinit(uint32_t amount)
    {
        setWaterAmount(amount);
        setWaterType((amount & 0xFu) != 0 ? 1 : 0);
    }
    // Direction codes: 0-7 horizontal (code k at k x 45 degrees from +x
    // towards +z), 8 vertical, 9-15 none.
    constexpr uint32_t getWaterInputDir() const { return (m_data[2] >> 6) & 0xFu; }
    constexpr void setWaterInputDir(uint32_t code) { setBits(2, 6, 4, code); }
    constexpr uint32_t getWaterOutputDir() const { return (m_data[2] >> 10) & 0xFu; }
    constexpr void setWaterOutputDir(uint32_t code) { setBits(2, 10, 4, code); }
    // The (x, z) step of a horizontal direction code; false for 8 to 15.
    static constexpr bool horizontalDirection(uint32_t code, int32_t* dx, int32_t* dz)
    {
        constexpr int8_t kX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
        constexpr int8_t kZ[8] = {0, 1, 1, 1, 0, -1, -1, -1};
        if (code > 7)
            return false;
        *dx = kX[code];
        *dz = kZ[code];
        return true;
    }

    // Target view of word 1: offsets -16..15 as 5-bit values v + 16. The
    // first position clamps each component, the second keeps its low bits.
    constexpr CIVector3 getTargetPosition() const { return targetAt(0); }
    constexpr void setTargetPosition(const CIVector3& v)
    {
        using qel_cell_detail::clampTo;
        putTarget(0, CIVector3(clampTo(v.x, -16, 15), clampTo(v.y, -16, 15), clampTo(v.z, -16, 15)));
    }
    constexpr CIVector3 getTargetPosition2() const { return targetAt(15); }
    constexpr void setTargetPosition2(const CIVector3& v) { putTarget(15, v); }
    // Leaf view of word 1: bits 15-19 = 2a, 20-24 = 2b (low 5 bits each),
    // 25-26 = 4d (0..3), 27-29 = (c + 0.5) * 8 (0..7); every product rounded
    // half away from zero.
    constexpr void setLeafInfo(float a, float b, float c, float d)
    {
        using qel_cell_detail::clampTo;
        using qel_cell_detail::roundHalfAway;
        setBits(1, 15, 5, uint32_t(roundHalfAway(2.0f * a)));
        setBits(1, 20, 5, uint32_t(roundHalfAway(2.0f * b)));
        setBits(1, 25, 2, uint32_t(clampTo(roundHalfAway(4.0f * d), 0, 3)));
        setBits(1, 27, 3, uint32_t(clampTo(roundHalfAway((c + 0.5f) * 8.0f), 0, 7)));
    }

    constexpr bool equal(const TOstrelData& other) const { return *this == other; }
    constexpr bool operator==(const TOstrelData& other) const
    {
        return m_data[0] == other.m_data[0] && m_data[1] == other.m_data[1] && m_data[2] == other.m_data[2];
    }
    constexpr bool operator!=(const TOstrelData& other) const { return !(*this == other); }

private:
    // Stores the low `count` bits of value at bit `first` of the word.
    constexpr void setBits(int word, int first, int count, uint32_t value)
    {
        const uint32_t mask = (count >= 32 ? 0xFFFFFFFFu : ((1u << count) - 1u)) << first;
        m_data[word] = (m_data[word] & ~mask) | ((value << first) & mask);
    }
    constexpr CIVector3 targetAt(int first) const
    {
        const uint32_t w = m_data[1] >> first;
        return CIVector3(int32_t(w & 31u) - 16, int32_t((w >> 5) & 31u) - 16, int32_t((w >> 10) & 31u) - 16);
    }
    constexpr void putTarget(int first, const CIVector3& v)
    {
        setBits(1, first, 5, uint32_t(v.x) + 16u);
        setBits(1, first + 5, 5, uint32_t(v.y) + 16u);
        setBits(1, first + 10, 5, uint32_t(v.z) + 16u);
    }
};

static_assert(sizeof(TOstrelData) == 12, "a voxel cell is 12 bytes");
static_assert(std::is_trivially_copyable_v<TOstrelData>, "voxel cells are copied as plain words");
