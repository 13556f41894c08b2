// CMultiLayerBitmapStore: a stack of equally sized bitmap layers of which only
// the layers in use occupy memory. Each layer is backed by a file: a numbered
// image of a sequence on disk, or a swap file of the store's own. A layer is
// loaded (or made blank) by its first user and, when its last user lets go,
// saved to its swap file if it is temporary and changed, then dropped.
//
// Swap files live in a private folder of the process (mode 0700, made with an
// unguessable name on first use) and are deleted with their layers; files
// of a sequence are never written or deleted.
//
// CBitmapLayerCursor is an independent view of one layer of a handle's store,
// with optional pixel locking.
//
// Main thread only; no locks.
#pragma once

#include <cstdint>
#include <vector>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "math/Matrix.h"
#include "math/Vector.h"

class CBitmapReference;

// The place a layer's file is looked for: names starting with the disk mark
// on disk, others in the mounted file system (as the bitmap loaders do).
bool layerFileExists(const CQelString& name);
// The private folder of the swap files (created on first use); empty when it
// cannot be made.
const std::string& swapFolder();

class COneMultiLayer : public ReferenceQelOB {
public:
    // Deletes a temporary layer's swap file.
    ~COneMultiLayer() override;

    CQelString fileName;
    int32_t users = 0;
    uint8_t modified = 0;
    uint8_t temporary = 1;
    qel_refptr<CQelBitmap> bitmap;
};

class CMultiLayerBitmapStore : public ReferenceQelOB {
public:
    explicit CMultiLayerBitmapStore(CCanvasCreator* creator);
    ~CMultiLayerBitmapStore() override;

    CQelString getClassName() override { return u"CMultiLayerBitmapStore"; }

    // One non-temporary layer per file; the size is the one of the first
    // existing file.
    void setLayerFiles(const std::vector<CQelString>& files);
    // The first file and the numbered 0002.png, 0003.png, ... beside it, as
    // many as exist without a gap. Nothing when the first file is missing.
    void loadSequence(const CQelString& firstFile);
    void createLayers(int width, int height, int count);
    // Index checked: false (nothing changes) outside 0 .. count - 1.
    bool acquireLayer(int index);
    bool releaseLayer(int index);
    void setLayerModified(int index);
    CQelBitmap* getLayerBitmap(int index);
    CQelString getLayerFileName(int index);
    COneMultiLayer* getLayer(int index);
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getLayerCount() const { return static_cast<int>(m_layers.size()); }
    const CQelString& getBaseName() const { return m_baseName; }

    const CMatrix& getTransform() const { return m_transform; }
    void setTransform(const CMatrix& m) { m_transform = m; }
    const CVector3& getOffset() const { return m_offset; }
    void setOffset(const CVector3& v) { m_offset = v; }
    const CVector3& getScale() const { return m_scale; }
    void setScale(const CVector3& v) { m_scale = v; }
    int getValue() const { return m_value; }
    void setValue(int v) { m_value = v; }
    const CMatrix& getSecondTransform() const { return m_secondTransform; }
    void setSecondTransform(const CMatrix& m) { m_secondTransform = m; }

private:
    bool valid(int index) const { return index >= 0 && index < getLayerCount(); }

    CMatrix m_transform;
    CVector3 m_offset{0.0f, 0.0f, 0.0f};
    CVector3 m_scale{1.0f, 1.0f, 1.0f};
    int32_t m_value = 1;
    CQelString m_baseName;
    int32_t m_width = -1;
    int32_t m_height = -1;
    std::vector<qel_refptr<COneMultiLayer>> m_layers;
    CMatrix m_secondTransform;
    qel_refptr<CCanvasCreator> m_creator;
};

class CBitmapLayerCursor {
public:
    CBitmapLayerCursor() = default;
    explicit CBitmapLayerCursor(CBitmapReference* handle);
    CBitmapLayerCursor(const CBitmapLayerCursor& other);
    CBitmapLayerCursor& operator=(const CBitmapLayerCursor& other);
    ~CBitmapLayerCursor();

    void select(int index);
    void selectIfValid(int index);
    void setLockFlag(bool on) { m_lockFlag = on ? 1 : 0; }
    CQelBitmap* getBitmap() const { return m_bitmap.get(); }
    int getIndex() const { return m_index; }
    const CBitmapLock& getLock() const { return m_lock; }

private:
    void deselect();

    qel_refptr<CQelBitmap> m_bitmap;
    qel_refptr<CBitmapReference> m_handle;
    int32_t m_index = -1;
    uint8_t m_lockFlag = 0;
    CBitmapLock m_lock{};
};
