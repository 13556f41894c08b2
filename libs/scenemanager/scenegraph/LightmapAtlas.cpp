/*
 * Moves finished lightmap blocks out of persistent objects into shared square textures, one series
 * of textures per block side, so that the tiles of one texture have one size. CWorld::packLightmap
 * decides whether lightmaps are kept; if so, the atlas store copies an object's blocks into the
 * next tile and gives the object a material and a placement number in their stead.
 * packLightmapsInTree starts this for a whole octree through the objects' own updateLightmap.
 * Tiles are handed out in rising order and are not reused one by one.
 */
#include "scenegraph/LightmapAtlas.h"

#include <algorithm>
#include <cstring>

#include "bitmap/PixelFormat.h"
#include "bitmap/QelBitmap.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "engine/Texture.h"
#include "resource/BitmapReference.h"
#include "scenegraph/Group.h"
#include "scenegraph/ObjectOctree.h"
#include "scenegraph/Persistent.h"
#include "scenegraph/World.h"

namespace {

// Copies a side x side block of 32-bit texels into the stage's bitmap at
// (x, y); a block that would reach outside the bitmap is not copied.
void copyIntoStage(CMaterial* atlas, const char16_t* stageName, const std::vector<uint8_t>& block, int side, int x,
                   int y)
{
    CSimpleTexture* stage = atlas->findTexture(CQelString(stageName));
    CBitmapReference* reference = stage ? stage->getBitmap() : nullptr;
    CQelBitmap* bitmap = reference ? reference->getBitmap() : nullptr;
    // packLightmap checks the size of the colour block only; a second block that is empty or of
    // another size is turned away here, and its "BUMP" tile stays as it was.
    if (!bitmap || block.size() != static_cast<size_t>(side) * side * 4)
        return;
    CBitmapLock lock;
    bitmap->lock(lock);
    if (lock.data && x >= 0 && y >= 0 && x + side <= lock.width && y + side <= lock.height
        && lock.rowSize >= lock.width * 4) {
        // A tile is narrower than the bitmap, so its rows do not lie next to each other there and
        // each needs its own copy.
        for (int row = 0; row < side; ++row)
            std::memcpy(lock.data + static_cast<size_t>(y + row) * lock.rowSize + static_cast<size_t>(x) * 4,
                        block.data() + static_cast<size_t>(row) * side * 4, static_cast<size_t>(side) * 4);
    }
    bitmap->unlock(lock);
    bitmap->notifyChanged();
}

} // namespace

CLightmapAtlases::CLightmapAtlases() = default;

CLightmapAtlases::~CLightmapAtlases() = default;

void CLightmapAtlases::clear() { m_slots.clear(); }

bool CLightmapAtlases::createLightmapAtlas(C3DEngine* engine, qel_refptr<CMaterial>& out, int size)
{
    out = engine ? engine->createMaterial() : nullptr;
    CMaterial* m = out.get();
    if (!m)
        return false;
    m->flags = 4;
    m->opaqueOverride = true;
    for (const char16_t* name : {u"TEXTURE", u"BUMP"}) {
        CSimpleTexture* stage = m->getOrCreateTexture(CQelString(name));
        stage->widthTexels = size;
        stage->heightTexels = size;
        stage->flag1 = false;
        stage->flag2 = false;
        stage->format = 5;
    }
    m->markDirty();
    m->createTextureBitmap(m->findTexture(CQelString(u"TEXTURE")));
    m->createTextureBitmap(m->findTexture(CQelString(u"BUMP")));
    return true;
}

void CLightmapAtlases::packLightmap(C3DEngine* engine, C3DPersistent& object)
{
    const int side = object.getLightmapSide();
    const size_t blockBytes = static_cast<size_t>(std::max(side, 0)) * std::max(side, 0) * 4;
    if (side < 1 || side > C3DPersistent::kMaxLightmapSide || object.colourLightmap().size() != blockBytes) {
        object.freeLightmapBlocks();
        return;
    }
    Slot& slot = m_slots[side];
    // The atlas is null on a side's first use and also after a failed creation, so either case
    // leads to a new attempt here.
    if (!slot.atlas) {
        slot.next = 0;
        if (!createLightmapAtlas(engine, slot.atlas, side * kTilesPerRow))
            return;
    }
    const int t = slot.next;
    // Tiles run left to right, then down: for side 16 and t = 33, x = (33 % 32) * 16 = 16 and y =
    // (33 / 32) * 16 = 16.
    const int x = (t % kTilesPerRow) * side, y = (t / kTilesPerRow) * side;
    copyIntoStage(slot.atlas.get(), u"TEXTURE", object.colourLightmap(), side, x, y);
    copyIntoStage(slot.atlas.get(), u"BUMP", object.secondLightmap(), side, x, y);
    object.freeLightmapBlocks();
    // The tile number sits above the low byte, which holds 2: tile 33 gives 33 * 256 + 2 = 8450.
    // This must come before a full atlas is replaced below, while slot.atlas is still the one just
    // written.
    object.setLightmapPlacement(slot.atlas.get(), t * 256 + 2);
    slot.next = t + 1;
    if (slot.next == kTilesPerAtlas) {
        slot.next = 0;
        createLightmapAtlas(engine, slot.atlas, side * kTilesPerRow);
    }
}

CMaterial* CLightmapAtlases::getAtlas(int side) const
{
    const auto it = m_slots.find(side);
    return it == m_slots.end() ? nullptr : it->second.atlas.get();
}

int CLightmapAtlases::getNextTile(int side) const
{
    const auto it = m_slots.find(side);
    return it == m_slots.end() ? 0 : it->second.next;
}

void CWorld::packLightmap(C3DPersistent* object)
{
    if (!object)
        return;
    if (!m_keepLightmaps) {
        object->freeLightmapBlocks();
        return;
    }
    m_lightmapAtlases.packLightmap(m_engine, *object);
}

void packLightmapsInTree(CObjectOctree* node, int32_t stamp)
{
    if (!node)
        return;
    for (CGroup* group : node->objects()) {
        // A group met again in the same walk is skipped. The caller therefore has to pass a stamp
        // the groups do not carry yet.
        if (!group || group->getQueryStamp() == stamp)
            continue;
        group->setQueryStamp(stamp);
        for (int i = 0; i < group->getChildCount(); ++i) {
            C3DObject* child = group->getChild(i);
            if (child && child->isPersistent())
                static_cast<C3DPersistent*>(child)->updateLightmap();
        }
    }
    for (int i = 0; i < 8; ++i)
        packLightmapsInTree(node->getChild(i), stamp);
}
