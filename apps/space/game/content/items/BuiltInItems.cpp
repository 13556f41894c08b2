// The built-in items of every game: the five basic voxel tools; the
// backpack, the tutorial book, the health pack, the plain items, food and
// tableware and the bucket; the hand tools and weapons with the crossbow
// bolt, the person-named axe's box dig and the untradeable old tools. Each
// is built, kept in its slot, compiled, precached and registered in table
// order; the builders are in itemclass/.
#include <string>

#include "content/ContentDescriptions.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "entity/GameEntity.h"
#include "item/ItemModul.h"
#include "item/ItemVisibility.h"
#include "mapclass/ServerEntityCreator.h"
#include "math/Vector.h"
#include "server/Server.h"
#include "text/TextConvert.h"
#include "text/Translation.h"
#include "voxeltool/ShapeGenerators.h"
#include "voxeltool/VoxelModul.h"

namespace QelGame {

namespace {

// Every item model is a sub-model of the one item mesh.
CQelString itemModel(const char16_t* subModel)
{
    // The mesh file stands before the dollar sign and the sub-model after it: BUCKET gives
    // models/items/ozeitems.qel3d$BUCKET. The names have to match the sub-models in the mesh.
    return CQelString(u"models/items/ozeitems.qel3d$") + CQelString(subModel, false);
}

// ---- the basic voxel tools

struct VoxelToolRow {
    // The entity name, used as it stands; itemName and description are the texts that go through
    // translated().
    const char16_t* name;
    const char16_t* itemName;
    const char16_t* description;
    // Two icon names make up one tool's picture. Four of the tools share BaseTool here and differ
    // by the secondary one.
    const char16_t* primaryIcon;
    const char16_t* secondaryIcon;
    int iconMode; // 0: left as the description has it
    // Handed to setOstrelTool. Here 0 is a real value (the Earth Tool) and does not mean unset,
    // unlike in iconMode.
    int kind;
};
// The array length comes from the server class: too many rows fail to compile, while too few leave
// zeroed rows with null names at the end, so the constant has to change with the table.
constexpr VoxelToolRow kVoxelTools[Server::kVoxelToolCount] = {
    {u"Item_Plant_Tool", u"Plant Tool", u"Removes wood, plants, ...", u"BaseTool", u"Wood", 4, 3},
    {u"Item_Water_Tool", u"Water Tool", u"Collects Water", u"BaseTool", u"Water", 4, 10},
    {u"Item_Universal_Tool", u"Uni-Tool", u"Removes any type of material", u"UniversalTool", u"Water", 0, 1},
    {u"Item_Earth_Tool", u"Earth Tool", u"Removes dirt, sand, ...", u"BaseTool", u"Dirt", 4, 0},
    {u"Item_Stone_Tool", u"Stone Tool", u"Removes stone and similar materials", u"BaseTool", u"Stone", 4, 4},
};

// ---- the plain items, food and tableware

struct SimpleItemRow {
    // Serves three times: as the name of the class built and as both names it is registered under.
    const char16_t* name;
    const char16_t* itemName;
    // Independent of the sub-model and often spelled differently: Item_Glue has the icon Leim and
    // the sub-model LEIM, Item_Plate the icon Soup.
    const char16_t* icon;
    const char16_t* subModel;
    // Item_Nail has 3, the other rows 4.
    int gravityLevel;
    // Weight comes before cost, here as in HandToolRow. Both are floats, so a swapped pair
    // compiles: Item_Bread weighs 0.04 and costs 8.
    float weight;
    float cost;
    // Item_Medipack gives 60, Item_Wacholder takes 3 with its -3, and Item_Nail with 0 cannot be
    // used.
    float health; // 0: not usable; below 0 hurts
};
// A row's index is also its slot offset: Item_Apple is row 12 and goes to builtInFirstItem + 12. A
// row put in the middle shifts the slots of those after it, and the bow and crossbow supplies are
// picked by index as well, so Arrow and Bolt have to stay rows 0 and 1.
constexpr SimpleItemRow kSimpleItems[Server::kSimpleItemCount] = {
    {u"Item_Arrow", u"Arrow", u"Arrow", u"ARROW", 4, 0.0f, 1, 0},
    {u"Item_Bolt", u"Bolt", u"Bolt", u"QUARREL", 4, 0.001f, 1, 0},
    {u"Item_Nail", u"Nail", u"Nail", u"NAILSFINISH", 3, 0.0f, 1, 0},
    {u"Item_Glue", u"Glue", u"Leim", u"LEIM", 4, 0.02f, 20, 0},
    {u"Item_Linen", u"Linen", u"Linen", u"LINEN", 4, 0.4f, 15, 0},
    {u"Item_Ink", u"Ink", u"Tinte", u"TINTE", 4, 0.2f, 20, 0},
    {u"Item_Paper", u"Paper", u"Paper", u"PAPER", 4, 0.01f, 10, 0},
    {u"Item_Mortar", u"Mortar", u"Morser", u"MORSER", 4, 0.5f, 30, 0},
    {u"Item_Vine", u"Vine", u"Vine", u"WINE", 4, 1.5f, 60, 0},
    {u"Item_Pitch", u"Pitch", u"Pech", u"PECH", 4, 1.5f, 15, 0},
    {u"Item_RawMeat", u"Raw Meat", u"RawMeat", u"MEATRAW", 4, 0.2f, 3, 10},
    {u"Item_Meat", u"Meat", u"Meat", u"MEAT", 4, 0.2f, 5, 15},
    {u"Item_Apple", u"Apple", u"Apple", u"APPLEFINISHED", 4, 0.2f, 2, 5},
    {u"Item_Bread", u"Bread", u"Bread", u"BREAD", 4, 0.04f, 8, 20},
    {u"Item_Cheese", u"Cheese", u"Cheese", u"CHEESE", 4, 0.1f, 4, 8},
    {u"Item_Medipack", u"Medipack", u"Medipack", u"MEDIPACK", 4, 1.0f, 40, 60},
    {u"Item_Health_Portion", u"Health Portion", u"HealthPortion", u"PORTION", 4, 1.0f, 25, 35},
    {u"Item_Health_Portion1", u"Stronger Health Portion", u"HealthPortion1", u"PORTION", 4, 1.0f, 35, 60},
    {u"Item_Health_Portion2", u"Ultimate Health Portion", u"HealthPortion2", u"PORTION", 4, 1.0f, 95, 155},
    {u"Item_Waterbottle", u"Water Bottle", u"WaterBottle", u"WATERBOTTLE", 4, 0.3f, 10, 5},
    {u"Item_Wacholder", u"Wacholder", u"Wacholder", u"WACHOLDER", 4, 0.3f, 40, -3},
    {u"Item_Sausage", u"Sausage", u"Sausage", u"SAUSAGE", 4, 0.3f, 40, -3},
    // The bucket is built between these two rows.
    {u"Item_Plate", u"Plate", u"Soup", u"SOUP", 4, 0.5f, 20, 0},
    {u"Item_Plate2", u"Plate 2", u"Teller2", u"TELLER2", 4, 0.5f, 40, 0},
    {u"Item_Plate3", u"Plate 3", u"Teller3", u"TELLER3", 4, 0.5f, 20, 0},
    {u"Item_Plate4", u"Plate 4", u"Teller4", u"TELLER4", 4, 0.5f, 20, 0},
    {u"Item_BeakerWood", u"Beaker Wood", u"BeakerWood", u"BECHER", 4, 0.5f, 10, 0},
    {u"Item_BowlWood1", u"Bowl Wood 1", u"Schalehochbig", u"SCHALEHOCHBIG", 4, 0.5f, 40, 0},
    {u"Item_BowlWood2", u"Bowl Wood 2", u"Schalehoch", u"SCHALEHOCH", 4, 0.5f, 30, 0},
    {u"Item_BowlWood3", u"Bowl Wood 3", u"Schalegrosswood", u"SCHALEGROSSWOOD", 4, 0.5f, 30, 0},
    {u"Item_BowlWood4", u"Bowl Wood 4", u"Schalekleinwood", u"SCHALEKLEINWOOD", 4, 0.5f, 30, 0},
    {u"Item_Board1", u"Board1", u"Schneidebrett", u"SCHNEIDEBRETT", 4, 0.5f, 20, 0},
    {u"Item_Beer_Stein", u"Beer Stein", u"Beer", u"BIERKRUG", 4, 0.5f, 15, 0},
};
// The rows before the bucket.
constexpr int kItemsBeforeBucket = 22;

// ---- the hand tools and weapons

struct HandToolRow {
    // Fields are given by position and several neighbours are numbers, so a value in the wrong
    // column goes unnoticed by the compiler. Item_LongSword reads: tool type 0, weight 4, cost 24,
    // damage 14, 4 rays, sender radius 0, ray length 2.
    const char16_t* name;
    const char16_t* itemName;
    const char16_t* description;
    const char16_t* icon;
    // A full path, mesh and sub-model together; itemModel() is not applied to these rows because
    // they draw on several meshes.
    const char16_t* worldModel;
    // Often the same as the world model. The pickaxes, shovels and axes use a separate mesh for
    // the hand, and the lantern has its own hang-in model.
    const char16_t* firstPersonModel;
    const char16_t* attackAnimation;
    // Comes before the weight in the row, but is the last number passed to createSimpleHandTool.
    int toolType;
    float weight;
    float cost;
    float baseDamage;
    int rayCount;
    float senderRadius;
    // The reach of an attack: 1 to 2 for the tools held in the hand and 128 for the pistol.
    float rayLength;
    // Position, rotation and scale place the model in the first-person view. They belong to one
    // model: the knives have nearly the same position and the same scale, yet different rotations.
    CVector3 hangInPosition;
    CVector3 hangInRotation;
    // Widened to a vector when the class is built: 7.46175 for the stick becomes (7.46175,
    // 7.46175, 7.46175).
    float hangInScale; // the same on every axis
};

// Macros, since only literals standing side by side are joined by the compiler: ORB_ITEMS followed
// by STICK becomes one constant path ending in ozeitems.qel3d$STICK, with nothing built at run
// time. They are undefined again after the table.
#define ORB_ITEMS u"models/items/ozeitems.qel3d$"
#define ORB_HANDS u"models/items/handtools.qel3d$"
#define ORB_WORLD u"models/items/handtoolsworld.qel3d$"
const char16_t kSwordText[] = u"Use a sword to defend yourself!";
const char16_t kLightText[] = u"This item will give you light everywhere you go.";
const char16_t kLighterText[] =
    u"Use this tool to set something in fire. <br>But the most important usage is when you want to smelt iron "
    u"ore. Place an iron ore block on a wood block and then set the wood block in fire. ";

// The row index is the offset from builtInFirstHandTool, and createHandToolClasses later fetches
// four of these classes by named slots. Those names have to keep pointing at their rows: the old
// pickaxe, shovel and axe are rows 10, 11 and 12, and the axe with the box shape is row 16. Old
// and new tools of a kind share their models and differ in icon, cost and damage: 4 and 10 for the
// old pickaxe, 8 and 30 for the new one.
const HandToolRow kHandTools[Server::kHandToolCount] = {
    {u"Item_Stick", u"Stick", u"", u"Stick", ORB_ITEMS u"STICK", ORB_ITEMS u"STICK", u"BEAT", 1, 0.5f, 2, 2, 1, 0, 2,
     {-2.08567f, 3.55845f, -6.81775f}, {-1.30769f, -23.4583f, 18.8593f}, 7.46175f},
    {u"Item_Sword", u"Sword", kSwordText, u"Sword", ORB_ITEMS u"SHORTSWORDFINISHED", ORB_ITEMS u"SHORTSWORDFINISHED",
     u"!SWORD", 0, 1, 16, 8, 1, 0, 2, {-1.38973f, 4.93407f, -6.9664f}, {261.436f, 31.9805f, 94.6725f}, 11.2742f},
    {u"Item_SwordOld", u"Sword (Old)", kSwordText, u"SwordOld", ORB_ITEMS u"SHORTSWORDOLDFINISHED",
     ORB_ITEMS u"SHORTSWORDOLDFINISHED", u"!SWORD", 0, 1, 5, 6, 1, 0, 2, {-1.38973f, 4.93407f, -6.9664f},
     {261.436f, 31.9805f, 94.6725f}, 11.2742f},
    {u"Item_Knife", u"Knife", u"", u"Knife", ORB_ITEMS u"KNIFEFINISHED", ORB_ITEMS u"KNIFEFINISHED", u"ATTACKKNIFE", 0,
     0.5f, 8, 5, 1, 0, 1.5f, {-1.1315f, 1.51342f, -6.57899f}, {-10.9055f, -16.6496f, 0}, 20},
    {u"Item_Knife2", u"Knife 2", u"", u"Knife2", ORB_ITEMS u"KNIFEFINISHED2", ORB_ITEMS u"KNIFEFINISHED2",
     u"ATTACKKNIFE", 0, 1.5f, 12, 5, 1, 0, 1.5f, {-1.1315f, 1.52674f, -6.56394f}, {-7.59685f, -6.20947f, 0}, 20},
    {u"Item_LongSword", u"Long Sword", u"", u"LongSword", ORB_ITEMS u"LONGSWORDFINISHED",
     ORB_ITEMS u"LONGSWORDFINISHED", u"!SWORD", 0, 4, 24, 14, 4, 0, 2, {-1.7525f, 7.01457f, -6.95889f},
     {263.577f, 14.1873f, 94.7521f}, 11.1411f},
    {u"Item_Torch", u"Torch (Hand)", kLightText, u"Torch", ORB_ITEMS u"TORCH", ORB_ITEMS u"TORCH", u"BEAT2", 2, 0.01f,
     4, 2, 1, 0, 1.5f, {-1.49524f, 0.902457f, -8.70404f}, {-25.2237f, 265.961f, -95.8313f}, 12.3484f},
    {u"Item_FlashLight", u"Flash Light", u"You do not need to recharge the batteries", u"Lamp2", ORB_ITEMS u"LAMP",
     ORB_ITEMS u"LAMP", u"BEAT2", 3, 0.25f, 16, 10, 1, 0, 1.5f, {-0.870382f, 1.84812f, -6.69123f},
     {8.90693f, 72.4681f, -17.1336f}, 12.3484f},
    {u"Item_Latern", u"Latern", kLightText, u"Latern", u"models/items/latern.qel3d$LAMP",
     u"models/items/laternhangin.qel3d$latern3.dae", u"", 4, 0.25f, 16, 10, 1, 0, 1.5f,
     {-1.68305f, 0.47583f, -8.7826f}, {0.45321f, 87.682f, 88.8551f}, 11.2294f},
    {u"Item_Lighter", u"Lighter", kLighterText, u"Lighter", ORB_ITEMS u"LIGHTER", ORB_ITEMS u"LIGHTER", u"BEAT2", 8,
     0.5f, 64, 0.5f, 1, 0, 1, {-1.00297f, 1.94333f, -6.79735f}, {259.355f, 4.93434f, -181.604f}, 29.4435f},
    {u"Item_PickaxeOld", u"Old Pickaxe", u"", u"PickaxeOld", ORB_WORLD u"pickaxeworld.dae", ORB_HANDS u"pickaxe.dae",
     u"BEAT2", 14, 1, 4, 10, 1, 0, 2, {-1.23467f, 3.12507f, -6.82635f}, {-1.04845f, -16.1653f, 282.948f}, 11.4434f},
    {u"Item_ShovelOld", u"Shovel Old", u"", u"ShovelOld", ORB_WORLD u"shovelworld.dae", ORB_HANDS u"shovel.dae",
     u"BEAT2", 11, 1, 4, 10, 1, 0, 2, {-1.40503f, 1.67427f, -6.74209f}, {0.248127f, 95.4066f, -9.06927f}, 11.6398f},
    {u"Item_AxeOld", u"Old Axe", u"", u"AxeOld", ORB_WORLD u"axeworld.dae", ORB_HANDS u"axe.dae", u"BEAT2", 13, 1, 4,
     10, 1, 0, 2, {-2.17775f, 3.19794f, -7.11986f}, {7.02997f, -206.465f, -0.56106f}, 10.4699f},
    {u"Item_PickaxeNew", u"Pickaxe", u"", u"Pickaxe", ORB_WORLD u"pickaxeworld.dae", ORB_HANDS u"pickaxe.dae",
     u"BEAT2", 14, 1, 8, 30, 1, 0, 2, {-1.17868f, 2.82131f, -6.83701f}, {-1.04845f, -16.1653f, 282.948f}, 11.4434f},
    {u"Item_ShovelNew", u"Shovel", u"", u"Shovel", ORB_WORLD u"shovelworld.dae", ORB_HANDS u"shovel.dae", u"BEAT2",
     11, 1, 8, 30, 1, 0, 2, {-1.23467f, 3.12507f, -6.82635f}, {0.248127f, 95.4066f, -9.06927f}, 11.6398f},
    {u"Item_AxeNew", u"Axe", u"", u"Axe", ORB_WORLD u"axeworld.dae", ORB_HANDS u"axe.dae", u"BEAT2", 13, 1, 8, 30, 1,
     0, 2, {-2.17775f, 3.19794f, -7.11986f}, {7.02997f, -206.465f, -0.56106f}, 10.4699f},
    {u"Item_VelmorthsAxe", u"Velmorths Axe", u"", u"VelmorthsAxe", ORB_WORLD u"axeworld.dae", ORB_HANDS u"axe.dae",
     u"BEAT2", 13, 1, 8, 30, 1, 0, 2, {-2.17775f, 3.19794f, -7.11986f}, {7.02997f, -206.465f, -0.56106f}, 10.4699f},
    // "PISTOLESPECIAL" selects the pistol's own first-person model; the
    // hang-in values are passed and not used.
    {u"Item_Pistole", u"9mm Pistole", u"", u"Pistole", u"models/weapons/PistoleLowColl.qel3d", u"PISTOLESPECIAL",
     u"FIRE1", 7, 4, 1500, 30, 1, 0, 128, {-0.971417f, 1.72596f, -6.74604f}, {14.6352f, 0, 0}, 12.3484f},
};
#undef ORB_ITEMS
#undef ORB_HANDS
#undef ORB_WORLD


} // namespace

// Unlike the other items, these tools bypass finishBuiltInClass and registerBuiltInClass, so
// compiling, precaching and filing are done here by hand, in that order.
void Server::createBasicVoxelTools()
{
    for (const VoxelToolRow& row : kVoxelTools) {
        // A new description for each row, so no value such as the icon mode can carry over from
        // the tool before.
        qel_refptr<CVoxelToolDescription> description(new CVoxelToolDescription());
        description->setName(CQelString(row.name, false));
        description->setItemName(translated(row.itemName));
        description->setPrimaryIcon(CQelString(row.primaryIcon, false));
        description->setSecondaryIcon(CQelString(row.secondaryIcon, false));
        // Only the universal tool has 0 and keeps the mode its new description starts with; the
        // other four are set to 4.
        if (row.iconMode != 0)
            description->setIconMode(row.iconMode);
        description->setItemDescription(translated(row.description));
        description->setCost(2.0f);
        description->setWeight(1.0f);
        description->setStrength(1.0f);
        description->setOstrelTool(row.kind);
        // The class is made from the finished description, so setters called after this line would
        // come too late to be counted on.
        GameEntity* cls = createVoxelToolClass(description.get());
        // A tool that cannot be built is passed over without a log line, and the remaining ones
        // are still made.
        if (!cls)
            continue;
        cls->compile();
        cls->precache();
        // Reached by name and through the user list only.
        addUserEntityClasses(cls);
    }
}

void Server::createItemClasses()
{
    // Builds, finishes and registers one row of kSimpleItems. It returns the class so that the
    // caller can also hand it to the bow or the crossbow.
    auto simpleItem = [this](int row) {
        const SimpleItemRow& r = kSimpleItems[row];
        const CQelString name(r.name, false);
        EntityClass* cls = finishBuiltInClass(
            builtInFirstItem + row,
            createSimpleInventoryItem(name, translated(r.itemName), translated(u""), CQelString(r.icon, false),
                                      r.gravityLevel, itemModel(r.subModel), r.weight, r.cost, r.health, nullptr));
        registerBuiltInClass(cls, name, name);
        return cls;
    };

    const CQelString backpack(u"Item_BackPack");
    GameEntity* backpackClass = createInventoryEntity(backpack, itemModel(u"BACKPACKFINISHED"), CQelString(u"Backpack"),
                                                      CQelString(), nullptr, 0, nullptr);
    // A missing class or item module only means that no icon is set. The icon is given before
    // finishBuiltInClass, so the class already has it when it is compiled.
    if (ItemModul* item = backpackClass ? backpackClass->getItemModul() : nullptr)
        item->setupIcons(CQelString(u"BackPack"), nullptr);
    registerBuiltInClass(finishBuiltInClass(builtInBackPack, backpackClass), backpack, backpack);
    // Compiled and precached by its builder, kept, never registered: it is
    // reached through its slot and by its name.
    m_builtInSlots[builtInBookTutorial] =
        finishedBookItem(CQelString(u"Book_Tutorial"), CQelString(u"Tutorial Book"), CQelString(),
                         CQelString(u"Book_Tutorial"), 4, itemModel(u"MEATRAW"), 0, 1,
                         CQelString(u"Welcome to Orbendal! <br><br><b>Play the game</b>"), nullptr);
    // Registered under two different names, unlike the other classes here, which pass the same
    // name twice.
    registerBuiltInClass(finishBuiltInClass(builtInHealthPack, createHealthPackClass()), CQelString(u"HealthPackClip"),
                         CQelString(u"HealthClip"));

    // The table is built in two halves so that the bucket is registered between Item_Sausage (row
    // 21) and Item_Plate (row 22). The split has to move along when a row is added before the
    // plate.
    for (int row = 0; row < kItemsBeforeBucket; ++row) {
        EntityClass* cls = simpleItem(row);
        // The bow's and the crossbow's supplies.
        if (row == 0)
            setArrowClass(cls);
        else if (row == 1)
            setBoltClass(cls);
    }
    // A hand tool with no row in kHandTools. Its tail of plain numbers follows the argument order
    // used in createHandToolClasses: weight 1, cost 30, damage 10, 1 ray, sender radius 0, ray
    // length 2 and, after the vector, tool type 15. The same model serves the world and the hand.
    const CQelString bucket(u"Item_Bucket");
    const CQelString bucketModel = itemModel(u"BUCKET");
    registerBuiltInClass(
        finishBuiltInClass(builtInBucket,
                           createSimpleHandTool(bucket, translated(u"Bucket"), translated(u""), CQelString(u"Bucket"), 4,
                                                bucketModel, bucketModel, CVector3(-1.17868f, 1.82562f, -6.75414f),
                                                CVector3(11.0317f, 17.1064f, 94.57f),
                                                CVector3(11.4434f, 11.4434f, 11.4434f), CQelString(u"BEAT2"), 1, 30,
                                                10, 1, 0, 2, CVector3(0, 0, 0), 15, nullptr)),
        bucket, bucket);
    // Goes on where the first loop stopped, with the same index, so slots run on without a gap
    // although the bucket came in between.
    for (int row = kItemsBeforeBucket; row < kSimpleItemCount; ++row)
        simpleItem(row);
}

// The table loop has to come first, as the steps after it fetch the finished classes from their
// slots and change them. Monsters, fish and the pistol class follow at the end.
void Server::createHandToolClasses()
{
    for (int row = 0; row < kHandToolCount; ++row) {
        const HandToolRow& r = kHandTools[row];
        const CQelString name(r.name, false);
        GameEntity* cls = createSimpleHandTool(
            name, translated(r.itemName), translated(r.description), CQelString(r.icon, false), 4,
            CQelString(r.worldModel, false), CQelString(r.firstPersonModel, false), r.hangInPosition, r.hangInRotation,
            CVector3(r.hangInScale, r.hangInScale, r.hangInScale), CQelString(r.attackAnimation, false), r.weight,
            r.cost, r.baseDamage, r.rayCount, r.senderRadius, r.rayLength, CVector3(0, 0, 0), r.toolType, nullptr);
        registerBuiltInClass(finishBuiltInClass(builtInFirstHandTool + row, cls), name, name);
    }
    // The bolt in flight is a class of its own with its own slot; the item in the inventory is
    // Item_Bolt, made in createItemClasses. Both use the sub-model QUARREL.
    const CQelString bolt(u"CrossBowFlyingBolt");
    registerBuiltInClass(finishBuiltInClass(builtInCrossBowBolt,
                                            createSimpleBullet(bolt, translated(u"Bolt"), translated(u""),
                                                               CQelString(u"Quarrel"), 4, itemModel(u"QUARREL"), 1.0f,
                                                               4.0f, 12.0f, 8.0f, 0, 1, nullptr)),
                         bolt, bolt);

    // The person-named axe fells with its box; the other axes keep the
    // voxel module's default shape.
    if (EntityClass* axe = getBuiltInClass(builtInVelmorthsAxe)) {
        // The module is looked up by class name and then checked by type; if either fails, the
        // line below is logged and the axe keeps its default shape. If the class itself is
        // missing, the whole step is skipped without a message.
        if (auto* voxel = dynamic_cast<VoxelModul*>(axe->getEntityModulByClassName(CQelString(u"VoxelModul"))))
            voxel->setShapeGenerator(new CBoxVelmorthsShapeGenerator());
        else
            qelLogLine("createHandToolClasses: Item_VelmorthsAxe has no voxel module; it digs as any axe");
    }
    // The old tools a player starts with cannot be traded.
    for (int slot : {builtInAxeOld, builtInPickaxeOld, builtInShovelOld}) {
        // The slots hold the general class type, so the cast is needed to reach the item module. A
        // null slot or another type gives null, and that tool is passed over silently and stays
        // tradeable.
        auto* tool = dynamic_cast<GameEntity*>(getBuiltInClass(slot));
        // A new object for each tool; no instance is shared between the three.
        if (ItemModul* item = tool ? tool->getItemModul() : nullptr)
            item->addItemVisibility(new ItemNoTrade());
    }

    // Owned by the server through the unique pointer: assigning again destroys the former creator,
    // so a plain pointer to it must not be kept beyond that.
    m_entityCreator = std::make_unique<ServerEntityCreator>(this);
    createMonsterClasses();
    createBasicFish();
    // Separate from the Item_Pistole row above. This class is kept in m_pistolClass and not in a
    // built-in slot, so it is compiled, precached and registered by hand.
    setPistolClass(createPistolClass());
    // Tests the member and not the return value of createPistolClass, so the steps below work on
    // what the setter stored; with no class, nothing is registered.
    if (m_pistolClass) {
        m_pistolClass->compile();
        m_pistolClass->precache();
        registerBuiltInClass(m_pistolClass.get(), CQelString(u"PISTOLE"), CQelString(u"PISTOLE"));
    }
}

} // namespace QelGame
