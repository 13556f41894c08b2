// What the item class builders share: the check of a new class name, a new
// item class with its model and movement, and the building blocks other
// class builders use too: a HUD picture item, the HUD slot wiring of items
// in use, and the voxel tool module with its effects.
#pragma once

#include "text/QelString.h"

namespace QelGame {

class BaseHUD;
class EntityClass;
class EventSource;
class GameEntity;
class HUDItem;
class HUDWeaponLabel;
class ItemModel;
class InventoryEntityController;
class ItemModul;
class Server;
class ServerCore;
class VoxelMeshModul;
class VoxelModul;

// What the weapon builders share.
namespace weaponkit {
inline constexpr const char16_t* pistolModel = u"models/weapons/PistoleNeuHigh.qel3d";
inline constexpr const char16_t* pistolSkelet = u"models/weapons/PistoleNeuSkelet.qel3d";
// The first-person model leaves the hand this long after the un-use.
inline constexpr double putAwayDelay = 0.2;
// Rounds a magazine holds.
inline constexpr int magazineSize = 16;
} // namespace weaponkit

// False, logged for the builder, when the name is empty or names a class of
// the server already.
bool isFreeClassName(const ServerCore* server, const CQelString& name, const char* builder);

// A new class of the server's group "Items" under the name, with an item
// model showing the model path (a mesh file, "$" and the sub-model) and a
// rigid-body movement; neither compiled nor registered.
GameEntity* newItemClass(Server* server, const CQelString& name, const CQelString& model);

// A HUD item of that name under the parent, laying its children over one
// another, holding one picture: the image, the rectangles (x1, y1, w1, h1)
// and then (x2, y2, w2, h2), the bitmap mode and draw mode 0. Answers the
// HUD item.
HUDItem* addHUDBitmapItem(BaseHUD* hudParent, EntityClass* owner, const CQelString& itemName,
                          const CQelString& imageName, int x1, int y1, int w1, int h1, int x2, int y2, int w2,
                          int h2, int bitmapMode);

// While an item of the owner is in use, its user's HUD slots "AMMO" and
// "CROSS" show the item's HUD items of those names: on use the slots are
// loaded (the item entity as the slot entity), on un-use emptied, "AMMO"
// first each time.
void addHUDSlotEvents(ItemModul* item, GameEntity* owner, const CQelString& ammoItem,
                      const CQelString& crossItem);

// The voxel tool module "voxelmodul" of the owner (its ray in the entity's
// frame, of the given length), taking its material through the controller,
// placing the voxel-mesh module's object (none: blocks), refusing a place
// where a body is in the way when physicalPlacement is set, with the effect
// senders "placeeffect", "hiteffect" and "noplaceeffect"; all four
// registered with the owner.
VoxelModul* createVoxelModul(EntityClass* owner, InventoryEntityController* controller, bool physicalPlacement,
                             VoxelMeshModul* voxelMesh, float rayLength);

// The mesh description of models hung into a hand: mode 4, flags -1, no
// maximum distance.
void setHangInMesh(ItemModel* model);

// The HUD item "PISTOLEAMMO" (52 high, 224 wide) under the parent, holding
// a weapon label 224 wide; answers the label.
HUDWeaponLabel* addWeaponLabel(BaseHUD* hudParent, EntityClass* owner);

// On the source, the user's model (target kind 2) plays the first-person
// animation, after the delay.
void playFirstPerson(EventSource* source, EntityClass* owner, const CQelString& animation, double delay = 0);
// On the source, the user's first-person view takes the skeleton, then the
// model (as model 0).
void setFirstPersonModel(EventSource* source, EntityClass* owner, const CQelString& skelet, const CQelString& model);
// On the source, after the delay, the user's first-person view shows no
// model.
void setFirstPersonNone(EventSource* source, double delay);
// A new gate "name" of the owner whose condition is the source's value not
// being 0 (null: no condition).
class EventIf;
template <class T>
class IValue;
EventIf* addNonZeroGate(EntityClass* owner, const char16_t* name, IValue<int>* source);

// The voxel tool of a placeable object: createVoxelModul under the name
// the object builders use, the flag being the physical placement.
VoxelModul* createVoxelPlaceTool(EntityClass* owner, InventoryEntityController* controller, bool flag,
                                 VoxelMeshModul* voxelMesh, float rayLength);

} // namespace QelGame
