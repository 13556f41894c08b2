// TOstrelData: one voxel cell of the world, three unsigned 32-bit words
// (word 0, word 1, word 2 in this order, 12 bytes). Cells are copied, stored
// and streamed as the three words; two cells are equal when all three words
// are equal. The zero cell (three zero words) is the default of new cells.
#pragma once

#include <cstdint>
#include <type_traits>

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
    // Plant type: bits 24 to 26 of word 0.
    constexpr uint32_t getPlantType() const { return (m_data[0] >> 24) & 0x7u; }
    constexpr void setPlantType(uint32_t plant)
    {
        m_data[0] = (m_data[0] & ~(0x7u << 24)) | ((plant & 0x7u) << 24);
    }
    // Water amount (bits 0 to 3 of word 2) and water type (bits 4 and 5).
    constexpr uint32_t getWaterAmount() const { return m_data[2] & 0xFu; }
    constexpr uint32_t getWaterType() const { return (m_data[2] >> 4) & 0x3u; }

    constexpr bool operator==(const TOstrelData& other) const
    {
        return m_data[0] == other.m_data[0] && m_data[1] == other.m_data[1] && m_data[2] == other.m_data[2];
    }
    constexpr bool operator!=(const TOstrelData& other) const { return !(*this == other); }
};

static_assert(sizeof(TOstrelData) == 12, "a voxel cell is 12 bytes");
static_assert(std::is_trivially_copyable_v<TOstrelData>, "voxel cells are copied as plain words");
