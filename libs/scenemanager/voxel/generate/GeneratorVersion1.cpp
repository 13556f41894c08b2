#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "math/Noise.h"
#include "math/RoundedTrig.h"
#include "voxel/generate/ClimateTables.h"
#include "voxel/generate/GeneratorMath.h"
#include "voxel/generate/TerrainGenerator.h"
#include "voxel/storage/VoxelWorldSeams.h"
#include "voxel/world/ClimateFields.h"
#include "voxel/world/GeneratorCache.h"
#include "voxel/world/OstrelController.h"

using generator_math::clamp01;
using generator_math::clampTo;
using generator_math::kPi;
using generator_math::within;

namespace {

// Whether the cave shape S = (cos(2 pi (R + P - 0.5)) + 1) / 2 stays below E
// for every roughness R in [0, 1/32]. The angle's range is at most about
// [-pi, 17 pi / 16]; away from zero its cosine is at most that of its end
// nearest zero, and cos t <= 1 - t^2 / 2 + t^4 / 24 everywhere. Past pi
// (up to 17 pi / 16) that no longer holds, but there the bound never drops
// below -1/2 while the cosine is at most about -0.98, so it stays an upper
// bound. The margins (1e-5 on the angle, 1e-6 on S) cover the rounding of
// the float formula, so a true answer is one the exact S gives too; a NaN
// answers false.
bool caveOutOfReach(float P, float E)
{
    constexpr double kTwoPi = 6.283185307179586;
    const double lo = kTwoPi * (double(P) - 0.5) - 1e-5;
    const double hi = kTwoPi * (double(P) - 0.5 + 1.0 / 32.0) + 1e-5;
    const double t = lo > 0.0 ? lo : (hi < 0.0 ? -hi : 0.0);
    const double t2 = t * t;
    const double largestCos = 1.0 - t2 * 0.5 + t2 * t2 / 24.0;
    return double(E) > (largestCos + 1.0) * 0.5 + 1e-6;
}

} // namespace

CGeneratorVersion1::CGeneratorVersion1(const COstrelController* controller, const SGeneratorWorld& world)
    : m_controller(controller), m_world(world)
{
}

void CGeneratorVersion1::generateSoilAndClimate(const TGeneratorInput* in, TGeneratorSliceOutput* out,
                                                TGenerationInfo* column, CGeneratorCache* cache) const
{
    const float x = in->position.x;
    const float z = in->position.z;
    column->setColumnReady(true);

    // Soil depth.
    const float m = 20.0f * clamp01(cache->noise18.sum(CVector3(x / 32.0f, 9.0f, z / 32.0f), 2.0f));
    const float r = cache->noise19.sum(CVector3(x / 64.0f, 24.0f, z / 64.0f), 2.0f);
    int depth = 0;
    if (r >= 0.28f)
        depth = static_cast<int>(m);
    else if (r >= 0.23f)
        depth = static_cast<int>((r - 0.23f) * 20.0f * m);
    column->setSoilDepth(static_cast<uint32_t>(depth));

    // Climate (the world's sun position, falling with z across the world)
    // and moisture (its vegetation level).
    const CVector3 p(x, 0.0f, z);
    out->climate = climateSunPosition(p, in->inverseHalfWidth, *cache);
    out->moisture = climateVegetationLevel(p, *cache);
    column->setMoistureBits(out->moisture >= 1.0f ? 63u : static_cast<uint32_t>(63.0f * out->moisture));
}

void CGeneratorVersion1::generateColumn(TGeneratorInput* in, TGeneratorSliceOutput* out, TGenerationInfo* column,
                                        CGeneratorCache* cache) const
{
    const float x = in->position.x;
    const float z = in->position.z;
    const CClimaControl& tables = climaControl();
    generateSoilAndClimate(in, out, column, cache);

    // Warp.
    const CVector2 warped = generator_math::warpedPosition(x, z, cache->noise20, cache->noise21);
    const float xw = warped.x, zw = warped.y;
    in->position.x = xw;
    in->position.z = zw;

    const float scale = in->scale;
    const float D = clamp01(cache->noise24.sum(CVector3(xw / scale, 3.0f, zw / scale), 0.5f));
    const float F = clamp01(cache->noise25.sum(CVector3(xw / scale, 1.0f, zw / scale), 0.5f));
    out->soilFactor =
        1.0f - clamp01(cache->noise26.sum(CVector3(2.0f * xw / scale, 8.0f, 2.0f * zw / scale), 0.5f));

    float N[10] = {};
    generator_math::planeNoiseOctaves(xw, zw, 3, N);
    const float N8 = N[3], N16 = N[4], N32 = N[5], N64 = N[6], N128 = N[7], N256 = N[8], N512 = N[9];

    // Relief blend: rough (q) or gentle (r) by climate.
    const float K = clamp01(cache->noise27.sum(CVector3(xw / 64.0f, 2.0f, zw / 64.0f), 0.5f));
    const float t = tables.curve(1, out->climate * 1.1f - 0.05f);
    const float c = roundedCos(kPi * t * K);
    const float q = (1.0f - c) * 0.5f;
    const float rr = 1.0f - q;

    out->baseLevel = 2.0f * D * in->waterLevel;
    out->reliefFactor = F;
    out->relief = F * std::min(in->worldHeight - in->waterLevel, in->worldHeight - out->baseLevel);

    const float s = (rr * 0.05f + q * 0.15f) * ((N32 - 0.5f) * 0.5f + (N16 - 0.5f) * 0.25f + (N8 - 0.5f) * 0.125f) +
                    N64 * (rr * 0.05f + q * 0.15f) + N128 * (rr * 0.15f + q * 0.35f) +
                    N256 * (rr * 0.35f + q * 0.5f) + N512 * (rr * 0.5f + q * 0.0f);
    const float h = out->baseLevel + out->relief * (s - 0.3f) / 0.7f;

    // Shore shaping around the shore line L.
    const float L = in->waterLevel + 4.0f;
    float g, S;
    if (L > h) {
        g = clamp01((L - h) * 0.5f);
        const float X = tables.curve(4, out->climate * 1.1f - 0.05f);
        S = L - (1.0f - X) * (L - h);
    } else {
        g = clamp01((h - L) * 0.5f);
        const float X = tables.curve(2, out->climate * 1.1f - 0.05f);
        S = L + X * (h - L);
    }
    const float b = (1.0f - roundedCos(g * kPi)) * 0.5f;
    out->height = (1.0f - b) * h + b * S;

    out->climateValues.compute(*column, m_world, out->climate);
    out->heightTop = out->height + 1.0f;
}

bool CGeneratorVersion1::solidType(const TGeneratorInput* in, const TGeneratorSliceOutput* column, int* type,
                                   CGeneratorCache* cache) const
{
    const TClimateValues& cv = column->climateValues;
    float x = in->position.x, y = in->position.y, z = in->position.z;
    // A caller walking a column has just stored the height alone: one load
    // for each coordinate takes it from that store, where a wider load
    // spanning two coordinates would wait for the store to reach the cache.
    // Below, the coordinates are read from these copies only.
    asm("" : "+x"(x), "+x"(y), "+x"(z));
    *type = btAir;
    const float a = in->withCover ? cv.coverValue : 0.0f;
    if (y >= a + column->heightTop)
        return false;

    // Solidity of the terrain and of the terrain with its cover.
    const float sf = column->soilFactor;
    const float l = -((1.0f - sf) * 0.2f + sf * 0.015f);
    float dT = l * (y - column->height) + 1.0f;
    float dC = l * (y - (column->height + cv.coverValue)) + 1.0f;

    // The erosion below is b(e) = e * tableValue0 * 2.6 * f for an e in
    // [-0.3, 0.8]; every step of it is monotonic in e, so its bounds are the
    // ends. The offset o of the next noise is at most 0. Where even the
    // smallest erosion and no offset leave both solidities below 1, the
    // voxel is air whatever the noises say, and they are not evaluated.
    const float f = y >= column->height ? 1.0f : std::max(0.0f, 1.0f - (column->height - y) * 0.01f);
    const float eTop = std::max(0.8f, 1.1f * 1.0f - 0.3f);
    const float bLow = -0.3f * cv.tableValue0 * 2.6f * f, bHigh = eTop * cv.tableValue0 * 2.6f * f;
    const float bMin = std::min(bLow, bHigh);
    const bool airAnyway = clampTo(dT, -1.0f, 2.0f) - bMin < 1.0f && clampTo(dC, -1.0f, 2.0f) - bMin < 1.0f;
    auto airOrBedrock = [&] {
        if (y <= 1.0f) {
            *type = btVisibleNeutronium;
            return false;
        }
        return true;
    };
    if (airAnyway)
        return airOrBedrock();

    // Each noise below depends on the position alone: a memo answers it for
    // a position asked before.
    TProbeNoiseMemo::Slot* memo = cache->probeMemo ? &cache->probeMemo->at(CVector3(x, y, z)) : nullptr;
    auto remembered = [memo](uint32_t bit, float TProbeNoiseMemo::Slot::*value, auto compute) {
        if (memo && (memo->have & bit))
            return memo->*value;
        const float v = compute();
        if (memo) {
            memo->*value = v;
            memo->have |= bit;
        }
        return v;
    };

    // Only the answers u >= 1 and v >= 1 below are read from the offset o
    // and the erosion b (v only where u < 1), and both answers can only grow
    // with o and fall with b: where the ends of their ranges (o in [-1, 0],
    // b between bMin and bMax) give the same answers, every value between
    // does, and the noise is not evaluated. Each step of the sums and of b is
    // one rounding of a sum or of a product with a fixed factor, monotonic
    // too; the factor is held far from overflow, so no end is infinite or
    // NaN where a value between them is not, and a position off the finite
    // numbers, whose noises are not numbers, takes them. The cheap test that
    // fails near the surface comes first.
    const float bMax = std::max(bLow, bHigh);
    auto solid = [](float d, float b) { return clampTo(d, -1.0f, 2.0f) - b >= 1.0f; };
    auto boundsHold = [&] {
        return std::fabs(cv.tableValue0) <= 1e30f && std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
    };
    // Whether the answers are the same from d + oLow with bMax to d with
    // bMin: stone throughout, or never stone and one cover answer.
    auto settled = [&](float oLow, bool& stoneOut, bool& coverOut) {
        if (solid(dT + oLow, bMax)) {
            if (!boundsHold())
                return false;
            stoneOut = true;
            coverOut = true; // not read for stone
            return true;
        }
        if (solid(dT, bMin) || solid(dC + oLow, bMax) != solid(dC, bMin) || !boundsHold())
            return false;
        stoneOut = false;
        coverOut = solid(dC, bMin);
        return true;
    };
    bool stone = false, coverSolid = false;
    if (!settled(-1.0f, stone, coverSolid)) {
        const float o = remembered(TProbeNoiseMemo::kOffset, &TProbeNoiseMemo::Slot::offset, [&] {
            return -clamp01(cache->noise2.sum(CVector3(x / 64.0f, y / 32.0f, z / 64.0f), 2.0f));
        });
        dT += o;
        dC += o;
        if (clampTo(dT, -1.0f, 2.0f) - bMin < 1.0f && clampTo(dC, -1.0f, 2.0f) - bMin < 1.0f)
            return airOrBedrock();
        if (!settled(0.0f, stone, coverSolid)) {
            // Erosion.
            const float n = remembered(TProbeNoiseMemo::kErosion, &TProbeNoiseMemo::Slot::erosion, [&] {
                return cache->noise3.sum(CVector3(x / 64.0f, y / 16.0f, z / 64.0f), 2.0f);
            });
            const float e = n < 0.0f ? -0.3f : (n > 1.0f ? 0.8f : 1.1f * n - 0.3f);
            const float b = e * cv.tableValue0 * 2.6f * f;
            stone = solid(dT, b);
            coverSolid = solid(dC, b);
        }
    }

    // Without a cave the voxel is stone (u >= 1), else snow (v >= 1, with
    // the cover), else air; a cave makes it air. The cave's noises are taken
    // only where a cave could change that: never for air, and not for snow
    // where the cover is too deep for a cave (a >= 0.5).
    const bool snow = !stone && coverSolid && in->withCover;
    if (stone || (snow && a < 0.5f)) {
        // Caves.
        const float T = cv.tableValue3;
        const float G = (1.0f - T) * 0.01f + 0.96f;
        const float I = (1.0f - T) * 0.0005f + 1.0f;
        float E;
        if (y > 5.0f) {
            // A surface exactly at 5 would divide by zero: the voxel counts
            // as at the top.
            const float span = column->height - 5.0f;
            const float H = span != 0.0f ? (y - 5.0f) / span : 1.0f;
            const float top = column->height < in->waterLevel + 10.0f
                                  ? I + std::min((in->waterLevel + 10.0f - column->height) * 0.01f, 0.1f)
                                  : I;
            E = G * (1.0f - H) + top * H;
        } else {
            const float yf = y / 5.0f;
            E = (1.0f - yf) * 1.05f + G * yf;
        }
        // S below is (cos + 1) / 2, never above 1: above it, E rules out
        // a cave without the noises.
        bool cave = false;
        if (!(E > 1.0f)) {
            const float Lc = remembered(TProbeNoiseMemo::kShape, &TProbeNoiseMemo::Slot::shape, [&] {
                return clamp01(cache->noise10.sum(CVector3(x / 64.0f, y / 32.0f, z / 64.0f), 2.0f));
            });
            const float P = remembered(TProbeNoiseMemo::kPhase, &TProbeNoiseMemo::Slot::phase, [&] {
                return clamp01(cache->noise4.sum(CVector3(3.0f * Lc + x / 64.0f, y / 32.0f, z / 64.0f), 2.0f));
            });
            // The roughness R lies in [0, 1/32]: where no R there lets S
            // reach E, its fine noise and the cosine are not taken.
            if (!caveOutOfReach(P, E)) {
                const float R = remembered(TProbeNoiseMemo::kRoughness, &TProbeNoiseMemo::Slot::roughness, [&] {
                    return clamp01(cache->noise7.sum(CVector3(x / 4.0f, y / 4.0f, z / 4.0f), 2.0f)) / 32.0f;
                });
                const float S = (roundedCos(2.0f * kPi * (R + P - 0.5f)) + 1.0f) * 0.5f;
                if (E <= S) {
                    const float Z = remembered(TProbeNoiseMemo::kDetail, &TProbeNoiseMemo::Slot::detail, [&] {
                        return cache->noise5.evaluate(CVector3(x / 64.0f + 2.0f * Lc, y / 32.0f + 64.0f, z / 64.0f));
                    });
                    const float Z2 = remembered(TProbeNoiseMemo::kFine, &TProbeNoiseMemo::Slot::fine, [&] {
                        return cache->noise8.evaluate(CVector3(x / 4.0f, y / 4.0f + 8.0f, z / 4.0f));
                    });
                    const float S2 = S * (roundedCos(2.0f * kPi * (Z2 / 32.0f + Z - 0.5f)) + 1.0f) * 0.5f;
                    cave = S2 > E; // the block is entered only for stone or thin-covered snow
                }
            }
        }
        if (!cave)
            *type = stone ? btStone : btSnow;
    } else if (snow) {
        *type = btSnow;
    }

    // Bedrock.
    if (y <= 1.0f) {
        *type = btVisibleNeutronium;
        return false;
    }
    return true;
}

void CGeneratorVersion1::calcHeight(TGeneratorInput* in, const TGeneratorSliceOutput* column, int* type,
                                    CGeneratorCache* cache) const
{
    if (!solidType(in, column, type, cache))
        return;
    const TClimateValues& cv = column->climateValues;
    const float x = in->position.x, y = in->position.y, z = in->position.z;
    // Ores and other stone.
    if (*type != btStone || cache->surfaceDetail == 0)
        return;
    const float k = cv.tableValue10;
    const float h = y / in->waterLevel;
    const float O = clamp01(
        cache->noise11.sum(CVector3(x / 4.0f + 1024.0f, y / 4.0f + 1024.0f, z / 4.0f + 1024.0f), 2.0f));
    if (O > 0.75f - (1.0f - k) * 0.1f) {
        if (within(h, 0.8f, 1.2f))
            *type = btIronOre;
        if (within(h, 0.7f, 0.8f))
            *type = btGoldOre;
        if (within(h, 0.6f, 0.7f))
            *type = btIronOre;
        if (within(h, 0.5f, 0.6f))
            *type = btIronOre;
        if (within(h, 0.2f, 0.3f))
            *type = btSiliconOre;
        if (within(h, 0.3f, 0.4f))
            *type = btIronOre;
        if (within(h, 0.1f, 0.2f))
            *type = btDiamondOre;
        if (within(h, 0.4f, 0.5f))
            *type = btPetroleum;
        if (within(h, 1.2f, 1.5f))
            *type = btIronOre;
    }
    const float J = clamp01(cache->noise12.sum(CVector3(x / 8.0f, y / 8.0f, z / 8.0f), 2.0f));
    if (!(J > 0.6f - (1.0f - k) * 0.1f))
        return;
    const float h2 = h + O - 0.5f;
    if (within(h2, 0.6f, 0.8f) && J > 0.75f)
        *type = btIronOre;
    if (h2 >= 1.2f)
        *type = btGranite;
    if (within(h2, 1.0f, 1.2f))
        *type = btGravel;
    if (within(h2, 0.8f, 1.0f))
        *type = btCoal;
    if (within(h2, 0.2f, 0.4f) && J > 0.65f)
        *type = btPetroleum;
}

namespace {

// Why a generator cannot run with the world's values; null when it can.
const char16_t* worldRefusal(const SGeneratorWorld& w)
{
    if (w.meter <= 0 || !(w.voxelSize > 0.0f) || !std::isfinite(w.voxelSize))
        return u"its voxels per metre are not a positive number";
    if (!(w.worldHeight > 0.0f) || !std::isfinite(w.worldHeight))
        return u"its height is not a positive number";
    if (!(w.waterPosition >= 0.0f && w.waterPosition <= w.worldHeight))
        return u"its water position lies outside its height";
    if (!(w.halfWidth > 0.0f) || !std::isfinite(w.halfWidth))
        return u"its half width is not a positive number";
    return nullptr;
}

} // namespace

qel_refptr<CBaseGenerator> createTerrainGenerator(const COstrelController* controller, const SGeneratorWorld& world)
{
    if (world.generatorVersion < 1 || world.generatorVersion > 3)
        return qel_refptr<CBaseGenerator>();
    if (const char16_t* why = worldRefusal(world)) {
        qelLogLine(CQelString(u"No terrain generator for the world: ") + why);
        return qel_refptr<CBaseGenerator>();
    }
    if (world.generatorVersion == 1)
        return qel_refptr<CBaseGenerator>(new CGeneratorVersion1(controller, world));
    if (world.generatorVersion == 2)
        return qel_refptr<CBaseGenerator>(new CGeneratorVersion2(controller, world));
    return qel_refptr<CBaseGenerator>(
        new CGeneratorVersion3(controller, world, controller ? controller->getUserMap() : nullptr));
}
