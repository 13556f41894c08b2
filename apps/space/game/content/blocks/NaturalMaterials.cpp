// The natural voxel materials: the ground the world generator fills the
// terrain with, the plant materials the node infos paint, the two liquids.
// Each material number is bound to a named entry of a texture layer, its
// colour callback (stone and sandstone colour their vertices) and its
// physics material.
#include <string>

#include "core/Log.h"
#include "core/RefPtr.h"
#include "objects/PhysicObject.h"
#include "server/Server.h"
#include "voxel/mesh/ColourCallbacks.h"
#include "voxel/types/MaterialTypes.h"
#include "voxel/world/OstrelController.h"

namespace QelGame {

namespace {

// Binds a fixed table of voxel materials to the game's voxel controller in a single pass.
// defineNaturalMaterials walks the rows, turns each row's layer into a global material number
// through getTerrainLayerMaterial, picks a colour callback and a physics material, and hands the
// result to one of three controller calls chosen by the row's operation. The terrain layers have
// to be made by createTerrainMaterials beforehand, because their numbers are read here and are
// negative until then. The pass stores nothing in the server itself; what it defines goes to the
// controller.
enum Callback { cbNone, cbStone, cbSandstone };
// defineMaterial, the layered one (a second texture on top, priority 5),
// the liquid one (repeating every 4).
enum Operation { opPlain, opLayered, opLiquid };

// Rows give their values by position, so a new field belongs at the end or has to be added to each
// row of kNaturalRows.
struct SNaturalRow {
    // Unique within the table and in no particular order; 0 is a real number (Stone), not a mark
    // for none. One texture entry may serve several numbers: Fir2 is used by 156, 86 and 135, each
    // with a different physics material.
    int material;
    const char16_t* name;
    // Read for opLayered rows alone. The one such row is 16, with Dirt below and Grass as the
    // second entry.
    const char16_t* secondName;
    Server::TerrainLayer layer;
    Callback callback;
    // The physics material by id (dirt and small plants have no kind name),
    // else by kind.
    int physicsID;
    // Decides which lookup is used. When it is set, physicsID is ignored and the rows carry 0
    // there; when it is null, the id counts.
    const char16_t* physicsKind;
    Operation operation;
};

constexpr SNaturalRow kNaturalRows[] = {
    {1, u"Dirt", u"", Server::layerTexture, cbNone, QEL_MAT_DIRT, nullptr, opPlain},
    {16, u"Dirt", u"Grass", Server::layerTexture, cbNone, 0, u"!grass", opLayered},
    {0, u"Stone", u"", Server::layerTexture, cbStone, 0, u"!stone", opPlain},
    {14, u"Sandstone", u"", Server::layerTexture, cbSandstone, 0, u"!stone", opPlain},
    {67, u"Field", u"", Server::layerTexture, cbNone, QEL_MAT_DIRT, nullptr, opPlain},
    {68, u"DirtDry", u"", Server::layerTexture, cbNone, QEL_MAT_DIRT, nullptr, opPlain},
    {69, u"DirtWet", u"", Server::layerTexture, cbNone, QEL_MAT_DIRT, nullptr, opPlain},
    {156, u"Fir2", u"", Server::layerPlant, cbNone, QEL_MAT_DIRT, nullptr, opPlain},
    {32, u"BoneCorn", u"", Server::layerPlant, cbNone, 0, u"!grass", opPlain},
    {201, u"Grass1", u"", Server::layerPlant2, cbNone, 0, u"!grass", opPlain},
    {202, u"Grass2", u"", Server::layerPlant2, cbNone, 0, u"!grass", opPlain},
    {86, u"Fir2", u"", Server::layerPlant, cbNone, 0, u"!leafforest", opPlain},
    {200, u"PlantLeaf1", u"", Server::layerPlant, cbNone, 0, u"!leafforest", opPlain},
    {199, u"PlantLeaf2", u"", Server::layerPlant, cbNone, 0, u"!leafforest", opPlain},
    {116, u"FirSnow", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {117, u"Stem", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {194, u"SolidStem", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {190, u"PalmLeaf", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {191, u"PalmLeaf2", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {198, u"PalmLeaf2B", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {192, u"PalmLeaf3B", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {193, u"PalmLeaf4", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {195, u"PalmLeaf5", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {196, u"PalmLeaf6", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {197, u"PalmLeaf7", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {118, u"Flower", u"", Server::layerPlant, cbNone, QEL_MAT_FLOWER, nullptr, opPlain},
    {119, u"Flower3", u"", Server::layerPlant, cbNone, QEL_MAT_FLOWER, nullptr, opPlain},
    {120, u"Flower4", u"", Server::layerPlant, cbNone, QEL_MAT_FLOWER, nullptr, opPlain},
    {121, u"Flower2", u"", Server::layerPlant, cbNone, QEL_MAT_FLOWER, nullptr, opPlain},
    {122, u"SmallPlant2", u"", Server::layerPlant, cbNone, QEL_MAT_FLOWER, nullptr, opPlain},
    {123, u"SmallPlant1", u"", Server::layerPlant, cbNone, QEL_MAT_FLOWER, nullptr, opPlain},
    {124, u"SmallPlant3", u"", Server::layerPlant, cbNone, QEL_MAT_FLOWER, nullptr, opPlain},
    {66, u"WaterPlant", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {125, u"Plant4", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {126, u"Fern", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {127, u"Fern2", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {133, u"Leaf1", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {134, u"Leaf2", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {128, u"Shrub2", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {169, u"Shrub3", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {179, u"Farberwaid", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {172, u"CottonPlant", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {173, u"CottonPlantWithSeeds", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {182, u"FirGrow", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {183, u"SimpleTreeGrow", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {180, u"VinePlant", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {181, u"VinePlantWithSeeds", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {129, u"Shrub1", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {135, u"Fir2", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {130, u"ShrubDead", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {131, u"Fungus", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {132, u"SmallPlant1", u"", Server::layerPlant, cbNone, 0, u"!leaf", opPlain},
    {70, u"Water", u"", Server::layerLiquid, cbNone, 0, u"!water", opLiquid},
    {71, u"Lava", u"", Server::layerLiquid, cbNone, 0, u"!lava", opLiquid},
};

} // namespace

// Taken from the array's size, so the count follows the table when a row is added or removed.
int Server::getNaturalMaterialCount() { return int(sizeof(kNaturalRows) / sizeof(kNaturalRows[0])); }

// Without a net system or a voxel controller it logs one line and defines nothing, so a game with
// no voxel world may still call it.
void Server::defineNaturalMaterials()
{
    NetSystem* system = getNetSystem();
    COstrelController* controller = system ? system->getVoxelController() : nullptr;
    if (!controller) {
        qelLogLine("defineNaturalMaterials: the game has no voxel world; nothing defined");
        return;
    }
    for (const SNaturalRow& row : kNaturalRows) {
        // Rows of one layer share this number: Water and Lava both get that of layerLiquid, and
        // their own numbers 70 and 71 tell them apart.
        const int global = getTerrainLayerMaterial(row.layer);
        // Stays null for cbNone, so most rows pass a null callback; Stone and Sandstone get a new
        // object bound to the controller. This reference ends with the loop round, so a callback
        // lives on only through a reference held elsewhere.
        qel_refptr<COstrelMaterialCallback> callback;
        if (row.callback == cbStone)
            callback = new CStoneMaterialCallback(controller);
        else if (row.callback == cbSandstone)
            callback = new CSandstoneMaterialCallback(controller);
        // Dirt (1) has a null kind and is found by QEL_MAT_DIRT; Stone (0) has the kind !stone and
        // is found by type.
        CQelPHMaterial* physics = row.physicsKind ? getPhysicsMaterialByType(CQelString(row.physicsKind))
                                                  : getPhysicsMaterialByID(row.physicsID);
        const CQelString name(row.name);
        // There is no default branch: a value added to Operation without a case here would define
        // nothing for its rows and log nothing.
        switch (row.operation) {
        case opPlain:
            controller->defineMaterial(global, row.material, name, callback.get(), physics);
            break;
        case opLayered:
            // One global number is passed for both names, so the base entry and the second entry
            // have to be in the same texture layer.
            controller->defineGrassMaterial(global, row.material, name, CQelString(row.secondName), callback.get(),
                                            physics);
            break;
        case opLiquid:
            controller->defineMaterialRepeat4(global, row.material, name, callback.get(), physics);
            break;
        }
    }
}

} // namespace QelGame
