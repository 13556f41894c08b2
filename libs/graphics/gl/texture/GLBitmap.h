// CGLBitmap: the bitmap of the OpenGL back end. It owns one texture object
// (2D, cube map or 3D by its geometry) into whose client copy every pixel
// access goes; unlocking or closing a painting context marks the texture
// dirty, so the next bind uploads. A GPU-only bitmap (render targets) keeps
// no client copy and its texture keeps the exact size.
#pragma once

#include <cstdint>

#include "bitmap/QelBitmap.h"
#include "gl/texture/GLTextureObject.h"

class CGLBitmap : public CQelBitmap {
public:
    explicit CGLBitmap(bool gpuOnly = false);
    // Lets go of the texture object first (which deletes its texture name
    // when nobody else holds it).
    ~CGLBitmap() override;

    CQelBitmap* createNewFormat(int width, int height, int format) override;
    void setSize(int width, int height, int format) override { setSize(width, height, 1, format, false); }
    // Keeps the texture object when it is of the kind the geometry needs
    // (cube for cube, 3D for depth other than 1, else 2D); else a new one.
    void setSize(int width, int height, int depth, int format, bool cube) override;
    // Sizing without pixel copy: the deferred loads size bitmaps this way,
    // and the pixels are reloaded at the first bind.
    void setSize2D(int width, int height, int format) override { setSizeWithoutCopy(width, height, format); }
    void setSizeWithoutCopy(int width, int height, int format);
    // The client copy's current face (the face selector is the current layer).
    void lock(CBitmapLock& record) override;
    // Marks the texture dirty.
    void unlock(CBitmapLock& record) override;
    // glGenerateMipmapEXT for the texture bound to the object's target.
    void update() override;
    void setDepthBuffer(bool) override {}
    // A texture object that holds a client copy.
    bool isLoaded() override;
    // A large 2D copy is packed until its upload or pixel access needs it.
    void keepPacked() override;
    // Painting contexts on the client copy's current face; closing one marks
    // the texture dirty.
    void lockCanvas(CBitmapCanvasAccess& access) override;
    void unlockCanvas(CBitmapCanvasAccess& access) override;

    virtual CInternGLBitmap* createTexture2D();
    virtual CInternGLBitmap* createTextureCube();
    virtual CInternGLBitmap* createTexture3D();
    // loadFromFile (name) with the options true, true, 0.
    virtual void loadTextureFile(const CQelString& name);
    // Binds and answers the texture name; 0 without a texture object.
    virtual uint32_t bindAndGetName();
    // The OpenGL target of the texture object's kind (GL_TEXTURE_2D without one).
    virtual uint32_t getTextureTarget();

    // Binds the texture object's texture (nothing without one). When a
    // reload during the bind replaced the texture object, the new object is
    // the one left bound.
    void bind();

    CInternGLBitmap* getTextureObject() const { return m_texture.get(); }
    bool isGPUOnly() const { return m_gpuOnly; }
    // The texture serial of the texture object (0 without one or before its
    // first bind); see CBaseGLObject::getTextureSerial.
    uint64_t getTextureSerial() const;

private:
    // Bytes of one row, or 0 (and a log line) when it does not fit 32 bits.
    static int32_t rowSizeFor(int width, int format);
    // Lets go of the texture object, which forgets this bitmap.
    void dropTextureObject();

    qel_refptr<CInternGLBitmap> m_texture;
    bool m_gpuOnly = false;
};
