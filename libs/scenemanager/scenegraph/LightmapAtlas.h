// The lightmap atlases of a world: one atlas material per lightmap side,
// each 32 x 32 tiles of that side ("TEXTURE" for the colour lightmaps,
// "BUMP" for the second blocks). Packing copies an object's blocks into the
// next free tile, frees them and gives the object the atlas and its tile
// number; a full atlas (1024 tiles) makes way for a new one of that side.
#pragma once

#include <cstdint>
#include <map>

#include "core/RefPtr.h"

class C3DEngine;
class CMaterial;
class C3DPersistent;
class CObjectOctree;

class CLightmapAtlases {
public:
    static constexpr int kTilesPerRow = 32;
    static constexpr int kTilesPerAtlas = kTilesPerRow * kTilesPerRow;

    CLightmapAtlases();
    ~CLightmapAtlases();
    CLightmapAtlases(const CLightmapAtlases&) = delete;
    CLightmapAtlases& operator=(const CLightmapAtlases&) = delete;

    // A new material of the engine in out (nothing more without one): flags
    // 4, third switch byte set, stages "TEXTURE" and "BUMP" of size x size
    // in 32-bit RGBA with their bitmaps. False when the engine made none.
    static bool createLightmapAtlas(C3DEngine* engine, qel_refptr<CMaterial>& out, int size);

    // Packs the object's blocks into the atlas of its side (32 x side
    // texels). Objects with a side outside 1..255 or blocks of another size
    // are not packed (their blocks are freed). An atlas the engine cannot
    // make leaves the object unpacked; the next object of that side tries
    // again.
    void packLightmap(C3DEngine* engine, C3DPersistent& object);

    // The atlas of a side and the next tile it hands out (null and 0 when
    // there is none yet).
    CMaterial* getAtlas(int side) const;
    int getNextTile(int side) const;
    void clear();

private:
    struct Slot {
        qel_refptr<CMaterial> atlas;
        int next = 0;
    };
    std::map<int, Slot> m_slots;
};

// Walks an object octree: every registered group whose query stamp differs
// from stamp is stamped and its persistent children are packed (or freed)
// as by C3DPersistent::updateLightmap; then the eight children in order.
void packLightmapsInTree(CObjectOctree* node, int32_t stamp);
