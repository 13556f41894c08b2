/*
 * Forwards sizing, pixel access, painting and binding to one reference-counted texture object,
 * chosen by geometry and replaced when its kind no longer fits. Sizing has to come first: before
 * it there is no texture object, and the calls here answer with null, zero or nothing done. Since
 * a bind can reload the pixels and so swap the texture object, whatever is read from the object
 * after a bind has to be read through the member again.
 */
#include "gl/texture/GLBitmap.h"

#include <climits>

#include "core/Log.h"
#include "gl/texture/GLTextureFormat.h"

CGLBitmap::CGLBitmap(bool gpuOnly) : m_gpuOnly(gpuOnly) {}

CGLBitmap::~CGLBitmap() { dropTextureObject(); }

void CGLBitmap::dropTextureObject()
{
    if (!m_texture)
        return;
    // Another reference, such as the one bind holds, can keep the object alive past the release,
    // so it has to forget this bitmap first or it could call back into one that is gone.
    m_texture->detachOwner();
    m_texture.release();
}

int32_t CGLBitmap::rowSizeFor(int width, int format)
{
    // Multiplied in 64 bits so that the range test below sees the true size: 4 bytes times a width
    // of 600000000 is 2400000000, above INT32_MAX, and gives 0 instead of a wrapped negative
    // number.
    const int64_t bytes = int64_t(getBitmapFormatBitsPerPixel(format) / 8) * width;
    if (bytes < 0 || bytes > INT32_MAX) {
        qelLogLine("CGLBitmap: a row of that width does not fit; row size 0");
        return 0;
    }
    return static_cast<int32_t>(bytes);
}

CQelBitmap* CGLBitmap::createNewFormat(int width, int height, int format)
{
    return m_texture ? m_texture->createNewFormat(width, height, format) : nullptr;
}

void CGLBitmap::setSize(int width, int height, int depth, int format, bool cube)
{
    CQelBitmap::setSize(width, height, depth, format, cube);
    m_rowSize = rowSizeFor(width, format);
    // The cube flag wins over the depth, and the 3D test is "not 1", so a depth of 0 also asks for
    // a 3D object.
    const bool keep = m_texture && (cube ? m_texture->isCube() : (depth != 1 ? m_texture->is3D() : m_texture->is2D()));
    if (!keep) {
        dropTextureObject();
        m_texture = cube ? createTextureCube() : (depth != 1 ? createTexture3D() : createTexture2D());
    }
    m_texture->setSize(width, height, depth, format, cube);
}

void CGLBitmap::setSizeWithoutCopy(int width, int height, int format)
{
    CQelBitmap::setSize(width, height, 1, format, false);
    m_rowSize = rowSizeFor(width, format);
    if (!m_texture || !m_texture->is2D()) {
        dropTextureObject();
        m_texture = createTexture2D();
    }
    m_texture->setSize2D(width, height, format);
}

void CGLBitmap::lock(CBitmapLock& record)
{
    if (m_texture) {
        m_texture->lock(m_currentLayer, record);
        return;
    }
    record.width = record.height = record.rowSize = record.format = 0;
    record.data = nullptr;
}

void CGLBitmap::unlock(CBitmapLock& record)
{
    if (m_texture)
        m_texture->unlock(m_currentLayer, record);
}

void CGLBitmap::update()
{
    if (m_texture)
        m_texture->generateMipMaps();
}

bool CGLBitmap::isLoaded() { return m_texture && m_texture->hasClientPixels(); }

void CGLBitmap::keepPacked()
{
    if (m_texture)
        m_texture->packClientCopy();
}

void CGLBitmap::lockCanvas(CBitmapCanvasAccess& access)
{
    if (m_texture)
        m_texture->beginPaint(m_currentLayer, access);
    else
        access.canvas = nullptr;
    // The access is ended through this bitmap, which marks the texture.
    if (access.canvas)
        access.owner = this;
}

void CGLBitmap::unlockCanvas(CBitmapCanvasAccess& access)
{
    if (m_texture)
        m_texture->endPaint(m_currentLayer, access);
    // The owner goes only once the canvas is gone; an access that is still open can then still be
    // ended through this bitmap.
    if (!access.canvas)
        access.owner = nullptr;
}

CInternGLBitmap* CGLBitmap::createTexture2D() { return new CNormalTexture2D(this, m_gpuOnly); }
CInternGLBitmap* CGLBitmap::createTextureCube() { return new CNormalTextureCube(this, m_gpuOnly); }
CInternGLBitmap* CGLBitmap::createTexture3D() { return new CNormalTexture3D(this, m_gpuOnly); }

void CGLBitmap::loadTextureFile(const CQelString& name) { loadFromFile(name, true, true, 0); }

void CGLBitmap::bind()
{
    // The texture object being bound stays alive for the bind even when a
    // reload inside it makes this bitmap replace it; the replacement is
    // then bound in its place.
    for (int attempt = 0; attempt < 3 && m_texture; ++attempt) {
        qel_refptr<CInternGLBitmap> current(m_texture);
        current->bind();
        // The same object before and after means that nothing was replaced. Otherwise the next
        // round binds the replacement, with three binds at the most, so a reload that replaces the
        // object each time cannot loop forever.
        if (m_texture.get() == current.get())
            return;
    }
}

uint32_t CGLBitmap::bindAndGetName()
{
    bind();
    // Read after the bind, which may have replaced the object. The cast gives null both without an
    // object and for one of another class, and both answer 0.
    auto* object = dynamic_cast<CBaseGLObject*>(m_texture.get());
    return object ? object->getTextureName() : 0;
}

uint32_t CGLBitmap::getTextureTarget()
{
    return CBaseGLObject::targetOfKind(m_texture ? m_texture->getTextureKind() : 1);
}

uint64_t CGLBitmap::getTextureSerial() const
{
    auto* object = dynamic_cast<CBaseGLObject*>(m_texture.get());
    return object ? object->getTextureSerial() : 0;
}
