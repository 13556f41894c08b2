/*
 * Ties a paintable bitmap to an engine material and repaints it from a bound tree of graphic
 * objects. A change in the tree only sets a flag through markChanged; frameRefresh then notifies
 * the bitmap, whose update interface leads back to redraw, where the canvas is locked, filled and
 * handed to the layer. The material takes a reference to itself when it is made and gives it back
 * in Destroy, while the destructor undoes whatever links are still there. Two factory functions of
 * the manager make the materials and the graphic objects.
 */
#include "graphic/LocalDynamicMaterial.h"

#include <algorithm>

#include "canvas/Canvas.h"
#include "canvas/PenBrush.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "engine/Texture.h"
#include "font/QelFont.h"
#include "graphic/LocalSimpleGraphicObject.h"
#include "resource/BitmapReference.h"
#include "resource/ResourceController.h"
#include "scenegraph/World.h"

namespace QelGame {

void CLocalBitmapUpdateInterface::bitmapChanged(CQelBitmap* bitmap)
{
    if (m_material)
        m_material->redraw(bitmap);
}

LocalDynamicMaterial::LocalDynamicMaterial(LocalEntityManager* manager, const CQelString& name, int width,
                                           int height, int format)
    : m_manager(manager), m_name(name)
{
    // The manager's reference, until Destroy.
    incRef();
    // A request for 4096 by 64 becomes 2048 by 64; the bitmap is sized from these values, so
    // getWidth and getHeight can differ from what the caller asked for.
    width = std::clamp(width, 1, kMaxSize);
    height = std::clamp(height, 1, kMaxSize);
    CWorld* world = manager ? manager->getWorld() : nullptr;
    if (C3DEngine* engine = world ? world->get3DEngine() : nullptr) {
        m_material = engine->createMaterial();
        if (m_material) {
            m_material->setName(name);
            m_material->flags = kMaterialFlags;
        }
    }
    CQelCanvas* canvas = world ? world->getCanvas() : nullptr;
    m_bitmap = canvas ? canvas->CreateCBitmap() : nullptr;
    // Without a world or canvas a plain bitmap stands in, so the object has a bitmap even where
    // nothing can be rendered.
    if (!m_bitmap)
        m_bitmap = new CQelBitmap();
    m_bitmap->setSize(width, height, format);
    m_update = new CLocalBitmapUpdateInterface(this);
    m_bitmap->m_updateInterface = m_update.get();
    CResourceController* resources = getGLResourceController();
    m_reference = new CBitmapReference(nullptr, resources ? resources->getCreator() : nullptr, m_bitmap.get());
    if (m_material)
        if (CSimpleTexture* stage = m_material->getOrCreateTexture(CQelString(u"TEXTURE")))
            stage->setBitmap(m_reference.get());
    if (m_manager)
        m_manager->registerDynamicMaterial(this, name);
}

LocalDynamicMaterial::~LocalDynamicMaterial()
{
    if (m_manager)
        m_manager->unregisterDynamicMaterial(this);
    release();
}

void LocalDynamicMaterial::release()
{
    // The layer may have been bound to another material since; its back pointer is cleared only
    // while it still names this one.
    if (m_layer && m_layer->getMaterial() == this)
        m_layer->setMaterial(nullptr);
    m_layer = nullptr;
    if (m_update)
        m_update->forget();
    if (m_bitmap && m_bitmap->m_updateInterface == m_update.get())
        m_bitmap->m_updateInterface = nullptr;
    m_bitmap = nullptr;
    m_reference = nullptr;
    m_material = nullptr;
    m_update = nullptr;
}

void LocalDynamicMaterial::Destroy()
{
    // A second call would give back a reference that is no longer held.
    if (m_destroyed)
        return;
    m_destroyed = true;
    // The engine is reached through the manager, so the engine material is taken out before
    // m_manager is cleared. Clearing it also keeps the destructor from unregistering a second
    // time.
    CWorld* world = m_manager ? m_manager->getWorld() : nullptr;
    if (C3DEngine* engine = world ? world->get3DEngine() : nullptr)
        if (m_material)
            engine->removeMaterial(m_material.get());
    if (m_manager)
        m_manager->unregisterDynamicMaterial(this);
    m_manager = nullptr;
    // A late repaint request of the bitmap does nothing now.
    if (m_update)
        m_update->forget();
    // This may delete the object, so it has to stay the last statement.
    decRef();
}

void LocalDynamicMaterial::managerGone()
{
    // Only the pointer is dropped. The reference from the constructor stays until Destroy, which
    // then skips the engine and the manager.
    m_manager = nullptr;
}

int LocalDynamicMaterial::getWidth() { return m_bitmap ? m_bitmap->getWidth() : 0; }
int LocalDynamicMaterial::getHeight() { return m_bitmap ? m_bitmap->getHeight() : 0; }

void LocalDynamicMaterial::setLayer(NetSimpleGraphicObject* net)
{
    auto* layer = dynamic_cast<LocalSimpleGraphicObject*>(net);
    // The old layer lets go before the new one is bound. Null, or an object of another class,
    // leaves the material without a layer; binding the same layer again ends with it bound as
    // before.
    if (m_layer && m_layer->getMaterial() == this)
        m_layer->setMaterial(nullptr);
    if (layer != m_layer.get())
        m_layer = layer;
    if (m_layer)
        m_layer->setMaterial(this);
}

void LocalDynamicMaterial::markChanged()
{
    m_changed = true;
}

void LocalDynamicMaterial::frameRefresh()
{
    if (!m_changed || !m_bitmap)
        return;
    // Cleared before the notification, so a mark that arrives during the repaint survives for the
    // next frame.
    m_changed = false;
    m_bitmap->notifyChanged();
    // The canvases upload the new pixels at their next binding.
    m_bitmap->setChangePending(true);
}

void LocalDynamicMaterial::redraw(CQelBitmap* bitmap)
{
    if (!bitmap)
        return;
    // Counted before the canvas is locked, so an attempt that gets no canvas counts too.
    ++m_repaints;
    CBitmapCanvasAccess access;
    access.active = true;
    bitmap->lockCanvas(access);
    CQelCanvas* canvas = access.canvas;
    if (!canvas)
        return;
    // Used twice: first so the fill is white and the tree starts from known colours, then after
    // the tree so that its last colours and pen width do not stay on the canvas.
    const auto plain = [&] {
        canvas->Brush()->setAlpha(1.0f);
        canvas->Brush()->setColor(CVector3(1, 1, 1));
        canvas->Pen()->setAlpha(1.0f);
        canvas->Pen()->setColor(CVector3(0, 0, 0));
        canvas->Pen()->setWidth(1.0f);
        canvas->Font()->setColor(CVector3(0, 0, 0));
        canvas->Font()->setAlpha(1.0f);
    };
    plain();
    canvas->Font()->setSize(8.0f);
    canvas->Font()->setBold(false);
    canvas->Font()->setItalic(false);
    canvas->Font()->setName(CQelString(u"Arial"));
    canvas->RectangleFill(0, 0, float(bitmap->getWidth()), float(bitmap->getHeight()), DrawInfo());
    if (m_layer)
        m_layer->paint(canvas);
    plain();
    bitmap->unlockCanvas(access);
}

} // namespace QelGame

namespace QelGame {

NetDynamicMaterial* LocalEntityManager::createDynamicMaterial(const CQelString& name, int width, int height,
                                                              int format)
{
    // Refused here because the constructor would clamp 0 up to 1 and make a one pixel bitmap
    // instead of failing.
    if (width <= 0 || height <= 0)
        return nullptr;
    return new LocalDynamicMaterial(this, name, width, height, format);
}

NetSimpleGraphicObject* LocalEntityManager::createSimpleGraphicObject(int kind)
{
    // Every kind is made; kinds without a meaning paint nothing.
    return new LocalSimpleGraphicObject(kind);
}

} // namespace QelGame
