// The protocol between an editor view and what it shows: the document's
// extent, the selectable objects with their bounds and hit tests, moving,
// the tooltip, a press and a connecting drag, and painting through the
// game canvas. CDummyDataModel serves views that draw everything
// themselves, CImageDataModel shows one bitmap.
#pragma once

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CQelBitmap;

namespace QelEditor {

class CGameCanvas;

// An object of a model as the view sees it; the empty reference has a null
// object and index 0.
struct SModelObject {
    CQelOB* object = nullptr;
    int32_t reserved = 0;
    int32_t index = 0;
};

// The mouse as sub-editors and models get it: the model point, the button
// (-1 left, 0 middle, 1 right) and the Control and Shift keys.
struct SEditorMouseEvent {
    float x = 0;
    float y = 0;
    int32_t button = -1;
    bool ctrl = false;
    bool shift = false;
};

class CDataModel : public ReferenceQelOB {
public:
    virtual CRect getDocumentRect() = 0;
    virtual int getObjectCount() { return 0; }
    virtual SModelObject getObject(int /*index*/) { return SModelObject(); }
    virtual bool objectIntersects(const SModelObject& /*object*/, const CRect& /*rect*/) { return false; }
    // The last object whose area holds the point; the empty reference when
    // none does.
    SModelObject objectAt(const CVector2& point);
    virtual CRect getObjectBounds(const SModelObject& /*object*/) { return CRect(0, 0, 0, 0); }
    virtual void moveObjectTo(const SModelObject& /*object*/, const CVector2& /*point*/) {}
    virtual CQelString getToolTip(const CVector2& /*point*/) { return CQelString(); }
    // What a press does: 0 nothing, 1 a button acted, 2 a slot was hit.
    virtual int mouseDown(const SEditorMouseEvent& /*event*/, int /*button*/) { return 0; }
    virtual void connect(const SEditorMouseEvent& /*press*/, const SEditorMouseEvent& /*release*/, int /*button*/) {}
    virtual void paint(CGameCanvas* canvas, CQelOB* unused) = 0;
    virtual void setChanged() {}
};

// A document of 400 x 400 that paints nothing.
class CDummyDataModel : public CDataModel {
public:
    CRect getDocumentRect() override { return CRect(0, 0, 400, 400); }
    void paint(CGameCanvas*, CQelOB*) override {}
};

// One bitmap at the model's origin, drawn whole.
class CImageDataModel : public CDataModel {
public:
    explicit CImageDataModel(CQelBitmap* bitmap);
    ~CImageDataModel() override;
    CRect getDocumentRect() override;
    void paint(CGameCanvas* canvas, CQelOB* unused) override;
    CQelBitmap* getBitmap() const;

private:
    qel_refptr<CQelBitmap> m_bitmap;
};

} // namespace QelEditor
