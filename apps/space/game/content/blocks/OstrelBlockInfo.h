// The record through which a mod asks for a block type of its own
// (Server::ostrel_createBlock): its name (the block's class name and the key
// of its block type in the world's "allblock" cache), its voxel material and
// what a block description would say of it. The server builds a block
// description from it, so a mod block digs, burns and shows like a built-in
// one with the same values.
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "text/QelString.h"
#include "voxeltool/OstrelToolInfo.h"

namespace QelGame {

class CVoxelBlockDescription;

struct TOstrelBlockInfo {
    CQelString name;
    // Shown in the inventory; the name when empty.
    CQelString itemName;
    CQelString itemDescription;
    // The icon; the name when empty.
    CQelString icon;
    // The voxel material the block is drawn with (already defined).
    int32_t Material = 0;
    // 0 a solid block, 1 a voxel block (the controller's registrations).
    int32_t Type = 1;
    float Health = 100.0f;
    float Cost = 1.0f;
    float Weight = 1.0f;
    // 1: cost and weight are those of 64 voxels.
    int32_t IconMode = 1;
    // "!" and a physics material type ("!stone"); empty: none.
    CQelString GeneralMaterial;
    bool PlaceAble = true;
    bool NoPenShape = false;
    bool BurnAble = false;
    bool TotalFilled = true;
    float ExplosionResistance = 4.0f;
    // The digging values per tool kind; none: no tool digs the block.
    qel_refptr<COstrelToolInfo> ToolInfo;
};

// A new block description carrying the record's values (the caller owns
// it); a record without tool values gets a tool table of its own.
CVoxelBlockDescription* describeBlockInfo(const TOstrelBlockInfo& info);

} // namespace QelGame
