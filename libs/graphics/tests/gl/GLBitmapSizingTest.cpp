// The parts of the OpenGL bitmaps that need no context: the texture size
// rule, the format mapping, the choice of texture object and the client copy
// that all pixel access reaches.
#include <gtest/gtest.h>

#include <climits>

#include "gl/GLApi.h"
#include "gl/texture/GLBitmap.h"
#include "gl/texture/GLTextureFormat.h"

namespace {

// Gives null both for a bitmap without a texture object and for an object of another class. The
// pointer holds no reference, so fetch it again after any sizing call that changes the kind of
// texture, as that replaces the object.
CBaseGLObject* objectOf(CGLBitmap& b) { return dynamic_cast<CBaseGLObject*>(b.getTextureObject()); }

TEST(TextureSizeRule, RoundsUpToPowersOfTwoAndClampsWithoutOverflow)
{
    // Each row is the requested size, the maximum and the expected result. The maximum wins over
    // the power of two: 100 would round up to 128, so with a maximum of 96 it gives 96, while 50
    // still fits as 64. The power after (1 << 30) + 1 does not fit in an int32_t, so the maximum
    // comes back. Nothing goes below 1, not even with a maximum of 0.
    const int32_t cases[][3] = {
        {-7, 16384, 1}, {0, 16384, 1},        {1, 16384, 1},        {2, 16384, 2},
        {3, 16384, 4},  {300, 16384, 512},    {512, 16384, 512},    {16383, 16384, 16384},
        {16384, 16384, 16384}, {40000, 16384, 16384}, {INT32_MAX, 16384, 16384},
        {300, 64, 64},  {1 << 30, INT32_MAX, 1 << 30}, {(1 << 30) + 1, INT32_MAX, INT32_MAX},
        {100, 96, 96},  {50, 96, 64}, {5, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textureSizeClamped(c[0], c[1]), c[2]) << c[0] << " max " << c[1];
    EXPECT_EQ(textureSize(200), 256);
}

TEST(TextureFormatMapping, BitsPerPixelOfCodesAndDescriptors)
{
    EXPECT_EQ(getBitmapFormatBitsPerPixel(3), 32);
    EXPECT_EQ(getBitmapFormatBitsPerPixel(8), 8);
    // Packs a descriptor into the same int that carries the plain codes above, so one function has
    // to tell the two apart.
    auto desc = [](int type, int bits, int alpha, bool fp) {
        TBitmapFormat f;
        f.channelType = type;
        f.bitsPerChannel = bits;
        f.alphaBits = alpha;
        f.floatingPoint = fp;
        return f.pack();
    };
    // Types 1 and 2 count three colour channels plus alpha, the others one channel plus alpha:
    // type 2 with 16 and 16 bits is 3 * 16 + 16 = 64, type 5 with 24 and 8 is 32. The sum is
    // rounded up to whole bytes, so type 1 with 12 bits is 36 and gives 40.
    const int cases[][2] = {
        {desc(3, 24, 0, false), 24}, {desc(3, 16, 0, false), 16}, {desc(2, 16, 16, true), 64},
        {desc(2, 32, 32, true), 128}, {desc(1, 32, 0, true), 96}, {desc(0, 16, 0, true), 16},
        {desc(2, 2, 2, false), 8},    {desc(1, 12, 0, false), 40}, {desc(4, 8, 0, false), 8},
        {desc(5, 24, 8, false), 32},  {desc(2, 10, 2, false), 32},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getBitmapFormatBitsPerPixel(c[0]), c[1]) << std::hex << c[0];
}

TEST(TextureFormatMapping, UploadFormatsOfTheTwelveCodes)
{
    // The copy format follows the pixel format: 1 goes with GL_RGB and 3 with GL_RGBA. Code 8
    // counts 8 bits a pixel in the test above, yet uploads as GL_RGBA with copy format 3, so the
    // size of an upload can't be taken from the code's own bits.
    struct { int code; GLenum internal; GLenum pixels; int copy; } cases[] = {
        {1, GL_RGB8, GL_RGB, 1},       {2, GL_RGB8, GL_RGB, 1},    {3, GL_RGBA8, GL_RGBA, 3},
        {4, GL_RGBA8, GL_RGBA, 3},     {5, GL_RGB, GL_RGB, 1},     {6, GL_RGB5_A1, GL_RGBA, 3},
        {7, GL_RGBA4, GL_RGBA, 3},     {8, GL_RGBA8, GL_RGBA, 3},  {9, GL_ALPHA8, GL_RGBA, 3},
        {10, GL_LUMINANCE8, GL_RGBA, 3}, {11, GL_RGBA16, GL_RGBA, 3}, {12, GL_RGBA, GL_RGBA, 3},
    };
    for (const auto& c : cases) {
        const SGLUploadFormat u = getGLUploadFormat(c.code);
        EXPECT_EQ(u.storage.internalFormat, c.internal) << c.code;
        EXPECT_EQ(u.pixelFormat, c.pixels) << c.code;
        EXPECT_EQ(u.pixelType, static_cast<uint32_t>(GL_UNSIGNED_BYTE)) << c.code;
        EXPECT_EQ(u.copyFormat, c.copy) << c.code;
    }
    // Storage only of a depth render target: the descriptor's own triple.
    TBitmapFormat depth;
    depth.channelType = 3;
    depth.bitsPerChannel = 24;
    const SGLTextureFormat d = getGLUploadFormat(depth.pack()).storage;
    EXPECT_EQ(d.internalFormat, static_cast<uint32_t>(GL_DEPTH_COMPONENT24));
    EXPECT_EQ(d.dataFormat, static_cast<uint32_t>(GL_DEPTH_COMPONENT));
    EXPECT_EQ(d.type, static_cast<uint32_t>(GL_INT));
    // A combination with no sized OpenGL format (3 * 7 + 3 bits) falls back to plain GL_RGB, even
    // though it asks for alpha.
    TBitmapFormat odd;
    odd.channelType = 2;
    odd.bitsPerChannel = 7;
    odd.alphaBits = 3;
    EXPECT_EQ(getGLTextureFormat(odd).internalFormat, static_cast<uint32_t>(GL_RGB));
}

TEST(TextureBitmapSizing, PowerOfTwoTextureOverTheRequestedClientCopy)
{
    qel_refptr<CGLBitmap> b(new CGLBitmap());
    EXPECT_EQ(b->getTextureObject(), nullptr);
    b->setSize(300, 200, 3);
    CBaseGLObject* t = objectOf(*b);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->is2D());
    // The texture is rounded up, 300 to 512 and 200 to 256, while the object's width and the
    // client copy keep the requested size. The row size follows the request too: 300 pixels of 4
    // bytes are 1200.
    EXPECT_EQ(t->getTextureWidth(), 512);
    EXPECT_EQ(t->getTextureHeight(), 256);
    EXPECT_EQ(t->getWidth(), 300);
    EXPECT_EQ(t->getClientBitmap()->getWidth(), 300);
    EXPECT_EQ(t->getClientBitmap()->getHeight(), 200);
    EXPECT_EQ(b->getRowSize(), 1200);
    EXPECT_EQ(b->getBitmapMode(), CQelBitmap::Mode2D);
    EXPECT_TRUE(b->isLoaded());
    // Sizing only marks the object for a later upload; the texture itself is not created yet,
    // which is why this works without a context.
    EXPECT_TRUE(t->isDirty());
    EXPECT_FALSE(t->isCreated());
}

TEST(TextureBitmapSizing, PixelAccessReachesTheClientCopy)
{
    qel_refptr<CGLBitmap> b(new CGLBitmap());
    b->setSize(4, 2, 1);
    b->fill(CVector4(1, 0.5f, 0, 1));
    CBitmapLock lk;
    b->getTextureObject()->getClientBitmap()->lock(lk);
    // Half intensity is 127.5 of 255 and is stored rounded up, as 128. Format 1 keeps three bytes
    // a pixel, and alpha reads back as 1.
    EXPECT_EQ(lk.getPixel(3, 1), CVector4(1, 128 / 255.f, 0, 1));
    b->getTextureObject()->getClientBitmap()->unlock(lk);
    // The painting context draws into the client copy too.
    CBitmapCanvasAccess access;
    b->lockCanvas(access);
    ASSERT_NE(access.canvas, nullptr);
    b->unlockCanvas(access);
    EXPECT_EQ(access.canvas, nullptr);
}

TEST(TextureBitmapSizing, KindChangesReplaceTheObjectAndReleaseTheOldOne)
{
    qel_refptr<CGLBitmap> b(new CGLBitmap());
    b->setSize(16, 16, 3);
    // This second reference keeps the old object alive after the bitmap drops it, so that its
    // count and owner can still be read below.
    qel_refptr<CInternGLBitmap> old(b->getTextureObject());
    EXPECT_EQ(old->getRefCount(), 2);
    b->setSize(16, 16, 3); // same kind: kept
    EXPECT_EQ(b->getTextureObject(), old.get());
    b->setSizeCube(16, 16, 3);
    EXPECT_TRUE(b->getTextureObject()->isCube());
    EXPECT_EQ(b->getBitmapMode(), CQelBitmap::ModeCube);
    // A cube's client copy holds its six faces as depth slices.
    EXPECT_EQ(b->getTextureObject()->getClientBitmap()->getDepth(), 6);
    EXPECT_EQ(old->getRefCount(), 1) << "the bitmap's reference to the old object is released";
    EXPECT_EQ(old->getOwner(), nullptr) << "the old object no longer reaches the bitmap";
    b->setSize(8, 8, 4, 3, false);
    EXPECT_TRUE(b->getTextureObject()->is3D());
    EXPECT_EQ(b->getBitmapMode(), CQelBitmap::ModeVolume);
    b->setSize(8, 8, 3);
    EXPECT_TRUE(b->getTextureObject()->is2D());
}

TEST(TextureBitmapSizing, GPUOnlyBitmapsKeepTheExactSizeAndNoPixels)
{
    qel_refptr<CGLBitmap> b(new CGLBitmap(true));
    b->setSize(800, 600, 3);
    CBaseGLObject* t = objectOf(*b);
    EXPECT_TRUE(t->isGPUOnly());
    // No rounding here: 800 would otherwise become 1024.
    EXPECT_EQ(t->getTextureWidth(), 800);
    EXPECT_EQ(t->getTextureHeight(), 600);
    EXPECT_EQ(t->getClientBitmap(), nullptr);
    EXPECT_FALSE(b->isLoaded());
    CBitmapLock lk;
    // Any non-null address will do; it shows that lock clears the record itself and does not just
    // leave it alone.
    lk.data = reinterpret_cast<uint8_t*>(&lk);
    b->lock(lk); // no pixels: an empty record
    EXPECT_EQ(lk.data, nullptr);
    EXPECT_EQ(lk.width, 0);
    b->unlock(lk);
    b->fill(CVector4(1, 1, 1, 1)); // nothing to fill, and no crash
}

TEST(TextureBitmapSizing, SizingWithoutCopyKeepsNoPixels)
{
    qel_refptr<CGLBitmap> b(new CGLBitmap());
    b->setSizeWithoutCopy(100, 30, 1);
    CBaseGLObject* t = objectOf(*b);
    EXPECT_EQ(t->getClientBitmap(), nullptr);
    EXPECT_EQ(t->getTextureWidth(), 128);
    EXPECT_EQ(t->getTextureHeight(), 32);
    EXPECT_EQ(b->getWidth(), 100);
    // Worked out from width and format alone, 100 * 3 bytes, so it is available without pixels.
    EXPECT_EQ(b->getRowSize(), 300);
    // The deferred loads size through setSize2D, which is the same.
    qel_refptr<CGLBitmap> c(new CGLBitmap());
    c->setSize2D(10, 10, 3);
    EXPECT_FALSE(c->isLoaded());
}

TEST(TextureBitmapSizing, HugeAndNegativeSizesNeitherOverflowNorCrash)
{
    qel_refptr<CGLBitmap> b(new CGLBitmap());
    b->setSize(INT_MAX, 3, 12); // 16 bytes a pixel: the row does not fit 32 bits
    EXPECT_EQ(b->getRowSize(), 0);
    CBaseGLObject* t = objectOf(*b);
    // The texture size and the client copy fail separately: the texture is clamped to the ceiling
    // and 3 rounds up to 4, while the copy ends up empty.
    EXPECT_EQ(t->getTextureWidth(), kTextureSizeCeiling);
    EXPECT_EQ(t->getTextureHeight(), 4);
    EXPECT_EQ(t->getClientBitmap()->getWidth(), 0) << "the software bitmap refuses the size";
    b->setSize(-5, -1, 3);
    // The kind is still 2D, so the object was kept and the pointer is still good. The volume below
    // replaces it, hence the new objectOf calls.
    EXPECT_EQ(t->getTextureWidth(), 1);
    b->setSize(40000, 40000, 4, 3, false);
    EXPECT_EQ(objectOf(*b)->getTextureDepth(), 4);
    EXPECT_EQ(objectOf(*b)->getTextureWidth(), kTextureSizeCeiling);
    qel_refptr<CGLBitmap> gpu(new CGLBitmap(true));
    gpu->setSize(INT_MAX, INT_MAX, 3);
    EXPECT_EQ(objectOf(*gpu)->getTextureWidth(), INT_MAX) << "clamped to OpenGL's maximum at the bind";
}

TEST(TextureBitmapSizing, AnObjectThatOutlivesItsBitmapForgetsIt)
{
    // Declared outside the block so that the object survives the bitmap. Its owner pointer is no
    // reference and has to be cleared when the bitmap goes, or it would dangle.
    qel_refptr<CInternGLBitmap> object;
    {
        qel_refptr<CGLBitmap> b(new CGLBitmap());
        b->setSize(4, 4, 3);
        object = b->getTextureObject();
        EXPECT_EQ(object->getOwner(), b.get());
    }
    EXPECT_EQ(object->getOwner(), nullptr);
    object->loadFromFile(u"nothing.png"); // reaches no bitmap
}

} // namespace
