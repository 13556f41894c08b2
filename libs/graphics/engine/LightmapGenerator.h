// CLightmapGenerator: packs named bitmaps into page bitmaps (an atlas). Each
// page is split by a binary space partition of free and used rectangles; a
// bitmap goes to the first page and the first free rectangle, depth first,
// that holds it, and is drawn there with a border filled from the opposite
// edges of the bitmap, so that the placed image samples as if it repeated.
//
// A bitmap that cannot fit an empty page is refused before any page is made.
// A bitmap larger than the maximum item size gets an area of the maximum size
// and is drawn clipped to it. Border copies are clamped to the bitmap when it
// is narrower or lower than the border.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

class CQelBitmap;
class CQelCanvas;
class CLightmapNode;

class CLightmapBase : public ReferenceQelOB {
public:
    CLightmapNode* parent = nullptr;
};

// A leaf rectangle covering left <= x < right, top <= y < bottom.
class CLightmapArea : public CLightmapBase {
public:
    bool used = false;
    int32_t left = 0, top = 0, right = 256, bottom = 256;
};

class CLightmapNode : public CLightmapBase {
public:
    qel_refptr<CLightmapBase> first;
    qel_refptr<CLightmapBase> second;
    int32_t position = 0;
    int32_t axis = 0;      // 0: cut at x = position, 1: cut at y = position
    int32_t freeCount = 0; // unused leaves below the node
};

struct SLightmapRect {
    int32_t left = 0, top = 0, right = -1, bottom = -1;
};

class CLightmapBSP : public ReferenceQelOB {
public:
    CLightmapBSP(int width, int height);

    // Places a w x h rectangle depth first; false (out stays (0, 0, -1, -1))
    // when nothing free holds it.
    bool insert(int w, int h, SLightmapRect& out);

    CLightmapBase* getRoot() const { return m_root.get(); }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }

private:
    bool insertAt(qel_refptr<CLightmapBase>& slot, int w, int h, SLightmapRect& out);
    // Replaces the leaf in slot by a node of two new free areas; answers the
    // first of them.
    CLightmapArea* split(qel_refptr<CLightmapBase>& slot, int position, int axis);

    qel_refptr<CLightmapBase> m_root;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

class CLightmapData : public ReferenceQelOB {
public:
    qel_refptr<CQelBitmap> bitmap;
    qel_refptr<CLightmapBSP> partition;
    // Set by the generator's owner after packing.
    int32_t ownerIndex0 = -1;
    int32_t ownerIndex1 = -1;
};

class CLightmapBitmapInfo : public ReferenceQelOB {
public:
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    CQelString name;
    CQelBitmap* pageBitmap = nullptr;
    CLightmapData* page = nullptr;
};

struct SLightmapPlacement {
    int32_t left = 0, top = 0, right = 64, bottom = 64;
    CQelBitmap* bitmap = nullptr;
    int32_t ownerIndex0 = -1;
    int32_t ownerIndex1 = -1;
};

struct SLightmapItem {
    CQelString name;
    CQelBitmap* bitmap = nullptr;
};

class CLightmapGenerator : public ReferenceQelOB {
public:
    CLightmapGenerator(int pageWidth, int pageHeight, int pixelFormat, CQelCanvas* canvas, int border,
                       int maxItemWidth, int maxItemHeight);
    ~CLightmapGenerator() override;

    virtual CQelBitmap* createPageBitmap();
    virtual void drawWithBorder(CQelBitmap* page, const SLightmapRect& rect, CQelBitmap* bitmap);

    // Places and draws the bitmap; false when it is not placed.
    bool add(const SLightmapItem& item);
    // The first placement of the name; (0, 0, 64, 64), no bitmap, (-1, -1)
    // for an unknown name.
    SLightmapPlacement getPlacement(const CQelString& name) const;

    int getPageCount() const { return static_cast<int>(m_pages.size()); }
    // Null outside the page list.
    CLightmapData* getPage(int i) const;
    int getPageWidth() const { return m_pageWidth; }
    int getPageHeight() const { return m_pageHeight; }
    int getPlacementCount() const { return static_cast<int>(m_placements.size()); }

    // Writes every page as folder/"lightmapdebug<i>.jpg"; false when one
    // could not be written.
    bool saveDebugPages(const CQelString& folder);

private:
    std::vector<qel_refptr<CLightmapData>> m_pages;
    CQelCanvas* m_canvas = nullptr;
    int32_t m_pageWidth = 0, m_pageHeight = 0;
    int32_t m_maxItemWidth = 0, m_maxItemHeight = 0;
    int32_t m_pixelFormat = 0;
    int32_t m_border = 0;
    std::map<CQelString, CLightmapBitmapInfo*> m_names;
    std::vector<qel_refptr<CLightmapBitmapInfo>> m_placements;
};
