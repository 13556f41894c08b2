// The block type builders. Each follows one recipe: a new description, the
// names and texts (display names translated unless a row keeps them as
// they are), trade values, health, flags and the per-block values of the
// row, the row's tool profile through setAll, the physics material. Values
// a row leaves alone keep the description's defaults.
#include "content/blocks/BlockCatalogue.h"

#include <cstdint>
#include <map>

#include "text/Translation.h"
#include "voxeltool/ToolProfiles.h"
#include "voxeltool/VoxelBlockDescription.h"

namespace QelGame
{

namespace
{

// One bit per yes or no property, so that a row can combine them: Dirt's kTotalFilled | kBlockSnow
// is 1 + 16 = 17, and Wood's four flags give 1 + 2 + 4 + 16 = 23. A new flag needs a bit of its
// own, 32 being the next free one, and its own line in buildBlock, because a bit that is not
// tested there changes nothing.
enum : unsigned { kTotalFilled = 1, kBurnAble = 2, kRenewable = 4, kNoPenShape = 8, kBlockSnow = 16 };

// One builder's values; the defaults are the catalogue's baseline.
struct SBlockRow {
    // Rows made with ORB_BLOCK_BUILDER repeat the macro's first argument here, and blockCatalogue
    // lists the same text again, so a built block's name also finds its catalogue entry. Change
    // the three together. The coloured and electronic rows leave the field empty, because their
    // names are worked out at run time and handed to buildBlock beside the row.
    const char16_t* name = u"";
    // Ends up in setItemName, not setName. It need not be unique or resemble the name: Wood and
    // WoodUser both show Wood, and BoneCorn shows Wheat. Use the name, not this text, to identify
    // a block.
    const char16_t* displayName = u"";
    // When true, the display name is taken letter for letter, as for RedSand, Glass and
    // LeafBigOak. The flag covers the display name only and is read only by the buildBlock
    // overload that takes nothing but a row; the coloured and electronic builders decide about
    // translation themselves.
    bool untranslated = false;
    // Fractions are allowed: Carbon and Cotton cost 0.5. The rows run from 0, for blocks such as
    // Air and TempWater, up to 1000 for VisibleNeutronium.
    float cost = 0;
    // The rows run from 0.01 for the flowers to 1000 for Neutronium. It does not follow the look
    // of a block: Granite weighs 0.5 while Street weighs 9.
    float weight = 0;
    // The rows use 0 and 1 only. Leaves, shrubs, flowers, ferns and similar plants have 0, as do
    // Air, EntityPlaceHolder, TempWater, TempLava and the shared electronic row. The earth, stone,
    // ore and building rows have 1, and so do Ivy, Cactus and Electronic_Wire.
    int iconMode = 0;
    // The rows run from 5, for the heal plants and Electronic_Wire, to 100000 for Neutronium. It
    // is independent of explosionResistance: Neutronium leaves that at the default 4, the same
    // value as Sand with its health of 30.
    float health = 100;
    // Goes to setRegisterMode: 0 for solid blocks such as bricks, walls, concrete and plaster, 1
    // for voxel blocks such as earth, ore, leaves and pottery. It is separate from the
    // BlockRegistration value in the catalogue: Brick has type 0 and Sand type 1, and both are
    // listed there as BlockRegistration::block.
    int type = 1;
    // The physics material. Each name that is given starts with an exclamation mark, which is part
    // of the text. EntityPlaceHolder, ShrubDeadSmall, Electronic_Wire and the electronic row give
    // an empty one. It need not match the block's own name: Gravel and ClayWall use !dirt, Cotton
    // uses !stone.
    const char16_t* generalMaterial = u"";
    // The number of the tool profile that applyToolProfile writes into the description. Blocks
    // share profiles, so a change to one profile reaches each row that names it: 13 serves both
    // Dirt and Snow, 3 serves DiamondOre as well as Cotton. The default 4 is also what the two
    // Neutronium rows, EntityPlaceHolder and the electronic row ask for by name.
    int profile = 4;
    // A sum of the bits above; a bit left out is written as false, not left at the description's
    // own default. Shrubs, flowers and ferns go without kTotalFilled, whereas the leaf blocks
    // carry it together with kNoPenShape, so neither of the two bits implies the other.
    unsigned flags = 0;
    // Reaches setItemDescription as written: the untranslated flag has no bearing on it and the
    // row overload does not pass it through translated. The electronic blocks do have a translated
    // description, but createBlockElectronic supplies that text beside the row.
    const char16_t* itemDescription = u"";
    // Null: the name.
    const char16_t* icon = nullptr;
    // True unless a row says otherwise. Coal, Petroleum and the nine ores switch it off, and all
    // of these are listed as BlockRegistration::resource. The reverse does not hold: Granite and
    // Sulfur are resources too and stay placeable.
    bool placeAble = true;
    // Set for Leafs and for the leaves that belong to a kind of tree, from LeafOak to
    // LeafSmallPalmTree. Leaf, Leaf1_2 and Leaf1_3 keep false although they carry the same flags
    // as Leafs, so the value cannot be derived from the flags.
    bool deleteOnPickUp = false;
    // Goes to setElectronicContact. Only the row shared by the electronic parts sets it;
    // Electronic_Wire has a row of its own and keeps false.
    bool entityBlock = false;
    // The rows above zero are exactly those listed as BlockRegistration::resource, from 0.1 for
    // Coal to 5 for DiamondOre. Smelted or placed materials such as Iron and Gold keep 0.
    float experience = 0;
    // Rows that differ stay close to the default: Sulfur, Farberwaid, Schlehdorn and CottonPlant
    // have 3, Gold, Copper, Titan, Carbon and Cotton have 5, Limestone and Iron have 6.
    float explosionResistance = 4;
    // The first of four fire values. Each row that sets one of the four also carries kBurnAble,
    // but the reverse is not needed: Sulfur and Cotton burn with the defaults alone. Snow and Ice
    // stand out with 16, against 2 to 4 for wood, planks and leaves.
    int fireIncrease = 1;
    // A chance, so it stays between 0 and 1. Coal has the lowest value with 0.2 and Petroleum
    // follows with 0.25; wood, leaves and shrubs use 1, as do Snow and Ice.
    float fireGrowChance = 0.5f;
    // Also a chance between 0 and 1. Cactus is the only row that sets it, to 0.8; a block that
    // burns with the default keeps 0.
    float fireExtinguishChance = 0;
    // Zero is a meaningful value and not the same as leaving the field out: Snow and Ice set 0,
    // while Cactus, Petroleum, Sulfur and Cotton leave it out and get 1. Wood, planks and leaves
    // use 2, Coal uses 3.
    int fireSpread = 1;
    // Six rows lower it to 2: Dirt, Limestone, IronOre, GoldOre, Iron and Gold. The others keep 4,
    // including the remaining ores.
    int heatDecrease = 4;
    // The values that rows give match the first number of another catalogue entry: Limestone's 144
    // is Lime, IronOre's 149 is Iron, GoldOre's 150 is Gold and WoodUser's 21 is Coal. Renumbering
    // one of those entries means changing the row that points to it as well, since nothing here
    // ties the two together.
    int smeltingResult = 37;
    // Belongs to smeltingResult and is set together with it. Limestone and WoodUser use 0.5;
    // IronOre and GoldOre write out 0.25, which equals the default, so a change of the default
    // would not move them.
    float smeltingChance = 0.25f;
};

// Does the work for all builders. The three texts are arguments because the coloured and
// electronic blocks compose theirs at run time, while their rows hold constants only. The row's
// own name, displayName, untranslated and itemDescription are therefore not read here; filling
// them in for a caller of this overload has no effect. The caller receives a new object on each
// call.
CVoxelBlockDescription* buildBlock(const SBlockRow& row, const CQelString& name, const CQelString& itemName,
                                   const CQelString& itemDescription)
{
    // A fresh description for each call, never a shared one, so changing one built block leaves
    // the row and the other descriptions as they are. The pointer is not kept here.
    auto* d = new CVoxelBlockDescription();
    d->setName(name);
    d->setItemName(itemName);
    // Falls back to the name argument and not to row.name. This matters for the electronic and
    // coloured blocks, whose row.name is empty: Electronic_Contact_In still gets an icon of that
    // name.
    d->setPrimaryIcon(row.icon ? CQelString(row.icon) : name);
    // The same for all blocks, as is the help string below: the row has no field for either, so a
    // block that needs one must set it after buildBlock returns.
    d->setSecondaryIcon(CQelString());
    d->setItemDescription(itemDescription);
    d->setHelpString(CQelString());
    d->setCost(row.cost);
    d->setWeight(row.weight);
    d->setIconMode(row.iconMode);
    d->setHealth(row.health);
    // The row calls this type and the description calls it register mode; the number is passed on
    // unchanged and without a range check.
    d->setRegisterMode(row.type);
    // The comparison with zero turns a masked bit into a real bool. For Ice, with flags 1 + 2 + 16
    // = 19, the tests for kTotalFilled, kBurnAble and kBlockSnow come out true, those for
    // kRenewable and kNoPenShape false.
    d->setTotalFilled((row.flags & kTotalFilled) != 0);
    // Fixed for the whole catalogue, TempWater and TempLava included; there is no flag for it.
    d->setCanTakeLiquid(false);
    d->setBurnAble((row.flags & kBurnAble) != 0);
    d->setRenewable((row.flags & kRenewable) != 0);
    // Comes from its own bool and not from the flag bits, because its usual value is true: a bit
    // would have to be named in nearly every row.
    d->setUserPlaceAble(row.placeAble);
    d->setNoPenShape((row.flags & kNoPenShape) != 0);
    d->setBlockSnow((row.flags & kBlockSnow) != 0);
    d->setDeleteOnPickUp(row.deleteOnPickUp);
    // The names differ between row and description: entityBlock on the one side, electronic
    // contact on the other. Search for both when you follow this value.
    d->setElectronicContact(row.entityBlock);
    d->setExperiencePoints(row.experience);
    d->setExplosionResistance(row.explosionResistance);
    // The fire values are copied whether or not the block burns. Stone, without kBurnAble, still
    // gets a grow chance of 0.5 and a spread of 1 next to setBurnAble(false), so a reader of the
    // description has to look at the burnable property first.
    d->setFireIncrease(row.fireIncrease);
    d->setFireGrowChance(row.fireGrowChance);
    d->setFireExtinguishChance(row.fireExtinguishChance);
    d->setFireSpread(row.fireSpread);
    d->setHeatDecrease(row.heatDecrease);
    // Also copied for blocks whose row says nothing about smelting: these get 37 with a chance of
    // 0.25. A row that should differ has to state its own values; leaving the fields out does not
    // mean none.
    d->setSmeltingResult(row.smeltingResult);
    d->setSmeltingChance(row.smeltingChance);
    // Writes into the tool info that the new description already holds, hence the dereference:
    // getToolInfo must not return null for a fresh description. The profile is applied to this one
    // object, so two blocks with the same profile number can be adjusted separately afterwards.
    applyToolProfile(*d->getToolInfo(), row.profile);
    d->setMaterialName(CQelString(row.generalMaterial));
    // Ownership passes to the caller with the raw pointer; nothing in the builders frees it or
    // remembers it.
    return d;
}

// The usual way in, taken by each ORB_BLOCK_BUILDER function: it makes the three texts out of the
// row and leaves the rest to the overload above. Blocks whose texts depend on a colour or a number
// call that overload directly.
CVoxelBlockDescription* buildBlock(const SBlockRow& row)
{
    const CQelString display(row.displayName);
    // The translation is looked up on each build and not once at start-up, because the row holds
    // only the source text. The internal name is never translated, which keeps it fit for lookups.
    // For Brick the call receives Brick, the translated Brick and the plain text A small Brick.
    return buildBlock(row, CQelString(row.name), row.untranslated ? display : translated(display),
                      CQelString(row.itemDescription));
}

// The position is the colour number, and several places count on it. The macro lines at the end of
// the builder list pair each number with a colour name, and in the catalogue the first number is
// 100 plus the position for plaster and 116 plus the position for pottery: Blue, at 3, is 103 and
// 119. White has to stay first, since buildColoured treats 0 as the case without a colour suffix.
// The texts are also part of the block names, so respelling one renames two blocks.
const char16_t* const kColours[16] = {u"White", u"Black",  u"Aqua",   u"Blue",  u"Fuchsia", u"Gray",
                                      u"Green", u"Lime",   u"Maroon", u"Navy",  u"Olive",   u"Purple",
                                      u"Red",   u"Silver", u"Teal",   u"Yellow"};

// Used in three ways: as the start of the block name, as the start of the display name, and as the
// token that ORB_COLOURED_BUILDER pastes together from kKind and its first argument. Renaming the
// constant breaks the macro, and changing the text renames sixteen blocks.
constexpr const char16_t* kKindPlaster = u"Plaster";
// buildColoured recognises pottery by comparing pointers with this constant, not by comparing
// text. Pass the constant itself: another array with the same letters may have a different address
// and would then be built as plaster.
constexpr const char16_t* kKindPottery = u"Pottery";

// Plaster (a solid block) and pottery (a voxel block) of a colour: the
// white ones carry no colour in their display names.
CVoxelBlockDescription* buildColoured(const char16_t* kind, int colour)
{
    // Built on each call and not a static constant like the other rows, because type depends on
    // kind. That is the only value in which plaster and pottery differ; cost, weight, health,
    // material and profile are common to all 32 blocks. The name and display name stay empty here,
    // as the texts are composed below.
    SBlockRow row{.cost = 3,
                  .weight = 1,
                  .iconMode = 1,
                  .health = 100,
                  .type = kind == kKindPottery ? 1 : 0,
                  .generalMaterial = u"!stone",
                  .profile = 1,
                  .flags = kTotalFilled | kBlockSnow};
    // Starts with the bare kind, which is already the full display name for white.
    CQelString display(kind);
    // Colour 0 skips the suffix, so white shows as Plaster while 1 shows as Plaster (Color:
    // Black). The number indexes kColours without a check and must lie in 0 .. 15; the macro lines
    // pass constants that do.
    if (colour != 0)
        display = display + CQelString(u" (Color: ") + CQelString(kColours[colour]) + CQelString(u")");
    // The name carries the colour even for white: kind Pottery with colour 0 gives PotteryWhite,
    // the spelling the catalogue uses, although its display name is just Pottery. The composed
    // text is translated as a whole, so the translation is looked up for Plaster (Color: Black)
    // and not for its parts. The item description is left empty.
    return buildBlock(row, CQelString(kind) + CQelString(kColours[colour]), translated(display), CQelString());
}

} // namespace

// Defines the function createBlock followed by Name. The variadic part lets the commas between the
// designated initialisers through. C++ wants these in the order in which SBlockRow declares its
// fields, so moving a field there stops rows from compiling, while adding one with a default
// leaves them valid. As a static constexpr the row is fixed at compile time and shared by all
// calls; only the description is new each time.
#define ORB_BLOCK_BUILDER(Name, ...)                                                                                   \
    CVoxelBlockDescription* createBlock##Name()                                                                        \
    {                                                                                                                  \
        static constexpr SBlockRow row{__VA_ARGS__};                                                                   \
        return buildBlock(row);                                                                                        \
    }
// Defines createBlock followed by kind and colour, for example createBlockPlasterAqua from
// Plaster, Aqua and 2. Colour only shapes the function name; the block itself is coloured by Index
// alone. The two must agree with kColours, and the compiler does not check it: a wrong Index would
// give a function named after one colour that builds another.
#define ORB_COLOURED_BUILDER(Kind, Colour, Index)                                                                      \
    CVoxelBlockDescription* createBlock##Kind##Colour()                                                                \
    {                                                                                                                  \
        return buildColoured(kKind##Kind, Index);                                                                      \
    }

// A row read in full: Dirt has cost 1, weight 0.5, health 50, tool profile 13 and flags 17, and
// lowers heatDecrease from 4 to 2. All it leaves out comes from SBlockRow: it can be placed, gives
// no experience, has an explosion resistance of 4 and smelts to 37 with a chance of 0.25. A row
// states only what it wants to differ or to pin down, so a changed default reaches each row that
// is silent about that field. A new block needs a row here and an entry in blockCatalogue; without
// the entry findBlockCatalogueEntry does not know it.
ORB_BLOCK_BUILDER(Dirt, .name = u"Dirt", .displayName = u"Dirt", .cost = 1, .weight = 0.5f, .iconMode = 1, .health = 50,
                  .type = 1, .generalMaterial = u"!dirt", .profile = 13, .flags = kTotalFilled | kBlockSnow,
                  .itemDescription = u"-", .heatDecrease = 2)
ORB_BLOCK_BUILDER(Stone, .name = u"Stone", .displayName = u"Stone", .cost = 5, .weight = 3, .iconMode = 1,
                  .health = 150, .type = 1, .generalMaterial = u"!stone", .profile = 15,
                  .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(Stones, .name = u"Stones", .displayName = u"Stones", .cost = 4, .weight = 5, .iconMode = 1,
                  .health = 100, .type = 1, .generalMaterial = u"!stone", .profile = 18,
                  .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(Street, .name = u"Street", .displayName = u"Street", .cost = 5, .weight = 9, .iconMode = 1,
                  .health = 200, .type = 0, .generalMaterial = u"!stone", .profile = 5,
                  .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(Sand, .name = u"Sand", .displayName = u"Sand", .cost = 2, .weight = 2, .iconMode = 1, .health = 30,
                  .type = 1, .generalMaterial = u"!sand", .profile = 14, .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(RedSand, .name = u"RedSand", .displayName = u"Red Sand", .untranslated = true, .cost = 2, .weight = 2,
                  .iconMode = 1, .health = 40, .type = 1, .generalMaterial = u"!sand", .profile = 14,
                  .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(Gravel, .name = u"Gravel", .displayName = u"Gravel", .cost = 5, .weight = 1, .iconMode = 1,
                  .health = 40, .type = 1, .generalMaterial = u"!dirt", .profile = 23,
                  .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(Clay, .name = u"Clay", .displayName = u"Clay", .cost = 2, .weight = 1, .iconMode = 1, .health = 80,
                  .type = 1, .generalMaterial = u"!dirt", .profile = 20, .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(Snow, .name = u"Snow", .displayName = u"Snow", .cost = 2, .weight = 0.5f, .iconMode = 1, .health = 50,
                  .type = 1, .generalMaterial = u"!snow", .profile = 13, .flags = kTotalFilled | kBurnAble | kBlockSnow,
                  .fireIncrease = 16, .fireGrowChance = 1, .fireSpread = 0)
ORB_BLOCK_BUILDER(Ice, .name = u"Ice", .displayName = u"Ice", .cost = 1, .weight = 5, .iconMode = 1, .health = 300,
                  .type = 1, .generalMaterial = u"!ice", .profile = 5, .flags = kTotalFilled | kBurnAble | kBlockSnow,
                  .fireIncrease = 16, .fireGrowChance = 1, .fireSpread = 0)
ORB_BLOCK_BUILDER(Barkdust, .name = u"Barkdust", .displayName = u"Barkdust", .cost = 2, .weight = 0.25f, .iconMode = 1,
                  .health = 70, .type = 1, .generalMaterial = u"!dirt", .profile = 21,
                  .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(Ivy, .name = u"Ivy", .displayName = u"Ivy", .cost = 4, .weight = 2, .iconMode = 1, .health = 40,
                  .type = 1, .generalMaterial = u"!leaf", .profile = 1, .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(Granite, .name = u"Granite", .displayName = u"Granite", .cost = 15, .weight = 0.5f, .iconMode = 1,
                  .health = 250, .type = 1, .generalMaterial = u"!stone", .profile = 5,
                  .flags = kTotalFilled | kBlockSnow, .itemDescription = u"-", .experience = 0.25f)
ORB_BLOCK_BUILDER(Sandstone, .name = u"Sandstone", .displayName = u"Sandstone", .cost = 7, .weight = 0.5f,
                  .iconMode = 1, .health = 200, .type = 1, .generalMaterial = u"!stone", .profile = 5,
                  .flags = kTotalFilled | kBlockSnow, .itemDescription = u"-")
ORB_BLOCK_BUILDER(Limestone, .name = u"Limestone", .displayName = u"Lime stone", .cost = 3, .weight = 5, .iconMode = 1,
                  .health = 120, .type = 1, .generalMaterial = u"!stone", .profile = 8,
                  .flags = kTotalFilled | kBlockSnow, .explosionResistance = 6, .heatDecrease = 2,
                  .smeltingResult = 144, .smeltingChance = 0.5f)
ORB_BLOCK_BUILDER(Lime, .name = u"Lime", .displayName = u"Lime", .cost = 10, .weight = 3, .iconMode = 1, .health = 40,
                  .type = 1, .generalMaterial = u"!stone", .profile = 8, .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(Neutronium, .name = u"Neutronium", .displayName = u"Neutronium", .cost = 500, .weight = 1000,
                  .iconMode = 1, .health = 100000, .type = 1, .generalMaterial = u"!stone", .profile = 4,
                  .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(VisibleNeutronium, .name = u"VisibleNeutronium", .displayName = u"Visible Neutronium", .cost = 1000,
                  .weight = 2, .iconMode = 1, .health = 20000, .type = 1, .generalMaterial = u"!stone", .profile = 4,
                  .flags = kTotalFilled | kBlockSnow, .itemDescription = u"This should not be visible in your inventar")
ORB_BLOCK_BUILDER(Air, .name = u"Air", .displayName = u"Air", .cost = 0, .weight = 1, .iconMode = 0, .health = 100,
                  .type = 1, .generalMaterial = u"!water", .profile = 6, .flags = kTotalFilled | kNoPenShape,
                  .itemDescription = u"You should not see this in your inventar!")
ORB_BLOCK_BUILDER(EntityPlaceHolder, .name = u"EntityPlaceHolder", .displayName = u"EntityPlaceHolder", .cost = 0,
                  .weight = 1, .iconMode = 0, .health = 100, .type = 1, .generalMaterial = u"", .profile = 4,
                  .flags = kTotalFilled | kNoPenShape, .itemDescription = u"Stop it cheater!")
ORB_BLOCK_BUILDER(TempWater, .name = u"TempWater", .displayName = u"InfiniteWater", .cost = 0, .weight = 1,
                  .iconMode = 0, .health = 100, .type = 1, .generalMaterial = u"!water", .profile = 6,
                  .flags = kTotalFilled)
ORB_BLOCK_BUILDER(TempLava, .name = u"TempLava", .displayName = u"TempLava", .cost = 0, .weight = 1, .iconMode = 0,
                  .health = 100, .type = 1, .generalMaterial = u"!lava", .profile = 6,
                  .flags = kTotalFilled | kNoPenShape, .itemDescription = u"Do not place this!")
ORB_BLOCK_BUILDER(Brick, .name = u"Brick", .displayName = u"Brick", .cost = 10, .weight = 0.5f, .iconMode = 1,
                  .health = 200, .type = 0, .generalMaterial = u"!stone", .profile = 10,
                  .flags = kTotalFilled | kBlockSnow, .itemDescription = u"A small Brick")
ORB_BLOCK_BUILDER(BrickStone, .name = u"BrickStone", .displayName = u"Stone Brick", .cost = 10, .weight = 2,
                  .iconMode = 1, .health = 300, .type = 0, .generalMaterial = u"!stone", .profile = 10,
                  .flags = kTotalFilled | kBlockSnow, .itemDescription = u"Bricks out of stone")
ORB_BLOCK_BUILDER(BrickRound, .name = u"BrickRound", .displayName = u"Round Bricks", .cost = 10, .weight = 2,
                  .iconMode = 1, .health = 300, .type = 0, .generalMaterial = u"!stone", .profile = 10,
                  .flags = kTotalFilled | kBlockSnow, .itemDescription = u"Round bricks out of stone")
ORB_BLOCK_BUILDER(Planks, .name = u"Planks", .displayName = u"Planks", .cost = 15, .weight = 0.25f, .iconMode = 1,
                  .health = 80, .type = 0, .generalMaterial = u"!wood", .profile = 11,
                  .flags = kTotalFilled | kBurnAble | kRenewable | kBlockSnow, .fireIncrease = 4,
                  .fireGrowChance = 0.8f, .fireSpread = 2)
ORB_BLOCK_BUILDER(Glass, .name = u"Glass", .displayName = u"Glass", .untranslated = true, .cost = 15, .weight = 0.25f,
                  .iconMode = 1, .health = 80, .type = 0, .generalMaterial = u"!glass", .profile = 11,
                  .flags = kTotalFilled | kBurnAble | kBlockSnow, .fireIncrease = 4, .fireGrowChance = 0.8f,
                  .fireSpread = 2)
ORB_BLOCK_BUILDER(Grid, .name = u"Grid", .displayName = u"Grid", .cost = 4, .weight = 0.25f, .iconMode = 1,
                  .health = 150, .type = 0, .generalMaterial = u"!iron", .profile = 7,
                  .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(GridCoarse, .name = u"GridCoarse", .displayName = u"Coarse Grid", .untranslated = true, .cost = 4,
                  .weight = 0.25f, .iconMode = 1, .health = 150, .type = 0, .generalMaterial = u"!iron", .profile = 7,
                  .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(Grate, .name = u"Grate", .displayName = u"Grate", .untranslated = true, .cost = 4, .weight = 0.25f,
                  .iconMode = 1, .health = 150, .type = 0, .generalMaterial = u"!iron", .profile = 7,
                  .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(GrateCoarse, .name = u"GrateCoarse", .displayName = u"Coarse Grate", .untranslated = true, .cost = 4,
                  .weight = 0.25f, .iconMode = 1, .health = 150, .type = 0, .generalMaterial = u"!iron", .profile = 7,
                  .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(Railing, .name = u"Railing", .displayName = u"Railing", .untranslated = true, .cost = 4,
                  .weight = 0.25f, .iconMode = 1, .health = 150, .type = 0, .generalMaterial = u"!iron", .profile = 7,
                  .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(Fence, .name = u"Fence", .displayName = u"Fence", .untranslated = true, .cost = 4, .weight = 0.25f,
                  .iconMode = 1, .health = 150, .type = 0, .generalMaterial = u"!iron", .profile = 7,
                  .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(Concrete, .name = u"Concrete", .displayName = u"Concrete", .cost = 30, .weight = 0.5f, .iconMode = 1,
                  .health = 500, .type = 0, .generalMaterial = u"!concrete", .profile = 16,
                  .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(SteelConcrete, .name = u"SteelConcrete", .displayName = u"SteelConcrete", .cost = 10, .weight = 1,
                  .iconMode = 1, .health = 1000, .type = 0, .generalMaterial = u"!concrete", .profile = 17,
                  .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(CobbleStone, .name = u"CobbleStone", .displayName = u"CobbleStone", .cost = 2, .weight = 0.6f,
                  .iconMode = 1, .health = 150, .type = 0, .generalMaterial = u"!stone", .profile = 5,
                  .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(ClayWall, .name = u"ClayWall", .displayName = u"Clay Wall", .cost = 3, .weight = 1, .iconMode = 1,
                  .health = 150, .type = 0, .generalMaterial = u"!dirt", .profile = 12,
                  .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(StoneWall, .name = u"StoneWall", .displayName = u"Stone Wall", .cost = 10, .weight = 3, .iconMode = 1,
                  .health = 250, .type = 0, .generalMaterial = u"!stone", .profile = 12,
                  .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(Sandwall, .name = u"Sandwall", .displayName = u"Sandwall", .cost = 7, .weight = 5, .iconMode = 1,
                  .health = 150, .type = 0, .generalMaterial = u"!stone", .profile = 5,
                  .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(GraniteWall, .name = u"GraniteWall", .displayName = u"Granite Wall", .untranslated = true, .cost = 15,
                  .weight = 0.5f, .iconMode = 1, .health = 300, .type = 0, .generalMaterial = u"!stone", .profile = 5,
                  .flags = kTotalFilled | kBlockSnow, .itemDescription = u"-")
ORB_BLOCK_BUILDER(SandstoneWall, .name = u"SandstoneWall", .displayName = u"SandstoneWall", .untranslated = true,
                  .cost = 7, .weight = 0.23f, .iconMode = 1, .health = 200, .type = 0, .generalMaterial = u"!stone",
                  .profile = 5, .flags = kTotalFilled | kBlockSnow, .itemDescription = u"-")
ORB_BLOCK_BUILDER(MetalFloor, .name = u"MetalFloor", .displayName = u"Metal Floor", .cost = 4, .weight = 1,
                  .iconMode = 1, .health = 300, .type = 0, .generalMaterial = u"!iron", .profile = 1,
                  .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(Tiles, .name = u"Tiles", .displayName = u"Tiles", .cost = 4, .weight = 0.5f, .iconMode = 1,
                  .health = 150, .type = 0, .generalMaterial = u"!stone", .profile = 1,
                  .flags = kTotalFilled | kBlockSnow)
ORB_BLOCK_BUILDER(Coal, .name = u"Coal", .displayName = u"Coal", .cost = 1, .weight = 1, .iconMode = 1, .health = 120,
                  .type = 1, .generalMaterial = u"!stone", .profile = 19,
                  .flags = kTotalFilled | kBurnAble | kRenewable | kBlockSnow, .placeAble = false, .experience = 0.1f,
                  .fireGrowChance = 0.2f, .fireSpread = 3)
ORB_BLOCK_BUILDER(IronOre, .name = u"IronOre", .displayName = u"Iron Ore", .cost = 5, .weight = 3, .iconMode = 1,
                  .health = 200, .type = 1, .generalMaterial = u"!stone", .profile = 8,
                  .flags = kTotalFilled | kBlockSnow, .itemDescription = u"-", .placeAble = false, .experience = 2,
                  .heatDecrease = 2, .smeltingResult = 149, .smeltingChance = 0.25f)
ORB_BLOCK_BUILDER(GoldOre, .name = u"GoldOre", .displayName = u"Gold Ore", .cost = 5, .weight = 3, .iconMode = 1,
                  .health = 150, .type = 1, .generalMaterial = u"!stone", .profile = 3,
                  .flags = kTotalFilled | kBlockSnow, .itemDescription = u"-", .placeAble = false, .experience = 4,
                  .heatDecrease = 2, .smeltingResult = 150, .smeltingChance = 0.25f)
ORB_BLOCK_BUILDER(DiamondOre, .name = u"DiamondOre", .displayName = u"Diamond Ore", .cost = 50, .weight = 5,
                  .iconMode = 1, .health = 150, .type = 1, .generalMaterial = u"!stone", .profile = 3,
                  .flags = kTotalFilled | kBlockSnow, .placeAble = false, .experience = 5)
ORB_BLOCK_BUILDER(LithiumOre, .name = u"LithiumOre", .displayName = u"Lithium Ore", .cost = 5, .weight = 5,
                  .iconMode = 1, .health = 100, .type = 1, .generalMaterial = u"!stone", .profile = 3,
                  .flags = kTotalFilled | kBlockSnow, .placeAble = false, .experience = 1)
ORB_BLOCK_BUILDER(ChromOre, .name = u"ChromOre", .displayName = u"Chrom Ore", .cost = 5, .weight = 5, .iconMode = 1,
                  .health = 100, .type = 1, .generalMaterial = u"!stone", .profile = 3,
                  .flags = kTotalFilled | kBlockSnow, .placeAble = false, .experience = 1)
ORB_BLOCK_BUILDER(CopperOre, .name = u"CopperOre", .displayName = u"Copper Ore", .cost = 5, .weight = 5, .iconMode = 1,
                  .health = 100, .type = 1, .generalMaterial = u"!stone", .profile = 3,
                  .flags = kTotalFilled | kBlockSnow, .placeAble = false, .experience = 1)
ORB_BLOCK_BUILDER(AluOre, .name = u"AluOre", .displayName = u"Alu Ore", .cost = 5, .weight = 5, .iconMode = 1,
                  .health = 100, .type = 1, .generalMaterial = u"!stone", .profile = 3,
                  .flags = kTotalFilled | kBlockSnow, .placeAble = false, .experience = 1)
ORB_BLOCK_BUILDER(SiliconOre, .name = u"SiliconOre", .displayName = u"Silicon Ore", .cost = 5, .weight = 5,
                  .iconMode = 1, .health = 80, .type = 1, .generalMaterial = u"!stone", .profile = 3,
                  .flags = kTotalFilled | kBlockSnow, .placeAble = false, .experience = 1)
ORB_BLOCK_BUILDER(TitanOre, .name = u"TitanOre", .displayName = u"Titan Ore", .cost = 15, .weight = 7, .iconMode = 1,
                  .health = 200, .type = 1, .generalMaterial = u"!stone", .profile = 3,
                  .flags = kTotalFilled | kBlockSnow, .placeAble = false, .experience = 2)
ORB_BLOCK_BUILDER(Petroleum, .name = u"Petroleum", .displayName = u"Petroleum", .cost = 5, .weight = 0.25f,
                  .iconMode = 1, .health = 80, .type = 1, .generalMaterial = u"!stone", .profile = 3,
                  .flags = kTotalFilled | kBurnAble | kBlockSnow, .itemDescription = u"-", .placeAble = false,
                  .experience = 0.5f, .fireGrowChance = 0.25f)
ORB_BLOCK_BUILDER(Sulfur, .name = u"Sulfur", .displayName = u"Sulfur", .cost = 15, .weight = 0.25f, .iconMode = 1,
                  .health = 20, .type = 1, .generalMaterial = u"!stone", .profile = 8,
                  .flags = kTotalFilled | kBurnAble | kBlockSnow, .experience = 0.2f, .explosionResistance = 3)
ORB_BLOCK_BUILDER(Iron, .name = u"Iron", .displayName = u"Iron", .cost = 5, .weight = 2, .iconMode = 1, .health = 200,
                  .type = 1, .generalMaterial = u"!stone", .profile = 8, .flags = kTotalFilled | kBlockSnow,
                  .explosionResistance = 6, .heatDecrease = 2)
ORB_BLOCK_BUILDER(Gold, .name = u"Gold", .displayName = u"Gold", .cost = 15, .weight = 3, .iconMode = 1, .health = 150,
                  .type = 1, .generalMaterial = u"!stone", .profile = 3, .flags = kTotalFilled | kBlockSnow,
                  .explosionResistance = 5, .heatDecrease = 2)
ORB_BLOCK_BUILDER(Copper, .name = u"Copper", .displayName = u"Copper", .cost = 5, .weight = 3, .iconMode = 1,
                  .health = 40, .type = 1, .generalMaterial = u"!stone", .profile = 3,
                  .flags = kTotalFilled | kBlockSnow, .explosionResistance = 5)
ORB_BLOCK_BUILDER(Titan, .name = u"Titan", .displayName = u"Titan", .cost = 8, .weight = 4, .iconMode = 1,
                  .health = 300, .type = 1, .generalMaterial = u"!stone", .profile = 3,
                  .flags = kTotalFilled | kBlockSnow, .explosionResistance = 5)
ORB_BLOCK_BUILDER(Carbon, .name = u"Carbon", .displayName = u"Carbon", .cost = 0.5f, .weight = 1, .iconMode = 1,
                  .health = 100, .type = 1, .generalMaterial = u"!stone", .profile = 3,
                  .flags = kTotalFilled | kRenewable | kBlockSnow, .explosionResistance = 5)
ORB_BLOCK_BUILDER(RedColor, .name = u"RedColor", .displayName = u"Red color", .cost = 20, .weight = 0.1f, .iconMode = 1,
                  .health = 10, .type = 0, .generalMaterial = u"!stone", .profile = 5,
                  .flags = kTotalFilled | kRenewable | kBlockSnow)
ORB_BLOCK_BUILDER(GreenColor, .name = u"GreenColor", .displayName = u"Green color", .cost = 20, .weight = 0.1f,
                  .iconMode = 1, .health = 10, .type = 0, .generalMaterial = u"!stone", .profile = 5,
                  .flags = kTotalFilled | kRenewable | kBlockSnow)
ORB_BLOCK_BUILDER(BlueColor, .name = u"BlueColor", .displayName = u"Blue color", .cost = 20, .weight = 0.1f,
                  .iconMode = 1, .health = 10, .type = 0, .generalMaterial = u"!stone", .profile = 5,
                  .flags = kTotalFilled | kRenewable | kBlockSnow)
ORB_BLOCK_BUILDER(BlackColor, .name = u"BlackColor", .displayName = u"Black color", .cost = 20, .weight = 0.2f,
                  .iconMode = 1, .health = 10, .type = 0, .generalMaterial = u"!stone", .profile = 5,
                  .flags = kTotalFilled | kRenewable | kBlockSnow)
ORB_BLOCK_BUILDER(Indigo, .name = u"Indigo", .displayName = u"Indigo", .cost = 10, .weight = 1, .iconMode = 1,
                  .health = 30, .type = 1, .generalMaterial = u"!stone", .profile = 5,
                  .flags = kTotalFilled | kRenewable | kBlockSnow)
ORB_BLOCK_BUILDER(Cotton, .name = u"Cotton", .displayName = u"Cotton", .cost = 0.5f, .weight = 1, .iconMode = 1,
                  .health = 100, .type = 1, .generalMaterial = u"!stone", .profile = 3,
                  .flags = kTotalFilled | kBurnAble | kRenewable | kBlockSnow, .explosionResistance = 5)
ORB_BLOCK_BUILDER(Wood, .name = u"Wood", .displayName = u"Wood", .cost = 5, .weight = 1, .iconMode = 1, .health = 120,
                  .type = 1, .generalMaterial = u"!woodnatural", .profile = 9,
                  .flags = kTotalFilled | kBurnAble | kRenewable | kBlockSnow, .fireIncrease = 2, .fireGrowChance = 1,
                  .fireSpread = 2)
ORB_BLOCK_BUILDER(PalmTreeWood, .name = u"PalmTreeWood", .displayName = u"Palm Tree Wood", .cost = 5, .weight = 1,
                  .iconMode = 1, .health = 160, .type = 1, .generalMaterial = u"!woodnatural", .profile = 9,
                  .flags = kTotalFilled | kBurnAble | kRenewable | kBlockSnow, .fireIncrease = 3, .fireGrowChance = 1,
                  .fireSpread = 2)
ORB_BLOCK_BUILDER(WoodUser, .name = u"WoodUser", .displayName = u"Wood", .cost = 5, .weight = 1, .iconMode = 1,
                  .health = 120, .type = 1, .generalMaterial = u"!wood", .profile = 9,
                  .flags = kTotalFilled | kBurnAble | kRenewable | kBlockSnow, .itemDescription = u"-",
                  .fireIncrease = 2, .fireGrowChance = 1, .fireSpread = 2, .smeltingResult = 21, .smeltingChance = 0.5f)
ORB_BLOCK_BUILDER(Cactus, .name = u"Cactus", .displayName = u"Cactus", .cost = 5, .weight = 1, .iconMode = 1,
                  .health = 80, .type = 1, .generalMaterial = u"!leafforest", .profile = 9,
                  .flags = kTotalFilled | kBurnAble | kRenewable | kBlockSnow, .fireIncrease = 2,
                  .fireExtinguishChance = 0.8f)
ORB_BLOCK_BUILDER(Leafs, .name = u"Leafs", .displayName = u"Leafs", .cost = 1, .weight = 1, .iconMode = 0, .health = 10,
                  .type = 1, .generalMaterial = u"!leafforest", .profile = 6,
                  .flags = kTotalFilled | kBurnAble | kRenewable | kNoPenShape | kBlockSnow, .deleteOnPickUp = true,
                  .fireIncrease = 2, .fireGrowChance = 1, .fireSpread = 2)
ORB_BLOCK_BUILDER(Leaf, .name = u"Leaf", .displayName = u"Leaf", .cost = 1, .weight = 1, .iconMode = 0, .health = 10,
                  .type = 1, .generalMaterial = u"!leaf", .profile = 6,
                  .flags = kTotalFilled | kBurnAble | kRenewable | kNoPenShape | kBlockSnow, .fireIncrease = 2,
                  .fireGrowChance = 1, .fireSpread = 2)
ORB_BLOCK_BUILDER(Leaf1_2, .name = u"Leaf1_2", .displayName = u"Leaf1_2", .cost = 1, .weight = 1, .iconMode = 0,
                  .health = 10, .type = 1, .generalMaterial = u"!leaf", .profile = 6,
                  .flags = kTotalFilled | kBurnAble | kRenewable | kNoPenShape | kBlockSnow, .fireIncrease = 2,
                  .fireGrowChance = 1, .fireSpread = 2)
ORB_BLOCK_BUILDER(Leaf1_3, .name = u"Leaf1_3", .displayName = u"Leaf1_3", .cost = 1, .weight = 1, .iconMode = 0,
                  .health = 10, .type = 1, .generalMaterial = u"!leaf", .profile = 6,
                  .flags = kTotalFilled | kBurnAble | kRenewable | kNoPenShape | kBlockSnow, .fireIncrease = 2,
                  .fireGrowChance = 1, .fireSpread = 2)
ORB_BLOCK_BUILDER(LeafOak, .name = u"LeafOak", .displayName = u"Leaf Oak", .cost = 1, .weight = 1, .iconMode = 0,
                  .health = 30, .type = 1, .generalMaterial = u"!leafforest", .profile = 2,
                  .flags = kTotalFilled | kBurnAble | kRenewable | kNoPenShape | kBlockSnow, .deleteOnPickUp = true,
                  .fireIncrease = 2, .fireGrowChance = 1, .fireSpread = 2)
ORB_BLOCK_BUILDER(LeafBigOak, .name = u"LeafBigOak", .displayName = u"Leaf Big Oak", .untranslated = true, .cost = 1,
                  .weight = 1, .iconMode = 0, .health = 30, .type = 1, .generalMaterial = u"!leafforest", .profile = 2,
                  .flags = kTotalFilled | kBurnAble | kRenewable | kNoPenShape | kBlockSnow, .deleteOnPickUp = true,
                  .fireIncrease = 2, .fireGrowChance = 1, .fireSpread = 2)
ORB_BLOCK_BUILDER(LeafBeech, .name = u"LeafBeech", .displayName = u"Leaf Beech", .cost = 1, .weight = 1, .iconMode = 0,
                  .health = 30, .type = 1, .generalMaterial = u"!leafforest", .profile = 2,
                  .flags = kTotalFilled | kBurnAble | kRenewable | kNoPenShape | kBlockSnow, .deleteOnPickUp = true,
                  .fireIncrease = 2, .fireGrowChance = 1, .fireSpread = 2)
ORB_BLOCK_BUILDER(LeafBigBeech, .name = u"LeafBigBeech", .displayName = u"Leaf Big Beech", .untranslated = true,
                  .cost = 1, .weight = 1, .iconMode = 0, .health = 30, .type = 1, .generalMaterial = u"!leafforest",
                  .profile = 2, .flags = kTotalFilled | kBurnAble | kRenewable | kNoPenShape | kBlockSnow,
                  .deleteOnPickUp = true, .fireIncrease = 2, .fireGrowChance = 1, .fireSpread = 2)
ORB_BLOCK_BUILDER(LeafSavanna, .name = u"LeafSavanna", .displayName = u"Savanna Tree", .untranslated = true, .cost = 1,
                  .weight = 1, .iconMode = 0, .health = 30, .type = 1, .generalMaterial = u"!leafforest", .profile = 2,
                  .flags = kTotalFilled | kBurnAble | kRenewable | kNoPenShape | kBlockSnow, .deleteOnPickUp = true,
                  .fireIncrease = 2, .fireGrowChance = 1, .fireSpread = 2)
ORB_BLOCK_BUILDER(LeafFir, .name = u"LeafFir", .displayName = u"Leaf Fir", .cost = 1, .weight = 1, .iconMode = 0,
                  .health = 30, .type = 1, .generalMaterial = u"!leafforest", .profile = 2,
                  .flags = kTotalFilled | kBurnAble | kRenewable | kNoPenShape | kBlockSnow, .deleteOnPickUp = true,
                  .fireIncrease = 2, .fireGrowChance = 1, .fireSpread = 2)
ORB_BLOCK_BUILDER(LeafPalmTree, .name = u"LeafPalmTree", .displayName = u"Leaf Palm Tree", .cost = 1, .weight = 1,
                  .iconMode = 0, .health = 30, .type = 1, .generalMaterial = u"!leafforest", .profile = 2,
                  .flags = kTotalFilled | kBurnAble | kRenewable | kNoPenShape | kBlockSnow, .deleteOnPickUp = true,
                  .fireIncrease = 2, .fireGrowChance = 1, .fireSpread = 2)
ORB_BLOCK_BUILDER(LeafSmallPalmTree, .name = u"LeafSmallPalmTree", .displayName = u"Leaf Small Palm Tree", .cost = 1,
                  .weight = 1, .iconMode = 0, .health = 30, .type = 1, .generalMaterial = u"!leafforest", .profile = 2,
                  .flags = kTotalFilled | kBurnAble | kRenewable | kNoPenShape | kBlockSnow, .deleteOnPickUp = true,
                  .fireIncrease = 2, .fireGrowChance = 1, .fireSpread = 2)
ORB_BLOCK_BUILDER(ShrubDead, .name = u"ShrubDead", .displayName = u"Shrub Dead", .cost = 1, .weight = 1, .iconMode = 0,
                  .health = 10, .type = 1, .generalMaterial = u"!leaf", .profile = 2,
                  .flags = kBurnAble | kNoPenShape | kBlockSnow, .fireIncrease = 2, .fireGrowChance = 1,
                  .fireSpread = 2)
ORB_BLOCK_BUILDER(ShrubDeadSmall, .name = u"ShrubDeadSmall", .displayName = u"Shrub Dead Small", .cost = 1, .weight = 1,
                  .iconMode = 0, .health = 10, .type = 1, .generalMaterial = u"", .profile = 2,
                  .flags = kBurnAble | kNoPenShape | kBlockSnow, .fireIncrease = 2, .fireGrowChance = 1,
                  .fireSpread = 2)
ORB_BLOCK_BUILDER(Shrub, .name = u"Shrub", .displayName = u"Shrub", .cost = 1, .weight = 1, .iconMode = 0, .health = 15,
                  .type = 1, .generalMaterial = u"!leaf", .profile = 2,
                  .flags = kBurnAble | kRenewable | kNoPenShape | kBlockSnow, .fireIncrease = 2, .fireGrowChance = 1,
                  .fireSpread = 2)
ORB_BLOCK_BUILDER(ShrubSmall, .name = u"ShrubSmall", .displayName = u"ShrubSmall", .cost = 1, .weight = 1,
                  .iconMode = 0, .health = 15, .type = 1, .generalMaterial = u"!leaf", .profile = 2,
                  .flags = kBurnAble | kRenewable | kNoPenShape | kBlockSnow, .fireIncrease = 2, .fireGrowChance = 1,
                  .fireSpread = 2)
ORB_BLOCK_BUILDER(ShrubSmaller, .name = u"ShrubSmaller", .displayName = u"ShrubSmaller", .cost = 1, .weight = 1,
                  .iconMode = 0, .health = 15, .type = 1, .generalMaterial = u"!leaf", .profile = 2,
                  .flags = kBurnAble | kRenewable | kNoPenShape | kBlockSnow, .fireIncrease = 2, .fireGrowChance = 1,
                  .fireSpread = 2)
ORB_BLOCK_BUILDER(ShrubBig, .name = u"ShrubBig", .displayName = u"Shrub Big", .cost = 1, .weight = 1, .iconMode = 0,
                  .health = 20, .type = 1, .generalMaterial = u"!leaf", .profile = 2,
                  .flags = kBurnAble | kRenewable | kNoPenShape | kBlockSnow, .itemDescription = u"-",
                  .fireIncrease = 2, .fireGrowChance = 1, .fireSpread = 2)
ORB_BLOCK_BUILDER(TropicalPlant1, .name = u"TropicalPlant1", .displayName = u"Tropical Plant 1", .cost = 2,
                  .weight = 0.5f, .iconMode = 0, .health = 10, .type = 1, .generalMaterial = u"!leaf", .profile = 2,
                  .flags = kBurnAble | kRenewable | kNoPenShape | kBlockSnow, .fireIncrease = 2, .fireGrowChance = 1,
                  .fireSpread = 2)
ORB_BLOCK_BUILDER(TropicalPlant2, .name = u"TropicalPlant2", .displayName = u"Tropical Plant 2", .cost = 3,
                  .weight = 0.5f, .iconMode = 0, .health = 10, .type = 1, .generalMaterial = u"!leaf", .profile = 2,
                  .flags = kBurnAble | kRenewable | kNoPenShape | kBlockSnow, .fireIncrease = 2, .fireGrowChance = 1,
                  .fireSpread = 2)
ORB_BLOCK_BUILDER(TropicalPlant3, .name = u"TropicalPlant3", .displayName = u"Tropical Plant 3", .cost = 3,
                  .weight = 0.5f, .iconMode = 0, .health = 10, .type = 1, .generalMaterial = u"!leaf", .profile = 2,
                  .flags = kBurnAble | kRenewable | kNoPenShape | kBlockSnow, .fireIncrease = 2, .fireGrowChance = 1,
                  .fireSpread = 2)
ORB_BLOCK_BUILDER(TropicalPlant4, .name = u"TropicalPlant4", .displayName = u"Tropical Plant 4", .cost = 3,
                  .weight = 0.5f, .iconMode = 0, .health = 20, .type = 1, .generalMaterial = u"!leaf", .profile = 2,
                  .flags = kBurnAble | kRenewable | kNoPenShape | kBlockSnow, .fireIncrease = 2, .fireGrowChance = 1,
                  .fireSpread = 2)
ORB_BLOCK_BUILDER(TropicalPlant5, .name = u"TropicalPlant5", .displayName = u"Tropical Plant 5", .cost = 3,
                  .weight = 0.5f, .iconMode = 0, .health = 30, .type = 1, .generalMaterial = u"!leaf", .profile = 2,
                  .flags = kBurnAble | kRenewable | kNoPenShape | kBlockSnow, .fireIncrease = 2, .fireGrowChance = 1,
                  .fireSpread = 2)
ORB_BLOCK_BUILDER(Flower, .name = u"Flower", .displayName = u"Flower", .cost = 8, .weight = 0.01f, .iconMode = 0,
                  .health = 10, .type = 1, .generalMaterial = u"!leaf", .profile = 2, .flags = kRenewable | kNoPenShape)
ORB_BLOCK_BUILDER(FlowerHeal, .name = u"FlowerHeal", .displayName = u"Flower Heal", .cost = 8, .weight = 0.01f,
                  .iconMode = 0, .health = 10, .type = 1, .generalMaterial = u"!leaf", .profile = 2,
                  .flags = kRenewable | kNoPenShape)
ORB_BLOCK_BUILDER(FlowerRed, .name = u"FlowerRed", .displayName = u"Flower Red", .cost = 8, .weight = 0.01f,
                  .iconMode = 0, .health = 10, .type = 1, .generalMaterial = u"!leaf", .profile = 2,
                  .flags = kRenewable | kNoPenShape)
ORB_BLOCK_BUILDER(FlowerYellow, .name = u"FlowerYellow", .displayName = u"Flower Yellow", .cost = 8, .weight = 0.01f,
                  .iconMode = 0, .health = 10, .type = 1, .generalMaterial = u"!leaf", .profile = 2,
                  .flags = kRenewable | kNoPenShape)
ORB_BLOCK_BUILDER(Fern, .name = u"Fern", .displayName = u"Fern", .cost = 4, .weight = 1, .iconMode = 0, .health = 10,
                  .type = 1, .generalMaterial = u"!leaf", .profile = 2, .flags = kBurnAble | kRenewable | kNoPenShape,
                  .fireIncrease = 2, .fireGrowChance = 1, .fireSpread = 2)
ORB_BLOCK_BUILDER(Fern2, .name = u"Fern2", .displayName = u"Fern 2", .cost = 3, .weight = 1, .iconMode = 0,
                  .health = 10, .type = 1, .generalMaterial = u"!leaf", .profile = 2,
                  .flags = kBurnAble | kRenewable | kNoPenShape, .fireIncrease = 2, .fireGrowChance = 1,
                  .fireSpread = 2)
ORB_BLOCK_BUILDER(FernSun, .name = u"FernSun", .displayName = u"Fern Sun", .cost = 4, .weight = 1, .iconMode = 0,
                  .health = 10, .type = 1, .generalMaterial = u"!leaf", .profile = 2,
                  .flags = kBurnAble | kRenewable | kNoPenShape, .fireIncrease = 2, .fireGrowChance = 1,
                  .fireSpread = 2)
ORB_BLOCK_BUILDER(FernSun2, .name = u"FernSun2", .displayName = u"Fern Sun 2", .cost = 3, .weight = 1, .iconMode = 0,
                  .health = 20, .type = 1, .generalMaterial = u"!leaf", .profile = 2,
                  .flags = kBurnAble | kRenewable | kNoPenShape, .fireIncrease = 2, .fireGrowChance = 1,
                  .fireSpread = 2)
ORB_BLOCK_BUILDER(Fungus, .name = u"Fungus", .displayName = u"Fungus", .cost = 12, .weight = 1, .iconMode = 0,
                  .health = 20, .type = 1, .generalMaterial = u"!leaf", .profile = 2, .flags = kRenewable | kNoPenShape)
ORB_BLOCK_BUILDER(LowWaterPlant, .name = u"LowWaterPlant", .displayName = u"Low Water Plant", .cost = 20, .weight = 1,
                  .iconMode = 0, .health = 10, .type = 1, .generalMaterial = u"!leaf", .profile = 2,
                  .flags = kRenewable | kNoPenShape)
ORB_BLOCK_BUILDER(WaterPlant, .name = u"WaterPlant", .displayName = u"Water Plant", .cost = 20, .weight = 1,
                  .iconMode = 0, .health = 10, .type = 1, .generalMaterial = u"!leaf", .profile = 2,
                  .flags = kRenewable | kNoPenShape)
ORB_BLOCK_BUILDER(HealPlant1, .name = u"HealPlant1", .displayName = u"Heal Plant ", .cost = 30, .weight = 1,
                  .iconMode = 0, .health = 5, .type = 1, .generalMaterial = u"!leaf", .profile = 2,
                  .flags = kRenewable | kNoPenShape)
ORB_BLOCK_BUILDER(HealPlant2, .name = u"HealPlant2", .displayName = u"Heal Plant (stronger)", .cost = 45, .weight = 1,
                  .iconMode = 0, .health = 5, .type = 1, .generalMaterial = u"!leaf", .profile = 2,
                  .flags = kRenewable | kNoPenShape)
ORB_BLOCK_BUILDER(HealPlant3, .name = u"HealPlant3", .displayName = u"Heal Root", .cost = 100, .weight = 1,
                  .iconMode = 0, .health = 5, .type = 1, .generalMaterial = u"!leaf", .profile = 2,
                  .flags = kRenewable | kNoPenShape)
ORB_BLOCK_BUILDER(BoneCorn, .name = u"BoneCorn", .displayName = u"Wheat", .cost = 15, .weight = 1, .iconMode = 0,
                  .health = 20, .type = 1, .generalMaterial = u"!leaf", .profile = 2,
                  .flags = kBurnAble | kRenewable | kNoPenShape, .fireIncrease = 2, .fireGrowChance = 1,
                  .fireSpread = 2)
ORB_BLOCK_BUILDER(Farberwaid, .name = u"Farberwaid", .displayName = u"Farberwaid", .cost = 4, .weight = 1,
                  .iconMode = 0, .health = 10, .type = 1, .generalMaterial = u"!leaf", .profile = 6,
                  .flags = kBurnAble | kRenewable | kNoPenShape, .explosionResistance = 3, .fireIncrease = 2,
                  .fireGrowChance = 1, .fireSpread = 2)
ORB_BLOCK_BUILDER(Schlehdorn, .name = u"Schlehdorn", .displayName = u"Schlehdorn", .cost = 4, .weight = 1,
                  .iconMode = 0, .health = 10, .type = 1, .generalMaterial = u"!leaf", .profile = 6,
                  .flags = kBurnAble | kRenewable | kNoPenShape, .explosionResistance = 3, .fireIncrease = 2,
                  .fireGrowChance = 1, .fireSpread = 2)
ORB_BLOCK_BUILDER(VinePlant, .name = u"VinePlant", .displayName = u"Common Grape Vine", .cost = 1, .weight = 1,
                  .iconMode = 0, .health = 10, .type = 1, .generalMaterial = u"!leaf", .profile = 6,
                  .flags = kBurnAble | kRenewable | kNoPenShape, .fireIncrease = 2, .fireGrowChance = 1,
                  .fireSpread = 2)
ORB_BLOCK_BUILDER(CottonPlant, .name = u"CottonPlant", .displayName = u"Cotton Plant", .cost = 12, .weight = 1,
                  .iconMode = 0, .health = 10, .type = 1, .generalMaterial = u"!leaf", .profile = 6,
                  .flags = kBurnAble | kRenewable | kNoPenShape, .explosionResistance = 3, .fireIncrease = 2,
                  .fireGrowChance = 1, .fireSpread = 2)
ORB_BLOCK_BUILDER(Electronic_Wire, .name = u"Electronic_Wire", .displayName = u"Electric Wire", .cost = 0.5f,
                  .weight = 0.5f, .iconMode = 1, .health = 5, .type = 0, .generalMaterial = u"", .profile = 22,
                  .flags = kTotalFilled | kNoPenShape)
ORB_COLOURED_BUILDER(Plaster, White, 0)
ORB_COLOURED_BUILDER(Plaster, Black, 1)
ORB_COLOURED_BUILDER(Plaster, Aqua, 2)
ORB_COLOURED_BUILDER(Plaster, Blue, 3)
ORB_COLOURED_BUILDER(Plaster, Fuchsia, 4)
ORB_COLOURED_BUILDER(Plaster, Gray, 5)
ORB_COLOURED_BUILDER(Plaster, Green, 6)
ORB_COLOURED_BUILDER(Plaster, Lime, 7)
ORB_COLOURED_BUILDER(Plaster, Maroon, 8)
ORB_COLOURED_BUILDER(Plaster, Navy, 9)
ORB_COLOURED_BUILDER(Plaster, Olive, 10)
ORB_COLOURED_BUILDER(Plaster, Purple, 11)
ORB_COLOURED_BUILDER(Plaster, Red, 12)
ORB_COLOURED_BUILDER(Plaster, Silver, 13)
ORB_COLOURED_BUILDER(Plaster, Teal, 14)
ORB_COLOURED_BUILDER(Plaster, Yellow, 15)
ORB_COLOURED_BUILDER(Pottery, White, 0)
ORB_COLOURED_BUILDER(Pottery, Black, 1)
ORB_COLOURED_BUILDER(Pottery, Aqua, 2)
ORB_COLOURED_BUILDER(Pottery, Blue, 3)
ORB_COLOURED_BUILDER(Pottery, Fuchsia, 4)
ORB_COLOURED_BUILDER(Pottery, Gray, 5)
ORB_COLOURED_BUILDER(Pottery, Green, 6)
ORB_COLOURED_BUILDER(Pottery, Lime, 7)
ORB_COLOURED_BUILDER(Pottery, Maroon, 8)
ORB_COLOURED_BUILDER(Pottery, Navy, 9)
ORB_COLOURED_BUILDER(Pottery, Olive, 10)
ORB_COLOURED_BUILDER(Pottery, Purple, 11)
ORB_COLOURED_BUILDER(Pottery, Red, 12)
ORB_COLOURED_BUILDER(Pottery, Silver, 13)
ORB_COLOURED_BUILDER(Pottery, Teal, 14)
ORB_COLOURED_BUILDER(Pottery, Yellow, 15)

#undef ORB_BLOCK_BUILDER
#undef ORB_COLOURED_BUILDER

CQelString electronicBlockName(int blockType)
{
    // The names have to match those in the catalogue entries for the same numbers, because this
    // switch names the built description and the catalogue is searched by its own copy of the
    // text. A new electronic part needs a case here and an entry there.
    switch (blockType) {
    // The number appears in three places that must stay equal: here, as the template argument of
    // electronicBuilder<171>, and as the first number of the entry Electronic_Contact_In.
    case 171: return CQelString(u"Electronic_Contact_In");
    case 172: return CQelString(u"Electronic_Black");
    case 173: return CQelString(u"Electronic_Desc_Not");
    case 174: return CQelString(u"Electronic_Desc_Or");
    case 175: return CQelString(u"Electronic_Desc_And");
    // The numbers are not continuous. 185 is left out between this case and 186, since
    // Electronic_Wire has its own row and does not go through createBlockElectronic.
    case 184: return CQelString(u"Electronic_Contact_Out");
    case 186: return CQelString(u"Electronic_Desc_NAnd");
    case 187: return CQelString(u"Electronic_Desc_FlipFlop");
    case 188: return CQelString(u"Electronic_Desc_Clock");
    // Lies far from the others, so a test for a range such as 171 .. 188 would miss this part.
    case 218: return CQelString(u"Electronic_Contact_Read");
    // An unknown number is not reported as an error but answered with an empty string. Callers
    // that accept arbitrary numbers have to test for that; 185, the wire, ends up here as well.
    default: return CQelString();
    }
}

// Builds any of the electronic parts; they share one row and differ only in the name that belongs
// to the number. The number itself is not stored in the description by this function. With a
// number that electronicBlockName does not know, the result is still a complete description, but
// with an empty name, item name and icon, so pass only numbers listed in that switch.
CVoxelBlockDescription* createBlockElectronic(int blockType)
{
    // One constant row for all the parts. It leaves name, displayName and itemDescription empty
    // because the overload with separate texts ignores them, and it alone sets entityBlock. Values
    // such as cost 0, health 100 and profile 4 are written out although they equal the defaults,
    // which keeps these blocks unchanged when a default moves.
    static constexpr SBlockRow row{.cost = 0,
                                   .weight = 1,
                                   .iconMode = 0,
                                   .health = 100,
                                   .type = 0,
                                   .generalMaterial = u"",
                                   .profile = 4,
                                   .flags = kTotalFilled,
                                   .entityBlock = true};
    // Looked up once and used for both the block name and the item name, and through the fallback
    // in buildBlock for the primary icon too.
    const CQelString name = electronicBlockName(blockType);
    // The item name is the internal name without translation, unlike the ordinary blocks, whose
    // display name is translated. For 173 both read Electronic_Desc_Not. Only the description is
    // translated, and the two literals form a single text for that lookup; changing a letter of it
    // changes the text that is looked up.
    return buildBlock(row, name, name,
                      translated(CQelString(u"An electronic device. By the way you shouldn't be abled to see this. "
                                            u"This is a bug. Placing this item will crash the game.")));
}

namespace
{

// The catalogue stores builders that take no argument, while createBlockElectronic needs a number.
// Each instantiation fixes that number at compile time and gives an ordinary function whose
// address fits the table: electronicBuilder<184> can stand beside createBlockDirt. The number in
// the angle brackets has to be repeated as the first number of the entry.
template <int Type> CVoxelBlockDescription* electronicBuilder()
{
    // Type is not checked at compile time, so a number without a case in electronicBlockName
    // compiles and yields a block without a name.
    return createBlockElectronic(Type);
}

} // namespace

// The list that connects names, builders and numbers. It holds pointers to the builders and builds
// no block itself: a description comes into being only when a caller invokes an entry's builder,
// and each call makes a new one. The table is created on the first call, so code that runs during
// static initialisation elsewhere can use it too.
const std::vector<SBlockCatalogueEntry>& blockCatalogue()
{
    // The name repeats the one the builder sets. The first number is unique apart from -1; the
    // second may be shared, as 3 is by many plants. Both are -1 exactly for the four treeLifeCycle
    // and plantLifeCycle entries. The number after the registration is given for resource and
    // plant entries, 142 for IronOre and 78 for Shrub, and is -1 for all others; it repeats no
    // first number in the table. The closing text may name another block: PotteryRed gives
    // PlasterRed, ClayWall gives Clay. It is null where there is none, so test it before use.
    static const std::vector<SBlockCatalogueEntry> entries{
        {u"Dirt", createBlockDirt, 1, 1, BlockRegistration::blockClass, -1, nullptr},
        {u"Stone", createBlockStone, 2, 0, BlockRegistration::block, -1, nullptr},
        {u"Stones", createBlockStones, 44, 87, BlockRegistration::block, -1, u"Stones"},
        {u"Street", createBlockStreet, 4, 75, BlockRegistration::block, -1, u"Street"},
        {u"Sand", createBlockSand, 5, 2, BlockRegistration::block, -1, u"Sand"},
        {u"RedSand", createBlockRedSand, 206, 203, BlockRegistration::block, -1, u"RedSand"},
        {u"Gravel", createBlockGravel, 14, 5, BlockRegistration::block, -1, u"Gravel"},
        {u"Clay", createBlockClay, 15, 4, BlockRegistration::block, -1, u"Clay"},
        {u"Snow", createBlockSnow, 80, 97, BlockRegistration::block, -1, u"Snow"},
        {u"Ice", createBlockIce, 8, 74, BlockRegistration::block, -1, u"Ice"},
        {u"Barkdust", createBlockBarkdust, 10, 72, BlockRegistration::block, -1, u"Barkdust"},
        {u"Ivy", createBlockIvy, 51, 94, BlockRegistration::block, -1, u"Ivy"},
        {u"Granite", createBlockGranite, 33, 8, BlockRegistration::resource, 164, u"Granite"},
        {u"Sandstone", createBlockSandstone, 34, 14, BlockRegistration::block, -1, nullptr},
        {u"Limestone", createBlockLimestone, 145, 162, BlockRegistration::block, -1, u"Limestone"},
        {u"Lime", createBlockLime, 144, 161, BlockRegistration::block, -1, u"Lime"},
        {u"Neutronium", createBlockNeutronium, 7, 5, BlockRegistration::block, -1, nullptr},
        {u"VisibleNeutronium", createBlockVisibleNeutronium, 52, 5, BlockRegistration::block, -1, nullptr},
        {u"Air", createBlockAir, 0, 3, BlockRegistration::blockClass, -1, nullptr},
        {u"EntityPlaceHolder", createBlockEntityPlaceHolder, 9, 3, BlockRegistration::blockClass, -1, nullptr},
        {u"TempWater", createBlockTempWater, 134, 10, BlockRegistration::block, -1, nullptr},
        {u"TempLava", createBlockTempLava, 39, 3, BlockRegistration::blockClass, -1, nullptr},
        {u"Brick", createBlockBrick, 17, 10, BlockRegistration::block, -1, u"Brick"},
        {u"BrickStone", createBlockBrickStone, 48, 90, BlockRegistration::block, -1, u"BrickStone"},
        {u"BrickRound", createBlockBrickRound, 47, 89, BlockRegistration::block, -1, u"BrickRound"},
        {u"Planks", createBlockPlanks, 46, 91, BlockRegistration::block, -1, u"Planks"},
        {u"Glass", createBlockGlass, 210, 204, BlockRegistration::block, -1, u"Glass"},
        {u"Grid", createBlockGrid, 132, 212, BlockRegistration::block, -1, u"Grid"},
        {u"GridCoarse", createBlockGridCoarse, 216, 210, BlockRegistration::block, -1, u"GridCoarse"},
        {u"Grate", createBlockGrate, 213, 207, BlockRegistration::block, -1, u"Grate"},
        {u"GrateCoarse", createBlockGrateCoarse, 217, 211, BlockRegistration::block, -1, u"GrateCoarse"},
        {u"Railing", createBlockRailing, 214, 208, BlockRegistration::block, -1, u"Railing"},
        {u"Fence", createBlockFence, 215, 209, BlockRegistration::block, -1, u"Fence"},
        {u"Concrete", createBlockConcrete, 18, 11, BlockRegistration::block, -1, u"Concrete"},
        {u"SteelConcrete", createBlockSteelConcrete, 19, 12, BlockRegistration::block, -1, u"SteelConcrete"},
        {u"CobbleStone", createBlockCobbleStone, 16, 9, BlockRegistration::block, -1, u"CobbleStone"},
        {u"ClayWall", createBlockClayWall, 20, 13, BlockRegistration::block, -1, u"Clay"},
        {u"StoneWall", createBlockStoneWall, 45, 88, BlockRegistration::block, -1, u"Stone"},
        {u"Sandwall", createBlockSandwall, 32, 77, BlockRegistration::block, -1, u"Sandwall"},
        {u"GraniteWall", createBlockGraniteWall, 207, 8, BlockRegistration::block, -1, nullptr},
        {u"SandstoneWall", createBlockSandstoneWall, 205, 14, BlockRegistration::block, -1, nullptr},
        {u"MetalFloor", createBlockMetalFloor, 49, 92, BlockRegistration::block, -1, u"MetalFloor"},
        {u"Tiles", createBlockTiles, 50, 93, BlockRegistration::block, -1, u"Tiles"},
        {u"PlasterWhite", createBlockPlasterWhite, 100, 100, BlockRegistration::block, -1, u"PlasterWhite"},
        {u"PlasterBlack", createBlockPlasterBlack, 101, 101, BlockRegistration::block, -1, u"PlasterBlack"},
        {u"PlasterAqua", createBlockPlasterAqua, 102, 102, BlockRegistration::block, -1, u"PlasterAqua"},
        {u"PlasterBlue", createBlockPlasterBlue, 103, 103, BlockRegistration::block, -1, u"PlasterBlue"},
        {u"PlasterFuchsia", createBlockPlasterFuchsia, 104, 104, BlockRegistration::block, -1, u"PlasterFuchsia"},
        {u"PlasterGray", createBlockPlasterGray, 105, 105, BlockRegistration::block, -1, u"PlasterGray"},
        {u"PlasterGreen", createBlockPlasterGreen, 106, 106, BlockRegistration::block, -1, u"PlasterGreen"},
        {u"PlasterLime", createBlockPlasterLime, 107, 107, BlockRegistration::block, -1, u"PlasterLime"},
        {u"PlasterMaroon", createBlockPlasterMaroon, 108, 108, BlockRegistration::block, -1, u"PlasterMaroon"},
        {u"PlasterNavy", createBlockPlasterNavy, 109, 109, BlockRegistration::block, -1, u"PlasterNavy"},
        {u"PlasterOlive", createBlockPlasterOlive, 110, 110, BlockRegistration::block, -1, u"PlasterOlive"},
        {u"PlasterPurple", createBlockPlasterPurple, 111, 111, BlockRegistration::block, -1, u"PlasterPurple"},
        {u"PlasterRed", createBlockPlasterRed, 112, 112, BlockRegistration::block, -1, u"PlasterRed"},
        {u"PlasterSilver", createBlockPlasterSilver, 113, 113, BlockRegistration::block, -1, u"PlasterSilver"},
        {u"PlasterTeal", createBlockPlasterTeal, 114, 114, BlockRegistration::block, -1, u"PlasterTeal"},
        {u"PlasterYellow", createBlockPlasterYellow, 115, 115, BlockRegistration::block, -1, u"PlasterYellow"},
        {u"PotteryWhite", createBlockPotteryWhite, 116, 140, BlockRegistration::block, -1, u"PlasterWhite"},
        {u"PotteryBlack", createBlockPotteryBlack, 117, 141, BlockRegistration::block, -1, u"PlasterBlack"},
        {u"PotteryAqua", createBlockPotteryAqua, 118, 142, BlockRegistration::block, -1, u"PlasterAqua"},
        {u"PotteryBlue", createBlockPotteryBlue, 119, 143, BlockRegistration::block, -1, u"PlasterBlue"},
        {u"PotteryFuchsia", createBlockPotteryFuchsia, 120, 144, BlockRegistration::block, -1, u"PlasterFuchsia"},
        {u"PotteryGray", createBlockPotteryGray, 121, 145, BlockRegistration::block, -1, u"PlasterGray"},
        {u"PotteryGreen", createBlockPotteryGreen, 122, 146, BlockRegistration::block, -1, u"PlasterGreen"},
        {u"PotteryLime", createBlockPotteryLime, 123, 147, BlockRegistration::block, -1, u"PlasterLime"},
        {u"PotteryMaroon", createBlockPotteryMaroon, 124, 148, BlockRegistration::block, -1, u"PlasterMaroon"},
        {u"PotteryNavy", createBlockPotteryNavy, 125, 149, BlockRegistration::block, -1, u"PlasterNavy"},
        {u"PotteryOlive", createBlockPotteryOlive, 126, 150, BlockRegistration::block, -1, u"PlasterOlive"},
        {u"PotteryPurple", createBlockPotteryPurple, 127, 151, BlockRegistration::block, -1, u"PlasterPurple"},
        {u"PotteryRed", createBlockPotteryRed, 128, 152, BlockRegistration::block, -1, u"PlasterRed"},
        {u"PotterySilver", createBlockPotterySilver, 129, 153, BlockRegistration::block, -1, u"PlasterSilver"},
        {u"PotteryTeal", createBlockPotteryTeal, 130, 154, BlockRegistration::block, -1, u"PlasterTeal"},
        {u"PotteryYellow", createBlockPotteryYellow, 131, 155, BlockRegistration::block, -1, u"PlasterYellow"},
        {u"Coal", createBlockCoal, 21, 6, BlockRegistration::resource, 189, u"Coal"},
        {u"IronOre", createBlockIronOre, 22, 7, BlockRegistration::resource, 142, u"IronOre"},
        {u"GoldOre", createBlockGoldOre, 23, 73, BlockRegistration::resource, 143, u"GoldOre"},
        {u"DiamondOre", createBlockDiamondOre, 24, 78, BlockRegistration::resource, 147, u"DiamondOre"},
        {u"LithiumOre", createBlockLithiumOre, 26, 83, BlockRegistration::resource, 156, u"LithiumOre"},
        {u"ChromOre", createBlockChromOre, 27, 85, BlockRegistration::resource, 157, u"ChromOre"},
        {u"CopperOre", createBlockCopperOre, 28, 79, BlockRegistration::resource, 158, u"CopperOre"},
        {u"AluOre", createBlockAluOre, 29, 81, BlockRegistration::resource, 159, u"AluOre"},
        {u"SiliconOre", createBlockSiliconOre, 30, 84, BlockRegistration::resource, 160, u"SiliconOre"},
        {u"TitanOre", createBlockTitanOre, 31, 80, BlockRegistration::resource, 161, u"TitanOre"},
        {u"Petroleum", createBlockPetroleum, 25, 82, BlockRegistration::resource, 148, u"Petroleum"},
        {u"Sulfur", createBlockSulfur, 146, 163, BlockRegistration::resource, 163, u"Sulfur"},
        {u"Iron", createBlockIron, 149, 164, BlockRegistration::block, -1, u"Iron"},
        {u"Gold", createBlockGold, 150, 165, BlockRegistration::block, -1, u"Gold"},
        {u"Copper", createBlockCopper, 151, 166, BlockRegistration::block, -1, u"Copper"},
        {u"Titan", createBlockTitan, 152, 167, BlockRegistration::block, -1, u"Titan"},
        {u"Carbon", createBlockCarbon, 153, 168, BlockRegistration::block, -1, u"Carbon"},
        {u"RedColor", createBlockRedColor, 136, 157, BlockRegistration::block, -1, u"RedColor"},
        {u"GreenColor", createBlockGreenColor, 137, 158, BlockRegistration::block, -1, u"GreenColor"},
        {u"BlueColor", createBlockBlueColor, 138, 159, BlockRegistration::block, -1, u"BlueColor"},
        {u"BlackColor", createBlockBlackColor, 139, 160, BlockRegistration::block, -1, u"BlackColor"},
        {u"Indigo", createBlockIndigo, 166, 170, BlockRegistration::block, -1, u"Indigo"},
        {u"Cotton", createBlockCotton, 168, 171, BlockRegistration::block, -1, u"Cotton"},
        {u"Wood", createBlockWood, 6, 3, BlockRegistration::blockClass, -1, u"Wood"},
        {u"PalmTreeWood", createBlockPalmTreeWood, 192, 189, BlockRegistration::blockClass, -1, u"PalmTreeWood"},
        {u"WoodUser", createBlockWoodUser, 95, 3, BlockRegistration::block, -1, nullptr},
        {u"Cactus", createBlockCactus, 53, 96, BlockRegistration::block, -1, u"Cactus"},
        {u"Leafs", createBlockLeafs, 43, 3, BlockRegistration::blockClass, -1, nullptr},
        {u"Leaf", createBlockLeaf, 35, 3, BlockRegistration::blockClass, -1, nullptr},
        {u"Leaf1_2", createBlockLeaf1_2, 41, 3, BlockRegistration::blockClass, -1, nullptr},
        {u"Leaf1_3", createBlockLeaf1_3, 40, 3, BlockRegistration::blockClass, -1, nullptr},
        {u"LeafOak", createBlockLeafOak, 55, 3, BlockRegistration::blockClass, -1, nullptr},
        {u"LeafBigOak", createBlockLeafBigOak, 211, 3, BlockRegistration::blockClass, -1, nullptr},
        {u"LeafBeech", createBlockLeafBeech, 56, 3, BlockRegistration::blockClass, -1, nullptr},
        {u"LeafBigBeech", createBlockLeafBigBeech, 212, 3, BlockRegistration::blockClass, -1, nullptr},
        {u"LeafSavanna", createBlockLeafSavanna, 208, 3, BlockRegistration::blockClass, -1, nullptr},
        {u"LeafFir", createBlockLeafFir, 54, 3, BlockRegistration::blockClass, -1, nullptr},
        {u"LeafPalmTree", createBlockLeafPalmTree, -1, -1, BlockRegistration::treeLifeCycle, -1, nullptr},
        {u"LeafSmallPalmTree", createBlockLeafSmallPalmTree, -1, -1, BlockRegistration::treeLifeCycle, -1, nullptr},
        {u"ShrubDead", createBlockShrubDead, 82, 3, BlockRegistration::blockClass, -1, nullptr},
        {u"ShrubDeadSmall", createBlockShrubDeadSmall, 90, 3, BlockRegistration::blockClass, -1, nullptr},
        {u"Shrub", createBlockShrub, 77, 3, BlockRegistration::plant, 78, nullptr},
        {u"ShrubSmall", createBlockShrubSmall, 86, 3, BlockRegistration::plant, 87, nullptr},
        {u"ShrubSmaller", createBlockShrubSmaller, 88, 3, BlockRegistration::plant, 89, nullptr},
        {u"ShrubBig", createBlockShrubBig, 79, 3, BlockRegistration::plant, 182, nullptr},
        {u"TropicalPlant1", createBlockTropicalPlant1, 195, 3, BlockRegistration::plant, 200, nullptr},
        {u"TropicalPlant2", createBlockTropicalPlant2, 196, 3, BlockRegistration::plant, 201, nullptr},
        {u"TropicalPlant3", createBlockTropicalPlant3, 197, 3, BlockRegistration::plant, 202, nullptr},
        {u"TropicalPlant4", createBlockTropicalPlant4, 198, 3, BlockRegistration::plant, 203, nullptr},
        {u"TropicalPlant5", createBlockTropicalPlant5, 199, 3, BlockRegistration::plant, 204, nullptr},
        {u"Flower", createBlockFlower, 42, 3, BlockRegistration::plant, 178, nullptr},
        {u"FlowerHeal", createBlockFlowerHeal, 59, 3, BlockRegistration::plant, 181, nullptr},
        {u"FlowerRed", createBlockFlowerRed, 58, 3, BlockRegistration::plant, 179, nullptr},
        {u"FlowerYellow", createBlockFlowerYellow, 57, 3, BlockRegistration::plant, 180, nullptr},
        {u"Fern", createBlockFern, 67, 3, BlockRegistration::plant, 68, nullptr},
        {u"Fern2", createBlockFern2, 75, 3, BlockRegistration::plant, 76, nullptr},
        {u"FernSun", createBlockFernSun, 91, 3, BlockRegistration::plant, 92, nullptr},
        {u"FernSun2", createBlockFernSun2, 93, 3, BlockRegistration::plant, 94, nullptr},
        {u"Fungus", createBlockFungus, 83, 3, BlockRegistration::plant, 177, nullptr},
        {u"LowWaterPlant", createBlockLowWaterPlant, 69, 3, BlockRegistration::plant, 70, nullptr},
        {u"WaterPlant", createBlockWaterPlant, 65, 3, BlockRegistration::plant, 66, nullptr},
        {u"HealPlant1", createBlockHealPlant1, 73, 3, BlockRegistration::plant, 74, nullptr},
        {u"HealPlant2", createBlockHealPlant2, 81, 3, BlockRegistration::plant, 183, nullptr},
        {u"HealPlant3", createBlockHealPlant3, 84, 3, BlockRegistration::plant, 85, nullptr},
        {u"BoneCorn", createBlockBoneCorn, 71, 3, BlockRegistration::plant, 72, nullptr},
        {u"Farberwaid", createBlockFarberwaid, 140, 3, BlockRegistration::plant, 154, nullptr},
        {u"Schlehdorn", createBlockSchlehdorn, 162, 3, BlockRegistration::plant, 165, nullptr},
        {u"VinePlant", createBlockVinePlant, -1, -1, BlockRegistration::plantLifeCycle, -1, nullptr},
        {u"CottonPlant", createBlockCottonPlant, -1, -1, BlockRegistration::plantLifeCycle, -1, nullptr},
        {u"Electronic_Wire", createBlockElectronic_Wire, 185, 184, BlockRegistration::block, -1, u"Electronic_Wire"},
        {u"Electronic_Contact_In", electronicBuilder<171>, 171, 174, BlockRegistration::block, -1,
         u"Electronic_Contact_In"},
        {u"Electronic_Contact_Out", electronicBuilder<184>, 184, 185, BlockRegistration::block, -1,
         u"Electronic_Contact_Out"},
        {u"Electronic_Contact_Read", electronicBuilder<218>, 218, 213, BlockRegistration::block, -1,
         u"Electronic_Contact_Read"},
        {u"Electronic_Black", electronicBuilder<172>, 172, 175, BlockRegistration::block, -1, u"Electronic_Black"},
        {u"Electronic_Desc_Not", electronicBuilder<173>, 173, 176, BlockRegistration::block, -1,
         u"Electronic_Desc_Not"},
        {u"Electronic_Desc_Or", electronicBuilder<174>, 174, 177, BlockRegistration::block, -1, u"Electronic_Desc_Or"},
        {u"Electronic_Desc_And", electronicBuilder<175>, 175, 178, BlockRegistration::block, -1,
         u"Electronic_Desc_And"},
        {u"Electronic_Desc_NAnd", electronicBuilder<186>, 186, 186, BlockRegistration::block, -1,
         u"Electronic_Desc_NAnd"},
        {u"Electronic_Desc_FlipFlop", electronicBuilder<187>, 187, 187, BlockRegistration::block, -1,
         u"Electronic_Desc_FlipFlop"},
        {u"Electronic_Desc_Clock", electronicBuilder<188>, 188, 188, BlockRegistration::block, -1,
         u"Electronic_Desc_Clock"},
    };
    // Returns the table itself, not a copy. It is const and lives until the program ends, so
    // pointers and references to its entries stay valid; findBlockCatalogueEntry depends on that.
    return entries;
}

// Finds an entry by its exact internal name, such as BoneCorn, and not by the display name Wheat.
// The result points into the table of blockCatalogue; the caller must not delete it and has to
// expect null for an unknown name.
const SBlockCatalogueEntry* findBlockCatalogueEntry(const CQelString& name)
{
    // Built once, on the first search, by the lambda that is called on the spot; later searches
    // only read it, which spares them a walk through the whole table. Being const, it cannot pick
    // up entries afterwards, and it does not need to, since the table is constant as well.
    static const std::map<CQelString, const SBlockCatalogueEntry*> byName = [] {
        // Ordered by the text of the name. The values are pointers, so the entries are not
        // duplicated and a caller sees the same object as someone walking the table.
        std::map<CQelString, const SBlockCatalogueEntry*> m;
        // Must go by reference: with a copy in the loop, the stored address would belong to a
        // variable that is gone after each round. The call also completes the table before the
        // index exists, so the table outlives the index when statics are destroyed.
        for (const SBlockCatalogueEntry& e : blockCatalogue())
            m.emplace(CQelString(e.name), &e);
        // Should a name be listed twice, emplace keeps the first entry and silently drops the
        // later one from the search, though it would still be in the table. Give each new entry a
        // name of its own.
        return m;
    }();
    // Uses find and not the index operator, which the const map does not offer and which would
    // insert a null entry for a name that is missing.
    const auto it = byName.find(name);
    // An unknown or empty name gives null, since no entry carries an empty name. This holds also
    // for names from electronicBlockName: number 185 yields an empty string there and therefore no
    // entry here, although the wire itself is listed.
    return it == byName.end() ? nullptr : it->second;
}

// Gives other code the colour names without exposing the array. The number is the same one that
// buildColoured takes, so 0 is White and 12 is Red. To get from a first number in the catalogue to
// a colour, subtract 100 for plaster or 116 for pottery: 128 - 116 = 12, PotteryRed.
const char16_t* blockColourName(int index)
{
    // Checks both ends, unlike buildColoured: 15 gives Yellow, while 16 and -1 give null, which
    // the caller has to handle. The limit 16 repeats the size of kColours and must change with it.
    // The returned text is a literal, so it stays valid for the whole run and must not be freed.
    return index >= 0 && index < 16 ? kColours[index] : nullptr;
}

} // namespace QelGame
