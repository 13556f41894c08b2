// Inventory entries: what one item shown by the inventory controls is, how it
// draws itself into a square cell and how it is copied; and the drag payload
// that carries a copy of an entry from one window to another.
//
// The game side creates entries (CEInventoryBoxString with its defaults, then
// the public fields assigned from an item description), hands each to a list
// and drops its own pointer; every list, grid cell and payload holds one
// counted reference. The toolkit stores, draws, copies and moves entries and
// never interprets the item.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "desktop/DragAndDrop.h"
#include "math/Box.h"
#include "text/QelString.h"

class CBitmapReference;
class CEBaseWindow;
class CQelBitmap;
class CQelCanvas;

// Names the object that built an entry for as long as that object lives.
// The builder keeps the token and clears it when it goes; entries and their
// copies share the token, so a copy dropped after its builder went finds
// no owner instead of a dangling one.
class CEInventoryOwner : public ReferenceQelOB {
public:
    explicit CEInventoryOwner(CQelOB* owner) : m_owner(owner) {}
    // Null once cleared.
    CQelOB* get() const { return m_owner; }
    void clear() { m_owner = nullptr; }

private:
    CQelOB* m_owner;
};

class CEInventoryBoxElement : public ReferenceQelOB {
public:
    ~CEInventoryBoxElement() override;

    virtual CQelString getItemName() = 0;
    virtual float getCost() = 0;
    virtual float getWeight() = 0;
    virtual float getFactor() = 0;
    virtual int getCount() = 0;
    virtual CQelString getBitmapFileName() = 0;
    virtual CQelString getBitmapAlpha() = 0;
    virtual CQelString getItemDescription() = 0;
    virtual CRect getBitmapRect() = 0;
    // Draws the entry into the cell r of the canvas with the alpha a; window
    // is the control being painted or null. Nothing here.
    virtual void paint(CEBaseWindow* window, CQelCanvas* canvas, const CRect& r, float alpha);
    // A new entry (the caller takes the first reference); null here.
    virtual CEInventoryBoxElement* clone(bool zeroCount);

    // Only a draggable entry can be dragged out of an inventory box (the
    // game stores the item's use-able flag here).
    bool draggable = true;
    // The item's category: boxes filter on it, 0 passes every filter.
    int32_t inventoryMode = 0;
    // Resolved from the bitmap file name at the first paint that finds one.
    qel_refptr<CBitmapReference> icon;
};

class CEInventoryBoxBase : public CEInventoryBoxElement {
public:
    ~CEInventoryBoxBase() override;

    // The cell: the icon by icon mode, the count text above 1, the item name
    // when there is no bitmap. Sets the font alpha and, with a count, leaves
    // the brush white at the alpha; restores nothing.
    void paint(CEBaseWindow* window, CQelCanvas* canvas, const CRect& r, float alpha) override;
    virtual bool isUseItem() = 0;

    // The bitmap a name resolves to (load mode "plain image" of the OpenGL
    // resource controller); null for an empty name.
    static CBitmapReference* resolveBitmap(const CQelString& name);

    qel_refptr<CBitmapReference> overlay;
    CQelString itemName{u"NoName"};
    float cost = 1.0f;
    // The weight of one piece.
    float weight = 1.0f;
    // Stored and copied for the game side; the toolkit does not read it.
    float factor = 1.0f;
    int32_t count = 1;
    // The object that created the entry; never dereferenced here.
    qel_refptr<CEInventoryOwner> owner;
    CQelString bitmapFileName;
    // Carried and copied, not drawn.
    CQelString bitmapAlpha;
    // Source rectangle of the icon in DrawStretch units ((0, 0, 1, 1) is the
    // whole bitmap).
    CRect bitmapRect{0.0f, 0.0f, 1.0f, 1.0f};
    CQelString secondaryFileName;
    CQelString secondaryAlpha;
    CRect secondaryRect{0.0f, 0.0f, 1.0f, 1.0f};
    // 0 or 1 icon, 2 icon and centred overlay, 3 icon and name, 4 icon and
    // lower overlay (never dimmed); others no icon. The count is written
    // as the units the recipes count, whatever the mode.
    int32_t iconMode = 0;
    CQelString itemDescription;
    // Drawn instead of the icon when set.
    qel_refptr<CQelBitmap> bitmapOverride;
    bool useItem = false;
    // Non-zero draws the icon at half opacity.
    int32_t dimmed = 0;
    // The kind of item; inventory boxes match pings against it.
    CQelString key;
};

class CEInventoryBoxString : public CEInventoryBoxBase {
public:
    CEInventoryBoxString();
    ~CEInventoryBoxString() override;

    CQelString getItemName() override { return itemName; }
    float getCost() override { return cost; }
    float getWeight() override { return weight; }
    float getFactor() override { return factor; }
    int getCount() override { return count; }
    CQelString getBitmapFileName() override { return bitmapFileName; }
    CQelString getBitmapAlpha() override { return bitmapAlpha; }
    CQelString getItemDescription() override { return itemDescription; }
    CRect getBitmapRect() override { return bitmapRect; }
    // A copy of the item (count 0 when zeroCount): bitmaps unresolved,
    // inventory mode and dimmed 0, slot index -1.
    CEInventoryBoxElement* clone(bool zeroCount) override;
    bool isUseItem() override { return useItem; }

    // The item's position in its holder's list; -1 for a copy.
    int32_t slotIndex = 0;
};

// The payload of a drag from an inventory control: a copy of the dragged
// entry, drawn as a 48 x 48 cell centred on the point it is given.
class CEInventoryDragDrop : public CDragAndDropObject {
public:
    CEInventoryDragDrop();
    explicit CEInventoryDragDrop(CEInventoryBoxElement* entry);
    ~CEInventoryDragDrop() override;

    // Font size 12, the entry's cell (x - 24, y - 24, x + 24, y + 24) at
    // alpha 1, font size 12 again.
    void paint(CQelCanvas* canvas, float x, float y) override;

    qel_refptr<CEInventoryBoxElement> entry;
};
