// Plants and the world population: the 37 plant life cycles, the tree
// definitions and the tree distribution (built once and kept, shared by the
// saplings and the population), the population table with its
// distributions, the distributions handed to the mods, and the node types
// mods make.
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "ModHooks.h"
#include "content/blocks/BlockCatalogue.h"
#include "core/Log.h"
#include "core/Report.h"
#include "plant/PlantCycles.h"
#include "server/EntityFactory.h"
#include "server/NetInterfaces.h"
#include "server/Server.h"
#include "text/TextConvert.h"
#include "voxel/generate/population/PlacedObjects.h"
#include "voxel/generate/population/PlacementConditions.h"
#include "voxel/generate/population/Rocks.h"
#include "voxel/generate/population/Trees.h"
#include "voxel/types/LeafNodeInfo.h"
#include "voxel/types/SmallPlant.h"
#include "voxel/world/OstrelController.h"

namespace QelGame {

namespace {

// The lookup has two steps and either may come back empty: a server without a net system, or a net
// system without a voxel controller, gives null. Callers test the result and carry on without a
// world. The server pointer itself is used untested, so it must not be null.
COstrelController* voxelControllerOf(Server* server)
{
    NetSystem* system = server->getNetSystem();
    return system ? system->getVoxelController() : nullptr;
}

// ---- conditions

template <class C>
C* range(float start, float startFull, float endFull, float end)
{
    // Works for any condition type that has a four-value setData. The bounds go in as start,
    // startFull, endFull, end, and the tables below never let them fall, for example 0.2, 0.3,
    // 0.7, 0.8. Equal neighbours such as 0, 0 or 1, 1 are used where a window reaches the end of
    // its scale.
    C* c = new C();
    c->setData(start, startFull, endFull, end);
    return c;
}

// The short names from here to angle() only fix the condition type for range(), so that table rows
// stay readable. Each call makes a new condition object; nothing is cached.
COzeSunPositionCondition* sun(float a, float b, float c, float d) { return range<COzeSunPositionCondition>(a, b, c, d); }
COzeVegetationLevelCondition* vegetation(float a, float b, float c, float d)
{
    return range<COzeVegetationLevelCondition>(a, b, c, d);
}
COzeLandscapeLevelCondition* landscape(float a, float b, float c, float d)
{
    return range<COzeLandscapeLevelCondition>(a, b, c, d);
}
COzeHeightCondition* height(float a, float b, float c, float d) { return range<COzeHeightCondition>(a, b, c, d); }
COzeAngleCondition* angle(float a, float b, float c, float d) { return range<COzeAngleCondition>(a, b, c, d); }
// Takes one value instead of four bounds, so it cannot go through range().
COzeProbabilityCondition* probability(float p)
{
    COzeProbabilityCondition* c = new COzeProbabilityCondition();
    c->setProbability(p);
    return c;
}

// Adds the conditions in the order they are written. The tree getters use this form; the entries
// of the population table go through entry(), which does the same for a vector.
void addConditions(COstrelEntity* entry, std::initializer_list<COzeBaseCondition*> conditions)
{
    for (COzeBaseCondition* c : conditions)
        entry->addConditions(c);
}

// Uses one value for both axes: newDistribution(8, 2) gives a grid of 8 by 8 with a randomness of
// 2 by 2. Each call returns a separate object, so two entries share a distribution only when they
// are handed the same pointer.
CPoisonDiskDistribution* newDistribution(float grid, float randomness, bool single = true)
{
    CPoisonDiskDistribution* d = new CPoisonDiskDistribution();
    d->setGridSize(CVector2(grid, grid));
    d->setRandomness(CVector2(randomness, randomness));
    d->setSinglePlacement(single);
    return d;
}

// The vegetation and height window of the dense distributions.
void addVegetationWindow(CDistributionType* d, float a, float b, float c, float e)
{
    // The four arguments are the vegetation bounds; the height bounds are the same for all users.
    // Both conditions go on the distribution, not on an entry, so entries that share the
    // distribution share this window as well.
    d->addConditions(vegetation(a, b, c, e));
    d->addConditions(height(0, 0, 226, 256));
}

// The file a tree model is loaded from; one that cannot be read leaves the
// model without element (logged by the loader) and the population goes on.
CALPlant* loadPlantModel(const char16_t* file)
{
    // Never returns null, whatever the load did, so callers can pass the result on or move it
    // without a test.
    CALPlant* plant = new CALPlant();
    plant->loadFromContentFile(CQelString(file));
    return plant;
}

// Constant data of one tree. An unused model place is null. The row does not fill the tree by
// itself: newTree() takes the name, types and radius, addModels() the files, and the getter sets
// the object ID.
struct TreeRow {
    const char16_t* name;
    int32_t objectID;
    int32_t leafType;
    int32_t woodType;
    float radius;
    const char16_t* models[2];
};

// Fills in what the trees have in common. The no-water condition is added here, so it comes before
// the conditions of the getter. Distribution, models and object ID are still missing on return.
// Level 2 lies between the rocks (1) and the small plants (3) of the population table.
COstrelTreeEntity* newTree(const TreeRow& row)
{
    COstrelTreeEntity* tree = new COstrelTreeEntity();
    tree->setLevel(2);
    tree->setName(CQelString(row.name));
    tree->setLeafType(row.leafType);
    tree->setWoodType(row.woodType);
    tree->setTreeRadius(row.radius);
    tree->addConditions(new COzeNoWaterCondition());
    return tree;
}

void addModels(COstrelTreeEntity* tree, const TreeRow& row)
{
    // Null places are skipped, so a row may name one file or two. The getters of BigRoots and Fir
    // do not come here: the first has to move its model before adding it, the second adds no
    // model.
    for (const char16_t* file : row.models)
        if (file)
            tree->addPlantsInstance(loadPlantModel(file));
}

// Indexes into m_trees, 0 to 10, so that array needs at least eleven places. A new tree needs its
// own value here; two getters on one slot would return whichever tree was built first.
enum TreeSlot { tSimple, tPalm, tSmallPalm, tBuche, tBucheBig, tSavanna, tEiche, tBigRoots, tEicheBig, tFir, tKaktus };

} // namespace

// ---- the trees

CPoisonDiskDistribution* Server::getTreeDistribution()
{
    // Built on the first call, whether that comes from the life cycles or from the population, and
    // held by the member from then on. Nine of the tree getters share it; BigRoots and Kaktus make
    // their own.
    if (!m_treeDistribution) {
        CPoisonDiskDistribution* d = newDistribution(8, 2);
        addVegetationWindow(d, 0.4f, 0.75f, 1, 1);
        m_treeDistribution = d;
    }
    // Hands out a plain pointer; the member keeps the reference, so the distribution lives at
    // least as long as the member holds it.
    return m_treeDistribution.get();
}

// Defines a getter that builds its tree once and then returns the one held in m_trees. The body is
// a variadic argument because braces do not protect commas from the preprocessor; __VA_ARGS__ puts
// the pieces together again. The body has to assign the local tree. The slot is filled only after
// the body has run, so a body must not call its own getter.
#define ORB_TREE_GETTER(Getter, slot, ...)                                                                            \
    COstrelTreeEntity* Server::Getter()                                                                               \
    {                                                                                                                 \
        if (m_trees[slot])                                                                                            \
            return m_trees[slot].get();                                                                               \
        COstrelTreeEntity* tree = nullptr;                                                                            \
        __VA_ARGS__                                                                                                   \
        m_trees[slot] = tree;                                                                                         \
        return tree;                                                                                                  \
    }

// Reading a row: "Simple Tree" has object ID 20, leaf type 43, wood type 6, radius 6 and a single
// model. The row is static, so it is set up once, and the object ID is written to the tree as the
// last step.
ORB_TREE_GETTER(getSimpleTree, tSimple, {
    static const TreeRow row{u"Simple Tree", 20, 43, 6, 6, {u"models/plants/testtree.xml", nullptr}};
    tree = newTree(row);
    addConditions(tree, {new COzeGreenCondition(), sun(0.3f, 0.35f, 0.6f, 0.7f)});
    tree->setDistributionType(getTreeDistribution());
    addModels(tree, row);
    tree->setObjectID(row.objectID);
})

ORB_TREE_GETTER(getPalmTree, tPalm, {
    static const TreeRow row{u"Palm Tree", 171, 191, 192, 3,
                             {u"models/plants/palmtree1.xml", u"models/plants/palmtree2.xml"}};
    tree = newTree(row);
    addConditions(tree, {new COzeGreenCondition(), sun(0.6f, 0.65f, 0.8f, 0.9f)});
    tree->setDistributionType(getTreeDistribution());
    addModels(tree, row);
    tree->setObjectID(row.objectID);
})

ORB_TREE_GETTER(getSmallPalmTree, tSmallPalm, {
    static const TreeRow row{u"Small Palm Tree", 170, 193, 192, 1,
                             {u"models/plants/smallpalmtree1.xml", u"models/plants/smallpalmtree2.xml"}};
    tree = newTree(row);
    addConditions(tree, {new COzeGreenCondition(), new COzeNeverCondition(), sun(0.6f, 0.65f, 0.8f, 0.9f)});
    tree->setDistributionType(getTreeDistribution());
    addModels(tree, row);
    tree->setObjectID(row.objectID);
})

ORB_TREE_GETTER(getBuche, tBuche, {
    static const TreeRow row{u"Buche", 21, 56, 6, 6, {u"models/plants/buche.xml", u"models/plants/buche2.xml"}};
    tree = newTree(row);
    addConditions(tree, {new COzeGreenCondition(), sun(0.3f, 0.35f, 0.6f, 0.75f), vegetation(0, 0, 0.8f, 0.85f)});
    tree->setDistributionType(getTreeDistribution());
    addModels(tree, row);
    tree->setObjectID(row.objectID);
})

ORB_TREE_GETTER(getBucheBig, tBucheBig, {
    static const TreeRow row{u"Buche Big", 31, 212, 6, 6, {u"models/plants/buche2bigger.xml", nullptr}};
    tree = newTree(row);
    addConditions(tree, {new COzeGreenCondition(), sun(0.3f, 0.35f, 0.6f, 0.75f), vegetation(0.8f, 0.85f, 1, 1)});
    tree->setDistributionType(getTreeDistribution());
    addModels(tree, row);
    tree->setObjectID(row.objectID);
})

ORB_TREE_GETTER(getSavannaTree, tSavanna, {
    static const TreeRow row{u"Savanna Tree", 45, 208, 6, 8, {u"models/plants/savanne1.xml", nullptr}};
    tree = newTree(row);
    addConditions(tree, {new COzeGreenCondition(), sun(0.7f, 0.75f, 0.8f, 0.85f), vegetation(0, 0, 0.5f, 0.6f)});
    tree->setDistributionType(getTreeDistribution());
    addModels(tree, row);
    tree->setObjectID(row.objectID);
})

ORB_TREE_GETTER(getEiche, tEiche, {
    static const TreeRow row{u"Eiche", 22, 55, 6, 8, {u"models/plants/eiche.xml", u"models/plants/eiche2.xml"}};
    tree = newTree(row);
    addConditions(tree, {new COzeGreenCondition(), sun(0.3f, 0.35f, 0.6f, 0.75f), vegetation(0, 0, 0.8f, 0.85f)});
    tree->setDistributionType(getTreeDistribution());
    addModels(tree, row);
    tree->setObjectID(row.objectID);
})

ORB_TREE_GETTER(getBigRoots, tBigRoots, {
    static const TreeRow row{u"BigRoots", 43, 55, 6, 48, {nullptr, nullptr}};
    tree = newTree(row);
    addConditions(tree, {new COzeGreenCondition(), sun(0.2f, 0.25f, 0.7f, 0.85f)});
    tree->setDistributionType(newDistribution(64, 32));
    CALPlant* roots = loadPlantModel(u"models/plants/rootbig1.xml");
    roots->setMovement(CVector3(0, -3, 0));
    tree->addPlantsInstance(roots);
    tree->setRandomOffset(CVector3(0, -32, 0));
    tree->setBoundingBox(CBox(-24, -36, -24, 24, 0, 24));
    tree->setObjectID(row.objectID);
})

ORB_TREE_GETTER(getEicheBig, tEicheBig, {
    static const TreeRow row{u"Eiche Big", 32, 211, 6, 8, {u"models/plants/eichehighbiger.xml", nullptr}};
    tree = newTree(row);
    addConditions(tree, {new COzeGreenCondition(), sun(0.3f, 0.35f, 0.6f, 0.75f), vegetation(0.8f, 0.85f, 1, 1)});
    tree->setDistributionType(getTreeDistribution());
    addModels(tree, row);
    tree->setObjectID(row.objectID);
})

ORB_TREE_GETTER(getFir, tFir, {
    static const TreeRow row{u"Fir", 24, 54, 6, 1.5f, {nullptr, nullptr}};
    tree = newTree(row);
    tree->setFir(true);
    addConditions(tree, {new COzeGreenCondition(), sun(0.1f, 0.2f, 0.6f, 0.7f)});
    tree->setDistributionType(getTreeDistribution());
    tree->setObjectID(row.objectID);
})

ORB_TREE_GETTER(getKaktus, tKaktus, {
    static const TreeRow row{u"Kaktus", 23, 43, 53, 6, {u"models/plants/kaktus.xml", u"models/plants/kaktus2.xml"}};
    tree = newTree(row);
    addConditions(tree, {new COzeSandCondition(), sun(0.7f, 0.8f, 0.9f, 0.93f)});
    CPoisonDiskDistribution* cactus = newDistribution(10, 3);
    addVegetationWindow(cactus, 0.4f, 0.75f, 1, 1);
    tree->setDistributionType(cactus);
    addModels(tree, row);
    tree->setObjectID(row.objectID);
})

#undef ORB_TREE_GETTER

// ---- the plant life cycles

namespace {

// Builds a cycle whose plant, seed and descriptions all come from arguments. The Flower row, for
// example, is plant type 42 with seed type 178 and 10 to 20 seeds. The describe function must
// return a description each time it is called, because it is called twice.
template <class Cycle>
PlantLifeCycle* plantCycle(const char16_t* name, int32_t plantType, int32_t seedType, int32_t minSeeds,
                           int32_t maxSeeds, CVoxelBlockDescription* (*describe)(), bool dropsItself,
                           int32_t flowerVariant = -1)
{
    Cycle* cycle = new Cycle();
    cycle->setName(CQelString(name));
    // The test is made at compile time, so the other cycle classes need no setVariant. It matches
    // FlowerLifeCycle exactly; for other types flowerVariant is ignored and its default of -1 goes
    // nowhere.
    if constexpr (std::is_same_v<Cycle, FlowerLifeCycle>)
        cycle->setVariant(flowerVariant);
    // One call of describe() supplies the description of the plant, the other the input for the
    // seed description. The language does not fix which argument is evaluated first, so describe
    // functions must not depend on the order.
    cycle->addPlantPhases(plantType, seedType, minSeeds, maxSeeds, describe(), makeSeedDescription(describe()),
                          dropsItself);
    return cycle;
}

// Palms get the describe function itself, not a finished description, so build() can call it as it
// needs. They also take a crown type, and the tree entry whose getter built it.
template <class Palm>
PlantLifeCycle* palmCycle(const char16_t* name, int32_t seedType, int32_t crownType, COstrelTreeEntity* entry,
                          CVoxelBlockDescription* (*describe)())
{
    Palm* palm = new Palm();
    palm->build(CQelString(name), seedType, crownType, 128, entry, describe);
    return palm;
}

} // namespace

void Server::createPlantLifeCycles()
{
    // Emptied first, so a second call replaces the list instead of doubling it. The tree getters
    // called below create their trees if populateWorld has not done so yet; both functions then
    // work with the same tree objects.
    m_plantLifeCycles.clear();
    // Shortens the rows of trees that use the plain TreeLifeCycle. The 128 is the same for all of
    // them, and value is 0 for the fir and 1 for the others. The describe function is only used to
    // derive the seed description.
    auto tree = [](const char16_t* name, int32_t seed, COstrelTreeEntity* entry, int32_t value,
                   CVoxelBlockDescription* (*describe)()) -> PlantLifeCycle* {
        return new TreeLifeCycle(CQelString(name), seed, entry, 128, value, makeSeedDescription(describe()));
    };
    // The position in this array becomes the position in m_plantLifeCycles, so inserting or moving
    // a row shifts the rows after it. BoneCorn is the one plantCycle row that passes false for
    // dropsItself.
    PlantLifeCycle* cycles[] = {
        tree(u"SimpleTree", 61, getSimpleTree(), 1, &createBlockLeafs),
        plantCycle<BoneCornLifeCycle>(u"BoneCorn", 71, 72, 2, 4, &createBlockBoneCorn, false),
        plantCycle<FarberwaidLifeCycle>(u"Farberwaid", 140, 154, 2, 4, &createBlockFarberwaid, true),
        new CottonLifeCycle(),
        plantCycle<SchlehdornLifeCycle>(u"Schlehdorn", 162, 165, 2, 4, &createBlockSchlehdorn, true),
        new VinePlantCycle(),
        plantCycle<FungusLifeCycle>(u"Fungus", 83, 177, 2, 4, &createBlockFungus, true),
        plantCycle<HealPlant3LifeCycle>(u"HealPlant3", 84, 85, 2, 4, &createBlockHealPlant3, true),
        plantCycle<HealPlant2LifeCycle>(u"HealPlant2", 81, 183, 2, 4, &createBlockHealPlant2, true),
        plantCycle<HealPlant1LifeCycle>(u"HealPlant1", 73, 74, 2, 4, &createBlockHealPlant1, true),
        plantCycle<FernSun2LifeCycle>(u"FernSun2", 93, 94, 2, 4, &createBlockFernSun2, true),
        plantCycle<FernSunLifeCycle>(u"FernSun", 91, 92, 2, 4, &createBlockFernSun, true),
        plantCycle<Fern2LifeCycle>(u"Fern2", 75, 76, 2, 4, &createBlockFern2, true),
        plantCycle<FernLifeCycle>(u"Fern", 67, 68, 2, 4, &createBlockFern, true),
        plantCycle<LowWaterPlantLifeCycle>(u"LowWaterPlant", 69, 70, 2, 4, &createBlockLowWaterPlant, true),
        plantCycle<WaterPlantLifeCycle>(u"WaterPlant", 65, 66, 2, 4, &createBlockWaterPlant, true),
        plantCycle<ShrubBigLifeCycle>(u"ShrubBig", 79, 182, 2, 4, &createBlockShrubBig, true),
        plantCycle<ShrubSmallerLifeCycle>(u"ShrubSmaller", 88, 89, 2, 4, &createBlockShrubSmaller, true),
        plantCycle<ShrubSmallLifeCycle>(u"ShrubSmall", 86, 87, 2, 4, &createBlockShrubSmall, true),
        plantCycle<ShrubLifeCycle>(u"Shrub", 77, 78, 2, 4, &createBlockShrub, true),
        plantCycle<TropicalPlant1Cycle>(u"TropicalPlant1", 195, 200, 2, 4, &createBlockTropicalPlant1, true),
        plantCycle<TropicalPlant2Cycle>(u"TropicalPlant2", 196, 201, 2, 4, &createBlockTropicalPlant2, true),
        plantCycle<TropicalPlant3Cycle>(u"TropicalPlant3", 197, 202, 2, 4, &createBlockTropicalPlant3, true),
        plantCycle<TropicalPlant4Cycle>(u"TropicalPlant4", 198, 203, 2, 4, &createBlockTropicalPlant4, true),
        plantCycle<TropicalPlant5Cycle>(u"TropicalPlant5", 199, 204, 2, 4, &createBlockTropicalPlant5, true),
        plantCycle<FlowerLifeCycle>(u"Flower", 42, 178, 10, 20, &createBlockFlower, true, 0),
        plantCycle<FlowerLifeCycle>(u"FlowerRed", 58, 179, 10, 20, &createBlockFlowerRed, true, 1),
        plantCycle<FlowerLifeCycle>(u"FlowerYellow", 57, 180, 10, 20, &createBlockFlowerYellow, true, 2),
        plantCycle<FlowerLifeCycle>(u"FlowerHeal", 59, 181, 10, 20, &createBlockFlowerHeal, true, 3),
        nullptr, // the empty flower cycle, below
        tree(u"Cactus", 60, getKaktus(), 1, &createBlockCactus),
        tree(u"Fir", 62, getFir(), 0, &createBlockLeafFir),
        tree(u"Oak", 63, getEiche(), 1, &createBlockLeafOak),
        tree(u"Beech", 64, getBuche(), 1, &createBlockLeafBeech),
        tree(u"Savanna", 209, getSavannaTree(), 1, &createBlockLeafSavanna),
        palmCycle<PalmTreeLifeCycle>(u"PalmTree", 190, 191, getPalmTree(), &createBlockLeafPalmTree),
        palmCycle<SmallPalmTreeLifeCycle>(u"SmallPalmTree", 194, 193, getSmallPalmTree(),
                                          &createBlockLeafSmallPalmTree),
    };
    // Taken by reference so that the placeholder can be replaced in the array itself. The other
    // rows come from new and are never null, so only the placeholder is caught.
    for (PlantLifeCycle*& cycle : cycles) {
        if (!cycle) {
            FlowerLifeCycle* empty = new FlowerLifeCycle();
            // Variant 4 follows the 0 to 3 of the four flower rows. This cycle gets no name and no
            // phases here, and it keeps its place between FlowerHeal and Cactus.
            empty->setVariant(4);
            cycle = empty;
        }
        // Appends in array order, after the placeholder has been filled, so no null reaches the
        // list.
        m_plantLifeCycles.pushBack(cycle);
    }
}

// ---- the population

bool setEntityClassInGameEntity(Server* server, COstrelGameEntity* entry, const CQelString& entityClass)
{
    // A null entry gives false without a report; only an unknown class is reported.
    if (!entry)
        return false;
    // The class is set before it is looked up, so the entry carries the name even when the result
    // is false. Callers have to go by the return value and not by the class stored in the entry.
    entry->setEntityClass(entityClass);
    // With no server or no factory the class counts as not found, and the report below is made as
    // well.
    EntityFactory* factory = server ? server->getEntityFactory() : nullptr;
    if (factory && factory->isEntity(entityClass))
        return true;
    // Reported, never fatal: the entry is left out and the population goes
    // on.
    assertFailedMessage(u"server->getEntityFactory()->isEntity(entityclass)", "apps/space/game/newserver", 0,
                        __DATE__,
                        CQelString(u"setEntityClassInGameEntity: The EntityClass '") + entityClass +
                            CQelString(u"' was not found."));
    // False tells the caller not to register the entry. The animal rows of populateWorld then let
    // go of it, and the rows after it are still processed.
    return false;
}

namespace {

using Conditions = std::vector<COzeBaseCondition*>;

// Every call makes new condition objects, so the four flowers that use this list do not share any.
// The vector holds plain pointers and frees nothing; a list that is made has to be passed on to
// entry().
Conditions flowerConditions()
{
    return {new COzeNoWaterCondition(), new COzeGreenCondition(), sun(0.2f, 0.3f, 0.8f, 0.9f),
            vegetation(0, 0, 0.6f, 0.7f)};
}
// The vegetation window starts at 0.7, where that of the flowers ends, so the two groups meet at
// that value but do not overlap. The angle window ends at 60.
Conditions healConditions()
{
    return {new COzeNoWaterCondition(), new COzeGreenCondition(), sun(0.2f, 0.3f, 0.7f, 0.75f),
            vegetation(0.7f, 0.8f, 1, 1), angle(0, 0, 45, 60)};
}
Conditions fernConditions()
{
    return {new COzeNoWaterCondition(), new COzeGreenCondition(), sun(0.3f, 0.4f, 0.45f, 0.5f),
            vegetation(0.7f, 0.8f, 1, 1), angle(0, 0, 45, 60)};
}
Conditions fernSunConditions()
{
    // Same as fernConditions() except for the sun window of 0.4 to 0.75. The two overlap between
    // 0.4 and 0.5, where both kinds of fern can qualify.
    return {new COzeNoWaterCondition(), new COzeGreenCondition(), sun(0.4f, 0.5f, 0.7f, 0.75f),
            vegetation(0.7f, 0.8f, 1, 1), angle(0, 0, 45, 60)};
}
// Used by both ShrubSmaller and ShrubSmall, so a change here moves the two together.
Conditions shrubSmallerConditions()
{
    return {new COzeNoWaterCondition(), new COzeGreenCondition(), vegetation(0.6f, 0.7f, 0.8f, 0.85f),
            sun(0.3f, 0.4f, 0.65f, 0.7f), angle(0, 0, 60, 80)};
}
// Shared by Schlehdorn, Farberwaid and CottonPlant. Compared with the smaller shrubs the sun
// window reaches 0.8 instead of 0.7, and a probability of 0.25 is added at the end.
Conditions schlehdornConditions()
{
    return {new COzeNoWaterCondition(), new COzeGreenCondition(), vegetation(0.6f, 0.7f, 0.8f, 0.85f),
            sun(0.3f, 0.4f, 0.7f, 0.8f), angle(0, 0, 60, 80), probability(0.25f)};
}
// Only the lower edge of the vegetation window varies between the tropical plants: 0.5 and 0.6 for
// numbers 1, 4 and 5, and 0.6 and 0.7 for 2 and 3. The upper edge stays at 1.
Conditions tropicalConditions(float v0, float v1)
{
    return {new COzeNoWaterCondition(), new COzeGreenCondition(), vegetation(v0, v1, 1, 1),
            sun(0.6f, 0.65f, 0.8f, 0.87f), angle(0, 0, 70, 80)};
}
// Works on its own copy of the list and puts the extra condition last. The copy holds the same
// condition pointers, so it is meant for a list made on the spot, as in with(healConditions(),
// probability(0.5f)).
Conditions with(Conditions c, COzeBaseCondition* last)
{
    c.push_back(last);
    return c;
}

// Sets the entry's level, name, conditions in order and distribution.
template <class E>
E* entry(E* e, int32_t level, const char16_t* name, const Conditions& conditions, CDistributionType* distribution)
{
    // Returns the pointer with its own type, so callers can go on with setters of the derived
    // class, such as setRockMode. The object ID is not set here; that is left to add() in
    // populateWorld.
    e->setLevel(level);
    e->setName(CQelString(name));
    for (COzeBaseCondition* c : conditions)
        e->addConditions(c);
    e->setDistributionType(distribution);
    return e;
}

} // namespace

void Server::populateWorld()
{
    // Without a controller the function still runs to its end: the entries are built and dropped,
    // the distribution record is filled and the mods are called. Only the registration and the
    // final building of the levels are left out.
    COstrelController* controller = voxelControllerOf(this);
    if (!controller)
        qelLogLine("populateWorld: the game has no voxel world; nothing is placed");
    // The distributions this table builds, in the order they are first
    // needed.
    enum { dRock, dFrog, dAnimal, dRockGroup, dOcean, dStoneRing, dFlower, dBoneCorn, dFern, dCount };
    // Holds one reference per slot until the function returns. Entries that name the same slot get
    // the same distribution object.
    qel_refptr<CPoisonDiskDistribution> built[dCount];
    // Builds a slot on first use and returns the held object afterwards. A slot that is never
    // asked for stays empty, as dAnimal does when the game type is not 0.
    auto distribution = [&built](int slot) -> CPoisonDiskDistribution* {
        if (!built[slot]) {
            CPoisonDiskDistribution* d = nullptr;
            switch (slot) {
            // The only distribution with single placement turned off. The frog and the fish share
            // it.
            case dFrog: d = newDistribution(64, 32, false); break;
            case dFlower:
                d = newDistribution(8, 8);
                // Grid and randomness are both 8. The window is set on the distribution, so it
                // applies to the plants on this slot in addition to their own conditions.
                addVegetationWindow(d, 0, 0.45f, 0.9f, 1);
                break;
            case dBoneCorn: d = newDistribution(24, 24); break;
            case dFern:
                // A grid of 2, the finest in this table, against 8 for the flowers and 32 for the
                // rocks.
                d = newDistribution(2, 2);
                addVegetationWindow(d, 0, 0.75f, 1, 1);
                break;
            // Covers dRock, dAnimal, dRockGroup, dOcean and dStoneRing. Their numbers are equal,
            // but each slot still gets an object of its own, so these groups do not share a
            // distribution.
            default: d = newDistribution(32, 32); break;
            }
            built[slot] = d;
        }
        return built[slot].get();
    };
    // Makes the rock distribution before the first entry exists; later requests for this slot
    // return the same one.
    distribution(dRock);

    // Each entry is held here while it is filled, then registered.
    auto add = [this, controller](COstrelEntity* object, int32_t objectID) {
        // The count sits in the object, so a second holder on the same pointer is fine, as with
        // the animals and the cached trees. Without a controller this may be the last reference to
        // a new entry, which then goes away on return, so callers must not touch such an entry
        // after add().
        qel_refptr<COstrelEntity> held(object);
        // Entries that already carry the right ID are left alone. This is the case for the cached
        // trees, which pass in their own.
        if (object->getObjectID() != objectID)
            object->setObjectID(objectID);
        if (controller)
            ostrel_addEntity(object);
    };
    auto rock = [&](const char16_t* name, int32_t id, int slot, const Conditions& conditions, int mode,
                    int blockType, bool small) {
        // Takes the slot, not the distribution, so rocks naming one slot share one object. Mode
        // and block type are passed through: mode 0 in the rows for single rocks, 1 for the groups
        // and 2 for Rock Ocean.
        COstrelRock* r = entry(new COstrelRock(), 1, name, conditions, distribution(slot));
        r->setRockMode(mode);
        r->setBlockType(blockType);
        if (small) {
            // Small rocks range from 0.7 to 1.7 in x and z and from 0.3 to 1 in y. The other
            // branch gives 2 to 4 and 1 to 3. The minimum has to stay below the maximum in each
            // component.
            r->setMinSize(CVector3(0.7f, 0.3f, 0.7f));
            r->setMaxSize(CVector3(1.7f, 1.0f, 1.7f));
        } else {
            r->setMinSize(CVector3(2, 1, 2));
            r->setMaxSize(CVector3(4, 3, 4));
        }
        add(r, id);
    };
    auto animal = [&](const char16_t* name, int32_t id, int slot, const Conditions& conditions,
                      const char16_t* cls) {
        // Held before the class is checked, because an entry with an unknown class never reaches
        // add(). The reference then frees it when the lambda ends.
        qel_refptr<COstrelGameEntity> g(entry(new COstrelGameEntity(), 4, name, conditions, distribution(slot)));
        if (setEntityClassInGameEntity(this, g.get(), CQelString(cls)))
            add(g.get(), id);
    };
    auto plant = [&](const char16_t* name, int32_t id, int slot, const Conditions& conditions, int32_t type) {
        // The object ID and the plant type are separate numbers and must not be mixed up.
        // Farberwaid has object ID 143 and plant type 140, while 140 is also the object ID of
        // ShrubSmall. Where createPlantLifeCycles has a row for the plant, type is the plant type
        // given there.
        COstrelSimplePlantEntity* p = entry(new COstrelSimplePlantEntity(), 3, name, conditions, distribution(slot));
        p->setPlantType(type);
        add(p, id);
    };
    auto noWaterGreen = [](Conditions rest) {
        // Puts the no-water and green conditions in front and keeps the order of the rest behind
        // them.
        Conditions c{new COzeNoWaterCondition(), new COzeGreenCondition()};
        c.insert(c.end(), rest.begin(), rest.end());
        return c;
    };

    // The vegetation window ends at 0.85 and that of SandStoneRock starts at 0.75, so the two
    // kinds overlap in the band between.
    rock(u"BaseRock", 1, dRock, {vegetation(0, 0, 0.75f, 0.85f)}, 0, 2, false);
    // Has the block type and vegetation window of BaseRock, further narrowed by landscape level,
    // height and a probability of 0.5.
    rock(u"BaseRockMultilayer", 130, dRock,
         {vegetation(0, 0, 0.75f, 0.85f), landscape(0.4f, 0.5f, 1, 1), height(0, 0, 226, 256), probability(0.5f)}, 0,
         2, false);
    rock(u"SandStoneRock", 131, dRock, {vegetation(0.75f, 0.8f, 1, 1)}, 0, 34, false);
    // This window, 0 to 0.2, lies inside that of BaseRock, so both can qualify for the same
    // ground.
    rock(u"IceRock", 132, dRock, {vegetation(0, 0, 0.1f, 0.2f)}, 0, 8, false);
    // Stands before the game type test, so the frog is offered in every game type.
    animal(u"Frog", 436, dFrog,
           noWaterGreen({sun(0.2f, 0.3f, 0.7f, 0.8f), vegetation(0.2f, 0.3f, 0.75f, 0.85f)}), u"Monster_Frog");
    // The six animals in this block exist only in game type 0. They share the dAnimal
    // distribution, separate from that of the frog.
    if (getGameType() == 0) {
        animal(u"RedFrog", 437, dAnimal,
               {new COzeNoWaterCondition(), sun(0.7f, 0.75f, 0.8f, 0.85f), vegetation(0.5f, 0.6f, 0.8f, 1)},
               u"Monster_RedFrog");
        animal(u"BlueFrog", 438, dAnimal,
               {new COzeNoWaterCondition(), sun(0.65f, 0.75f, 0.85f, 0.9f), vegetation(0.5f, 0.6f, 0.8f, 1)},
               u"Monster_BlueFrog");
        animal(u"SnowSpider", 444, dAnimal, {new COzeNoWaterCondition(), sun(0, 0, 0.2f, 0.3f)},
               u"Monster_SnowSpider");
        animal(u"SmallSpider", 445, dAnimal,
               {new COzeNoWaterCondition(), vegetation(0.5f, 0.6f, 1, 1), sun(0.2f, 0.3f, 0.7f, 0.8f)},
               u"Monster_SmallSpider");
        animal(u"SmallSpider2", 446, dAnimal,
               {new COzeNoWaterCondition(), vegetation(0.5f, 0.6f, 1, 1), sun(0.2f, 0.3f, 0.7f, 0.8f)},
               u"Monster_SmallSpider2");
        animal(u"Spider", 447, dAnimal, {new COzeNoWaterCondition(), sun(0.2f, 0.3f, 0.3f, 0.4f)},
               u"Monster_Spider");
    }
    {
        // The built-in fish's class (a mod may put its own under the name).
        // Without one the entry is left out, so the generation parks no
        // record that nothing can recreate (the frogs of the shared group
        // stay where they were: the fish only ever takes water, the frogs
        // dry ground).
        qel_refptr<COstrelGameEntity> fish(
            entry(new COstrelGameEntity(), 4, u"Fish", {new COzeWaterCondition()}, distribution(dFrog)));
        // The class is set and checked by hand instead of through setEntityClassInGameEntity, so a
        // missing class leads to a log line and not to an assertion report.
        fish->setEntityClass(CQelString(Server::kBasicFishClassName));
        if (getEntityFactory()->isEntity(CQelString(Server::kBasicFishClassName)))
            add(fish.get(), 604);
        else
            qelLogLine("populateWorld: no entity class is registered as Monster_BasicFish; the entry \"Fish\" "
                       "is left out");
    }
    // The rock groups have a slot of their own, so they do not share a distribution with the
    // single rocks above although the numbers are the same.
    rock(u"Group of Rocks", 2, dRockGroup, {vegetation(0, 0, 0.75f, 0.85f)}, 1, 2, true);
    rock(u"Group of Rocks SandStone", 175, dRockGroup, {vegetation(0.75f, 0.85f, 1, 1)}, 1, 34, true);
    rock(u"Rock Ocean", 135, dOcean, {probability(0.15f)}, 2, 2, true);
    // Has no rock mode, block type or size, so it goes straight through entry() and add() instead
    // of the rock lambda.
    add(entry(new COstrelStoneRing(), 1, u"Stone Ring", {probability(0.13f)}, distribution(dStoneRing)), 3);

    // The four flowers differ in name, object ID and plant type only; conditions and distribution
    // settings are alike.
    plant(u"Flower", 101, dFlower, flowerConditions(), 42);
    plant(u"FlowerRed", 102, dFlower, flowerConditions(), 58);
    plant(u"FlowerYellow", 103, dFlower, flowerConditions(), 57);
    plant(u"FlowerHeal", 104, dFlower, flowerConditions(), 59);
    plant(u"WaterPlant", 107, dFlower, {new COzeWaterCondition(), new COzeGreenCondition(), sun(0, 0, 0.8f, 0.9f)},
          65);
    // The three healing plants have the same conditions, but HealPlant2 adds a probability of 0.5
    // and HealPlant3 one of 0.25, while HealPlant1 has none.
    plant(u"HealPlant1", 114, dFlower, healConditions(), 73);
    plant(u"HealPlant2", 115, dFlower, with(healConditions(), probability(0.5f)), 81);
    plant(u"HealPlant3", 116, dFlower, with(healConditions(), probability(0.25f)), 84);
    plant(u"BoneCorn", 113, dBoneCorn, noWaterGreen({sun(0.2f, 0.3f, 0.8f, 0.9f)}), 71);
    plant(u"Fern", 105, dFern, fernConditions(), 67);
    // Uses the low-water condition in place of the no-water and green pair that most land plants
    // here have.
    plant(u"LowWaterPlant", 108, dFern,
          {new COzeLowWaterCondition(), vegetation(0.7f, 0.8f, 1, 1), sun(0.3f, 0.4f, 0.8f, 0.9f)}, 69);
    plant(u"Fern2", 106, dFern, fernConditions(), 75);
    plant(u"FernSun", 205, dFern, fernSunConditions(), 91);
    plant(u"FernSun2", 206, dFern, fernSunConditions(), 93);
    plant(u"ShrubSmaller", 141, dFern, shrubSmallerConditions(), 88);
    // This plant and the next two use the flower distribution with its grid of 8, while the shrubs
    // with similar conditions use the fern one with its grid of 2.
    plant(u"Schlehdorn", 145, dFlower, schlehdornConditions(), 162);
    plant(u"Farberwaid", 143, dFlower, schlehdornConditions(), 140);
    plant(u"CottonPlant", 146, dFlower, schlehdornConditions(), 170);
    plant(u"VinePlant", 144, dFlower,
          noWaterGreen({vegetation(0, 0, 0.5f, 0.7f), sun(0.6f, 0.7f, 0.75f, 0.8f), angle(0, 0, 60, 80),
                        probability(0.25f)}),
          176);
    plant(u"ShrubSmall", 140, dFern, shrubSmallerConditions(), 86);
    plant(u"Shrub", 110, dFern,
          noWaterGreen({vegetation(0.7f, 0.8f, 1, 1), sun(0.3f, 0.4f, 0.7f, 0.8f), angle(0, 0, 70, 80)}), 77);
    plant(u"TropicalPlant1", 160, dFern, tropicalConditions(0.5f, 0.6f), 195);
    plant(u"TropicalPlant2", 161, dFern, tropicalConditions(0.6f, 0.7f), 196);
    plant(u"TropicalPlant3", 162, dFern, tropicalConditions(0.6f, 0.7f), 197);
    plant(u"TropicalPlant4", 163, dFern, tropicalConditions(0.5f, 0.6f), 198);
    plant(u"TropicalPlant5", 164, dFern, tropicalConditions(0.5f, 0.6f), 199);
    plant(u"ShrubBig", 111, dFern,
          noWaterGreen({vegetation(0.7f, 0.8f, 1, 1), sun(0.3f, 0.4f, 0.7f, 0.8f), angle(0, 0, 60, 80)}), 79);
    // The two dead shrubs leave out the green condition. They have the same sun window and
    // probability; the small one takes vegetation 0.6 to 0.8, the other 0.75 to 0.9.
    plant(u"ShrubDeadSmall", 142, dFern,
          {new COzeNoWaterCondition(), vegetation(0.6f, 0.7f, 0.75f, 0.8f), sun(0.75f, 0.85f, 0.9f, 0.93f),
           probability(0.5f)},
          90);
    plant(u"ShrubDead", 112, dFern,
          {new COzeNoWaterCondition(), vegetation(0.75f, 0.8f, 0.85f, 0.9f), sun(0.75f, 0.85f, 0.9f, 0.93f),
           probability(0.5f)},
          82);

    // The cached trees keep their own object IDs; registering them again
    // only adds the controller's reference.
    COstrelTreeEntity* kaktus = getKaktus();
    add(kaktus, kaktus->getObjectID());
    // The getter returns the base type, and the record for the mods needs the derived one. Reading
    // it back from the tree hands out the very distribution getKaktus() made, not a copy with
    // equal numbers.
    CPoisonDiskDistribution* cactus = dynamic_cast<CPoisonDiskDistribution*>(kaktus->getDistributionType());
    CPoisonDiskDistribution* trees = getTreeDistribution();
    for (COstrelTreeEntity* tree : {getSimpleTree(), getBuche(), getBucheBig(), getEiche(), getEicheBig(),
                                    getBigRoots(), getFir(), getPalmTree(), getSmallPalmTree()})
        add(tree, tree->getObjectID());

    // The record handed to the mods; the server holds what it names.
    CPoisonDiskDistribution* handed[7] = {trees,
                                          cactus,
                                          distribution(dFern),
                                          distribution(dFlower),
                                          distribution(dStoneRing),
                                          distribution(dOcean),
                                          distribution(dRock)};
    // These members keep the distributions alive after return, when the references in built are
    // gone, while the record still points to them. The index order must match the assignments
    // below: 0 is trees, 6 is rocks.
    for (int i = 0; i < 7; ++i)
        m_populationDistributions[i] = handed[i];
    // Starts from a fresh record, so that fields not assigned below hold their initial values and
    // nothing is left from an earlier call.
    m_distributionInfo = SOstrelDistributionInfo();
    m_distributionInfo.m_trees = handed[0];
    m_distributionInfo.m_cactus = handed[1];
    m_distributionInfo.m_fern = handed[2];
    m_distributionInfo.m_smallplants = handed[3];
    m_distributionInfo.m_stonering = handed[4];
    // Index 5 is the distribution of the Rock Ocean entry. The one used by the two rock group
    // entries is not part of the record.
    m_distributionInfo.m_groupofstones = handed[5];
    m_distributionInfo.m_stones = handed[6];
    // Has to be set before the loop, since giveGenerateEntities() returns at once while it is
    // false. The record must be complete by now, because the mods read it during the call.
    m_populated = true;
    for (size_t i = 0; i < m_modServers.size(); ++i)
        giveGenerateEntities(m_modServers[i].get());

    // Comes last, after the table and the mods' hooks have run, so that entries registered by
    // either are there when the levels are built.
    if (controller)
        controller->buildDistributionLevels();
}

void Server::giveGenerateEntities(Orbendal::CModServer* mod)
{
    // The order of the tests matters. The mod is entered in m_generateHooks only once the world is
    // populated, so a call that comes too early does not use up its turn. A second call for the
    // same mod finds it already entered and does nothing, so the hook runs once per mod.
    if (!mod || !m_populated || !m_generateHooks.insert(mod).second)
        return;
    // The mod gets a pointer to the server's own record, not a copy, so a mod that keeps it
    // depends on the server staying alive.
    mod->loadGenerateEntities(&m_distributionInfo, nullptr);
}

CSmallPlantInfo* Server::ostrel_createSmallPlantInfo()
{
    // Null is a normal result when there is no voxel world, and the caller has to test for it.
    // Otherwise each call makes a new object tied to the controller and returns it as a plain
    // pointer that the server does not keep.
    COstrelController* controller = voxelControllerOf(this);
    if (!controller) {
        qelLogLine("ostrel_createSmallPlantInfo: the game has no voxel world; nothing done");
        return nullptr;
    }
    return new CSmallPlantInfo(controller);
}

CLeaf2NodeInfo* Server::ostrel_createLeaf2Info()
{
    // Follows the same pattern as ostrel_createSmallPlantInfo(): a log line and null without a
    // voxel world, otherwise a new object that the server does not keep.
    COstrelController* controller = voxelControllerOf(this);
    if (!controller) {
        qelLogLine("ostrel_createLeaf2Info: the game has no voxel world; nothing done");
        return nullptr;
    }
    return new CLeaf2NodeInfo(controller, nullptr);
}

} // namespace QelGame
