#include "voxel/generate/ClimateTables.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "math/RoundedTrig.h"

namespace {

constexpr float kPi = 3.1415927f;

using Samples = float[12];

// Version 1.
const Samples kTables1[CClimaControl::kTableCount] = {
    {1, 0.25f, 0.5f, 0.5f, 0.7f, 1, 1, 0.5f, 0.8f, 1, 0, 0},
    {0.9f, 0, 0.3f, 0.9f, 0.7f, 1, 0.6f, 0.3f, 0.8f, 0.5f, 0.6f, 0.6f},
    {1, 1, 1, 0.7f, 0.3f, 1, 0.6f, 0.5f, 1, 0.8f, 0.5f, 0.6f},
    {1, 1, 1, 1, 0.6f, 1, 0.8f, 0.6f, 1, 0.7f, 0.2f, 0.2f},
    {0, 1, 0.7f, 0.7f, 0.8f, 1, 0.8f, 0.6f, 1, 0.7f, 0, 0},
    {0, 0, 0, 0, 0, 1, 0.8f, 1, 1.5f, 2, 100, 100},
    {0, 0, 0.3f, 0.5f, 1, 0.5f, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0.2f, 0.6f, 1, 1, 1, 1, 1, 1, 1},
    {2, 2, 1, 0.7f, 0.5f, 0, 0, 0, 0, 0, 0, 0},
    {0, 1, 0.4f, 0.2f, 0, 0, 0, 0, 0, 0, 0, 0},
    {3, 2, 1.5f, 1, 1, 1.2f, 1, 0.8f, 0.5f, 0.7f, 0.5f, 0},
};

// Versions 2 and 3: the tables that differ from version 1.
const Samples kTable2_1 = {0.9f, 0, 0.3f, 0.9f, 0.7f, 1, 0.6f, 0.3f, 0.8f, 0.5f, 1, 0.6f};
const Samples kTable2_2 = {1, 1, 1, 0.7f, 0.3f, 1, 0.6f, 0.5f, 1, 0.8f, 1, 1};
const Samples kTable2_9 = {0, 3, 1.2f, 0.2f, 0, 0, 0, 0, 0, 0, 0, 0};
const Samples kTable2_10 = {3, 2, 1.5f, 1, 1, 1.2f, 1, 0.8f, 0.5f, 0.3f, 0.2f, 0};
const Samples kTable2_11 = {0, 0, 0.2f, 0.5f, 1, 1, 1, 1, 1, 1, 1, 0};

// The blend weight of a curve position (count 0: none yet).
struct SBlendWeight {
    int count = 0;
    uint32_t bits = 0;
    float weight = 0.0f;
};

void fill(Array<float>& table, const Samples& values)
{
    table.setSize(12);
    for (int i = 0; i < 12; ++i)
        table[i] = values[i];
}

} // namespace

float curveValue(const Array<float>& samples, float t)
{
    const int n = samples.size();
    if (n <= 0)
        return 0.0f;
    if (n == 1 || !(t > 0.0f)) // t <= 0, and a NaN
        return samples[0];
    if (t >= 1.0f)
        return samples[n - 1];
    const float s = t * static_cast<float>(n - 1);
    int i = static_cast<int>(s); // s > 0: truncation is the floor
    if (i > n - 2)
        i = n - 2;
    // The blend weight depends on n and t alone, and a column asks many
    // tables of one size at one position (the climate values nine at once):
    // each thread keeps the weight of the last position it asked.
    thread_local SBlendWeight last;
    const uint32_t bits = std::bit_cast<uint32_t>(t);
    if (last.count != n || last.bits != bits) {
        last.count = n;
        last.bits = bits;
        last.weight = (1.0f - roundedCos((s - static_cast<float>(i)) * kPi)) * 0.5f;
    }
    const float w = last.weight;
    return (1.0f - w) * samples[i] + w * samples[i + 1];
}

CClimaControl::CClimaControl()
{
    for (int k = 0; k < kTableCount; ++k)
        fill(m_tables[k], kTables1[k]);
}

CClimaControl2::CClimaControl2()
{
    for (int k = 0; k < kTableCount - 1; ++k)
        fill(m_tables[k], kTables1[k]);
    fill(m_tables[1], kTable2_1);
    fill(m_tables[2], kTable2_2);
    fill(m_tables[9], kTable2_9);
    fill(m_tables[10], kTable2_10);
    fill(m_tables[11], kTable2_11);
}

const CClimaControl& climaControl()
{
    static const CClimaControl tables;
    return tables;
}

const CClimaControl2& climaControl2()
{
    static const CClimaControl2 tables;
    return tables;
}
