/*
 * Draws one inventory entry into a cell, copies it, and wraps such a copy as the payload of a
 * drag. Painting resolves the icon and overlay from their file names on demand, draws them by icon
 * mode, then adds the count and, without a bitmap, the item name. The same paint serves grids,
 * lists and drags; the window passed in only decides whether counts are shown. A drag passes no
 * window and draws the entry around a point.
 */
#include "inventory/InventoryElement.h"

#include <algorithm>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "font/QelFont.h"
#include "inventory/InventoryGrid.h"
#include "resource/BitmapReference.h"
#include "resource/ResourceController.h"
#include "text/NumberFormat.h"

namespace {

// Load mode "plain image" of the resource controllers.
constexpr int kIconLoadMode = 1;

} // namespace

// ---------------------------------------------------------------------------
CEInventoryBoxElement::~CEInventoryBoxElement() = default;

void CEInventoryBoxElement::paint(CEBaseWindow*, CQelCanvas*, const CRect&, float) {}

// A subclass that keeps this version gives CEInventoryGrid::createDragObject a payload with a null
// entry, which then draws nothing.
CEInventoryBoxElement* CEInventoryBoxElement::clone(bool) { return nullptr; }

// ---------------------------------------------------------------------------
CEInventoryBoxBase::~CEInventoryBoxBase() = default;

CBitmapReference* CEInventoryBoxBase::resolveBitmap(const CQelString& name)
{
    // An entry without a file name stops here, so the repeated attempts in paint cost it no
    // controller lookup.
    if (name.isEmpty())
        return nullptr;
    CResourceController* controller = getGLResourceController();
    return controller ? controller->getBitmap(kIconLoadMode, name, CQelString(), false) : nullptr;
}

void CEInventoryBoxBase::paint(CEBaseWindow* window, CQelCanvas* canvas, const CRect& r, float a)
{
    if (!canvas)
        return;
    // The bitmaps are looked up until a name finds one, then kept.
    if (!icon)
        icon = resolveBitmap(getBitmapFileName());
    // Without a name or a match this stays null and is tried again at the next paint; modes 2 and
    // 4 then draw the icon alone.
    if (!overlay)
        overlay = resolveBitmap(secondaryFileName);

    // A dimmed entry painted at alpha 0.8 is drawn at 0.4. Only the bitmaps use this; the texts
    // keep the full alpha.
    const DrawInfo d = dimmed != 0 ? di_alpha_combine(a * 0.5f) : di_alpha_combine(a);
    // The override wins over the icon. A resolved icon may still answer no bitmap, and b is then
    // null as if nothing had been found, which brings up the item name at the end.
    CQelBitmap* b = bitmapOverride ? bitmapOverride.get() : icon ? icon->getBitmap() : nullptr;
    canvas->Font()->setAlpha(a);

    const float x1 = r.m_min.x, y1 = r.m_min.y;
    const float w = r.m_max.x - r.m_min.x, h = r.m_max.y - r.m_min.y;
    const auto drawIcon = [&] {
        if (b)
            canvas->DrawStretch(r, getBitmapRect(), b, d);
    };
    CQelBitmap* over = overlay ? overlay->getBitmap() : nullptr;
    switch (iconMode) {
    case 0:
    case 1: drawIcon(); break;
    case 2:
        drawIcon();
        // The overlay covers the middle 60 percent of the cell: in a cell from 0 to 48 it runs
        // from 9.6 to 38.4 both ways. It shares the icon's dimming.
        if (over)
            canvas->DrawStretch(CRect(x1 + 0.2f * w, y1 + 0.2f * h, x1 + 0.8f * w, y1 + 0.8f * h), secondaryRect, over,
                                d);
        break;
    case 3:
        if (icon)
            drawIcon();
        canvas->TextOutXY(x1, y1 + 15.0f, getItemName());
        break;
    case 4:
        drawIcon();
        // The same size as in mode 2 but a tenth of the height lower: 14.4 to 43.2 in a cell 48
        // high. It takes the plain alpha, so it stays bright over a dimmed icon.
        if (over)
            canvas->DrawStretch(CRect(x1 + 0.2f * w, y1 + 0.3f * h, x1 + 0.8f * w, y1 + 0.9f * h), secondaryRect, over,
                                di_alpha_combine(a));
        break;
    default: break;
    }

    // Null for a null window as well as for other controls, so those show counts; a grid shows
    // them only when its flag is on.
    auto* grid = dynamic_cast<CEInventoryGrid*>(window);
    const int n = getCount();
    if ((!grid || grid->getShowCounts()) && n > 1) {
        const CQelString text = fromInt(n);
        canvas->Brush()->setColor(CVector3(1.0f, 1.0f, 1.0f));
        const float tw = canvas->TextWidth(text), th = canvas->TextHeight();
        // Half alpha is for the backing box only; the brush goes back to the full alpha before the
        // digits are written.
        canvas->Brush()->setAlpha(a * 0.5f);
        // In the cell's lower right corner: at its left edge the count stood
        // beside the cell before and read as that one's.
        const float tx = std::max(x1, x1 + w - tw - 1.0f), ty = std::max(y1, y1 + h - th - 1.0f);
        // With a cell from 0 to 48 and a text 14 wide and 12 high, the box starts at (33, 35) and
        // ends one unit short of both edges. A text 60 wide would start at -13 and is held at the
        // cell's left edge instead.
        canvas->RectangleFill(tx, ty, tx + tw, ty + th, di_normal());
        canvas->Brush()->setAlpha(a);
        canvas->TextOutXY(tx, ty, text);
    }
    if (!b)
        canvas->TextOutXY(x1, y1 + 15.0f, getItemName());
}

// ---------------------------------------------------------------------------
CEInventoryBoxString::CEInventoryBoxString() = default;
CEInventoryBoxString::~CEInventoryBoxString() = default;

CEInventoryBoxElement* CEInventoryBoxString::clone(bool zeroCount)
{
    // Fields are copied one by one, so a new field keeps its default in copies until it is added
    // here. The bitmap override is left out too: a copy draws the icon found through its file
    // name.
    auto* c = new CEInventoryBoxString();
    c->itemName = itemName;
    c->count = zeroCount ? 0 : count;
    c->bitmapFileName = bitmapFileName;
    c->secondaryAlpha = secondaryAlpha;
    c->secondaryFileName = secondaryFileName;
    c->secondaryRect = secondaryRect;
    c->bitmapRect = bitmapRect;
    c->cost = cost;
    c->weight = weight;
    c->factor = factor;
    c->bitmapAlpha = bitmapAlpha;
    c->useItem = useItem;
    c->key = key;
    c->draggable = draggable;
    c->iconMode = iconMode;
    c->itemDescription = itemDescription;
    c->owner = owner;
    c->slotIndex = -1;
    return c;
}

// ---------------------------------------------------------------------------
CEInventoryDragDrop::CEInventoryDragDrop() = default;
CEInventoryDragDrop::CEInventoryDragDrop(CEInventoryBoxElement* e) : entry(e) {}
CEInventoryDragDrop::~CEInventoryDragDrop() = default;

void CEInventoryDragDrop::paint(CQelCanvas* canvas, float x, float y)
{
    if (!canvas)
        return;
    canvas->Font()->setSize(12.0f);
    // The payload may hold no entry. The null window means no grid can suppress the count, but a
    // copy made with count 0 shows none anyway.
    if (entry)
        entry->paint(nullptr, canvas, CRect(x - 24.0f, y - 24.0f, x + 24.0f, y + 24.0f), 1.0f);
    // The entry's paint is virtual and may leave another font size on the shared canvas.
    canvas->Font()->setSize(12.0f);
}
