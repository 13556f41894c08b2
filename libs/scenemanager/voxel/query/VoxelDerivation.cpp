#include "voxel/query/VoxelDerivation.h"

#include <bit>
#include <cmath>
#include <cstdlib>

#include "voxel/PropertyTree.h"
#include "voxel/query/BlockTypeTable.h"

namespace {

uint8_t roundDensity(float v)
{
    const float r = v >= 0.0f ? std::floor(v + 0.5f) : -std::floor(-v + 0.5f);
    return uint8_t(int64_t(r) & 0xFF);
}

// Word 0 bits the voxel-type rules keep: 16, 17, the rule level (20-23) and
// the rule level flag (27).
constexpr uint32_t kRuleFlag16 = 1u << 16;
constexpr uint32_t kRuleFlag17 = 1u << 17;
constexpr uint32_t kRuleLevelFlag = 1u << 27;
inline uint32_t ruleLevel(const TOstrelData& v) { return (v.getData1() >> 20) & 0xFu; }

// The neighbours of the cube of the voxel and its +1 neighbours (offsets 0
// and +1 on each axis), one bit per neighbourhood index.
constexpr uint32_t upperCube()
{
    uint32_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= 1u << (((i & 1) ? 2 : 1) + 3 * ((i & 2) ? 2 : 1) + 9 * ((i & 4) ? 2 : 1));
    return bits;
}
constexpr uint32_t kUpperCube = upperCube();

} // namespace

SVoxelKernel::SVoxelKernel()
{
    float sum = 0.0f;
    for (int i = 0; i < 27; ++i) {
        const int dx = i % 3 - 1, dy = (i / 3) % 3 - 1, dz = i / 9 - 1;
        const int away = std::abs(dx) + std::abs(dy) + std::abs(dz);
        weight[i] = away == 0 ? 84.0f : away == 1 ? 6.0f : 1.0f;
        sum += weight[i];
    }
    for (float& w : weight)
        w /= sum;
    for (int i = 0; i < 27; ++i) {
        plainWeight[i] = 0.95f * weight[i];
        plainTotal[i] = 0.55f * weight[i];
    }
}

const SVoxelKernel& voxelKernel()
{
    static const SVoxelKernel kernel;
    return kernel;
}

uint16_t voxelBaseFlags(const CVoxelBlockTypeTable* table, const TOstrelData& voxel)
{
    uint16_t flags = voxelFlagRule(voxel);
    const SVoxelBlockType* t = table ? table->find(voxel.getType()) : nullptr;
    const uint32_t w0 = voxel.getData1();
    if (ruleLevel(voxel) != 0 && !(w0 & kRuleLevelFlag) && t && t->burnable)
        flags |= 0x0004;
    if ((t && t->flagB) || (w0 & kRuleFlag16))
        flags |= 0x0400;
    if (w0 & kRuleFlag17)
        flags |= 0x0100;
    return flags;
}

uint16_t plainGroundMaterial(uint32_t plantType)
{
    switch (plantType) {
    case 1: return 16;
    case 3: return 32;
    case 4: return 64;
    case 5: return 65;
    case 6: return 66;
    default: return 1;
    }
}

uint16_t voxelClassRule(const CVoxelBlockTypeTable* table, const TOstrelData& voxel)
{
    const uint32_t type = voxel.getType();
    const SVoxelBlockType* t = table ? table->find(type) : nullptr;
    if (!t || t->fillKind != 1 || type == 0)
        return 255;
    if (type == 1 && t->material == 1)
        return plainGroundMaterial(voxel.getPlantType());
    return table->isMaterialRecord(t->material) ? t->material : 255;
}

SVoxelDerivation deriveVoxel(const CVoxelBlockTypeTable* table, const TOstrelData n[27], uint16_t mark)
{
    // The cells that add to the weighted sums, one bit per neighbour: terrain
    // (fill kind 1) and closed plain cubes; unknown types are open and add
    // nothing.
    uint32_t terrain = 0, plain = 0;
    if (table)
        for (int i = 0; i < 27; ++i) {
            const uint32_t c = table->fillClass(n[i].getType());
            terrain |= (c & CVoxelBlockTypeTable::kFillTerrain) << i;
            plain |= ((c & CVoxelBlockTypeTable::kFillPlain) >> 1) << i;
        }
    const uint16_t faces = table ? voxelFaceConditions(*table, n) : 0;
    return deriveVoxelFrom(table, n[13], terrain, plain, faces, mark);
}

SVoxelDerivation deriveVoxelFrom(const CVoxelBlockTypeTable* table, const TOstrelData& v, uint32_t terrain,
                                 uint32_t plain, uint16_t faces, uint16_t mark)
{
    const SVoxelKernel& kernel = voxelKernel();
    // The density factor of the voxel itself: byte 11 codes 64 - d up to 64.
    const uint32_t b = v.getData3() >> 24;
    const float d = b > 64 ? float(b) : float(64 - int(b));
    const float k = 1.0f / (1.0f - d * 0.015625f * 0.5f);
    // The sums in neighbour order, each cell's share added as it comes. The
    // share is chosen without a branch; a terrain cell adds +0 to the total,
    // which leaves it as it is (it is never -0).
    float sum = 0.0f, total = 0.0f;
    for (uint32_t left = terrain | plain; left; left &= left - 1) {
        const int i = __builtin_ctz(left);
        const bool isTerrain = (terrain >> i) & 1u;
        const float terrainShare = k * kernel.weight[i];
        sum += isTerrain ? terrainShare : kernel.plainWeight[i];
        total += isTerrain ? 0.0f : kernel.plainTotal[i];
    }
    const bool solid = terrain != 0;
    const uint32_t filled = terrain | plain;
    const float value = solid ? sum + total : sum;
    const uint8_t density = roundDensity(value * 127.0f);
    uint16_t flags = voxelBaseFlags(table, v);
    // A surface voxel: between 0.1 and 1.9 with open and closed cells in the
    // cube of the voxel and its +1 neighbours.
    if (solid && value > 0.1f && value < 1.9f) {
        const uint32_t cube = kUpperCube;
        if ((filled & cube) != 0 && (filled & cube) != cube)
            flags |= uint16_t(mark | 0x20);
    }
    if (faces)
        flags |= uint16_t(mark | faces);
    // Made whole in a register (fields written one by one into memory and
    // read back as one word would wait on the partly written bytes).
    static_assert(std::endian::native == std::endian::little && sizeof(SVoxelDerivation) == 8);
    const uint64_t word = uint64_t(flags) | uint64_t(voxelClassRule(table, v)) << 16 | uint64_t(density) << 32;
    return std::bit_cast<SVoxelDerivation>(word);
}

void combineChildren(const CVoxelBlockTypeTable* table, const float density[8], const uint16_t material[8],
                     float* outDensity, uint16_t* outMaterial)
{
    bool none = false;
    float mean = 0.0f;
    for (int i = 0; i < 8; ++i) {
        none = none || density[i] > 2.0f;
        mean += density[i];
    }
    *outDensity = none ? kNoDensity : mean / 8.0f;
    int best = 0;
    int bestPriority = table ? table->priority(material[0]) : 0;
    for (int i = 1; i < 8; ++i) {
        const int priority = table ? table->priority(material[i]) : 0;
        if (priority > bestPriority) {
            best = i;
            bestPriority = priority;
        }
    }
    *outMaterial = material[best];
}
