// The record through which a mod asks for a block type of its own
// (Server::ostrel_createBlock): its name (the block's class name and the key
// of its block type in the world's "allblock" cache), its voxel material and
// what a block description would say of it. The server builds a block
// description from it, so a mod block digs, burns and shows like a built-in
// one with the same values.
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "item/ItemInfo.h"
#include "text/QelString.h"
#include "voxel/types/NodeInfo.h"
#include "voxeltool/OstrelToolInfo.h"

namespace QelGame {

class CVoxelBlockDescription;

// The item part first: Name is the class name and the key of the block
// type, PublicName (the Name when empty) and Description are shown in the
// inventory, Icon1XMLName is the icon (the Name when empty), Icon2XMLName
// the second icon and Help its help text; Cost, Weight and IconMode (1:
// cost and weight of 64 voxels) as for any item. ListPosition and UseAble
// are not read by the block builder.
struct TOstrelBlockInfo : TOstrelItemInfo {
    // "!" and a physics material type ("!stone"); empty: none.
    CQelString GeneralMaterial;
    // 0 a solid block, 1 a voxel block (the controller's registrations).
    int32_t Type = 0;
    // The voxel material the block is drawn with (already defined); -1
    // (none) is refused by the builder.
    int32_t Material = -1;
    bool BurnAble = false;
    // Not read by the block builder (kept for the mods that set them).
    bool PlaceSingle = false;
    bool CanTakeLiquid = false;
    bool DeleteOnPickUp = false;
    bool TotalFilled = true;
    bool BlockSnow = true;
    float Health = 20.0f;
    // This system's own: whether a player may place it, whether the pen's
    // shapes skip it, and how much blast it takes.
    bool PlaceAble = true;
    bool NoPenShape = false;
    float ExplosionResistance = 4.0f;
    // The digging values per tool kind: a new table of 11 entries (none
    // digs) that the builder copies; a null table is one where no tool
    // digs the block.
    qel_refptr<COstrelToolInfo> ToolInfo{new COstrelToolInfo()};
    // The node type the block type paints and updates its cells with (a
    // small plant, leaf cards; a node type of the server's voxel world),
    // none by default. The builder freezes it when it defines the block.
    qel_refptr<COstrelNodeInfo> NodeInfo;

    COstrelNodeInfo* getNodeInfo() const { return NodeInfo.get(); }
    void setNodeInfo(COstrelNodeInfo* info) { NodeInfo = info; }
};

// A new block description carrying the record's values (the caller owns
// it); a record without tool values gets a tool table of its own.
CVoxelBlockDescription* describeBlockInfo(const TOstrelBlockInfo& info);

} // namespace QelGame
