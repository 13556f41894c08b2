// The catalogue of placeable voxel-mesh objects: crafting stations,
// furniture, containers and lights; signs, fences, construction-part
// families, paintings and base plates; frameworks, ramps, railings and
// stairs; the fence end, ladders, doors, origin and target; the electronic
// parts. Every object is one description, turned into its class by
// createVoxelMeshEntity, compiled, precached and registered with the
// factory; most come with a recipe every player starts with.
//
// The model and icon names are plain strings: the game folder's model and
// atlas data answer them.
#include <cmath>
#include <string>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "content/VoxelMeshDescription.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "effect/EffectModuls.h"
#include "entity/GameEntity.h"
#include "mapclass/MapWiring.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "text/TextConvert.h"
#include "text/Translation.h"
#include "voxeltool/PlaceSystem.h"
#include "voxeltool/VoxelMeshModul.h"

namespace QelGame {

namespace objectcatalogue {

using Mode = CVoxelMeshDescription::ModeKind;

// The model strings end in "$", and a part name is appended to pick one mesh: joined(kModelA,
// u"CHAIR") gives "models/items/voxelentities.qel3d$CHAIR". Without the "$" at the end the path
// and the part name would run together.
constexpr const char16_t* kModelA = u"models/items/voxelentities.qel3d$";
constexpr const char16_t* kModelB = u"models/items/voxelentitiesB.qel3d$";
constexpr const char16_t* kModelS = u"models/items/voxelentitiesSmall.qel3d$";
// This string has two uses that must agree: it is the mode of the construction set made in
// createVoxelMeshObjects and the tool that recipeFor receives for the hand-crafted objects.
// k3DPrinter links the printer and the electronic recipes in the same way.
constexpr const char16_t* kConstructionSet = u"CONSTRUCTIONSET";
constexpr const char16_t* k3DPrinter = u"3DPRINTER";
constexpr int kRecipeListPosition = 95;
constexpr int kGravityLevel = 4;

// Two plain string pointers can't be added in C++, so both sides are turned into CQelString first.
CQelString joined(const char16_t* a, const char16_t* b)
{
    return CQelString(a) + CQelString(b);
}

// Steps 1 to 4 of an object: the description with its texts and values.
template <class D>
D* describe(const char16_t* name, const CQelString& itemName, const char16_t* icon, const CQelString& mesh, float cost,
            float weight, int mode)
{
    // The new description has no owner yet. The caller fills in the rest and then hands it to
    // finishObject, or puts it in a qel_refptr itself, so nothing should return early between the
    // two.
    auto* d = new D();
    d->setIsItem(true);
    d->setCost(cost);
    d->setWeight(weight);
    d->setGravityLevelModify(kGravityLevel);
    d->setItemName(itemName);
    d->setPrimaryIcon(CQelString(icon));
    d->setWorldMesh(mesh);
    d->setName(CQelString(name));
    d->setMode(mode);
    return d;
}

// The returned pointer is raw and goes straight into setPlaceMode. flat defaults to true; the boat
// is the one object here that passes false.
CPlaceGroundCeil* ground(bool onGround, bool onCeil, int addToOrientation, uint32_t boxFlags, bool flat = true)
{
    auto* p = new CPlaceGroundCeil(onGround, onCeil, addToOrientation, boxFlags);
    p->setFlatSurface(flat);
    return p;
}

CPlaceWall* wall(int addToOrientation)
{
    auto* p = new CPlaceWall();
    p->setAddToOrientation(addToOrientation);
    return p;
}

// Six bare booleans are easy to swap, so keep the order in mind: top, bottom, left, right, front,
// back. An object with solid(true, true, false, false, false, false) is solid above and below but
// open at its four sides.
CVoxelSolidInfo* solid(bool top, bool bottom, bool left, bool right, bool front, bool back)
{
    return new CVoxelSolidInfo(top, bottom, left, right, front, back);
}

// Box coordinates are in cells with an exclusive upper corner: (0, 0, 0, 1, 1, 3) is three cells
// long. Four cells make one metre, while shift is in metres, so 0.25 moves an object by one cell.
// To pass contacts without voxels, give nullptr for voxels.
void auto4(CVoxelMeshDescription* d, const CIntBox& box, const CVector3& shift = CVector3(0, 0, 0),
           Array3DYContainer<TOstrelData>* voxels = nullptr, const MeshBoxList* contacts = nullptr)
{
    d->createAuto4Orientations(box, CIVector3(0, 0, 0), shift, voxels, contacts);
}

// A contact list of boxes numbered in order.
MeshBoxList contactsOf(std::initializer_list<CIntBox> boxes)
{
    MeshBoxList list;
    int number = 0;
    for (const CIntBox& b : boxes) {
        // The number is the box's place in the list, counted from 0, so reordering the boxes at a
        // call renumbers the contacts.
        qel_refptr<CVoxelMeshDescription_MeshBox> box(new CVoxelMeshDescription_MeshBox(b, number++));
        list.pushBack(box.get());
    }
    return list;
}

// A logic part's cells: the housing type everywhere, then the named cells.
struct SCell {
    // There is no y here because logic parts are one layer high; logicCells writes each cell at y
    // = 0.
    int x, z;
    uint32_t type;
};
// Builds a width x 1 x depth block. A 3 x 3 gate with four named cells ends up with five housing
// cells, while the 1 x 3 Not names all its cells and keeps no housing.
qel_refptr<Array3DYContainer<TOstrelData>> logicCells(int width, int depth, std::initializer_list<SCell> cells)
{
    constexpr uint32_t kHousing = 172;
    qel_refptr<Array3DYContainer<TOstrelData>> a(new Array3DYContainer<TOstrelData>());
    a->m_origin = CIVector3(0, 0, 0);
    // The size has to be set before the loops below write through getData. Named cells must lie
    // inside width and depth, as nothing here checks them.
    a->m_array.setSize(width, 1, depth);
    for (int z = 0; z < depth; ++z)
        for (int x = 0; x < width; ++x) {
            TOstrelData v;
            v.setType(kHousing);
            a->getData(CIVector3(x, 0, z)) = v;
        }
    // Runs after the fill so that the named types replace the housing. If a position is listed
    // twice, the later entry wins.
    for (const SCell& c : cells) {
        TOstrelData v;
        v.setType(c.type);
        a->getData(CIVector3(c.x, 0, c.z)) = v;
    }
    return a;
}


// Steps 9 to 13: the class made, kept under its key (none: not kept),
// completed and registered under its name. Null (nothing registered) when
// the class was refused.
GameEntity* finishObject(Server* server, CVoxelMeshDescription* described, const char16_t* key,
                         std::map<CQelString, qel_refptr<EntityClass>>& kept,
                         void (*extra)(GameEntity*, CVoxelMeshDescription*) = nullptr)
{
    // Takes over the raw description, so it is released here even when the class is refused.
    // Callers should not use their pointer after this call.
    qel_refptr<CVoxelMeshDescription> d(described);
    GameEntity* cls = server->createVoxelMeshEntity(d.get());
    if (!cls)
        return nullptr;
    // The key is the short name that getVoxelObjectClass looks up, not the entity name. A second
    // object with the same key would replace the first in the map. Paintings, construction parts,
    // ladders and electronic parts pass no key.
    if (key)
        kept[CQelString(key)] = cls;
    // The hook runs before compile, so whatever it adds, such as the flame's particle module, is
    // already part of the class when it is compiled and precached.
    if (extra)
        extra(cls, d.get());
    cls->compile();
    cls->precache();
    // The factory entry comes last, so the class is compiled and precached by the time it can be
    // found by name.
    server->getEntityFactory()->addEntityClass(cls->getEntityName(), cls->getEntityName(), cls);
    return cls;
}

// The name is a borrowed pointer. It must stay valid until recipeFor returns, which holds for
// literals and for the material string of createConstructionParts.
struct SIngredient {
    const char16_t* name;
    int amount;
};

// Step 14: the recipe of the result, handed to every player at game start.
void recipeFor(Server* server, const CQelString& result, const char16_t* tool, int experience,
               std::vector<SIngredient> ingredients)
{
    // createRecipeClass takes a fixed eight pairs of name and amount, so shorter lists are padded
    // with an empty name and 0. A ninth ingredient would be cut off without a message; the longest
    // list here, that of the paintings, has seven.
    ingredients.resize(8, SIngredient{u"", 0});
    auto name = [&](int i) { return CQelString(ingredients[size_t(i)].name); };
    auto amount = [&](int i) { return ingredients[size_t(i)].amount; };
    // The result is given by name, so it must be the same string the object's description was
    // named with. One piece is made per craft.
    GameEntity* recipe = server->createRecipeClass(result, 1, CQelString(tool), true, kRecipeListPosition, nullptr,
                                                   experience, name(0), amount(0), name(1), amount(1), name(2),
                                                   amount(2), name(3), amount(3), name(4), amount(4), name(5),
                                                   amount(5), name(6), amount(6), name(7), amount(7));
    // When the recipe is refused, the object's class stays registered and only the start recipe is
    // left out.
    if (recipe)
        server->addOnGameStart(recipe, 1);
}

// The particle flame of candles, torches and the campfire.
void addFlame(GameEntity* cls, const CVector3& position, bool campFire)
{
    auto* flame = mapwiring::add<ParticleEffectModul>(cls, u"particleeffect");
    // A reference, so the settings below change the module's own description and need no writing
    // back.
    BaseEffectDescription& m = flame->description;
    m.spriteBitmap = CQelString(u"material/sprites/feuerbald.jpg");
    m.spriteBitmap2 = CQelString(u"material/sprites/feuerballbalpha.jpg");
    m.spriteBitmapMode = 2;
    m.spriteBlend = true;
    m.spriteAlpha = 2.0f;
    flame->setStartEnabled(true);
    flame->setPositionSource(mapwiring::fixed(cls, position));
    flame->setDirectionSource(mapwiring::fixed(cls, CVector3(0, 1, 0)));
    flame->lifetime = -1.0;
    NetParticleEffectData data;
    // The campfire doubles the small flame's values: sizes 0.5 and 0.8 become 1.0 and 1.6, and the
    // speeds below go from 0.1 and 0.3 to 0.2 and 0.6. Lifetime, count and the other values are
    // shared by both flames.
    const float small = campFire ? 1.0f : 0.5f, large = campFire ? 1.6f : 0.8f;
    data.ParticleSize[0] = data.ParticleSize[1] = small;
    data.ParticleSize[2] = data.ParticleSize[3] = large;
    data.ParticleSpeed[0] = campFire ? 0.2f : 0.1f;
    data.ParticleSpeed[1] = campFire ? 0.6f : 0.3f;
    data.LifeTime[0] = 0.8f;
    data.LifeTime[1] = 1.2f;
    data.ParticleCount[0] = data.ParticleCount[1] = 6.0f;
    data.Images[0] = data.Images[1] = 4;
    // The y value is positive, the same way as the direction source above, so it adds to the
    // flame's rise instead of pulling it down.
    data.Gravity = CVector3(0, 1.5f, 0);
    data.MaxSpeed = 3.0f;
    data.CreationRadius = 0.1f;
    data.TextureIndices = 16;
    // Handed over last, once all fields of the local data are filled in.
    flame->setEffectData(data);
}

// finishObject takes a plain function pointer, which can't carry a position. The position is
// therefore part of the template arguments, in thousandths because they are integers: flameAt<0,
// 450, -285> stands for (0, 0.45, -0.285).
template <int X1000, int Y1000, int Z1000, bool CampFire = false>
void flameAt(GameEntity* cls, CVoxelMeshDescription*)
{
    // Dividing by 1000.0f keeps the fraction; with the integer 1000, 450 / 1000 would be 0.
    addFlame(cls, CVector3(X1000 / 1000.0f, Y1000 / 1000.0f, Z1000 / 1000.0f), CampFire);
}

} // namespace objectcatalogue

// Expects the short key, such as "Chair" and not "Voxel_Chair". Gives null for an unknown key and
// for objects that were finished without one. The map keeps the reference, so the caller gets a
// borrowed pointer.
EntityClass* Server::getVoxelObjectClass(const CQelString& key) const
{
    // Uses find so that a lookup never adds an empty entry to the map.
    auto it = m_voxelObjectClasses.find(key);
    return it == m_voxelObjectClasses.end() ? nullptr : it->second.get();
}

// width and height are in cells. They set the weight, the box and the planks, while the cost sets
// the amount of paint.
void Server::createPainting(const CQelString& suffix, const CQelString& text, int32_t width, int32_t height,
                            float cost, const CQelString& model)
{
    using namespace objectcatalogue;
    auto* d = new CVoxelMeshDescription();
    d->setCost(cost);
    d->setIsItem(true);
    d->setGravityLevelModify(kGravityLevel);
    // Comes to 0.02 per cell: a 5 x 4 painting has 20 cells, and 20 * 0.25 / 5 * 0.4 gives a
    // weight of 0.4.
    d->setWeight(float(double(width * height) * 0.25 / 5.0 * 0.4));
    // Only the prefix is translated here; text is appended as the caller gave it.
    d->setItemName(translated(u"Painting: ") + text);
    d->setWorldMesh(model);
    // One string serves as class name, icon name and recipe result, for example
    // "Voxel_Painting_Duck", so the atlas needs an icon of exactly that name.
    const CQelString name = CQelString(u"Voxel_Painting_") + suffix;
    // Each painting shows its own picture.
    d->setPrimaryIcon(name);
    d->setName(name);
    d->setMode(Mode::vmmStatic);
    d->setPlaceMode(wall(2));
    // The picture lies in the y-z plane and is one cell thick, so the order becomes 1, height,
    // width: a 5 x 4 painting gets the box (0, 0, 0, 1, 4, 5).
    auto4(d, CIntBox(0, 0, 0, 1, height, width));
    if (!finishObject(this, d, nullptr, m_voxelObjectClasses))
        return;
    // One unit of each of the four colours per 32 of cost, rounded down: 750 gives 23 and 600
    // gives 18. A cost below 32 would give 0.
    const int colours = int(double(cost) * 0.03125);
    recipeFor(this, name, kConstructionSet, 100,
              {{u"Planks", (width + height) * 4},
               {u"RedColor", colours},
               {u"BlueColor", colours},
               {u"GreenColor", colours},
               {u"BlackColor", colours},
               {u"Item_Paper", 4},
               {u"Item_Glue", 4}});
}

// weight and costFactor are those of the 2 m size. The 1 m size gets half of them and the
// half-metre size a quarter.
void Server::createConstructionPartSizes(const CQelString& identifier, const CQelString& displayName,
                                         const CQelString& modelPrefix, const CQelString& material, float weight,
                                         float costFactor)
{
    // Each size has three spellings: one for class and icon names, one for the player's text and
    // one for the mesh name. They differ most for the half metre, with "05m", "0.5m" and
    // "HALFMETER". The cells follow the length at four per metre, and the material amount is 64
    // per metre.
    createConstructionParts(identifier, displayName, modelPrefix, material, weight * 0.5f, costFactor * 0.5f,
                            CQelString(u"1m"), CQelString(u"1m"), 4, CQelString(u"1M"), 64);
    createConstructionParts(identifier, displayName, modelPrefix, material, weight, costFactor, CQelString(u"2m"),
                            CQelString(u"2m"), 8, CQelString(u"2M"), 128);
    createConstructionParts(identifier, displayName, modelPrefix, material, weight * 0.25f, costFactor * 0.25f,
                            CQelString(u"05m"), CQelString(u"0.5m"), 2, CQelString(u"HALFMETER"), 32);
}

// Makes one size of a family: a panel, an edge, an end and a three-way corner. Each is a class of
// its own with its own recipe.
void Server::createConstructionParts(const CQelString& identifier, const CQelString& displayName,
                                     const CQelString& modelPrefix, const CQelString& material, float weight,
                                     float costFactor, const CQelString& sizeSuffix, const CQelString& sizeText,
                                     int32_t cells, const CQelString& modelSize, int32_t amount)
{
    using namespace objectcatalogue;
    struct SPart {
        const char16_t* nameTail; // after "Voxel_" + I + "_" + S
        const char16_t* itemTail; // after D + " " + T
        const char16_t* iconTail; // after I + S
        const char16_t* meshTail; // after P + Z
        // Scales cost, weight and material amount alike, with the full panel as 1.0.
        double share;
        int addToOrientation;
        uint32_t boxFlags;
        int experience;
        // Set for the square panel, which repeats the size in its name, text and icon and fills
        // cells x cells. The other parts are a single column of cells.
        bool panel;
    };
    const SPart parts[] = {
        {u"_x_", u" x ", u"_x_", u"FINISH", 1.0, 0, 5, 40, true},
        {u"_Edge", u" Edge", u"_Edge", u"EDGEFINISH", 0.5, 0, 3, 20, false},
        {u"_End", u" End", u"_End", u"ENDFINISH", 0.4, 2, 2, 10, false},
        {u"_3Corners", u" 3 Corners", u"_3Corners", u"3PARTFINISH", 0.7, 0, 11, 30, false},
    };
    for (const SPart& part : parts) {
        auto* d = new CVoxelMeshDescription();
        d->setIsItem(true);
        d->setGravityLevelModify(kGravityLevel);
        // Rounded to the nearest whole number. With a cost factor of 0.5 the panel costs 32, the
        // edge 16, the end 12.8 and so 13, and the corner 22.4 and so 22.
        d->setCost(float(std::round(double(costFactor * 64.0f) * part.share)));
        d->setWeight(float(double(weight) * part.share));
        // The panel repeats its size: "_x_1m", " x 1m".
        const CQelString nameTail = CQelString(part.nameTail) + (part.panel ? sizeSuffix : CQelString());
        const CQelString itemTail = CQelString(part.itemTail) + (part.panel ? sizeText : CQelString());
        // For the 1 m iron fence this gives "Voxel_IronFence_1m_x_1m" for the panel and
        // "Voxel_IronFence_1m_Edge" for the edge.
        const CQelString name = CQelString(u"Voxel_") + identifier + CQelString(u"_") + sizeSuffix + nameTail;
        d->setItemName(displayName + CQelString(u" ") + sizeText + itemTail);
        // The icon name has no "Voxel_" and no underscore before the size: "IronFence1m_x_1m" and
        // "IronFence1m_Edge".
        d->setPrimaryIcon(identifier + sizeSuffix + CQelString(part.iconTail) +
                          (part.panel ? sizeSuffix : CQelString()));
        // The mesh name carries the size once, even for the panel: after the "$" come
        // "IRONFENCE1MFINISH" and "IRONFENCE1MEDGEFINISH".
        d->setWorldMesh(CQelString(kModelB) + modelPrefix + modelSize + CQelString(part.meshTail));
        d->setName(name);
        d->setMode(Mode::vmmStatic);
        d->setPlaceMode(ground(true, true, part.addToOrientation, part.boxFlags));
        d->setVoxelSolidInfo(solid(true, true, false, false, false, false));
        auto4(d, part.panel ? CIntBox(0, 0, 0, 1, cells, cells) : CIntBox(0, 0, 0, 1, cells, 1));
        // A refused part loses its recipe too, but the loop goes on with the other parts of the
        // family.
        if (!finishObject(this, d, nullptr, m_voxelObjectClasses))
            continue;
        // Unlike the cost, the amount is cut off and not rounded: an end piece of the 1 m size
        // needs 64 * 0.4 = 25.6, so 25 units.
        recipeFor(this, name, kConstructionSet, part.experience,
                  {{material.c_str(), int(double(amount) * part.share)}});
    }
}

// Each object follows the same path: describe it, set the values of its mode, its placement and
// solid faces, create the orientations, and only then call finishObject. The description has to be
// complete by then, because the class is made and compiled from it at once.
void Server::createVoxelMeshObjects()
{
    using namespace objectcatalogue;
    // The same map that getVoxelObjectClass reads, so keys used below are a contract with its
    // callers.
    auto& kept = m_voxelObjectClasses;
    using D = CVoxelMeshDescription;
    using Set = CVoxelMeshDescription_ConstructionSet;
    using Light = CVoxelMeshDescription_Light;
    using Chest = CVoxelMeshDescription_Chest;
    const CVector3 zero(0, 0, 0);

    // ---- crafting stations, boat, furniture
    {
        // This object does not go through finishObject. It is registered by addBuiltInClass and
        // gets a second factory name, so the steps are written out here.
        Set* d = describe<Set>(u"Voxel_Construction_Set", translated(u"Construction Set"), u"ConstructionSet",
                               joined(kModelA, u"CONSTRUCTIONSET"), 200, 2, Mode::vmmConstructionSet);
        d->setConstructionMode_Mode(CQelString(kConstructionSet));
        d->setPlaceMode(ground(true, false, 0, 0));
        auto4(d, CIntBox(-3, 0, -4, 2, 5, 4), CVector3(-0.75f, 0, -1));
        // Holds the description for this block, the part finishObject plays elsewhere, so that it
        // is released if the class is refused.
        qel_refptr<CVoxelMeshDescription> held(d);
        if (GameEntity* cls = createVoxelMeshEntity(d)) {
            kept[CQelString(u"Construction_Set")] = cls;
            // Saved sets come back by their class's name; crafting and the
            // editor know the table's.
            addBuiltInClass(cls);
            // Both names lead to the same class object; no second class is made for the table.
            m_entityFactory->addEntityClass(CQelString(u"Voxel_Construction_Table"),
                                            CQelString(u"Voxel_Construction_Table"), cls);
        }
    }
    {
        auto* d = describe<CVoxelMeshDescription_Boat>(u"Voxel_Boat", translated(u"Boat"), u"Boat",
                                                       joined(kModelB, u"BOOTFINISH"), 300, 3, Mode::vmmBoat);
        d->setBoat_MotorPosition(CVector3(0, -1, 3));
        d->setBoat_UserMaxDistance(4.0f);
        d->setBoat_PushImpulse(25.0f);
        d->setUseDistance(6.0f);
        d->setPlaceMode(ground(true, false, 0, 0, false));
        // The hull is 10 x 7 x 24 cells, or 2.5 x 1.75 x 6 m. The motor's z of 3 m matches the 12
        // cells from the origin to the box's end.
        auto4(d, CIntBox(-5, 0, -12, 5, 7, 12), CVector3(0, 0.83f, 0));
        finishObject(this, d, u"Boat", kept);
    }
    struct SStation {
        const char16_t* name;
        const char16_t* itemName;
        const char16_t* icon;
        const char16_t* mesh;
        float cost, weight;
        // The tool name the station stands for. The printer's must stay k3DPrinter, because the
        // electronic recipes name that tool.
        const char16_t* mode;
        CIntBox box;
        CVector3 shift;
        bool solidTop;
        const char16_t* key;
    };
    const SStation stations[] = {
        {u"Voxel_3DPrinter", u"3D Printer", u"3DPrinter", u"MODERN_3DPRINTER", 20000, 1.5f, k3DPrinter,
         CIntBox(-2, 0, -4, 2, 5, 4), CVector3(0.5f, -0.25f, -1), false, u"3DPrinter"},
        {u"Voxel_Table", u"Table", u"Table", u"TISCH", 120, 1, u"TABLE", CIntBox(-3, 0, -5, 3, 3, 5), zero, true,
         u"Table"},
        {u"Voxel_Bookrest", u"Bookrest", u"Bookrest", u"LESEPULT", 240, 1, u"BOOKREST", CIntBox(-2, 0, -2, 1, 6, 2),
         zero, false, u"Bookrest"},
    };
    for (const SStation& s : stations) {
        Set* d = describe<Set>(s.name, translated(s.itemName), s.icon, joined(kModelA, s.mesh), s.cost, s.weight,
                               Mode::vmmConstructionSet);
        d->setConstructionMode_Mode(CQelString(s.mode));
        d->setPlaceMode(ground(true, false, 0, 0));
        // Without the flag no solid info is set at all, which is not the same as setting one with
        // six false values.
        if (s.solidTop)
            d->setVoxelSolidInfo(solid(true, false, false, false, false, false));
        auto4(d, s.box, s.shift);
        finishObject(this, d, s.key, kept);
    }
    {
        D* d = describe<D>(u"Voxel_Stool", translated(u"Stool"), u"Stool", joined(kModelA, u"HOCKER"), 60, 0.25f,
                           Mode::vmmStatic);
        d->setPlaceMode(ground(true, false, 0, 0));
        // The stool and the candle call createAutoOrientations directly, where the other objects
        // use auto4. The arguments mean the same: box, origin and shift.
        d->createAutoOrientations(CIntBox(-1, 0, -1, 1, 2, 1), CIVector3(0, 0, 0), zero);
        finishObject(this, d, u"Stool", kept);
    }
    {
        D* d = describe<D>(u"Voxel_Chair", translated(u"Chair"), u"Chair", joined(kModelA, u"CHAIR"), 80, 0.5f,
                           Mode::vmmStatic);
        d->setPlaceMode(ground(true, false, 0, 0));
        auto4(d, CIntBox(-1, 0, -1, 1, 4, 1));
        finishObject(this, d, u"Chair", kept);
    }
    {
        Light* d = describe<Light>(u"Voxel_Candle", translated(u"Candle"), u"Candle", joined(kModelA, u"CANDLE"), 50,
                                   0.1f, Mode::vmmLight);
        d->setLight_Attenuation(CVector3(0, 0, 0.05f));
        d->setPlaceMode(ground(true, false, 0, 0));
        d->createAutoOrientations(CIntBox(-1, 0, -1, 1, 2, 1), CIVector3(0, 0, 0), zero);
        // The box is two cells high, 0.5 m, so the flame at 0.43 m sits just below its top.
        finishObject(this, d, u"Candle", kept, &flameAt<0, 430, 0>);
    }

    // ---- the explosive and the containers
    {
        // Stands apart from the chest table below because its mesh is in kModelB, while that loop
        // joins each mesh name to kModelA.
        Chest* d = describe<Chest>(u"Voxel_Metal_Crate", translated(u"Metal Crate"), u"Voxel_Metal_Crate",
                                   joined(kModelB, u"METALLKISTEFINISH"), 50, 2, Mode::vmmChest);
        d->setChest_MaxWeight(1000);
        d->setPlaceMode(ground(true, false, 0, 0));
        auto4(d, CIntBox(0, 0, 0, 3, 4, 6));
        finishObject(this, d, u"Metal_Crate", kept);
    }
    {
        auto* d = describe<CVoxelMeshDescription_Detonator>(u"Voxel_Explosive", translated(u"Explosive"),
                                                            u"Detonator", joined(kModelS, u"DYNAMITEFINISH"), 440,
                                                            0.1f, Mode::vmmDetonator);
        d->setGameRules_OnlyFireDamage(false);
        d->setExplosion_Position(CVector3(0, 0.25f, 0));
        d->setExplosion_EffectName(CQelString(u"explosion4m"));
        d->setPlaceMode(ground(true, true, 0, 0));
        // One contact, number 0, with the same box as the explosive itself, so its whole body can
        // be connected.
        const MeshBoxList contacts = contactsOf({CIntBox(0, 0, -1, 1, 1, 1)});
        auto4(d, CIntBox(0, 0, -1, 1, 1, 1), CVector3(0.125f, 0, 0), nullptr, &contacts);
        finishObject(this, d, u"Explosive", kept);
    }
    struct SChest {
        const char16_t* name;
        const char16_t* itemName;
        const char16_t* icon;
        const char16_t* mesh;
        // maxWeight limits the content and weight is the object's own. expand goes to setExpandBox
        // and is 0 except for the small chest.
        float cost, weight, maxWeight, expand;
        CIntBox box;
        CVector3 shift;
        int solidKind; // 0 none, 1 all six faces, 2 top and bottom
        const char16_t* key;
    };
    // The two barrels share text and mesh but are separate classes. Voxel_Barrel has a five-cell
    // box from -2 to 3, whose centre is half a cell off the origin, and a shift of that same 0.125
    // m. Voxel_Barrel1 has an even six-cell box and needs no shift.
    const SChest chests[] = {
        {u"Voxel_Chest", u"Chest", u"Chest", u"CHEST", 50, 1, 500, 0, CIntBox(-2, 0, -3, 2, 5, 3), zero, 0,
         u"Chest"},
        {u"Voxel_Chest_Small", u"Chest Small", u"ChestSmall", u"CHEST2", 50, 0.8f, 350, 0.03f,
         CIntBox(-2, 0, -3, 1, 3, 3), zero, 0, u"Chest_Small"},
        {u"Voxel_Box", u"Box", u"Box", u"BOX", 40, 1, 200, 0, CIntBox(-2, -2, -2, 2, 2, 2), zero, 1, u"Box"},
        {u"Voxel_Barrel", u"Barrel", u"Barrel", u"FASS", 60, 0.5f, 300, 0, CIntBox(-2, 0, -2, 3, 6, 3),
         CVector3(-0.125f, 0, -0.125f), 0, u"Barrel"},
        {u"Voxel_Barrel1", u"Barrel", u"Barrel1", u"FASS", 60, 0.5f, 300, 0, CIntBox(-3, 0, -3, 3, 6, 3), zero, 0,
         u"Barrel1"},
        {u"Voxel_BarrelNew", u"Barrel New", u"BarrelNew", u"FASSNEW", 100, 0.5f, 600, 0,
         CIntBox(-2, 0, -2, 2, 6, 2), zero, 0, u"BarrelNew"},
        {u"Voxel_Cabinet", u"Cabinet", u"Cabinet", u"SCHRANK", 350, 1, 500, 0, CIntBox(-1, 0, -2, 2, 8, 2),
         CVector3(0.25f, -0.25f, 0), 2, u"Cabinet"},
        {u"Voxel_Shelf", u"Shelf", u"Shelf", u"REGAL", 250, 0.8f, 400, 0, CIntBox(-1, 0, -2, 2, 8, 2),
         CVector3(0.25f, -0.25f, 0), 2, u"Shelf"},
    };
    for (const SChest& c : chests) {
        Chest* d = describe<Chest>(c.name, translated(c.itemName), c.icon, joined(kModelA, c.mesh), c.cost, c.weight,
                                   Mode::vmmChest);
        d->setChest_MaxWeight(c.maxWeight);
        d->setExpandBox(c.expand);
        d->setPlaceMode(ground(true, false, 0, 0));
        // Kind 0 matches neither branch and leaves the solid info unset.
        if (c.solidKind == 1)
            d->setVoxelSolidInfo(solid(true, true, true, true, true, true));
        else if (c.solidKind == 2)
            d->setVoxelSolidInfo(solid(true, true, false, false, false, false));
        auto4(d, c.box, c.shift);
        finishObject(this, d, c.key, kept);
    }

    // ---- the lights
    {
        Light* d = describe<Light>(u"Voxel_Hanging_Candle", translated(u"Hanging Candle"), u"HangingCandle",
                                   joined(kModelA, u"HANGING_CANDLE"), 60, 0.1f, Mode::vmmLight);
        d->setLight_Position(CVector3(0, 0.125f, 0));
        d->setLight_Attenuation(CVector3(0, 0, 0.05f));
        d->setLight_MaxDistance(2.0f);
        d->setPlaceMode(wall(1));
        auto4(d, CIntBox(-1, 0, -1, 1, 2, 2));
        finishObject(this, d, u"Hanging_Candle", kept, &flameAt<0, 100, 0>);
    }
    {
        Light* d = describe<Light>(u"Voxel_Torch", translated(u"Torch"), u"Voxel_Torch", joined(kModelA, u"TORCH"), 60,
                                   0.2f, Mode::vmmLight);
        // The light is at the same x and z as the flame given to flameAt below, but 0.11 m higher.
        // Move both when the mesh changes.
        d->setLight_Position(CVector3(0, 0.56f, -0.285f));
        d->setLight_Attenuation(CVector3(0, 0, 0.01f));
        d->setLight_MaxDistance(4.0f);
        d->setLight_Color(CVector4(1, 1, 0.65f, 1));
        d->setPlaceMode(wall(1));
        auto4(d, CIntBox(0, 0, -2, 1, 3, 0), CVector3(0.125f, 0, 0));
        finishObject(this, d, u"Torch", kept, &flameAt<0, 450, -285>);
    }
    {
        Light* d = describe<Light>(u"Voxel_StandingTorch", translated(u"Standing Torch"), u"StandingTorch",
                                   joined(kModelB, u"STANDINGTORCHFINISH"), 80, 0.3f, Mode::vmmLight);
        // The same point as the flame below, where it is written in thousandths as 250, 1400, 250.
        d->setLight_Position(CVector3(0.25f, 1.4f, 0.25f));
        d->setLight_Attenuation(CVector3(0, 0, 0.01f));
        d->setLight_MaxDistance(4.0f);
        d->setLight_Color(CVector4(1, 1, 0.65f, 1));
        d->setLight_ColorFactor(0.8f);
        d->setPlaceMode(wall(1));
        auto4(d, CIntBox(0, 0, 0, 1, 6, 1));
        finishObject(this, d, u"StandingTorch", kept, &flameAt<250, 1400, 250>);
    }
    {
        Light* d = describe<Light>(u"Voxel_Lamp", translated(u"Lamp"), u"Lamp", joined(kModelA, u"LAMPINACTIVE"), 120,
                                   0.5f, Mode::vmmElectronicLight);
        // The lamp has two meshes: LAMPINACTIVE is its normal one and this is the one for the
        // active state.
        d->setWorldMeshActive(joined(kModelA, u"LAMPACTIVE"));
        d->setLight_Position(CVector3(0, 0.125f, 0));
        d->setLight_Attenuation(CVector3(0, 0, 0.01f));
        d->setLight_MaxDistance(6.0f);
        d->setLight_ColorFactor(1.5f);
        d->setPlaceMode(ground(true, true, 0, 0));
        const MeshBoxList contacts = contactsOf({CIntBox(0, 0, 0, 2, 2, 2)});
        // The box is two cells wide, and the shift of 0.25 m is half of that width.
        auto4(d, CIntBox(0, 0, 0, 2, 2, 2), CVector3(0.25f, 0, 0.25f), nullptr, &contacts);
        finishObject(this, d, u"Lamp", kept);
    }
    {
        Light* d = describe<Light>(u"Voxel_CampFire", translated(u"Campfire"), u"CampFire",
                                   joined(kModelB, u"CAMPFIREFINISH"), 120, 0.5f, Mode::vmmCampFire);
        // x and z are the middle of the six-cell box, 6 * 0.25 / 2 = 0.75 m, and y is its full
        // height of three cells. The flame below starts a little lower, at 0.5 m.
        d->setLight_Position(CVector3(0.75f, 0.75f, 0.75f));
        d->setLight_Attenuation(CVector3(0, 0, 0.01f));
        d->setLight_MaxDistance(10.0f);
        d->setLight_Color(CVector4(1, 1, 0.65f, 1));
        d->setLight_ColorFactor(2.0f);
        d->setPlaceMode(ground(true, false, 0, 0));
        auto4(d, CIntBox(0, 0, 0, 6, 3, 6));
        // The recipe is added only when the class was made; otherwise it would name a result that
        // does not exist. The last template argument selects the larger flame.
        if (finishObject(this, d, u"CampFire", kept, &flameAt<750, 500, 750, true>))
            recipeFor(this, CQelString(u"Voxel_CampFire"), kConstructionSet, 40,
                      {{u"WoodUser", 64}, {u"Stone", 64}, {u"CoalUser", 48}});
    }
    {
        D* d = describe<D>(u"Voxel_Bed", translated(u"Bed"), u"Bed", joined(kModelA, u"BED"), 440, 1.5f, Mode::vmmBed);
        d->setPlaceMode(ground(true, false, 0, 0));
        auto4(d, CIntBox(-4, 0, -8, 4, 3, 4), CVector3(0, 0, -1));
        finishObject(this, d, u"Bed", kept);
    }

    // ---- signs
    struct SSign {
        const char16_t* name;
        const char16_t* itemName;
        const char16_t* icon;
        const char16_t* mesh;
        float cost, weight;
        CIntBox box;
        // Chooses between wall and floor placement; the wall sign is the only row that sets it.
        bool onWall;
        const char16_t* key;
    };
    const SSign signs[] = {
        {u"Voxel_Sign", u"Sign", u"Voxel_Sign", u"SIGN", 90, 0.2f, CIntBox(0, 0, 0, 2, 5, 4), false, u"Sign"},
        {u"Voxel_Wall_Sign", u"Wall Sign", u"Voxel_Wall_Sign", u"WALLSIGN", 20, 0.1f, CIntBox(0, 0, 0, 1, 1, 3), true,
         u"Wall_Sign"},
        {u"Voxel_Ground_Sign", u"Ground Sign", u"Voxel_Ground_Sign", u"GROUNDSIGNFINISH", 30, 0.1f,
         CIntBox(0, 0, 0, 1, 1, 4), false, u"Ground_Sign"},
        {u"Voxel_Big_Sign", u"Sign Big", u"Voxel_Sign_Big", u"SIGN2FINISH", 180, 0.5f, CIntBox(0, 0, 0, 1, 10, 6),
         false, u"Big_Sign"},
        {u"Voxel_Road_Sign", u"Road Sign", u"Voxel_Road_Sign", u"DIRSIGNFINISH", 90, 0.5f, CIntBox(0, 0, 0, 1, 8, 3),
         false, u"Road_Sign"},
    };
    for (const SSign& s : signs) {
        auto* d = describe<CVoxelMeshDescription_Sign>(s.name, translated(s.itemName), s.icon, joined(kModelB, s.mesh),
                                                       s.cost, s.weight, Mode::vmmSign);
        d->setSign_Material(CQelString(u"SIGNMATERIAL"));
        if (s.onWall)
            d->setPlaceMode(wall(0));
        else
            d->setPlaceMode(ground(true, false, 0, 0));
        auto4(d, s.box);
        finishObject(this, d, s.key, kept);
    }

    // ---- part families and paintings
    createConstructionPartSizes(CQelString(u"IronFence"), CQelString(u"Iron Fence"), CQelString(u"IRONFENCE"),
                                CQelString(u"Iron"), 1.0f, 1.0f);
    // The identifier goes into class and icon names while players read "Wooden Grid". With weight
    // 0.25 and cost factor 0.5, the 1 m panel weighs 0.125 and costs 0.25 * 64 = 16.
    createConstructionPartSizes(CQelString(u"WoodFence"), CQelString(u"Wooden Grid"), CQelString(u"WOODFENCE"),
                                CQelString(u"Planks"), 0.25f, 0.5f);
    createPainting(CQelString(u"Landscape"), CQelString(u"Landscape"), 5, 4, 750.0f,
                   joined(kModelB, u"PAINTING1FINISH"));
    createPainting(CQelString(u"Duck"), CQelString(u"Duck"), 5, 4, 600.0f, joined(kModelB, u"PAINTING2FINISH"));

    // ---- wooden building elements, crafted from planks
    struct SElement {
        const char16_t* name;
        const char16_t* itemName;
        const char16_t* icon;
        const char16_t* mesh;
        float cost, weight;
        CIntBox box;
        // 1 for the ramps and stairs and 0 for the other rows; it is passed on to the floor
        // placement.
        int addToOrientation;
        int solidKind; // 1 all six, 2 top and bottom, 3 the four sides
        int experience, planks;
        const char16_t* key;
    };
    const SElement elements[] = {
        {u"Voxel_Fence2m", u"Wooden Fence 2m", u"Voxel_Fence2m", u"FENCEFINISH", 64, 0.4f, CIntBox(0, 0, 0, 1, 5, 8),
         0, 2, 40, 128, u"Fence2m"},
        {u"Voxel_BarFramework2m", u"Bars 2m", u"BarFramework2m", u"BARFRAMEWORKFINISH", 96, 0.4f,
         CIntBox(0, 0, 0, 8, 8, 8), 0, 1, 40, 192, u"BarFramework2m"},
        {u"Voxel_BasePlateStart", u"Base Plate Start", u"BasePlateStart", u"BASEPLATESTARTFINISH", 96, 0.4f,
         CIntBox(0, 0, 0, 8, 8, 8), 0, 1, 40, 192, u"BasePlateStart"},
        {u"Voxel_BasePlateWood", u"Base Plate Wood", u"BasePlateWood", u"GERUSTPLANEBFINISH", 96, 0.4f,
         CIntBox(0, 0, 0, 8, 1, 8), 0, 1, 40, 192, u"BasePlateWood"},
        {u"Voxel_FrameBasePlate", u"Frame Base Plate", u"FrameBasePlate", u"GERUSTPLANEFINISH", 96, 0.4f,
         CIntBox(0, 0, 0, 8, 1, 8), 0, 1, 40, 192, u"FrameBasePlate"},
        {u"Voxel_Framework1m", u"Framework 1m", u"Framework1m", u"FRAMEWORK1MFINISH", 96, 0.4f,
         CIntBox(0, 0, 0, 8, 4, 8), 0, 1, 40, 192, u"Framework1m"},
        {u"Voxel_Framework2m", u"Framework 2m", u"Framework2m", u"FRAMEWORK2MFINISH", 96, 0.4f,
         CIntBox(0, 0, 0, 8, 8, 8), 0, 1, 40, 192, u"Framework2m"},
        {u"Voxel_Framework1mB", u"Framework Plate 1m", u"Framework1mB", u"FRAMEWORK1MBFINISH", 96, 0.4f,
         CIntBox(0, 0, 0, 8, 4, 8), 0, 1, 40, 192, u"Framework1mB"},
        {u"Voxel_Framework2mB", u"Framework Plate 2m", u"Framework2mB", u"FRAMEWORK2MBFINISH", 96, 0.4f,
         CIntBox(0, 0, 0, 8, 8, 8), 0, 1, 40, 192, u"Framework2mB"},
        {u"Voxel_WoodRamp1m", u"Wood Ramp 1m", u"WoodRamp1m", u"WOODRAMP1MFINISH", 96, 0.4f,
         CIntBox(0, 0, 0, 8, 4, 8), 1, 1, 40, 192, u"WoodRamp1m"},
        {u"Voxel_WoodRamp2m", u"Wood Ramp 2m", u"WoodRamp2m", u"WOODRAMP2MFINISH", 96, 0.4f,
         CIntBox(0, 0, 0, 8, 8, 8), 1, 1, 40, 192, u"WoodRamp2m"},
        {u"Voxel_Fence1m", u"Wooden Fence 1m", u"Voxel_Fence1m", u"FENCE1MFINISH", 64, 0.2f, CIntBox(0, 0, 0, 1, 5, 4),
         0, 2, 20, 64, u"Fence1m"},
        {u"Voxel_WoodRailing1m", u"Wooden Railing 1m", u"WoodRailing", u"WOODRAILINGFINISH", 64, 0.2f,
         CIntBox(0, 0, 0, 1, 4, 4), 0, 2, 20, 64, u"WoodRailing1m"},
        {u"Voxel_WoodenStairs", u"Wooden Stairs", u"Voxel_WoodenStairs", u"WOODENSTAIRSFINISH", 80, 0.2f,
         CIntBox(0, 0, 0, 4, 8, 8), 1, 3, 20, 128, u"WoodenStairs"},
        {u"Voxel_WoodenStairsRailing", u"Wooden Stairs with Railing", u"Voxel_WoodenStairsRailing",
         u"WOODENSTAIRSGELANDERFINISH", 120, 0.2f, CIntBox(0, 0, 0, 9, 8, 8), 1, 3, 20, 128, u"WoodenStairsRailing"},
        {u"Voxel_Fence_End", u"Wooden Fence End", u"Voxel_Fence_End", u"FENCEONEFINISH", 64, 0.1f,
         CIntBox(0, 0, 0, 1, 5, 1), 0, 2, 10, 32, u"Fence_End"},
    };
    for (const SElement& e : elements) {
        D* d = describe<D>(e.name, translated(e.itemName), e.icon, joined(kModelB, e.mesh), e.cost, e.weight,
                           Mode::vmmStatic);
        d->setPlaceMode(ground(true, false, e.addToOrientation, 0));
        // Here anything but 1 or 2 ends in the last branch and gets four solid sides with open top
        // and bottom. A 0 would do the same, unlike in the chest table, where it sets nothing.
        if (e.solidKind == 1)
            d->setVoxelSolidInfo(solid(true, true, true, true, true, true));
        else if (e.solidKind == 2)
            d->setVoxelSolidInfo(solid(true, true, false, false, false, false));
        else
            d->setVoxelSolidInfo(solid(false, false, true, true, true, true));
        auto4(d, e.box);
        if (finishObject(this, d, e.key, kept))
            recipeFor(this, CQelString(e.name), kConstructionSet, e.experience, {{u"Planks", e.planks}});
    }

    // ---- the ladders
    struct SLadder {
        // The length in cells, from which cost, weight, box, climbing path and recipe are worked
        // out.
        int n;
        const char16_t* sizeText;
        const char16_t* suffix;
        const char16_t* mesh;
    };
    const SLadder ladders[] = {{1, u"1/4 m", u"1_4m", u"MODERN_LADDER"},
                               {2, u"1/2 m", u"1_2m", u"MODERN_LADDER2"},
                               {4, u"1 m", u"1m", u"MODERN_LADDER4"},
                               {8, u"2 m", u"2m", u"MODERN_LADDER8"}};
    for (const SLadder& l : ladders) {
        // The suffix writes "1_4m" where the player reads "1/4 m", because this string is both
        // class name and icon name.
        const CQelString name = joined(u"Voxel_Ladder_", l.suffix);
        auto* d = new CVoxelMeshDescription_Ladder();
        d->setIsItem(true);
        d->setCost(4.0f * float(l.n));
        // The 2 m ladder weighs 1.0 and the shortest 0.125. The division is done in float; as
        // integers the three shorter ones would weigh 0.
        d->setWeight(float(l.n) / 8.0f);
        d->setGravityLevelModify(kGravityLevel);
        // Prefix and size are looked up as two texts. The space at the end of "Ladder " separates
        // them and belongs to the text that is looked up.
        d->setItemName(translated(u"Ladder ") + translated(l.sizeText));
        d->setName(name);
        d->setPrimaryIcon(name);
        d->setWorldMesh(joined(kModelA, l.mesh));
        d->setMode(Mode::vmmLadder);
        // Cells to metres: 8 cells give 2.0. The bounding box and the end of the climb both use
        // it, so they stay in step with the cell box.
        const float length = float(l.n) / 4.0f;
        d->setUseBBox(true);
        d->setBoundingBox(CBox(0, 0, 0, 0.25f, length, 1.0f));
        d->setPlaceMode(wall(2));
        // States outright that no face is solid, instead of leaving the info unset.
        d->setVoxelSolidInfo(solid(false, false, false, false, false, false));
        auto4(d, CIntBox(0, 0, 0, 1, l.n, 4));
        // The climb runs 1 m out from the origin plane, clear of the ladder's 0.25 m thickness,
        // and in the middle of its 1 m width. Start and end differ only in height.
        d->setLadder_Start(CVector3(1.0f, 0, 0.5f));
        d->setLadder_End(CVector3(1.0f, length, 0.5f));
        // Iron and experience grow with the length: the 2 m ladder needs 32 iron and gives 40
        // experience, the shortest 4 and 5.
        if (finishObject(this, d, nullptr, kept))
            recipeFor(this, name, kConstructionSet, 5 * l.n, {{u"Iron", 4 * l.n}});
    }

    // ---- the doors
    struct SDoor {
        const char16_t* name;
        const char16_t* itemName;
        const char16_t* mesh;
        float cost;
        int mode;
        CVector3 shift;
        int experience;
        const char16_t* key;
    };
    const SDoor doors[] = {
        {u"Voxel_Wooden_Door", u"Wooden Door", u"WOODDOORFINISHED", 256, Mode::vmmDoor, zero, 50, u"Wooden_Door"},
        {u"Voxel_Old_Wooden_Door", u"Old Wooden Door", u"DOOR2FINISH", 128, Mode::vmmDoor, CVector3(1, 0, 1), 40,
         u"Old_Wooden_Door"},
        {u"Voxel_Electronic_Wooden_Door", u"Electronic Wooden Door", u"DOOR2FINISH", 128, Mode::vmmElectronicDoor,
         CVector3(1, 0, 1), 200, u"Electronic_Wooden_Door"},
    };
    for (const SDoor& door : doors) {
        // The class name is used as the icon name as well, so renaming a door also needs an atlas
        // icon of the new name.
        auto* d = describe<CVoxelMeshDescription_Door>(door.name, translated(door.itemName), door.name,
                                                       joined(kModelB, door.mesh), door.cost, 0.5f, door.mode);
        d->setDoor_Speed(90.0f);
        d->setPlaceMode(ground(true, false, 0, 0));
        d->setVoxelSolidInfo(solid(true, false, false, false, false, false));
        // Decides two things: whether the door gets contacts and which station crafts it. The old
        // and the electronic door share mesh, cost and shift and differ here.
        const bool wired = door.mode == Mode::vmmElectronicDoor;
        const MeshBoxList contacts = contactsOf({CIntBox(0, 0, 0, 4, 8, 4)});
        // The contact covers the door's whole 4 x 8 x 4 box. The list is built for each door, but
        // the plain ones pass nullptr and so have no contact.
        auto4(d, CIntBox(0, 0, 0, 4, 8, 4), door.shift, nullptr, wired ? &contacts : nullptr);
        if (!finishObject(this, d, door.key, kept))
            continue;
        if (wired)
            recipeFor(this, CQelString(door.name), k3DPrinter, door.experience, {{u"Planks", 128}, {u"Iron", 16}});
        else
            recipeFor(this, CQelString(door.name), kConstructionSet, door.experience, {{u"Planks", 128}});
    }

    // ---- origin and target: markers of the developer commands, no recipe;
    // their icons are crosswise.
    struct SMarker {
        const char16_t* name;
        const char16_t* itemName;
        const char16_t* icon;
        const char16_t* mesh;
        int mode;
        int height;
        const char16_t* key;
    };
    const SMarker markers[] = {
        {u"Voxel_Origin", u"Origin", u"Target", u"ORIGINREAD", Mode::vmmOrigin, 4, u"Origin"},
        {u"Voxel_Target", u"Target", u"Origin", u"TARGETREAD", Mode::vmmStatic, 2, u"Target"},
    };
    for (const SMarker& m : markers) {
        D* d = describe<D>(m.name, translated(m.itemName), m.icon, joined(kModelB, m.mesh), 100, 1, m.mode);
        d->setPlaceMode(ground(true, false, 0, 0));
        // The origin marker is four cells high, 1 m, and the target two cells, 0.5 m.
        auto4(d, CIntBox(0, 0, 0, 1, m.height, 1));
        // Registered by addBuiltInClass like the construction set, so this block holds the
        // description itself.
        qel_refptr<CVoxelMeshDescription> held(d);
        if (GameEntity* cls = createVoxelMeshEntity(d)) {
            kept[CQelString(m.key)] = cls;
            addBuiltInClass(cls);
        }
    }

    // ---- the electronic parts, bought from the 3D printer
    struct SPart {
        const char16_t* name;
        // A finished string and not a pointer, because some rows translate their text and others,
        // such as the clock, give it plainly.
        CQelString itemName;
        const char16_t* icon;
        // Null for the parts that are built from cells; they then get an empty mesh name and show
        // their voxels. Each row gives either a mesh or cells.
        const char16_t* mesh;
        const char16_t* activeMesh;
        float cost, weight;
        int mode;
        CIntBox box;
        // The position in this list is the contact's number, so the order matters to whatever
        // refers to contacts by number.
        std::vector<CIntBox> contacts;
        qel_refptr<Array3DYContainer<TOstrelData>> cells;
        bool onWall;
        bool solidBottom;
        int experience, iron, petroleum;
    };
    // Cell types shared by several logic parts. In the cell-built rows each contact box lies
    // exactly over one named cell, so moving a cell means moving its contact too.
    const uint32_t in = 171, out = 184, read = 218;
    std::vector<SPart> parts;
    parts.push_back({u"Voxel_Electronic_LED", translated(u"LED"), u"LED", u"LEDFINISH", u"LEDACTIVEFINISH", 15, 0.1f,
                     Mode::vmmElectronicOutput, CIntBox(0, 0, 0, 1, 2, 1), {CIntBox(0, 0, 0, 1, 1, 1)}, nullptr, false,
                     false, 50, 8, 12});
    parts.push_back({u"Voxel_Electronic_Wall_Button", translated(u"Wall Button"), u"Wall_Button", u"BUTTONFINISH",
                     u"BUTTONFINISHACTIVE", 20, 0.2f, Mode::vmmSwitch, CIntBox(0, 0, 0, 1, 1, 1),
                     {CIntBox(0, 0, 0, 1, 1, 1)}, nullptr, true, false, 60, 24, 12});
    parts.push_back({u"Voxel_Electronic_Button", translated(u"Button"), u"ButtonGround", u"BUTTONGROUND",
                     u"BUTTONGROUNDACTIVE", 20, 0.2f, Mode::vmmSwitch, CIntBox(0, 0, 0, 1, 1, 1),
                     {CIntBox(0, 0, 0, 1, 1, 1)}, nullptr, false, false, 60, 24, 12});
    parts.push_back({u"Voxel_Electronic_Switch", translated(u"Switch"), u"Switch", u"SWITCHOFF", u"SWITCHON", 40, 0.2f,
                     Mode::vmmSwitch, CIntBox(0, 0, 0, 1, 2, 2), {CIntBox(0, 0, 0, 2, 2, 1)}, nullptr, true, false,
                     60, 24, 18});
    // Three cells in a row along z: input, the part's own cell, output. Contact 0 covers the input
    // and contact 1 the output; the middle cell has none.
    parts.push_back({u"Voxel_Electronic_Not", translated(u"Not"), u"Not", nullptr, nullptr, 20, 0.2f,
                     Mode::vmmLogicNot, CIntBox(0, 0, 0, 1, 1, 3),
                     {CIntBox(0, 0, 0, 1, 1, 1), CIntBox(0, 0, 2, 1, 1, 3)},
                     logicCells(1, 3, {{0, 0, in}, {0, 1, 173}, {0, 2, out}}), false, true, 80, 12, 16});
    parts.push_back({u"Voxel_Electronic_Clock", CQelString(u"Clock"), u"Clock", nullptr, nullptr, 40, 0.2f,
                     Mode::vmmClock, CIntBox(0, 0, 0, 1, 1, 2), {CIntBox(0, 0, 0, 1, 1, 1), CIntBox(0, 0, 1, 1, 1, 2)},
                     logicCells(1, 2, {{0, 0, 188}, {0, 1, out}}), false, true, 80, 24, 16});
    // Contacts 0 and 1 are the two cells at x = 0, of types in and read, and contact 2 is the
    // output at x = 2. The gates below use the same layout with a second input in place of the
    // read cell.
    parts.push_back({u"Voxel_Electronic_FlipFlop", CQelString(u"FlipFlop"), u"FlipFlop", nullptr, nullptr, 60, 0.3f,
                     Mode::vmmFlipFlop, CIntBox(0, 0, 0, 3, 1, 3),
                     {CIntBox(0, 0, 0, 1, 1, 1), CIntBox(0, 0, 2, 1, 1, 3), CIntBox(2, 0, 1, 3, 1, 2)},
                     logicCells(3, 3, {{0, 0, in}, {1, 1, 187}, {2, 1, out}, {0, 2, read}}), false, true, 80, 24,
                     26});
    // The gate loop: And, Or, Nand differ in their texts, mode and cell.
    const struct {
        const char16_t* name;
        const char16_t* text;
        int mode;
        // The type of the middle cell at (1, 1), the one cell in which the three gates differ.
        uint32_t cell;
    } gates[] = {{u"Voxel_Electronic_And", u"And", Mode::vmmLogicAnd, 175},
                 {u"Voxel_Electronic_Or", u"Or", Mode::vmmLogicOr, 174},
                 {u"Voxel_Electronic_Nand", u"Nand", Mode::vmmLogicNand, 186}};
    // g.text is both the text to translate and the icon name, so changing the wording would also
    // change which icon is looked up.
    for (const auto& g : gates)
        parts.push_back({g.name, translated(g.text), g.text, nullptr, nullptr, 20, 0.4f, g.mode,
                         CIntBox(0, 0, 0, 3, 1, 3),
                         {CIntBox(0, 0, 0, 1, 1, 1), CIntBox(0, 0, 2, 1, 1, 3), CIntBox(2, 0, 1, 3, 1, 2)},
                         logicCells(3, 3, {{0, 0, in}, {1, 1, g.cell}, {2, 1, out}, {0, 2, in}}), false, true, 80, 20,
                         24});
    for (SPart& p : parts) {
        // joined can't take a null pointer's text, so parts without a mesh get an empty string
        // here.
        D* d = describe<D>(p.name, p.itemName, p.icon, p.mesh ? joined(kModelB, p.mesh) : CQelString(), p.cost,
                           p.weight, p.mode);
        if (p.activeMesh)
            d->setWorldMeshActive(joined(kModelB, p.activeMesh));
        if (p.onWall)
            d->setPlaceMode(wall(3));
        else
            d->setPlaceMode(ground(true, false, 0, 0));
        d->setVoxelSolidInfo(solid(true, p.solidBottom, false, false, false, false));
        MeshBoxList contacts;
        // Numbers the boxes from 0 as contactsOf does. That helper takes a braced list and can't
        // be given the vector stored in the row.
        for (size_t i = 0; i < p.contacts.size(); ++i) {
            qel_refptr<CVoxelMeshDescription_MeshBox> box(
                new CVoxelMeshDescription_MeshBox(p.contacts[i], int32_t(i)));
            contacts.pushBack(box.get());
        }
        // cells is null for the parts with a mesh, which matches auto4's default of no voxels.
        auto4(d, p.box, zero, p.cells.get(), &contacts);
        // No key is passed, so getVoxelObjectClass doesn't find these parts; they are reached
        // through the entity factory by name.
        if (finishObject(this, d, nullptr, kept))
            recipeFor(this, CQelString(p.name), k3DPrinter, p.experience,
                      {{u"Iron", p.iron}, {u"PetroleumUser", p.petroleum}});
    }
}

} // namespace QelGame
