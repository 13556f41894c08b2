/*
 * Packs bitmaps into pages by cutting free rectangles in two until one fits exactly. add asks each
 * page's partition in creation order for room and opens a new page when none has it; it then
 * records the placement and draws the bitmap into the page. Partition nodes carry counts of free
 * leaves, so full branches are skipped during the search. Names map to raw pointers at placements,
 * and placements point at pages, so the generator's own lists must keep both alive.
 */
#include "engine/LightmapGenerator.h"

#include <algorithm>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "core/Log.h"
#include "math/Box.h"
#include "text/NumberFormat.h"

CLightmapBSP::CLightmapBSP(int width, int height) : m_width(width), m_height(height)
{
    auto* area = new CLightmapArea();
    area->left = 0;
    area->top = 0;
    area->right = width;
    area->bottom = height;
    // The tree starts as one free leaf covering the whole page.
    m_root = area;
}

bool CLightmapBSP::insert(int w, int h, SLightmapRect& out)
{
    out = SLightmapRect{0, 0, -1, -1};
    return insertAt(m_root, w, h, out);
}

namespace {

void changeFreeCounts(CLightmapNode* node, int delta)
{
    // Updates the node and all its ancestors; a root leaf has no parent, so the loop does nothing
    // for it.
    for (; node; node = node->parent)
        node->freeCount += delta;
}

} // namespace

// The slot must hold a leaf. That leaf may be destroyed here, so callers continue with the
// returned area instead of their old pointer.
CLightmapArea* CLightmapBSP::split(qel_refptr<CLightmapBase>& slot, int position, int axis)
{
    auto* leaf = static_cast<CLightmapArea*>(slot.get());
    qel_refptr<CLightmapNode> node = new CLightmapNode();
    node->parent = leaf->parent;
    node->position = position;
    node->axis = axis;
    auto* a = new CLightmapArea();
    auto* b = new CLightmapArea();
    a->left = b->left = leaf->left;
    a->top = b->top = leaf->top;
    a->right = b->right = leaf->right;
    a->bottom = b->bottom = leaf->bottom;
    if (axis == 0) {
        a->right = position;
        b->left = position;
    } else {
        a->bottom = position;
        b->top = position;
    }
    a->parent = node.get();
    b->parent = node.get();
    node->first = a;
    node->second = b;
    // Read before the slot is reassigned, since the leaf may not survive that.
    CLightmapNode* parent = leaf->parent;
    changeFreeCounts(parent, -1); // the free leaf is gone
    slot = node.get();            // releases the leaf
    // Counts both halves in the new node and its ancestors. With the -1 above, each ancestor gains
    // one free leaf in total.
    changeFreeCounts(node.get(), 2);
    return a;
}

bool CLightmapBSP::insertAt(qel_refptr<CLightmapBase>& slot, int w, int h, SLightmapRect& out)
{
    if (auto* node = dynamic_cast<CLightmapNode*>(slot.get())) {
        // No free leaf lies below, so the whole branch is skipped.
        if (node->freeCount == 0)
            return false;
        return insertAt(node->first, w, h, out) || insertAt(node->second, w, h, out);
    }
    auto* leaf = static_cast<CLightmapArea*>(slot.get());
    if (!leaf || leaf->used || leaf->right - leaf->left < w || leaf->bottom - leaf->top < h)
        return false;
    // Follows the leaf as splits push it down: after a cut it lives in the new node's first slot,
    // and a second cut must replace it there.
    qel_refptr<CLightmapBase>* current = &slot;
    // Placing 100 x 50 in a free 256 x 256 area cuts at x = 100, then cuts the left part at y =
    // 50. The used leaf is 100 x 50; areas of 156 x 256 and 100 x 206 stay free. An exact fit in
    // one direction skips that cut, so no empty leaf arises.
    if (leaf->right - leaf->left > w) {
        leaf = split(*current, leaf->left + w, 0);
        current = &static_cast<CLightmapNode*>(current->get())->first;
    }
    if (leaf->bottom - leaf->top > h) {
        leaf = split(*current, leaf->top + h, 1);
        current = &static_cast<CLightmapNode*>(current->get())->first;
    }
    leaf->used = true;
    // The split counted this leaf as free; now it is taken. If it is the root, only the used flag
    // blocks further inserts.
    changeFreeCounts(leaf->parent, -1);
    out = SLightmapRect{leaf->left, leaf->top, leaf->right, leaf->bottom};
    return true;
}

// ---------------------------------------------------------------------------

CLightmapGenerator::CLightmapGenerator(int pageWidth, int pageHeight, int pixelFormat, CQelCanvas* canvas, int border,
                                       int maxItemWidth, int maxItemHeight)
    : m_canvas(canvas),
      m_pageWidth(pageWidth),
      m_pageHeight(pageHeight),
      m_maxItemWidth(maxItemWidth),
      m_maxItemHeight(maxItemHeight),
      m_pixelFormat(pixelFormat),
      m_border(border < 0 ? 0 : border)
{
}

CLightmapGenerator::~CLightmapGenerator()
{
    m_placements.clear();
    m_names.clear();
    m_pages.clear();
}

CQelBitmap* CLightmapGenerator::createPageBitmap()
{
    CQelBitmap* bitmap = m_canvas ? m_canvas->CreateCBitmap() : nullptr;
    if (bitmap)
        bitmap->setSize(m_pageWidth, m_pageHeight, m_pixelFormat);
    return bitmap;
}

void CLightmapGenerator::drawWithBorder(CQelBitmap* page, const SLightmapRect& rect, CQelBitmap* bitmap)
{
    if (!page || !bitmap)
        return;
    // Every path after the lock has to unlock, including the one without a canvas.
    CBitmapCanvasAccess access;
    page->lockCanvas(access);
    CQelCanvas* canvas = access.canvas;
    if (!canvas) {
        page->unlockCanvas(access);
        return;
    }
    const DrawInfo& di = di_normal();
    // The image as placed: the bitmap's top-left part that fits the area.
    const float W = float(std::min(bitmap->getWidth(), rect.right - rect.left));
    const float H = float(std::min(bitmap->getHeight(), rect.bottom - rect.top));
    const float L = float(rect.left), T = float(rect.top), R = L + W, B = T + H;
    auto copy = [&](float dl, float dt, float dr, float db, float sl, float st, float sr, float sb) {
        // Drops empty rectangles.
        if (dr > dl && db > dt)
            canvas->DrawStretch(CRect(dl, dt, dr, db), CRect(sl, st, sr, sb), bitmap, di);
    };
    copy(L, T, R, B, 0, 0, W, H);
    // Border strips repeat the opposite edges, 1:1; an image narrower or
    // lower than the border fills only as much as it has.
    const float bx = std::min(float(m_border), W), by = std::min(float(m_border), H);
    // With a border of 2 and a 64 wide image at x = 2, the strip 0 to 2 shows source columns 62 to
    // 64, and the strip 66 to 68 shows columns 0 to 2. Each corner comes from the diagonally
    // opposite corner of the image.
    if (m_border > 0) {
        copy(L - bx, T, L, B, W - bx, 0, W, H);
        copy(R, T, R + bx, B, 0, 0, bx, H);
        copy(L, T - by, R, T, 0, H - by, W, H);
        copy(L, B, R, B + by, 0, 0, W, by);
        copy(L - bx, T - by, L, T, W - bx, H - by, W, H);
        copy(L - bx, B, L, B + by, W - bx, 0, W, by);
        copy(R, T - by, R + bx, T, 0, H - by, bx, H);
        copy(R, B, R + bx, B + by, 0, 0, bx, by);
    }
    page->unlockCanvas(access);
}

bool CLightmapGenerator::add(const SLightmapItem& item)
{
    if (!item.bitmap)
        return false;
    // The reserved area includes the border on both sides: a 300 wide bitmap with a maximum of 256
    // and a border of 2 needs 260.
    const int w = std::min(m_maxItemWidth, item.bitmap->getWidth()) + 2 * m_border;
    const int h = std::min(m_maxItemHeight, item.bitmap->getHeight()) + 2 * m_border;
    if (w <= 0 || h <= 0)
        return false;
    SLightmapRect placed;
    CLightmapData* page = nullptr;
    for (const qel_refptr<CLightmapData>& candidate : m_pages) {
        if (candidate->partition->insert(w, h, placed)) {
            page = candidate.get();
            break;
        }
    }
    if (!page) {
        // Tested first: an item that cannot fit an empty page makes none.
        if (w > m_pageWidth || h > m_pageHeight) {
            qelLogLine("texture atlas: a bitmap larger than a page is not placed");
            return false;
        }
        qel_refptr<CQelBitmap> bitmap = createPageBitmap();
        if (!bitmap)
            return false;
        qel_refptr<CLightmapData> data = new CLightmapData();
        data->bitmap = bitmap.get();
        // The partition takes the size the bitmap reports, so areas stay within the real page.
        data->partition = new CLightmapBSP(bitmap->getWidth(), bitmap->getHeight());
        m_pages.push_back(data);
        if (!data->partition->insert(w, h, placed))
            return false;
        page = data.get();
    }
    qel_refptr<CLightmapBitmapInfo> info = new CLightmapBitmapInfo();
    // Removes the border again, so the stored rectangle covers the image alone: an area from 0 to
    // 68 with a border of 2 becomes 2 to 66.
    info->left = placed.left + m_border;
    info->top = placed.top + m_border;
    info->right = placed.right - m_border;
    info->bottom = placed.bottom - m_border;
    info->name = item.name;
    info->pageBitmap = page->bitmap.get();
    info->page = page;
    m_placements.push_back(info);
    // The first placement of a name wins. A repeated name still takes an area and a placement
    // entry, but is neither drawn nor found by getPlacement.
    if (m_names.find(item.name) == m_names.end()) {
        // The map does not own the placement; m_placements does.
        m_names.emplace(item.name, info.get());
        drawWithBorder(page->bitmap.get(), SLightmapRect{info->left, info->top, info->right, info->bottom},
                       item.bitmap);
    }
    return true;
}

SLightmapPlacement CLightmapGenerator::getPlacement(const CQelString& name) const
{
    SLightmapPlacement placement;
    auto it = m_names.find(name);
    if (it == m_names.end())
        return placement;
    const CLightmapBitmapInfo* info = it->second;
    placement.left = info->left;
    placement.top = info->top;
    placement.right = info->right;
    placement.bottom = info->bottom;
    placement.bitmap = info->pageBitmap;
    // Read at lookup time, so indices the owner assigns after packing are seen, while an earlier
    // result keeps the old ones.
    if (info->page) {
        placement.ownerIndex0 = info->page->ownerIndex0;
        placement.ownerIndex1 = info->page->ownerIndex1;
    }
    return placement;
}

CLightmapData* CLightmapGenerator::getPage(int i) const
{
    // The sign is checked before the conversion to size_t, which would turn a negative index into
    // a huge one.
    if (i < 0 || i >= getPageCount())
        return nullptr;
    return m_pages[size_t(i)].get();
}

bool CLightmapGenerator::saveDebugPages(const CQelString& folder)
{
    // One failed page does not stop the rest from being written; with no pages the result is true.
    bool ok = true;
    for (int i = 0; i < getPageCount(); ++i) {
        CQelString name = folder + u"/lightmapdebug";
        appendInt(name, i);
        name = name + u".jpg";
        if (!m_pages[size_t(i)]->bitmap || !m_pages[size_t(i)]->bitmap->saveToFile(name, 1))
            ok = false;
    }
    return ok;
}
