/*
 * Describes how plants look and grow, as small trees of drawable items under one plant info.
 * Constructors store a table of look values and, for some plants, add the life phases with their
 * block types and pick-ups. createPlantInfo later combines that look with the kind of the phase it
 * is given: the growth period adds growing and scaling, and other kinds may change the material or
 * return another shape. The helpers at the top are shared by nearly all plants, so a change there
 * reaches many of them.
 */
#include "plant/PlantCycles.h"

#include "content/blocks/BlockCatalogue.h"

#include "voxel/generate/population/EntityPostGenerator.h"
#include "voxel/generate/population/Trees.h"
#include "voxel/types/SmallPlant.h"

namespace QelGame {

namespace {

// Shared by everything that grows through setGrowth, whatever interval and chance the plant
// passes.
constexpr int32_t kMaxGrowLevel = 10;
constexpr int32_t kGrowInterval = 5;
constexpr float kGrowChance = 0.85f;
// Used for saplings only, in place of the 0.85 that the other plants pass.
constexpr float kTreeGrowChance = 0.2f;

// Common start of every plant here. Random rotation is always switched on, and the origin is only
// a first value: several callers replace it for the growth period.
CSmallPlantInfo* newInfo(COstrelController* controller, float a, float b, float c, CVector3 origin)
{
    CSmallPlantInfo* info = new CSmallPlantInfo(controller);
    info->setParamA(a);
    info->setParamB(b);
    info->setParamC(c);
    info->setRandomRotation(true);
    info->setOrigin(origin);
    return info;
}

// Switches growing on but no scaling. Callers choose what scales with the grow level: the whole
// info, only the leaf cloud or only the stem. Mature cotton and vine grow without any scaling
// being switched on here.
void setGrowth(CSmallPlantInfo* info, int32_t interval, float chance)
{
    info->setGrowing(true);
    info->setGrowPeriod(interval);
    info->setMaxGrowLevel(kMaxGrowLevel);
    info->setGrowChance(chance);
}

// Attaches the item and returns it with its own type, so the caller can go on configuring it or
// hang further items below it.
template <class T>
T* child(CSmallPlantInfo* info, T* item)
{
    info->addChildren(item);
    return item;
}

// The same for an item below another item; the type of the first argument picks the overload.
template <class T>
T* child(CSmallPlantItem* parent, T* item)
{
    parent->addChildren(item);
    return item;
}

CSmallPlantRotation* newRotation(int32_t amount, float variance)
{
    CSmallPlantRotation* r = new CSmallPlantRotation();
    r->setAmount(amount);
    r->setVariance(variance);
    return r;
}

// A negative angle means that the fern keeps its own setting, which is what -1.0f stands for in
// the look tables. An angle of 0 is applied.
CSmallPlantFern* newFern(int32_t material, CVector2 size, float height, float heightVariance, float angle)
{
    CSmallPlantFern* f = new CSmallPlantFern();
    f->setMaterial(material);
    f->setSize(size);
    f->setHeight(height);
    f->setHeightVariance(heightVariance);
    f->setDistanceShading(true);
    if (angle >= 0.0f)
        f->setFernAngle(angle);
    return f;
}

CSmallPlantRectangle* newRectangle(int32_t material, CVector3 position, float border, CVector2 size)
{
    CSmallPlantRectangle* r = new CSmallPlantRectangle();
    r->setMaterial(material);
    r->setPosition(position);
    r->setBorderPosition(border);
    r->setSize(size);
    return r;
}

// Sets only what all stems here have in common; twist, stem type and texture orientation stay at
// the stem's own values unless the caller sets them.
CSmallPlantStem* newStem(int32_t material, CVector2 size, float height)
{
    CSmallPlantStem* s = new CSmallPlantStem();
    s->setMaterial(material);
    s->setSize(size);
    s->setHeight(height);
    return s;
}

// Origins shared by the plants. Most tall leaf clouds use kHigh when mature and switch to kCentre
// while growing, which moves y from 1.5 down to 0.5.
const CVector3 kCentre{0.5f, 0.5f, 0.5f};
const CVector3 kLow{0.5f, 0.125f, 0.5f};
const CVector3 kHigh{0.5f, 1.5f, 0.5f};
const CVector4 kDarker{-0.3f, -0.3f, -0.3f, 0.0f};
const CVector4 kSlightlyDarker{-0.05f, -0.05f, -0.05f, 0.0f};

// Gathers the leaf cloud values into a look. The colour is a pointer only so that it can be left
// out: null clears hasRandomBaseColour and the cloud's own colour setting is kept, otherwise the
// value is copied. The initialiser is positional, so its order must follow the fields of
// LeafCloudLook.
LeafCloudLook leafCloud(float a, float b, float c, CVector3 origin, float radius, float xMin, float xSize,
                        bool onlyY, int32_t material, const CVector4* colour, bool centreWhileGrowing,
                        int32_t amount = 3)
{
    LeafCloudLook look{a, b, c, origin, amount, radius, xMin, xSize, onlyY, material, colour != nullptr,
                       colour ? *colour : CVector4{0, 0, 0, 0}, centreWhileGrowing, kGrowChance};
    return look;
}

} // namespace

// ---- ferns

CSmallPlantInfo* FernGroupCycle::createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase)
{
    // One fern below a rotation, which carries the amount and the variance. With the first fern's
    // values that is amount 6, variance 40 and a fern of material 126.
    CSmallPlantInfo* info = newInfo(controller, 0.125f, 0.0f, 2.0f, kLow);
    CSmallPlantRotation* rotation = child(info, newRotation(m_look.amount, m_look.variance));
    child(rotation, newFern(m_look.material, m_look.size, m_look.height, m_look.heightVariance, m_look.angle));
    // A null phase or any other kind gives the full-size plant without growth; only the growth
    // period scales the whole info.
    if (phase && phase->getKind() == ppGrowthPeriod) {
        info->setScalWithGrowLevel(true);
        setGrowth(info, kGrowInterval, kGrowChance);
    }
    return info;
}

// These plants differ only in their values. The last one is the fern angle, where -1.0f leaves it
// unset.
FernLifeCycle::FernLifeCycle() : FernGroupCycle({6, 40.0f, 126, {1.8f, 0.35f}, 1.0f, 0.8f, -1.0f}) {}
Fern2LifeCycle::Fern2LifeCycle() : FernGroupCycle({5, 35.0f, 127, {1.75f, 0.35f}, 0.7f, 0.8f, -1.0f}) {}
FernSunLifeCycle::FernSunLifeCycle() : FernGroupCycle({6, 40.0f, 133, {1.8f, 0.35f}, 1.0f, 0.8f, -1.0f}) {}
FernSun2LifeCycle::FernSun2LifeCycle() : FernGroupCycle({5, 35.0f, 134, {1.75f, 0.35f}, 0.7f, 0.8f, -1.0f}) {}
// The size is that of the plain fern times 1.3: 1.8 becomes 2.34 and 0.35 becomes 0.455.
TropicalPlant1Cycle::TropicalPlant1Cycle()
    : FernGroupCycle({6, 40.0f, 190, {2.34f, 0.455f}, 2.0f, 0.8f, -1.0f})
{
}
TropicalPlant2Cycle::TropicalPlant2Cycle() : FernGroupCycle({6, 40.0f, 191, {1.8f, 0.35f}, 1.0f, 0.8f, -1.0f}) {}
// The only look in this group that sets a fern angle, 25 degrees of the fern's own setting being
// passed instead of -1.0f.
TropicalPlant5Cycle::TropicalPlant5Cycle() : FernGroupCycle({6, 40.0f, 193, {1.8f, 0.3f}, 1.0f, 0.5f, 25.0f}) {}

// Nests three levels: the rotation holds the stem and the stem holds the fern. The fern is
// therefore placed by its own position and rotation below the stem, not directly below the info.
CSmallPlantInfo* StemFernCycle::createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase)
{
    CSmallPlantInfo* info = newInfo(controller, 0.125f, 0.0f, 2.0f, kLow);
    CSmallPlantRotation* rotation = child(info, newRotation(6, 40.0f));
    CSmallPlantStem* stem = child(rotation, newStem(117, {0.05f, 0.05f}, m_look.stemHeight));
    stem->setStemType(0);
    stem->setHeightVariance(0.25f);
    stem->setRoundRadius(m_look.roundRadius);
    stem->setRotationPerMeter(m_look.rotationPerMeter);
    stem->setRotationPerMeterVariance(m_look.rotationPerMeterVariance);
    // Size, height and height variance are fixed here and equal those of the plain fern; only
    // material, angle, position and rotation come from the look.
    CSmallPlantFern* fern = child(stem, newFern(m_look.fernMaterial, {1.8f, 0.35f}, 1.0f, 0.8f, m_look.fernAngle));
    fern->setPosition(m_look.fernPosition);
    fern->setRotation(m_look.fernRotation);
    if (phase && phase->getKind() == ppGrowthPeriod) {
        info->setScalWithGrowLevel(true);
        setGrowth(info, kGrowInterval, kGrowChance);
    }
    return info;
}

// The fern's y position repeats the stem height, 0.7 here and 0.75 in the next plant. Change both
// values together to keep the fern at the stem's nominal height.
TropicalPlant3Cycle::TropicalPlant3Cycle()
    : StemFernCycle({0.7f, 0.05f, {30, 0, 0}, {15, 0, 0}, 198, -1.0f, {0, 0.7f, 0}, {-35, 180, 0}})
{
}
TropicalPlant4Cycle::TropicalPlant4Cycle()
    : StemFernCycle({0.75f, 0.08f, {40, 0, 0}, {25, 0, 0}, 190, 45.0f, {0, 0.75f, 0}, {-35, 0, 0}})
{
}

// ---- leaf clouds

CSmallPlantInfo* LeafCloudCycle::buildLeafCloud(COstrelController* controller, int32_t material,
                                                int32_t kind) const
{
    // Material and kind are parameters rather than taken from the look and a phase, so that cotton
    // can swap the material for its ripe phase and reuse the rest.
    CSmallPlantInfo* info = newInfo(controller, m_look.paramA, m_look.paramB, m_look.paramC, m_look.origin);
    CSmallPlantLeafCloud* cloud = child(info, new CSmallPlantLeafCloud());
    cloud->setAmount(m_look.amount);
    cloud->setRadius(m_look.radius);
    cloud->setXMin(m_look.xMin);
    cloud->setXSize(m_look.xSize);
    cloud->setOnlyYRotation(m_look.onlyYRotation);
    cloud->setMaterial(material);
    if (m_look.hasRandomBaseColour)
        cloud->setRandomBaseColor(m_look.randomBaseColour);
    // Here the cloud scales, not the whole info. With growingOriginCentre a shrub starts from y
    // 0.5 instead of 1.5; without it, as in ShrubSmallLifeCycle, the origin of 0.75 also holds
    // while growing.
    if (kind == ppGrowthPeriod) {
        cloud->setScalWithGrowLevel(true);
        setGrowth(info, kGrowInterval, m_look.growChance);
        if (m_look.growingOriginCentre)
            info->setOrigin(kCentre);
    }
    return info;
}

CSmallPlantInfo* LeafCloudCycle::createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase)
{
    // No phase counts as the mature plant, so the result neither grows nor scales.
    return buildLeafCloud(controller, m_look.material, phase ? phase->getKind() : ppMaturePlant);
}

// In all these looks xSize is twice the negated xMin, so the span is centred on zero: -1.0 with
// 2.0 reaches from -1 to 1. Keep the pair matched when changing one.
ShrubLifeCycle::ShrubLifeCycle() : LeafCloudCycle(leafCloud(0.5f, 0, 1.0f, kHigh, 0.25f, -1.0f, 2.0f, false, 128, &kDarker, true)) {}
ShrubBigLifeCycle::ShrubBigLifeCycle()
    : LeafCloudCycle(leafCloud(0.5f, 0, 1.0f, {0.5f, 2.0f, 0.5f}, 0.25f, -1.25f, 2.5f, false, 129, &kDarker, true))
{
}
ShrubSmallLifeCycle::ShrubSmallLifeCycle()
    : LeafCloudCycle(leafCloud(0.5f, 0, 0.7f, {0.5f, 0.75f, 0.5f}, 0.3f, -0.75f, 1.5f, false, 135, nullptr, false))
{
}
ShrubSmallerLifeCycle::ShrubSmallerLifeCycle()
    : LeafCloudCycle(leafCloud(0.5f, 0, 0.5f, kCentre, 0.25f, -0.5f, 1.0f, false, 135, nullptr, false))
{
}
// Passes 5 as the amount; the other leaf clouds use the default of 3.
BoneCornLifeCycle::BoneCornLifeCycle()
    : LeafCloudCycle(leafCloud(0.5f, 0, 1.0f, kHigh, 0.25f, -1.0f, 2.0f, true, 32, &kSlightlyDarker, false, 5))
{
}
FarberwaidLifeCycle::FarberwaidLifeCycle()
    : LeafCloudCycle(leafCloud(0.5f, 0, 1.0f, kHigh, 0.25f, -1.0f, 2.0f, false, 179, &kDarker, true))
{
}
SchlehdornLifeCycle::SchlehdornLifeCycle()
    : LeafCloudCycle(leafCloud(0.5f, 0, 1.0f, kHigh, 0.25f, -1.0f, 2.0f, false, 169, &kDarker, true))
{
}

// ---- the vine and the cotton: young, ripe and seed

namespace {

// Links three block types into a loop: the seed grows into the young plant, the young into the
// ripe one, and picking the ripe one leads back to the young. For cotton that is 169 to 167 to 170
// and back to 167. describe is called once per phase, so each phase gets the result of its own
// call.
void addYoungRipeSeed(PlantLifeCycle* cycle, int32_t young, int32_t ripe, int32_t seed,
                      CVoxelBlockDescription* (*describe)())
{
    PlantOneLifeCycle* y = new PlantOneLifeCycle();
    y->setBlockType(young);
    y->setDescription(describe());
    y->setKind(ppMaturePlant);
    y->addPickUp(newPlantPickUp(seed, 1, 1));
    y->setGrows(true);
    y->setGrowsIntoType(ripe);
    // No after-pick-up type is set for the young plant, in contrast to the ripe one below.
    y->setDeleteOnPickUp(true);
    cycle->addPhase(y);

    PlantOneLifeCycle* r = new PlantOneLifeCycle();
    r->setBlockType(ripe);
    r->setDescription(makeSeedBearingDescription(describe()));
    r->setKind(ppMatureWithSeeds);
    r->addPickUp(newPlantPickUp(seed, 2, 4));
    r->addPickUp(newPlantPickUp(168, 4, 8)); // cotton
    r->setDeleteOnPickUp(true);
    // This closes the loop: the harvested plant goes on as the young type and can ripen again.
    r->setAfterPickUpType(young);
    cycle->addPhase(r);

    PlantOneLifeCycle* s = new PlantOneLifeCycle();
    s->setBlockType(seed);
    s->setDescription(makeSeedDescription(describe()));
    s->setGrows(true);
    s->setGrowsIntoType(young);
    // The seed is the phase of kind ppGrowthPeriod, so it is the one that createPlantInfo draws
    // scaled by grow level.
    s->setKind(ppGrowthPeriod);
    cycle->addPhase(s);
}

} // namespace

CottonLifeCycle::CottonLifeCycle()
    : LeafCloudCycle(leafCloud(0.5f, 0, 1.0f, kHigh, 0.25f, -1.0f, 2.0f, true, 172, &kSlightlyDarker, true))
{
    setName(CQelString(u"Cotton"));
    addYoungRipeSeed(this, 167, 170, 169, &createBlockCottonPlant);
}

CSmallPlantInfo* CottonLifeCycle::createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase)
{
    const int32_t kind = phase ? phase->getKind() : ppMaturePlant;
    // Only the ripe phase takes material 173; the seed and the young plant share 172 from the
    // look.
    CSmallPlantInfo* info = buildLeafCloud(controller, kind == ppMatureWithSeeds ? 173 : m_look.material, kind);
    // buildLeafCloud adds growth for the growth period only. The young plant has the mature kind
    // but still has to ripen, so its growth is added here; the ripe phase gets none.
    if (kind == ppMaturePlant)
        setGrowth(info, kGrowInterval, kGrowChance);
    return info;
}

VinePlantCycle::VinePlantCycle()
{
    setName(CQelString(u"VinePlant"));
    addYoungRipeSeed(this, 141, 176, 155, &createBlockVinePlant);
}

CSmallPlantInfo* VinePlantCycle::createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase)
{
    CSmallPlantInfo* info = newInfo(controller, 0.5f, 0.0f, 1.0f, kHigh);
    CSmallPlantStem* stem = child(info, newStem(180, {0.5f, 0.5f}, 1.0f));
    stem->setRotationPerMeter({15, 0, 0});
    stem->setTextureOrientation(1);
    // A missing phase becomes -1 and matches no branch below, which leaves a plain stem without
    // growth. Cotton differs: there a missing phase counts as mature and grows.
    const int32_t kind = phase ? phase->getKind() : -1;
    if (kind == ppGrowthPeriod) {
        info->setScalWithGrowLevel(true);
        setGrowth(info, kGrowInterval, kGrowChance);
        info->setOrigin(kCentre);
    } else if (kind == ppMatureWithSeeds) {
        // Ripe vines change only the stem's material, from 180 to 181, and do not grow.
        stem->setMaterial(181);
    } else if (kind == ppMaturePlant) {
        // The young vine keeps its full size and high origin but still grows, as it has to become
        // the ripe type.
        setGrowth(info, kGrowInterval, kGrowChance);
    }
    return info;
}

// ---- stems

CSmallPlantInfo* StemCycle::createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase)
{
    CSmallPlantInfo* info = newInfo(controller, m_look.paramA, m_look.paramB, m_look.paramC, m_look.origin);
    CSmallPlantStem* stem = child(info, newStem(m_look.material, m_look.size, m_look.height));
    stem->setRotationPerMeter(m_look.rotationPerMeter);
    stem->setRotationPerMeterVariance(m_look.rotationPerMeterVariance);
    // Here the stem scales with the grow level, not the info. The demand for liquid above is also
    // set only in this phase, so a mature water plant's info does not carry it.
    if (phase && phase->getKind() == ppGrowthPeriod) {
        stem->setScalWithGrowLevel(true);
        setGrowth(info, kGrowInterval, kGrowChance);
        if (m_look.needsWater)
            info->setLiquidAbove(true);
    }
    return info;
}

FungusLifeCycle::FungusLifeCycle()
    : StemCycle({0.5f, 0, 0.5f, kLow, {0, 0, 0}, {15, 0, 0}, 131, {0.4f, 0.4f}, 0.4f, false})
{
}
WaterPlantLifeCycle::WaterPlantLifeCycle()
    : StemCycle({0.5f, 0, 1.0f, kLow, {30, 0, 0}, {0, 0, 0}, 66, {0.8f, 0.8f}, 1.6f, true})
{
}
// The origin lies below zero on y, at -0.125, where the other two stem plants start at 0.125.
LowWaterPlantLifeCycle::LowWaterPlantLifeCycle()
    : StemCycle({0.5f, 0, 1.0f, {0.5f, -0.125f, 0.5f}, {0, 0, 0}, {15, 0, 0}, 125, {0.8f, 0.8f}, 1.6f, true})
{
}

// ---- flowers and healing plants

CSmallPlantInfo* FlowerLifeCycle::createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase)
{
    CSmallPlantInfo* info = newInfo(controller, 0.5f, 0.0f, 0.5f, kLow);
    info->setMaxLod(1);
    CSmallPlantStem* stem = child(info, newStem(117, {0.05f, 0.05f}, 0.5f));
    stem->setRotationPerMeter({30, 0, 0});
    // The blossom keeps the rectangle's own size.
    CSmallPlantRectangle* blossom = child(stem, new CSmallPlantRectangle());
    // Materials 118 and 123 and the stem height of 0.5 are what remains when m_variant is outside
    // 0 to 3.
    blossom->setMaterial(118);
    CSmallPlantRectangle* leaf = child(stem, newRectangle(123, {0, 0, 0}, 0.25f, {0.5f, 0.5f}));
    struct Variant {
        int32_t blossom, leaf;
        float height;
    };
    // One row per variant. Variant 2 gives blossom 120, leaf 124 and height 0.7, which is used for
    // both the stem's height and the blossom's y, so the blossom stays level with the stem's end.
    // A new row also needs the bound in the check below raised.
    static const Variant kVariants[] = {{118, 123, 0.5f}, {119, 123, 0.4f}, {120, 124, 0.7f}, {121, 124, 0.45f}};
    if (m_variant >= 0 && m_variant < 4) {
        const Variant& v = kVariants[m_variant];
        blossom->setMaterial(v.blossom);
        leaf->setMaterial(v.leaf);
        blossom->setPosition({0, v.height, 0});
        blossom->setBorderPosition(0.125f);
        stem->setHeight(v.height);
        if (m_variant == 3)
            child(stem, newRectangle(122, {0, 0.25f, 0}, 0.05f, {0.25f, 0.25f}));
    }
    if (phase && phase->getKind() == ppGrowthPeriod) {
        info->setScalWithGrowLevel(true);
        setGrowth(info, kGrowInterval, kGrowChance);
    }
    return info;
}

namespace {

// Base shared by the three healing plants; they use a maximum LOD of 3 where flowers use 1.
CSmallPlantInfo* healPlantInfo(COstrelController* controller)
{
    CSmallPlantInfo* info = newInfo(controller, 0.5f, 0.0f, 0.5f, kLow);
    info->setMaxLod(3);
    return info;
}

// Called last by each healing plant with its own interval: 8, 12 and 20. Outside the growth period
// it changes nothing.
void healPlantGrowth(CSmallPlantInfo* info, PlantOneLifeCycle* phase, int32_t interval)
{
    if (phase && phase->getKind() == ppGrowthPeriod) {
        info->setScalWithGrowLevel(true);
        setGrowth(info, interval, kGrowChance);
    }
}

} // namespace

// The simplest of the three: a single rectangle directly below the info, without a stem.
CSmallPlantInfo* HealPlant1LifeCycle::createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase)
{
    CSmallPlantInfo* info = healPlantInfo(controller);
    child(info, newRectangle(124, {0, 0, 0}, 0.25f, {0.5f, 0.5f}));
    healPlantGrowth(info, phase, 8);
    return info;
}

CSmallPlantInfo* HealPlant2LifeCycle::createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase)
{
    CSmallPlantInfo* info = healPlantInfo(controller);
    CSmallPlantStem* stem = child(info, newStem(117, {0.05f, 0.05f}, 0.45f));
    child(stem, newRectangle(122, {0, 0.25f, 0}, 0.3f, {0.25f, 0.25f}));
    child(stem, newRectangle(124, {0, 0, 0}, 0.25f, {0.5f, 0.5f}));
    healPlantGrowth(info, phase, 12);
    return info;
}

CSmallPlantInfo* HealPlant3LifeCycle::createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase)
{
    CSmallPlantInfo* info = healPlantInfo(controller);
    CSmallPlantStem* stem = child(info, newStem(117, {0.05f, 0.05f}, 0.65f));
    child(stem, newRectangle(123, {0, 0.25f, 0}, 0.05f, {0.33f, 0.33f}));
    child(stem, newRectangle(122, {0, 0.45f, 0}, 0.0f, {0.25f, 0.25f}));
    // Hangs below the info, whereas HealPlant2LifeCycle puts the same rectangle below its stem.
    child(info, newRectangle(124, {0, 0, 0}, 0.25f, {0.5f, 0.5f}));
    healPlantGrowth(info, phase, 20);
    return info;
}

// ---- saplings

namespace {

// Sapling shared by trees and palms; the callers differ in a, b, c and the material. The cloud
// values are those of the cotton look, but the colour is darker and the growth chance is 0.2.
CSmallPlantInfo* saplingInfo(COstrelController* controller, float a, float b, float c, int32_t material,
                             PlantOneLifeCycle* phase)
{
    CSmallPlantInfo* info = newInfo(controller, a, b, c, kHigh);
    CSmallPlantLeafCloud* cloud = child(info, new CSmallPlantLeafCloud());
    cloud->setAmount(3);
    cloud->setRadius(0.25f);
    cloud->setXMin(-1.0f);
    cloud->setXSize(2.0f);
    cloud->setOnlyYRotation(true);
    cloud->setMaterial(material);
    cloud->setRandomBaseColor(kDarker);
    if (phase && phase->getKind() == ppGrowthPeriod) {
        cloud->setScalWithGrowLevel(true);
        setGrowth(info, kGrowInterval, kTreeGrowChance);
        info->setOrigin(kCentre);
    }
    return info;
}

} // namespace

// A tree has one phase, its sapling. That phase names no block type to grow into and carries a
// generator made from the tree entry instead. The seed description is used as it is passed in,
// while the palms wrap theirs in makeSeedDescription.
TreeLifeCycle::TreeLifeCycle(const CQelString& name, int32_t seedType, COstrelTreeEntity* entry, int32_t material,
                             int32_t generatorValue, CVoxelBlockDescription* seedDescription)
    : m_seedType(seedType), m_material(material), m_generatorValue(generatorValue)
{
    setName(name);
    m_treeEntry = entry;
    PlantOneLifeCycle* sapling = new PlantOneLifeCycle();
    sapling->setBlockType(seedType);
    sapling->setDescription(seedDescription);
    sapling->setGrows(true);
    sapling->setGenerator(new CEntityPostGenerator(entry, generatorValue));
    sapling->setKind(ppGrowthPeriod);
    addPhase(sapling);
}

TreeLifeCycle::~TreeLifeCycle()
{
    // The phases go first, because the sapling's generator was built with the tree entry.
    clearPhase();
    m_treeEntry = nullptr;
}

CSmallPlantInfo* TreeLifeCycle::createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase)
{
    // Trees have no small plant for a crown, so callers must be ready for null from this method.
    if (phase && phase->getKind() == ppCrown)
        return nullptr;
    return saplingInfo(controller, 0.1f, 0.1f, 1.0f, m_material, phase);
}

PalmLifeCycleBase::~PalmLifeCycleBase()
{
    clearPhase();
    m_treeEntry = nullptr;
}

// Sets up both palm phases, sapling and crown. m_generatorValue is read here but not set, so it
// must hold its value before the call.
void PalmLifeCycleBase::build(const CQelString& name, int32_t seedType, int32_t crownType, int32_t material,
                              COstrelTreeEntity* entry, CVoxelBlockDescription* (*describe)())
{
    setName(name);
    m_seedType = seedType;
    m_crownType = crownType;
    m_material = material;
    m_treeEntry = entry;

    PlantOneLifeCycle* sapling = new PlantOneLifeCycle();
    sapling->setBlockType(seedType);
    sapling->setDescription(makeSeedDescription(describe()));
    sapling->setGrows(true);
    sapling->setGenerator(new CEntityPostGenerator(entry, m_generatorValue));
    sapling->setKind(ppGrowthPeriod);
    addPhase(sapling);

    PlantOneLifeCycle* crown = new PlantOneLifeCycle();
    crown->setBlockType(crownType);
    crown->setDescription(describe());
    // The crown is the end of the cycle: it does not grow, and its pick-up is the seed type from
    // which the sapling phase starts.
    crown->setGrows(false);
    crown->setMaterial(189);
    crown->addPickUp(newPlantPickUp(seedType, 3, 8));
    crown->setDeleteOnPickUp(true);
    crown->setKind(ppCrown);
    addPhase(crown);
}

CSmallPlantInfo* PalmLifeCycleBase::createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase)
{
    // A missing phase is drawn as the sapling, not as the crown.
    if (!phase || phase->getKind() != ppCrown)
        return saplingInfo(controller, 0.0f, 0.0f, 1.0f, m_material, phase);
    // The virtual crownLook supplies the differences between the palms; the rotation of 6 with
    // variance 40 and material 190 are the same for both.
    const CrownLook look = crownLook();
    CSmallPlantInfo* info = newInfo(controller, look.paramA, look.paramB, look.paramC, kLow);
    CSmallPlantRotation* rotation = child(info, newRotation(6, 40.0f));
    child(rotation, newFern(190, look.fernSize, look.height, look.heightVariance, -1.0f));
    return info;
}

PalmLifeCycleBase::CrownLook PalmTreeLifeCycle::crownLook() const
{
    // The fern size is four times the plain fern's: 1.8 becomes 7.2 and 0.35 becomes 1.4.
    return {0.25f, 0.25f, 1.0f, {7.2f, 1.4f}, 6.0f, 5.8f};
}

PalmLifeCycleBase::CrownLook SmallPalmTreeLifeCycle::crownLook() const
{
    // Size and height are half those of the large palm, 7.2 to 3.6 and 6.0 to 3.0, but the height
    // variance is 2.8 and not half of 5.8.
    return {0.6f, 0.1f, 1.0f, {3.6f, 0.7f}, 3.0f, 2.8f};
}

} // namespace QelGame
