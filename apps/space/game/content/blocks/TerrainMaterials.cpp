// The terrain texture layers of the voxel world and the additional block
// materials: seven global materials made from five texture atlases, the
// controller's liquid material, and the single textures of the building
// blocks (the 53 built in and those the mods add), filed in the world's
// material-id caches and loaded into the controller's atlas.
#include <string>

#include "ModHooks.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "io/FileSystem.h"
#include "server/AdditionalVoxelMaterial.h"
#include "server/Server.h"
#include "text/TextConvert.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"

namespace QelGame {

namespace {

// Makes the global terrain materials, collects the additional block materials and loads their
// images, all driven by two tables. createTerrainMaterials runs in fixed steps: layer numbers go
// into the server's layer members, built-in and mod materials go into one shared list, that list
// is filed under ids and block types, and the filed images are registered with the controller.
// getTerrainLayerMaterial later reads the layer members back, so it gives usable numbers only
// after the first step. Without a voxel controller the layer and image steps are left out, while
// collecting and filing still take place.
struct SLayerRow {
    const char16_t* fileName;
    const char16_t* description;
    // Passed on as DescriptionScal. The six rows whose image name ends in half carry 0.5, the
    // liquid row with its other image 1.0, so image and scale belong together when a row is
    // changed.
    float scale;
    // Four flags side by side, given by position, so swapping two compiles without a word. The two
    // plant rows, for example, differ only in allPasses and in their layer.
    bool collide, allPasses, smoothNormal, twoSided;
    int shader;
    // Chooses the server member that receives the new number. The row's place in the table sets
    // only the order of creation.
    Server::TerrainLayer layer;
};

// In the order they are made; the liquid material comes after the fifth.
constexpr SLayerRow kLayerRows[Server::terrainLayerCount] = {
    {u"material/terrain/texturelayer1half.jpg", u"material/terrain/texturelayer1.xml", 0.5f, true, true, true, false,
     0, Server::layerTexture},
    {u"material/terrain/texturelayer1half.jpg", u"material/terrain/texturelayer1.xml", 0.5f, true, true, false, false,
     1, Server::layerTextureFlat},
    {u"material/terrain/plantlayer1half.png", u"material/terrain/plantlayer1.xml", 0.5f, false, true, true, true, 2,
     Server::layerPlant},
    {u"material/terrain/plantlayer1half.png", u"material/terrain/plantlayer1.xml", 0.5f, false, false, true, true, 2,
     Server::layerPlant2},
    {u"material/terrain/liquidlayer1.png", u"material/terrain/liquidlayer1.xml", 1.0f, false, true, false, false, 3,
     Server::layerLiquid},
    {u"material/terrain/alphatestlayer1half.png", u"material/terrain/alphatestlayer1.xml", 0.5f, true, true, false,
     false, 4, Server::layerAlphaTest},
    {u"material/terrain/transparentlayer1half.png", u"material/terrain/transparentlayer1.xml", 0.5f, true, true,
     false, false, 5, Server::layerTransparent},
};
// The liquid row of kLayerRows names the same image; change both paths together if the liquid
// material and the liquid layer are to keep matching.
constexpr const char16_t* kLiquidImage = u"material/terrain/liquidlayer1.png";

// One single-texture material. uniqueName is the key it is filed under, so two rows must not share
// one.
struct SAdditionalRow {
    const char16_t* uniqueName;
    const char16_t* fileName;
    // Many rows may carry the same number: all the planks rows use 46, and their unique names keep
    // them apart.
    int blockType;
    int mapping; // all four components
};

// The built-in additional materials of the building blocks, in order.
constexpr SAdditionalRow kAdditionalRows[] = {
    {u"base_ground1", u"material/office/ground.jpg", 50, 8},
    {u"base_ground2", u"material/office/ground2.jpg", 50, 8},
    {u"base_ground3", u"material/office/ground3.jpg", 50, 8},
    {u"base_ground4", u"material/office/ground4.jpg", 50, 8},
    {u"base_ground5", u"material/office/ground5.jpg", 50, 8},
    {u"base_wand5", u"material/office/wand5.jpg", 17, 8},
    {u"base_concrete1", u"material/office/concrete1.jpg", 18, 8},
    {u"base_concrete2", u"material/office/concrete2.jpg", 18, 16},
    {u"base_concrete3", u"material/office/concrete3.jpg", 18, 16},
    {u"base_concrete4", u"material/office/concrete4.jpg", 18, 16},
    {u"base_concrete5", u"material/office/concrete5.jpg", 18, 8},
    {u"base_concrete6", u"material/office/concrete6.jpg", 18, 16},
    {u"base_concrete7", u"material/office/concrete7.jpg", 18, 16},
    {u"base_concreterough1", u"material/office/concreterough1.jpg", 18, 16},
    {u"base_ceiling2", u"material/office/ceiling2.jpg", 50, 8},
    {u"base_metalfloor1", u"material/office/metalfloor1.jpg", 49, 8},
    {u"base_metalfloor2", u"material/office/metalfloor2.jpg", 49, 8},
    {u"base_metalfloor3", u"material/office/metalfloor3.jpg", 49, 8},
    {u"base_brick1", u"material/mam/brick/bricktex1.jpg", 48, 8},
    {u"base_brick2", u"material/mam/brick/bricktex2.jpg", 17, 8},
    {u"base_brick3", u"material/mam/brick/bricktex3.jpg", 17, 8},
    {u"base_brick4", u"material/mam/brick/bricktex4.jpg", 48, 8},
    {u"base_brick5", u"material/mam/brick/bricktex5.jpg", 17, 8},
    {u"base_brick6", u"material/mam/brick/bricktex6.jpg", 17, 8},
    {u"base_brick7", u"material/mam/brick/bricktex7.jpg", 17, 8},
    {u"base_brick8", u"material/mam/brick/bricktex8.jpg", 17, 8},
    {u"base_brick9", u"material/mam/brick/bricktex9.jpg", 17, 8},
    {u"base_brick10", u"material/mam/brick/bricktex10.jpg", 17, 8},
    {u"base_brick11", u"material/mam/brick/bricktex11.jpg", 17, 8},
    {u"base_brick12", u"material/mam/brick/bricktex12.jpg", 48, 8},
    {u"base_brick13", u"material/mam/brick/bricktex13.jpg", 47, 8},
    {u"base_brick14", u"material/mam/brick/bricktex14.jpg", 48, 8},
    {u"base_brick15", u"material/mam/brick/bricktex15.jpg", 17, 8},
    {u"base_brick16", u"material/mam/brick/bricktex16.jpg", 47, 8},
    {u"base_brick17", u"material/mam/brick/bricktex17.jpg", 47, 8},
    {u"base_brick18", u"material/mam/brick/bricktex18.jpg", 47, 8},
    {u"base_brick19", u"material/mam/brick/bricktex19.jpg", 47, 8},
    {u"base_planksroof1", u"material/mam/planks/planksrooftex1.jpg", 46, 8},
    {u"base_planks1", u"material/mam/planks/plankstex1.jpg", 46, 8},
    {u"base_planks2", u"material/mam/planks/plankstex2.jpg", 46, 8},
    {u"base_planks3", u"material/mam/planks/plankstex3.jpg", 46, 16},
    {u"base_planks4", u"material/mam/planks/plankstex4.jpg", 46, 16},
    {u"base_planks5", u"material/mam/planks/plankstex5.jpg", 46, 16},
    {u"base_planks6", u"material/mam/planks/plankstex6.jpg", 46, 8},
    {u"base_planks7", u"material/mam/planks/plankstex7.jpg", 46, 8},
    {u"base_planks8", u"material/mam/planks/plankstex8.jpg", 46, 16},
    {u"base_planks9", u"material/mam/planks/plankstex9.jpg", 46, 16},
    {u"base_planks10", u"material/mam/planks/plankstex10.jpg", 46, 8},
    {u"base_planks11", u"material/mam/planks/plankstex11.jpg", 46, 8},
    {u"base_planks12", u"material/mam/planks/plankstex12.jpg", 46, 8},
    {u"base_granite1", u"material/mam/granite/granitetex1.jpg", 207, 8},
    {u"base_granite2", u"material/mam/granite/granitetex2.jpg", 207, 8},
    {u"base_granite3", u"material/mam/granite/granitetex3.jpg", 207, 8},
};

// Given to each built-in material alike, whereas the mapping differs by row (8 or 16).
constexpr int kBuiltInGlobalRepeat = 8;

} // namespace

// Returns the global material number of a layer, or -1 for a layer out of range. A member that is
// still negative is logged and returned as it is, so a caller that runs too early leaves a trace
// in the log.
int Server::getTerrainLayerMaterial(TerrainLayer layer) const
{
    // Indexed by the TerrainLayer value, so the order here has to follow that enum and agree with
    // the table of the same name in createTerrainMaterials. If the two differed, a number stored
    // for one layer would be read back for another.
    const int32_t* members[terrainLayerCount] = {&m_textureLayerMaterial,   &m_textureLayerFlatMaterial,
                                                 &m_plantLayerMaterial,     &m_plantLayerMaterial2,
                                                 &m_liquidLayerMaterial,    &m_alphaTestLayerMaterial,
                                                 &m_transparentLayerMaterial};
    // Checked before the table is indexed; a value cast from a plain int could otherwise read past
    // its ends.
    if (layer < 0 || layer >= terrainLayerCount) {
        qelLogLine("getTerrainLayerMaterial: no terrain layer " + std::to_string(int(layer)));
        return -1;
    }
    const int32_t value = *members[layer];
    if (value < 0)
        qelLogLine("The terrain layer " + std::to_string(int(layer)) +
                   " was read before the terrain materials were made (-1)");
    return value;
}

// Order matters throughout: mods add to the list before it is filed, and filing comes before the
// images are listed, so a material added later than step 3 would miss both.
void Server::createTerrainMaterials()
{
    NetSystem* system = getNetSystem();
    COstrelController* controller = system ? system->getVoxelController() : nullptr;
    if (!controller)
        qelLogLine("createTerrainMaterials: the game has no voxel world; only the additional materials are filed");

    // 1. The texture layers.
    int32_t* members[terrainLayerCount] = {&m_textureLayerMaterial,   &m_textureLayerFlatMaterial,
                                           &m_plantLayerMaterial,     &m_plantLayerMaterial2,
                                           &m_liquidLayerMaterial,    &m_alphaTestLayerMaterial,
                                           &m_transparentLayerMaterial};
    // With no controller the members keep the values they had, and getTerrainLayerMaterial goes on
    // reporting the negative ones.
    if (controller) {
        // One record serves all rows, so each field that differs between rows has to be set again
        // in each round; one left out would carry over the value of the row before.
        TOstrelGlobalMaterialInfo info;
        for (const SLayerRow& row : kLayerRows) {
            // The alpha test row is the sixth, so this runs once, between the liquid layer and the
            // alpha test layer. It is tied to the layer and not to a row index: moving that row
            // moves the liquid material with it.
            if (row.layer == layerAlphaTest)
                controller->setTerrainTexture(CQelString(kLiquidImage));
            info.FileName = CQelString(row.fileName);
            info.SecondFileName = CQelString();
            info.Description = CQelString(row.description);
            info.DescriptionScal = row.scale;
            info.Collide = row.collide;
            info.materialFlag = row.allPasses;
            info.SmoothNormal = row.smoothNormal;
            info.TwoSided = row.twoSided;
            info.Shader = row.shader;
            *members[row.layer] = controller->createGlobalMaterial(info);
            // A failed layer is only logged and the loop goes on. Its member stays negative, which
            // getTerrainLayerMaterial reports at each read.
            if (*members[row.layer] < 0)
                qelLogLine("createTerrainMaterials: the layer " + toUtf8(info.FileName) + " got no global material");
        }
    }

    // 2. The built-in additional materials, behind those mods added before.
    for (const SAdditionalRow& row : kAdditionalRows) {
        // The single mapping number is spread over four components: base_concrete2 with 16 becomes
        // (16, 16, 16, 16). The local reference ends with the round, so the material lives on only
        // through a reference held elsewhere.
        qel_refptr<CAdditionalVoxelMaterial> material(new CAdditionalVoxelMaterial(
            CQelString(row.uniqueName), CQelString(row.fileName), row.blockType,
            CIVector4(row.mapping, row.mapping, row.mapping, row.mapping), kBuiltInGlobalRepeat));
        ostrel_addAdditionalVoxelMaterial(material.get());
    }

    // 3. The mods add theirs.
    for (int i = 0; i < getModServerCount(); ++i) {
        Orbendal::CModServer* mod = getModServer(i);
        // A mod found in the set has had its turn, so running this function again does not ask it
        // a second time.
        if (!mod || m_globalMaterialHooks.count(mod))
            continue;
        // Entered before the call and not after it, so a mod whose hook leads back here is not
        // called again from within itself.
        m_globalMaterialHooks.insert(mod);
        mod->loadGlobalMaterials(nullptr);
    }

    // 4. Filing: one material id per unique name, one slot per block type.
    for (int i = 0; i < getAdditionalVoxelMaterialCount(); ++i) {
        // The list holds built-in and mod materials alike from here on; both are filed in the same
        // way.
        CAdditionalVoxelMaterial* m = getAdditionalVoxelMaterial(i);
        if (!m)
            continue;
        // Called for its effect, the result being dropped: the name has its id before
        // registerMaterial files the rest.
        getMaterialID(m->getUniqueName());
        registerMaterial(m->getBlockType(), m->getUniqueName(), m->getFileName(), m->getBlockMapping(),
                         m->getGlobalRepeat());
    }

    // 5. The images. File names kept in the world's material file come from
    // outside: only relative content names that stay in the game folder
    // are loaded.
    if (!controller)
        return;
    // Pairs of unique name and image file. They are read back from the world's records instead of
    // the list above, so entries the world already knew are loaded too.
    std::vector<std::pair<CQelString, CQelString>> materials;
    listMaterials(materials);
    for (const auto& [name, file] : materials) {
        if (name.isEmpty())
            continue;
        CQelString normalised;
        // A refused entry costs only itself: it is logged with its name and the loop goes on to
        // the next.
        if (!normaliseContentName(file, normalised)) {
            qelLogLine("createTerrainMaterials: the image '" + toUtf8(file) + "' of " + toUtf8(name) +
                       " is no content name of the game folder; not loaded");
            continue;
        }
        controller->registerTerrainBitmap(name, file);
    }
    // Called once, after the last image has been registered, and also when the list was empty or
    // each entry was refused.
    controller->finishTerrainBitmaps();
}

} // namespace QelGame
