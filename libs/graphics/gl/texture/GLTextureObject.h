// Texture objects of the OpenGL bitmaps. Each holds one OpenGL texture name,
// the GPU texture's size and format and a client copy of the pixels (a
// software bitmap) into which all pixel access of its CGLBitmap goes. The
// texture is created at the first bind, uploaded from the client copy
// (converted, scaled to powers of two, rows flipped, mipmapped), uploaded
// again when the pixels changed or the driver evicted it, and recreated when
// its name was deleted behind the canvas's back. A large 2D copy that cannot
// be loaded again from its file (an atlas page drawn at start) is kept
// packed after its upload, or from the moment its bitmap's keepPacked says
// its pixels are final, and unpacked when they are needed again: for an
// upload (the first, or one after a lost texture) or for pixel access.
//
// All of it runs on the thread that owns the OpenGL context.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "software/BinBitmap.h"
#include "text/QelString.h"

class CGLBitmap;

// The interface of a texture object.
class CInternGLBitmap : public ReferenceQelOB {
public:
    explicit CInternGLBitmap(CGLBitmap* owner) : m_owner(owner) {}

    virtual CQelBitmap* createNewFormat(int width, int height, int format) { return nullptr; }
    // The owning bitmap's loadTextureFile.
    virtual void loadFromFile(const CQelString& name);
    virtual void bind() {}
    // 0 1D, 1 2D, 2 3D, 3 cube map, 4 rectangle.
    virtual int getTextureKind() = 0;
    virtual void generateMipMaps() {}
    virtual void lock(int face, CBitmapLock& record) {}
    virtual void unlock(int face, CBitmapLock& record) {}
    virtual void beginPaint(int face, CBitmapCanvasAccess& context) {}
    virtual void endPaint(int face, CBitmapCanvasAccess& context) {}
    virtual void setSize(int width, int height, int depth, int format, bool cube) {}
    virtual void setSize2D(int width, int height, int format) {}
    virtual int getWidth() { return 0; }
    virtual int getHeight() { return 0; }
    virtual int getDepth() { return 0; }
    virtual uint32_t bindAndGetName() = 0;
    virtual int getFormat() { return 1; }
    virtual bool is2D() { return false; }
    virtual bool isCube() { return false; }
    virtual bool is3D() { return false; }
    virtual CBinBitmap* getClientBitmap() = 0;
    // The owning bitmap's keepPacked.
    virtual void packClientCopy() {}
    // Pixels exist on the client side (packed or not); nothing is unpacked.
    virtual bool hasClientPixels() { return getClientBitmap() != nullptr; }

    // The bitmap that owns this object (not counted); null once the bitmap
    // let go of it, so an object that outlives its bitmap never reaches it.
    CGLBitmap* getOwner() const { return m_owner; }
    void detachOwner() { m_owner = nullptr; }

protected:
    CGLBitmap* m_owner;
};

// The texture object base: name, created and dirty flags, sizes, format,
// client copy, bind and re-upload logic.
class CBaseGLObject : public CInternGLBitmap {
public:
    CBaseGLObject(CGLBitmap* owner, bool gpuOnly);
    ~CBaseGLObject() override;

    CQelBitmap* createNewFormat(int width, int height, int format) override;
    int getTextureKind() override { return 1; }
    // glGenerateMipmapEXT on the object's target (the texture bound there).
    void generateMipMaps() override;
    void lock(int face, CBitmapLock& record) override;
    void unlock(int face, CBitmapLock& record) override;
    void beginPaint(int face, CBitmapCanvasAccess& context) override;
    void endPaint(int face, CBitmapCanvasAccess& context) override;
    int getWidth() override;
    int getHeight() override;
    int getDepth() override;
    uint32_t bindAndGetName() override;
    int getFormat() override;
    CBinBitmap* getClientBitmap() override { return unpackedClient(); }
    // Packs a large single-layer copy now, before any upload.
    void packClientCopy() override;
    bool hasClientPixels() override { return m_client || !m_packed.empty(); }

    virtual void applyParameters() {}
    virtual void upload(bool again) {}
    virtual void prepareUpload(bool again) {}
    // Name 0, not created, dirty, without any OpenGL call.
    virtual void forgetTexture();
    // Deletes the name when created; not created, dirty.
    virtual void releaseTexture();
    virtual void bindTexture();
    virtual void applySize(int width, int height, int depth, int format, bool cube);
    virtual void applySize2D(int width, int height, int format);
    virtual void dropClientBitmap();
    // The client copy exists with exactly these numbers (cube not compared).
    virtual bool hasFormat(int width, int height, int depth, int format, bool cube);
    virtual CBinBitmap* getUploadSource() { return nullptr; }
    virtual void afterUpload() {}

    // The OpenGL target of a texture kind (GL_TEXTURE_2D for unknown kinds).
    static uint32_t targetOfKind(int kind);
    // Bytes the textures that exist take in the driver (estimated: the
    // client bitmap's bytes a texel, else 4, every face, a third more for
    // the mipmaps of those that have a client bitmap) and the client copies.
    static int64_t liveTextureBytes();
    static int64_t liveClientBytes();
    // The largest texture side OpenGL takes for a kind (0 1D/2D, 2 3D, 3 cube):
    // set by the canvas after its probe, else queried once at the first bind.
    // Setting 0 forgets the value so that the next bind queries again.
    static void setTextureSizeLimits(int32_t max2D, int32_t max3D, int32_t maxCube);
    static int32_t getTextureSizeLimit(int kind);
    // The largest side of a scene texture's upload (CQelBitmap::isSceneTexture,
    // 2D and cube maps): a larger one loses whole mip levels, both sides
    // halved together, until it fits. 0: only the driver's limit.
    static void setSceneTextureSizeLimit(int32_t limit);
    static int32_t getSceneTextureSizeLimit();

    uint32_t getTextureName() const { return m_name; }
    bool isCreated() const { return m_created; }
    bool isDirty() const { return m_dirty; }
    bool isGPUOnly() const { return m_gpuOnly; }
    int32_t getTextureWidth() const { return m_textureWidth; }
    int32_t getTextureHeight() const { return m_textureHeight; }
    int32_t getTextureDepth() const { return m_textureDepth; }
    // A number that no other texture of the process ever had: a new one for
    // every texture name this object creates, 0 while none exists. Caches
    // compare it instead of names or addresses, which OpenGL and the heap
    // hand out again.
    uint64_t getTextureSerial() const { return m_serial; }
    // The client copy is held packed (no unpacked copy exists).
    bool isClientPacked() const { return !m_packed.empty() && !m_client; }
    // Client copies of at least this many bytes are packed after the upload
    // when their bitmap cannot load them again and packing halves them.
    static constexpr int64_t kPackClientBytes = int64_t(4) << 20;

protected:
    // Lowers the texture sizes to what OpenGL takes for the kind.
    void clampToLimit();
    // A new name, bound, parameters applied, uploaded.
    void createTexture(uint32_t target);

    int32_t m_textureWidth = 0;
    int32_t m_textureHeight = 0;
    int32_t m_textureDepth = 1;
    int32_t m_format = 1;
    int32_t m_cube = 0;
    qel_refptr<CBinBitmap> m_client;
    bool m_gpuOnly = false;
    uint32_t m_name = 0;
    bool m_created = false;
    bool m_dirty = true;
    uint64_t m_serial = 0;
    bool m_refusalLogged = false;
    // What the memory report counts for the texture and for the client copy.
    int64_t m_countedTexture = 0;
    int64_t m_countedClient = 0;
    void countMemory(bool created);

    // The client copy, unpacked first when only the packed form exists.
    CBinBitmap* unpackedClient();
    // After an upload: drops a large single-layer copy, packed first. The
    // packed bytes of an unchanged copy are reused; a copy changed since it
    // was packed (changed: the upload went to an existing texture and the
    // packed form is gone) stays unpacked.
    void packClient(bool changed);
    // Pixel access may change the copy: its packed form no longer matches.
    void forgetPacked();
    // The packed copy (zlib) and the numbers of the bitmap it came from.
    std::vector<uint8_t> m_packed;
    int32_t m_packedWidth = 0;
    int32_t m_packedHeight = 0;
    int32_t m_packedFormat = 0;
    int32_t m_packedBpp = 0;
    int64_t m_packedRawBytes = 0;
};

// 2D texture: parameters and upload.
class CFixedTexture2D : public CBaseGLObject {
public:
    CFixedTexture2D(CGLBitmap* owner, bool gpuOnly) : CBaseGLObject(owner, gpuOnly) {}

    void bind() override { bindTexture(); }
    int getTextureKind() override { return 1; }
    void setSize(int width, int height, int depth, int format, bool cube) override
    {
        applySize(width, height, depth, format, cube);
    }
    void setSize2D(int width, int height, int format) override { applySize2D(width, height, format); }
    bool is2D() override { return true; }
    void applyParameters() override;
    void upload(bool again) override;
    // Reloads the owning bitmap when the client copy was dropped.
    void prepareUpload(bool again) override;

    // 0: GLU builds the mip chain; 1: level by level from half-size copies.
    int getMipMapMode() const { return m_mipMapMode; }
    void setMipMapMode(int mode) { m_mipMapMode = mode; }
    bool isCompressed() const { return m_compressed; }
    int32_t getCompressedSize() const { return m_compressedSize; }

protected:
    int32_t m_mipMapMode = 0;
    // The upload in progress goes to an existing texture.
    bool m_uploadingAgain = false;
    bool m_compressed = false;
    int32_t m_compressedSize = 0;
};

class CNormalTexture2D : public CFixedTexture2D {
public:
    using CFixedTexture2D::CFixedTexture2D;
    CBinBitmap* getUploadSource() override { return unpackedClient(); }
    // Drops the client copy of a bitmap that can reload itself.
    void afterUpload() override;
};

// Cube-map texture: six faces, the slices of the client copy.
class CFixedTextureCube : public CBaseGLObject {
public:
    CFixedTextureCube(CGLBitmap* owner, bool gpuOnly) : CBaseGLObject(owner, gpuOnly) {}

    void bind() override { bindTexture(); }
    int getTextureKind() override { return 3; }
    void setSize(int width, int height, int depth, int format, bool cube) override
    {
        applySize(width, height, depth, format, cube);
    }
    bool isCube() override { return true; }
    void applyParameters() override;
    void upload(bool again) override;

    int getMipMapMode() const { return m_mipMapMode; }
    void setMipMapMode(int mode) { m_mipMapMode = mode; }

protected:
    int32_t m_mipMapMode = 0;
};

class CNormalTextureCube : public CFixedTextureCube {
public:
    using CFixedTextureCube::CFixedTextureCube;
    CBinBitmap* getUploadSource() override { return m_client.get(); }
};

// 3D texture: fixed parameters; uploads the slices of the client copy as
// level 0 and lets OpenGL build the mip chain.
class CFixedTexture3D : public CBaseGLObject {
public:
    CFixedTexture3D(CGLBitmap* owner, bool gpuOnly) : CBaseGLObject(owner, gpuOnly) {}

    void bind() override { bindTexture(); }
    int getTextureKind() override { return 2; }
    void setSize(int width, int height, int depth, int format, bool cube) override
    {
        applySize(width, height, depth, format, cube);
    }
    bool is3D() override { return true; }
    void applyParameters() override;
    void upload(bool again) override;

protected:
    int32_t m_mipMapMode = 1;
};

class CNormalTexture3D : public CFixedTexture3D {
public:
    using CFixedTexture3D::CFixedTexture3D;
    CBinBitmap* getUploadSource() override { return m_client.get(); }
};
