// Item icons drawn into bitmaps of their own and saved as PNG files, and the
// names the wiki pages give them.
#include "server/Server.h"
#include "server/ServerWiki.h"

#include <cmath>
#include <cstring>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "core/Log.h"
#include "entity/GameEntity.h"
#include "io/FileSystem.h"
#include "inventory/InventoryData.h"
#include "item/ItemModul.h"
#include "software/BinBitmap.h"

namespace QelGame {

namespace {

constexpr int kMaxIconSide = 4096;

// An icon side from a rectangle's extent: truncated, 0 when it is no number.
int sideOf(float extent)
{
    // The finite test and the limits come before the cast, because converting a float that does
    // not fit an int is undefined. An extent of 64.9 gives 64, 0.5 gives 0 and 4096 is still
    // accepted.
    if (!std::isfinite(extent) || extent < 1.0f || extent > float(kMaxIconSide))
        return 0;
    return int(extent);
}

} // namespace

// Replaces path separators, colons, the disk path mark and control characters by underscores, one
// for one, so the name cannot point into another folder: "icon_a/b.png" becomes "icon_a_b.png".
CQelString plainFileName(const CQelString& name)
{
    std::u16string safe(name.c_str(), size_t(name.length()));
    for (char16_t& c : safe)
        if (c == u'/' || c == u'\\' || c == u':' || c == kDiskPathMark || c < 0x20 || c == 0x7f)
            c = u'_';
    return CQelString(safe.c_str());
}

CQelString getItemIconFileName(EntityClass* entityClass)
{
    // The cleaning runs over the whole name, prefix and ending included. A null class gives
    // "icon_.png".
    return plainFileName(u"icon_" + (entityClass ? entityClass->getEntityName() : CQelString()) + u".png");
}

CQelString getRecipePictureFileName(EntityClass* entityClass)
{
    return plainFileName(u"recipe_" + (entityClass ? entityClass->getEntityName() : CQelString()) + u".png");
}

CQelString getItemIconWikiLink(EntityClass* entityClass)
{
    ItemModul* item = itemModulOfClass(entityClass);
    if (!item)
        return CQelString(u"None");
    // The item name serves as link target, alternative text and caption, while the file name comes
    // from the entity class name.
    const CQelString& n = item->getItemName();
    return u"[[Image:" + getItemIconFileName(entityClass) + u"|link=" + n + u"|alt=" + n + u"|" + n + u"]]";
}

// Loads a picture once and caches it by name. The cache keeps the reference, so the returned
// pointer is not the caller's to release.
CBinBitmap* Server::iconPicture(const CQelString& name)
{
    if (name.isEmpty())
        return nullptr;
    auto found = m_iconPictures.find(name);
    if (found != m_iconPictures.end())
        return found->second.get();
    qel_refptr<CBinBitmap> picture(new CBinBitmap());
    picture->loadFromFile(name, true, true, 0);
    if (picture->getLoadFailed())
        picture = nullptr;
    // A failed load is stored as null as well, so a missing file is not read again for each icon
    // that names it.
    m_iconPictures[name] = picture;
    return picture.get();
}

// Draws the item's icon into a new bitmap the size of its primary rectangle. Returns null when the
// class has no item module or the rectangle gives no usable size. A missing picture just leaves
// its layer out.
qel_refptr<CBinBitmap> Server::renderItemIcon(EntityClass* entityClass, const CQelString& path)
{
    ItemModul* item = itemModulOfClass(entityClass);
    if (!item)
        return nullptr;
    const CRect primary = item->getBitmapRect();
    const int width = sideOf(primary.m_max.x - primary.m_min.x);
    const int height = sideOf(primary.m_max.y - primary.m_min.y);
    if (width == 0 || height == 0)
        return nullptr;
    CBinBitmap* firstBitmap = iconPicture(item->getBitmapFileName());
    CBinBitmap* secondBitmap = iconPicture(item->getBitmapFileNameSecondary());

    qel_refptr<CBinBitmap> bitmap(new CBinBitmap());
    bitmap->setSize(width, height, 3);
    // A fresh bitmap is transparent, whatever its memory held: modes that
    // draw nothing write empty pixels.
    {
        CBitmapLock pixels;
        bitmap->lock(pixels);
        // Clears row by row with the row size as step, because a row may take more memory than its
        // pixels. This must happen before the drawing, which blends onto what is there.
        if (pixels.data)
            for (int y = 0; y < pixels.height; ++y)
                std::memset(pixels.data + size_t(y) * size_t(pixels.rowSize), 0, size_t(pixels.width) * 4);
        bitmap->unlock(pixels);
    }
    CBitmapCanvasAccess access;
    bitmap->lockCanvas(access);
    if (CQelCanvas* canvas = access.canvas) {
        const CRect whole(0, 0, float(width), float(height));
        const int mode = item->getItem_Icon_Mode();
        // Modes outside 0 to 4 draw no primary picture, so their icon stays transparent.
        if (firstBitmap && mode >= 0 && mode <= 4)
            canvas->DrawStretch(whole, primary, firstBitmap, di_alpha_combine());
        // The secondary icon where the inventory shows it: a recipe's result
        // in the middle, a tool's material in the lower middle.
        if (secondBitmap && mode == ItemModul::icRecipe)
            canvas->DrawStretch(CRect(0.2f * float(width), 0.2f * float(height), 0.8f * float(width),
                                      0.8f * float(height)),
                                item->getBitmapRectSecondary(), secondBitmap, di_alpha_combine());
        // On a 64 by 64 icon the tool's material covers x 12.8 to 51.2 and y 19.2 to 57.6, a tenth
        // of the height lower than a recipe's result.
        if (secondBitmap && mode == ItemModul::icTool)
            canvas->DrawStretch(CRect(0.2f * float(width), 0.3f * float(height), 0.8f * float(width),
                                      0.9f * float(height)),
                                item->getBitmapRectSecondary(), secondBitmap, di_alpha_combine());
    }
    bitmap->unlockCanvas(access);
    // An empty path means the bitmap is wanted without a file. A failed save is logged, and the
    // bitmap is still returned. The canvas is unlocked before the pixels are saved.
    if (!path.isEmpty() && !bitmap->saveToFile(path, CQelBitmap::SavePNG))
        qelLogLine(u"Item icon not written: " + path);
    return bitmap;
}

qel_refptr<CBinBitmap> Server::renderItemIconOfClass(EntityClass* entityClass, const CQelString& folder)
{
    if (!itemModulOfClass(entityClass))
        return nullptr;
    return renderItemIcon(entityClass, folder + u"/" + getItemIconFileName(entityClass));
}

} // namespace QelGame
