// A material of the client whose one texture ("TEXTURE") is a bitmap the
// program paints from a tree of graphic objects (signs, displays). Changes
// of the bound tree only mark the material; the manager's frame repaints a
// marked material once, however many changes came since the last frame.
// The repaint fills the bitmap white and lets the tree paint itself with
// the identity transform, with a black pen and the default font ("Arial",
// size 8, which the font layer serves from the game's bitmap font).
//
// The manager holds one reference from creation to Destroy; Destroy takes
// the engine material out of the engine and the material out of the
// manager's list and name map. The bitmap's update callback forgets the
// material then, so a late repaint request does nothing. Main thread only.
#pragma once

#include "bitmap/QelBitmap.h"
#include "core/RefPtr.h"
#include "manager/LocalEntityManager.h"
#include "server/NetInterfaces.h"

class CBitmapReference;
class CMaterial;

namespace QelGame {

class LocalDynamicMaterial;
class LocalSimpleGraphicObject;

class CLocalBitmapUpdateInterface : public CQelBitmapUpdateInterface {
public:
    explicit CLocalBitmapUpdateInterface(LocalDynamicMaterial* material) : m_material(material) {}
    CQelString getClassName() override { return CQelString(u"CLocalBitmapUpdateInterface"); }
    void bitmapChanged(CQelBitmap* bitmap) override;
    void forget() { m_material = nullptr; }

private:
    LocalDynamicMaterial* m_material;
};

class LocalDynamicMaterial : public NetDynamicMaterial, public LocalManagerRegistrant {
public:
    // Larger sizes are clamped to this (the texture size every canvas takes).
    static constexpr int kMaxSize = 2048;
    static constexpr int32_t kMaterialFlags = 5;

    // Registered with the manager under the name; the size must be positive
    // (the manager's createDynamicMaterial refuses others).
    LocalDynamicMaterial(LocalEntityManager* manager, const CQelString& name, int width, int height, int format);
    ~LocalDynamicMaterial() override;
    CQelString getClassName() override { return CQelString(u"LocalDynamicMaterial"); }

    // ---- NetDynamicMaterial
    void Destroy() override;
    int getWidth() override;
    int getHeight() override;
    // The name it was made under.
    CQelString getName() { return m_name; }
    // Binds the root object (another kind of object counts as none); binding
    // marks nothing.
    void setLayer(NetSimpleGraphicObject* layer) override;

    // ---- the material's own operations
    CMaterial* getEngineMaterial() override { return m_material.get(); }
    CMaterial* getMaterial() const { return m_material.get(); }
    CQelBitmap* getBitmap() const { return m_bitmap.get(); }
    CBitmapReference* getBitmapReference() const { return m_reference.get(); }
    LocalSimpleGraphicObject* getLayer() const { return m_layer.get(); }
    // The tree changed: the next frame repaints.
    void markChanged();
    bool isChanged() const { return m_changed; }
    // The manager's frame: a marked material repaints now.
    void frameRefresh() override;
    // Paints the bitmap: white, then the bound tree.
    void redraw(CQelBitmap* bitmap);
    int getRepaintCount() const { return m_repaints; }
    void managerGone() override;

private:
    void release();

    qel_refptr<LocalSimpleGraphicObject> m_layer;
    qel_refptr<CLocalBitmapUpdateInterface> m_update;
    qel_refptr<CMaterial> m_material;
    qel_refptr<CBitmapReference> m_reference;
    qel_refptr<CQelBitmap> m_bitmap;
    LocalEntityManager* m_manager;
    CQelString m_name;
    bool m_changed = false;
    bool m_destroyed = false;
    int m_repaints = 0;
};

} // namespace QelGame
