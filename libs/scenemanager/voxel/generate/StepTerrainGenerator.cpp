/*
 * Computes the height, climate and relief of one terrain column for generator versions 2 and 3,
 * and the block type of single voxels in it. generateColumn takes the climate first, warps the
 * position, sums noise into a height, cuts rivers, shapes the shore and lets a user map have the
 * last word; version 3 also runs the height through two step managers that the constructors fill.
 * calcHeight reads the slice output that generateColumn leaves, so the column must be generated
 * first. Both methods are const and take their noises from the cache passed in.
 */
#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "math/Noise.h"
#include "math/Numeric.h"
#include "math/RoundedTrig.h"
#include "voxel/generate/ClimateTables.h"
#include "voxel/generate/GeneratorMath.h"
#include "voxel/generate/HeightModifiers.h"
#include "voxel/generate/TerrainGenerator.h"
#include "voxel/storage/VoxelWorldSeams.h"
#include "voxel/world/GeneratorCache.h"
#include "voxel/world/UserMapData.h"

using generator_math::clamp01;
using generator_math::cosineWeight;
using generator_math::kPi;
using generator_math::within;

namespace {

// The template images, content names of the game folder.
const char16_t* const kMedTemplate = u"generator/med.jpg";
const char16_t* const kVolcanoTemplate = u"generator/vulkan.jpg";
const char16_t* const kCanyonTemplate = u"generator/canyon.jpg";
const char16_t* const kDesertTemplate = u"generator/desert.jpg";

// n steps without a modifier.
void addEmptySteps(CStepManager& manager, int n)
{
    for (int i = 0; i < n; ++i)
        manager.addStep(nullptr, 1.0f);
}

// The user map read as the generators sample it: the four pixels around the
// column (the map repeats in both directions) blended with cosine weights.
struct SMapSample {
    float height, climate, moisture;
};

// Needs a map that userMapRefusal accepts, since it divides by the grid size and takes remainders
// by the width and height.
SMapSample sampleUserMap(const CUserMapData& map, float X, float Z)
{
    const Array2D<SUserMapData>& cells = map.getCells();
    const int W = cells.width(), H = cells.height();
    const float g = map.getGridSize();
    // World position 0 falls on the middle of the map: width 256, grid size 4 and X = 10 give 2.5
    // + 128 = 130.5, between pixels 130 and 131.
    const float u = X / g + static_cast<float>(W) * 0.5f;
    const float v = Z / g + static_cast<float>(H) * 0.5f;
    const float fu = std::floor(u), fv = std::floor(v);
    // Saturated: a column far outside the map still lands on a pixel.
    auto wrap = [](int32_t i, int n) { return (i % n + n) % n; };
    const int i0 = wrap(saturatedToInt(fu), W), j0 = wrap(saturatedToInt(fv), H);
    const int i1 = (i0 + 1) % W, j1 = (j0 + 1) % H;
    const float su = cosineWeight(u - fu), sv = cosineWeight(v - fv);
    auto blend = [&](auto value) {
        return (1.0f - sv) * ((1.0f - su) * value(cells.get(i0, j0)) + su * value(cells.get(i1, j0))) +
               sv * ((1.0f - su) * value(cells.get(i0, j1)) + su * value(cells.get(i1, j1)));
    };
    const float lh = map.getLandscapeHeight(), ls = map.getLandscapeStart();
    SMapSample s;
    // Pixel value 0 gives the landscape start, and 65535 gives start plus landscape height.
    s.height = blend([&](const SUserMapData& c) { return static_cast<float>(c.height) / 65535.0f * lh + ls; });
    // Climate comes from level2 and moisture from level1.
    s.climate = blend([](const SUserMapData& c) { return static_cast<float>(c.level2) / 255.0f; });
    s.moisture = blend([](const SUserMapData& c) { return static_cast<float>(c.level1) / 255.0f; });
    return s;
}

// Why a user map cannot be used; empty when it can.
const char16_t* userMapRefusal(const CUserMapData& map)
{
    const Array2D<SUserMapData>& cells = map.getCells();
    if (cells.width() <= 0 || cells.height() <= 0 || !cells.getData())
        return u"it has no pixels";
    if (!std::isfinite(map.getGridSize()) || !(map.getGridSize() > 0.0f))
        return u"its grid size is not a positive number";
    if (!std::isfinite(map.getLandscapeHeight()) || !std::isfinite(map.getLandscapeStart()))
        return u"its landscape height or start is not a number";
    return nullptr;
}

// The shore line: heights near waterLevel + 4 pulled towards it.
template <class Tables>
float shoreShaped(float h, float waterLevel, const Tables& tables, float ct)
{
    const float L = waterLevel + 4.0f;
    float G, S;
    if (h >= L) {
        G = clamp01((h - L) * 0.5f);
        S = L + tables.curve(2, ct) * (h - L);
    } else {
        G = clamp01((L - h) * 0.5f);
        S = L - (1.0f - tables.curve(4, ct)) * (L - h);
    }
    const float b = cosineWeight(G);
    return (1.0f - b) * h + b * S;
}

// Plants spacing (ice thickness of the climate values), version 2 and 3.
template <class Tables>
float plantSpacing(const Tables& tables, float ct, float meter, float X, float Z, CGeneratorCache& cache)
{
    float v = tables.curve(9, ct) * meter;
    // Written as a negation so that a NaN is also returned here.
    if (!(v > 2.0f))
        return v;
    const float n = cache.noise17.sum(CVector3(X / 8.0f, 23.0f, Z / 8.0f), 0.5f);
    float dip = 0.0f;
    // The dip rises from 0 at noise 0.4 to 4 at 0.5 and falls back to 0 at 0.6; 0.45 gives 2.
    if (n >= 0.4f && n < 0.5f)
        dip = 4.0f * (n - 0.4f) / 0.1f;
    else if (n >= 0.5f && n <= 0.6f)
        dip = 4.0f * (1.0f - (n - 0.5f) / 0.1f);
    v = v - dip;
    // Results between 2 and 6 are lifted to 6, so the function returns either at most 2 or at
    // least 6. A value of 5 with a dip of 2 becomes 3 and then 6; with a dip of 4 it stays at 1.
    if (v > 2.0f)
        v = std::max(v, 6.0f);
    return v;
}

} // namespace

// Both step managers start empty; the constructors of the derived versions fill them.
CStepTerrainGenerator::CStepTerrainGenerator(const COstrelController* controller, const SGeneratorWorld& world,
                                             int version)
    : CGeneratorVersion1(controller, world), m_version(version), m_stepManager(new CStepManager()),
      m_landStepManager(new CStepManager())
{
}

CStepTerrainGenerator::~CStepTerrainGenerator() = default;

CGeneratorVersion2::CGeneratorVersion2(const COstrelController* controller, const SGeneratorWorld& world)
    : CStepTerrainGenerator(controller, world, 2)
{
    qel_refptr<CStepModifier> med(new CStepModifier(kMedTemplate));
    qel_refptr<CStepModifier> volcano[2] = {new CStepModifier(kVolcanoTemplate), new CStepModifier(kVolcanoTemplate)};
    qel_refptr<CStepModifier> desert[3] = {new CStepModifier(kDesertTemplate), new CStepModifier(kDesertTemplate),
                                           new CStepModifier(kDesertTemplate)};
    qel_refptr<CStepModifier> canyon(new CStepModifier(kCanyonTemplate));

    CStepManager& steps = *m_stepManager;
    // Twelve steps in all, 5 + 1 + 1 + 2 + 3, as many as the 9 + 3 of the land manager below.
    addEmptySteps(steps, 5);
    steps.addStep(med.get(), 1.0f);
    addEmptySteps(steps, 1);
    for (auto& m : volcano)
        steps.addStep(m.get(), 1.5f);
    for (auto& m : desert)
        steps.addStep(m.get(), 1.0f);

    CStepManager& land = *m_landStepManager;
    addEmptySteps(land, 9);
    for (int k = 0; k < 3; ++k)
        land.addStep(canyon.get(), 1.0f, canyon.get(), 1.0f);
}

CGeneratorVersion3::CGeneratorVersion3(const COstrelController* controller, const SGeneratorWorld& world,
                                       CUserMapData* userMap)
    : CStepTerrainGenerator(controller, world, 3)
{
    if (userMap) {
        // A refused map is logged and m_userMap is not assigned, so generation goes on from noise
        // alone.
        if (const char16_t* why = userMapRefusal(*userMap))
            qelLogLine(CQelString(u"The world's height map is not used: ") + why);
        else
            m_userMap = userMap;
    }

    qel_refptr<CStepModifier> canyon(new CStepModifier(kCanyonTemplate));
    canyon->blend = 1.0f;
    const float canyonWeights[4] = {0.4375f, 0.625f, 0.125f, 0.625f};
    std::copy(canyonWeights, canyonWeights + 4, canyon->weights);
    qel_refptr<CStepModifier> volcano(new CStepModifier(kVolcanoTemplate));
    qel_refptr<CStepModifier> med(new CStepModifier(kMedTemplate));
    qel_refptr<CFrequencyModifier> shape(new CFrequencyModifier());
    shape->blend = 1.0f;
    const float shapeWeights[4] = {0.0f, 0.0f, 0.125f, 0.625f};
    std::copy(shapeWeights, shapeWeights + 4, shape->weights);
    // One layer joins the canyon and the frequency modifier. The same object serves the last three
    // steps of both managers, so changing its settings changes all of them.
    qel_refptr<CLayerModifier> layer(new CLayerModifier());
    layer->addModifier(canyon.get(), 1.0f);
    layer->addModifier(shape.get(), 1.0f);

    CStepManager& steps = *m_stepManager;
    // Again twelve steps in each manager. generateColumn reads both with the same climate and
    // blends the results, so their counts and order belong together.
    addEmptySteps(steps, 5);
    steps.addStep(med.get(), 1.0f);
    addEmptySteps(steps, 1);
    for (int k = 0; k < 2; ++k)
        steps.addStep(volcano.get(), 1.5f);
    for (int k = 0; k < 3; ++k)
        steps.addStep(layer.get(), 1.0f);

    CStepManager& land = *m_landStepManager;
    addEmptySteps(land, 9);
    for (int k = 0; k < 3; ++k)
        land.addStep(layer.get(), 1.0f, layer.get(), 1.0f);
}

// Leaves the warped x and z in the input's position when it returns; the unwarped ones live on
// only in X and Z.
void CStepTerrainGenerator::generateColumn(TGeneratorInput* in, TGeneratorSliceOutput* out, TGenerationInfo* column,
                                           CGeneratorCache* cache) const
{
    const bool v3 = m_version == 3;
    const float X = in->position.x;
    const float Z = in->position.z;
    // Must come first, because the moisture and climate it gives are read, or replaced by the
    // map's, just below.
    generateSoilAndClimate(in, out, column, cache);

    const CUserMapData* map = v3 ? m_userMap.get() : nullptr;
    SMapSample mapSample{};
    if (map) {
        // The map's values go in before the moisture bits and ct are derived, so everything after
        // this follows the map's climate.
        mapSample = sampleUserMap(*map, X, Z);
        out->climate = mapSample.climate;
        out->moisture = mapSample.moisture;
    }
    column->setMoistureBits(static_cast<uint32_t>(saturatedToInt(63.0f * out->moisture)));
    // Stretches climate 0 to 1 into -0.05 to 1.05 for the curve lookups; 0.5 stays 0.5.
    const float ct = out->climate * 1.1f - 0.05f;

    // Warp.
    const CVector2 warped = generator_math::warpedPosition(X, Z, cache->noise22, cache->noise23);
    const float xw = warped.x, zw = warped.y;
    in->position.x = xw;
    in->position.z = zw;

    // The land factor: high where a large-scale noise is high.
    auto landFactor = [&] {
        return clamp01(2.0f * clamp01(cache->noise16.sum(CVector3(xw / 256.0f, 20.0f, zw / 256.0f), 0.5f)) - 0.8f);
    };
    float E = 0.0f;
    if (v3)
        E = landFactor();

    const float scale = in->scale;
    const float D = clamp01(cache->noise24.sum(CVector3(xw / scale, 3.0f, zw / scale), 0.5f));
    const float Fsum = cache->noise25.sum(CVector3(xw / scale, 1.0f, zw / scale), 0.5f);
    // Version 3 doubles the sum before the clamp, so full relief is reached from noise 0.5 on.
    const float F = clamp01(v3 ? 2.0f * Fsum : Fsum);
    out->soilFactor =
        1.0f - clamp01(cache->noise26.sum(CVector3(2.0f * xw / scale, 8.0f, 2.0f * zw / scale), 0.5f));

    // 2D value noise from 1/2 (version 3; version 2 from 1/8) to 1/512.
    float N[10] = {};
    generator_math::planeNoiseOctaves(xw, zw, v3 ? 1 : 3, N);
    const float N2 = N[1], N4 = N[2], N8 = N[3], N16 = N[4], N32 = N[5], N64 = N[6], N128 = N[7], N256 = N[8],
                N512 = N[9];

    // Relief blend: rough (q) or gentle (r) by climate.
    const float K = clamp01(cache->noise27.sum(CVector3(xw / 64.0f, 2.0f, zw / 64.0f), 0.5f));
    const float t = v3 ? climaControl2().curve(1, ct) : climaControl().curve(1, ct);
    // q runs smoothly from 0 to 1 as t * K does, and r is the rest, so the two weights add up to
    // 1.
    const float q = (1.0f - roundedCos(kPi * t * K)) * 0.5f;
    const float r = 1.0f - q;

    out->baseLevel = 2.0f * D * in->waterLevel;
    out->reliefFactor = F;
    // The smaller of the two rooms keeps base level plus relief within the world height. World
    // height 256, water level 64 and D = 1 give base level 128 and min(192, 128) = 128, times F.
    out->relief = F * std::min(in->worldHeight - in->waterLevel, in->worldHeight - out->baseLevel);

    const float w = r * 0.05f + q * 0.15f;
    // Gentle relief leans on the widest octave, N512, which rough relief leaves out in favour of
    // N256 and N128.
    const float shape = N512 * (r * 0.5f + q * 0.0f) + N256 * (r * 0.35f + q * 0.5f) +
                        N128 * (r * 0.15f + q * 0.35f) + N64 * w;
    // Taking 0.5 from each octave centres the detail on zero, so it can lower the ground as well
    // as raise it.
    float detail = (N32 - 0.5f) * 0.5f + (N16 - 0.5f) * 0.25f + (N8 - 0.5f) * 0.125f;
    if (v3)
        detail = detail + (N4 - 0.5f) * 0.0625f + (N2 - 0.5f) * 0.03125f;
    const float s = shape + w * detail;
    // s = 0.3 lies at the base level, 0.65 at half the relief and 1 at all of it; a smaller s goes
    // below the base level.
    const float h0 = out->baseLevel + out->relief * (s - 0.3f) / 0.7f;

    const float R = clamp01(cache->noise13.sum(CVector3(xw / 256.0f, 20.0f, zw / 256.0f), 0.5f));
    float height;
    if (v3) {
        // Rivers of varying width.
        const float V = cache->noise14.sum(CVector3(xw / 16.0f, 9.0f, zw / 16.0f), 0.5f);
        // Half width of the river in noise units, from 0.036 to 0.096. Rivers follow the line
        // where R is 0.5.
        const float d = 0.036f + 0.06f * clamp01(V);
        const float lo = 0.5f - d, hi = 0.5f + d;
        float f = 0.0f;
        if (R >= lo && R <= hi) {
            // a climbs from 0 at either bank to 1 in the middle. The polynomial gives 0.25 at a =
            // 0.5 and 1 at a = 1, and is slightly negative near the bank, about -0.004 at a = 0.1.
            const float a = R < 0.5f ? (R - lo) / d : 1.0f - (R - 0.5f) / d;
            f = ((6.0f - 4.0f * a) * a - 1.0f) * a * a;
        }
        const float P = 16.0f * clamp01(cache->noise15.sum(CVector3(xw / 16.0f, 7.0f, zw / 16.0f), 0.5f));
        // With water level 60, soil factor 0.5, P = 8 and shape 0.5 the bed lies at 60 - 4 - 4 - 8
        // - 2 = 42.
        const float bed = in->waterLevel - 4.0f - 8.0f * out->soilFactor - P - 4.0f * shape;
        float h1 = h0;
        if (f != 0.0f) {
            const float b = cosineWeight(f);
            h1 = (1.0f - b) * h0 + b * bed;
        }

        // The modifiers get the height with the river already cut, along with the river factor and
        // bed, and both the original and the warped position.
        TModifierSample sample;
        sample.height = h1;
        sample.noiseValue = s;
        sample.baseLevel = out->baseLevel;
        sample.waterLevel = in->waterLevel;
        sample.worldHeight = in->worldHeight;
        sample.relief = out->relief;
        sample.riverFactor = f;
        sample.riverBed = bed;
        sample.detail = detail;
        sample.position[0] = X;
        sample.position[1] = in->position.y;
        sample.position[2] = Z;
        sample.warpedPosition[0] = xw;
        sample.warpedPosition[1] = in->position.y;
        sample.warpedPosition[2] = zw;
        const float fine[5] = {N2, N4, N8, N16, N32};
        // The fine octaves are passed centred on zero, the four shape octaves below as they are.
        for (int k = 0; k < 5; ++k)
            sample.detailNoise[k] = fine[k] - 0.5f;
        sample.shapeNoise[0] = N64;
        sample.shapeNoise[1] = N128;
        sample.shapeNoise[2] = N256;
        sample.shapeNoise[3] = N512;
        out->climateValues.landFactor = E;

        // The steps of the climate, blended by the land factor.
        const float g = cosineWeight(out->soilFactor);
        const float first = stepManagerHeight(*m_stepManager, out->climate, g, sample);
        const float second = stepManagerHeight(*m_landStepManager, out->climate, g, sample);
        const float e = cosineWeight(E);
        // A land factor of 0 is meant to follow the first manager, and larger ones lean towards
        // the land manager.
        height = (1.0f - e) * first + e * second;
    } else {
        // Below the water level the noise is not evaluated and the field is left as it was.
        if (h0 > in->waterLevel)
            out->climateValues.landFactor = landFactor();
        // Rivers of one width.
        float b = 0.0f;
        // The weight peaks in the middle, at R = 0.5, and fades to 0 at 0.475 and 0.525; R =
        // 0.4875 gives 0.5.
        if (R >= 0.475f && R < 0.5f)
            b = (1.0f - roundedCos(kPi * (R - 0.475f) / 0.025f)) * 0.5f;
        else if (R >= 0.5f && R <= 0.525f)
            b = (1.0f - roundedCos(kPi * (1.0f - (R - 0.5f) / 0.025f))) * 0.5f;
        height = (1.0f - b) * h0 + b * (in->waterLevel - 8.0f - 8.0f * out->soilFactor);
    }

    height = v3 ? shoreShaped(height, in->waterLevel, climaControl2(), ct)
                : shoreShaped(height, in->waterLevel, climaControl(), ct);
    // Replaces the height after rivers, steps and shore, so none of them alter the map's ground.
    // Base level, relief and soil factor still come from noise.
    if (map)
        height = mapSample.height;
    out->height = height;

    // Runs once the climate and the moisture bits are final, as it takes both the column and the
    // climate.
    out->climateValues.compute(*column, m_world, out->climate);
    out->heightTop = out->height + 1.0f;
    const float meter = static_cast<float>(m_world.meter);
    // Spacing is sampled at the unwarped position.
    out->climateValues.scaledValue9 = v3 ? plantSpacing(climaControl2(), ct, meter, X, Z, *cache)
                                         : plantSpacing(climaControl(), ct, meter, X, Z, *cache);
}

void CStepTerrainGenerator::calcHeight(TGeneratorInput* in, const TGeneratorSliceOutput* column, int* type,
                                       CGeneratorCache* cache) const
{
    // solidType makes the first choice. Only plain stone is refined below, and a surfaceDetail of
    // 0 turns the refinement off.
    if (!solidType(in, column, type, cache))
        return;
    if (*type != btStone || cache->surfaceDetail == 0)
        return;
    const float x = in->position.x, y = in->position.y, z = in->position.z;
    const float k = column->climateValues.tableValue10;
    // Height as a multiple of the water level, so the ore bands scale with it.
    const float h = y / in->waterLevel;

    const float M = clamp01((cache->noise28.evaluate(CVector3(x / 16.0f, y / 16.0f + 10.0f, z / 16.0f)) - 0.1f) * 1.5f);
    const float O = clamp01(
        cache->noise11.sum(CVector3(x / 4.0f + 1024.0f, y / 4.0f + 1024.0f, z / 4.0f + 1024.0f), 2.0f));
    // The threshold is 0.75 for k = 1 and 0.65 for k = 0, so a smaller k lets more ore through.
    if (O > 0.75f - (1.0f - k) * 0.1f) {
        // Each band that holds overwrites the ones before it.
        static const struct {
            float lo, hi;
            int type;
        } kBands[] = {{0.9f, 1.2f, btIronOre},    {0.8f, 0.9f, btSulfur},     {0.7f, 0.8f, btGoldOre},
                      {0.6f, 0.7f, btIronOre},    {0.5f, 0.6f, btIronOre},    {0.2f, 0.3f, btSiliconOre},
                      {0.3f, 0.4f, btIronOre},    {0.1f, 0.2f, btDiamondOre}, {0.4f, 0.5f, btPetroleum},
                      {1.2f, 1.5f, btIronOre}};
        // h = 0.85 gives sulfur, and a height outside all the bands, such as 1.6, keeps the stone.
        // The order of the table matters only where two bands both hold.
        for (const auto& band : kBands)
            if (within(h, band.lo, band.hi))
                *type = band.type;
    }
    const float J = clamp01(cache->noise12.sum(CVector3(x / 8.0f, y / 8.0f + 4.0f, z / 8.0f), 2.0f));
    // k works in opposite directions: from k = 1 to k = 0 the threshold rises from 0.5 to 0.7 in
    // version 3 but falls from 0.6 to 0.5 in version 2.
    const bool second = m_version == 3 ? J > 0.5f + (1.0f - k) * 0.2f : J > 0.6f - (1.0f - k) * 0.1f;
    if (!second)
        return;
    const float h2 = (O - 0.5f) + h;
    if (within(h2, 0.6f, 0.8f) && J > 0.75f)
        *type = btIronOre;
    // The first limit above M decides and replaces an ore from the bands: 0.4 gives coal, 0.7
    // granite. M = 1, the top of the clamp, matches none and leaves the type alone.
    if (M < 0.35f)
        *type = btIronOre;
    else if (M < 0.5f)
        *type = btCoal;
    else if (M < 0.65f)
        *type = btGravel;
    else if (M < 0.75f)
        *type = btGranite;
    else if (M < 0.8f)
        *type = btLimestone;
    else if (M < 1.0f)
        *type = btPetroleum;
}
