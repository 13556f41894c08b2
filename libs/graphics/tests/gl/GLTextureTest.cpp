// OpenGL bitmaps against a real context: creation at the first bind, the
// power-of-two upload with its row flip, GLU's mip chain, what a clean bind
// costs, re-uploads, recovery of a name deleted behind our back, GPU-only
// render targets, cube and 3D textures, the size limit, reloads and the
// packed client copy of an atlas page.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "containers/Array2D.h"
#include "engine/LightmapGenerator.h"
#include "gl/texture/GLBitmap.h"
#include "gl/texture/GLTextureFormat.h"
#include "io/FileSystem.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

using orb::gl::GLCallCounter;

namespace {

class GLTexture : public testsupport::GLTest {
protected:
    void TearDown() override
    {
        CBaseGLObject::setTextureSizeLimits(0, 0, 0);
        CBaseGLObject::setSceneTextureSizeLimit(0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        GLTest::TearDown();
    }
};

CBaseGLObject* objectOf(CGLBitmap& b) { return dynamic_cast<CBaseGLObject*>(b.getTextureObject()); }

GLint levelParameter(GLenum target, int level, GLenum name)
{
    GLint v = 0;
    glGetTexLevelParameteriv(target, level, name, &v);
    return v;
}

// The level as 8-bit RGBA, rows as OpenGL stores them (row 0 at the bottom).
std::vector<uint8_t> readLevel(GLenum target, int level)
{
    const int w = levelParameter(target, level, GL_TEXTURE_WIDTH);
    const int h = levelParameter(target, level, GL_TEXTURE_HEIGHT);
    const int d = target == GL_TEXTURE_3D ? levelParameter(target, level, GL_TEXTURE_DEPTH) : 1;
    std::vector<uint8_t> pixels(static_cast<size_t>(w * h * d * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// A bitmap whose top rows are red and bottom rows blue, with a green column
// pattern so that scaling and flipping show.
qel_refptr<CGLBitmap> makeBands(int width, int height, int format = 3)
{
    qel_refptr<CGLBitmap> b(new CGLBitmap());
    b->setSize(width, height, format);
    CBitmapLock lk;
    b->lock(lk);
    std::vector<CVector4> row(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            row[x] = y < height / 2 ? CVector4(1, float(x % 7) / 6.0f, 0, 1) : CVector4(0, float(x % 5) / 4.0f, 1, 0.5f);
        writePixelSpan(lk, row.data(), y, 0, width, 0);
    }
    b->unlock(lk);
    return b;
}

TEST_F(GLTexture, A300By200BitmapGetsA512By256TextureWithItsRowsFlipped)
{
    qel_refptr<CGLBitmap> b = makeBands(300, 200);
    GLCallCounter counter;
    const uint32_t name = b->bindAndGetName();
    EXPECT_NE(name, 0u);
    EXPECT_EQ(counter.calls("glGenTextures"), 1u);
    EXPECT_EQ(counter.calls("gluBuild2DMipmaps"), 1u);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 512);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT), 256);
    EXPECT_EQ(objectOf(*b)->getWidth(), 300);
    EXPECT_EQ(b->getTextureObject()->getClientBitmap()->getWidth(), 300);

    const std::vector<uint8_t> level0 = readLevel(GL_TEXTURE_2D, 0);
    // OpenGL's first rows are the bitmap's bottom: blue, half alpha; its last
    // rows the top: red, opaque. (The outermost rows of the scaled copy mix
    // with the opposite edge, so rows 1 and 254 are compared.)
    const size_t second = static_cast<size_t>(1 * 512 * 4);
    EXPECT_EQ(level0[second + 0], 0);
    EXPECT_EQ(level0[second + 2], 255);
    EXPECT_EQ(level0[second + 3], 128);
    const size_t last = static_cast<size_t>(254 * 512 * 4);
    EXPECT_EQ(level0[last + 0], 255);
    EXPECT_EQ(level0[last + 2], 0);
    EXPECT_EQ(level0[last + 3], 255);
    // The client copy keeps its top row first.
    CBitmapLock lk;
    b->lock(lk);
    EXPECT_EQ(lk.getPixel(0, 0).x, 1.0f);
    b->unlock(lk);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), name);
}

TEST_F(GLTexture, TheMipChainMatchesGLUsWithinOne)
{
    // The same bitmap once through GLU's builder and once level by level
    // from our half-size copies.
    qel_refptr<CGLBitmap> glu = makeBands(300, 200);
    qel_refptr<CGLBitmap> ours = makeBands(300, 200);
    static_cast<CFixedTexture2D*>(objectOf(*ours))->setMipMapMode(1);
    glu->bind();
    std::vector<std::vector<uint8_t>> gluLevels;
    for (int level = 0; level <= 9; ++level)
        gluLevels.push_back(readLevel(GL_TEXTURE_2D, level));
    GLCallCounter counter;
    ours->bind();
    EXPECT_EQ(counter.calls("gluBuild2DMipmaps"), 0u);
    EXPECT_EQ(counter.calls("glTexImage2D"), 10u) << "512 x 256 down to 1 x 1";
    for (int level = 0; level <= 9; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(levelParameter(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH), std::max(1, 512 >> level));
        EXPECT_EQ(levelParameter(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT), std::max(1, 256 >> level));
        const std::vector<uint8_t> mine = readLevel(GL_TEXTURE_2D, level);
        ASSERT_EQ(mine.size(), gluLevels[level].size());
        int worst = 0;
        for (size_t i = 0; i < mine.size(); ++i)
            worst = std::max(worst, std::abs(int(mine[i]) - int(gluLevels[level][i])));
        EXPECT_LE(worst, 1);
    }
}

TEST_F(GLTexture, ACleanBindCostsThreeCallsAndTheSameSizeStaysClean)
{
    qel_refptr<CGLBitmap> b = makeBands(256, 256);
    b->bind();
    CBaseGLObject* t = objectOf(*b);
    const uint64_t serial = t->getTextureSerial();
    EXPECT_NE(serial, 0u);
    b->setSize(256, 256, 3);
    EXPECT_FALSE(t->isDirty());
    GLCallCounter counter;
    b->bind();
    EXPECT_EQ(counter.calls("glIsTexture"), 1u);
    EXPECT_EQ(counter.calls("glAreTexturesResident"), 1u);
    EXPECT_EQ(counter.calls("glBindTexture"), 1u);
    EXPECT_EQ(counter.calls(), 3u);
    EXPECT_EQ(t->getTextureSerial(), serial);
}

TEST_F(GLTexture, AnUnlockMarksDirtyAndTheNextBindUploadsTheNewPixels)
{
    qel_refptr<CGLBitmap> b = makeBands(256, 256);
    const uint32_t name = b->bindAndGetName();
    b->fill(CVector4(0, 1, 0, 1));
    EXPECT_TRUE(objectOf(*b)->isDirty());
    GLCallCounter counter;
    EXPECT_EQ(b->bindAndGetName(), name) << "the name is kept";
    EXPECT_EQ(counter.calls("gluBuild2DMipmaps"), 1u);
    EXPECT_EQ(counter.calls("glGenTextures"), 0u);
    EXPECT_EQ(counter.calls("glTexParameteri"), 0u);
    const std::vector<uint8_t> level0 = readLevel(GL_TEXTURE_2D, 0);
    EXPECT_EQ(level0[0], 0);
    EXPECT_EQ(level0[1], 255);
    EXPECT_FALSE(objectOf(*b)->isDirty());
}

TEST_F(GLTexture, ANameDeletedBehindOurBackIsRecreatedWithParametersAndPixels)
{
    qel_refptr<CGLBitmap> b = makeBands(64, 64);
    b->setWrapS(3);
    b->setWrapT(3);
    b->setMagFilter(0);
    b->setMinFilter(2);
    GLuint name = b->bindAndGetName();
    const uint64_t serial = b->getTextureSerial();
    glDeleteTextures(1, &name);
    GLCallCounter counter;
    const GLuint fresh = b->bindAndGetName();
    EXPECT_EQ(counter.calls("glGenTextures"), 1u);
    EXPECT_EQ(glIsTexture(fresh), GL_TRUE);
    EXPECT_NE(b->getTextureSerial(), serial);
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &v);
    EXPECT_EQ(v, GL_CLAMP_TO_EDGE);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &v);
    EXPECT_EQ(v, GL_CLAMP_TO_EDGE);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &v);
    EXPECT_EQ(v, GL_NEAREST);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
    EXPECT_EQ(v, GL_LINEAR_MIPMAP_LINEAR);
    const std::vector<uint8_t> level0 = readLevel(GL_TEXTURE_2D, 0);
    EXPECT_EQ(level0[2], 255) << "the pixels came back with the new name";
}

TEST_F(GLTexture, BindingAfterReleaseCreatesANewNameAndAppliesTheParameters)
{
    qel_refptr<CGLBitmap> b = makeBands(32, 32);
    b->setMipMapMaxLevel(3);
    b->setDepthCompare(true);
    b->bind();
    objectOf(*b)->releaseTexture();
    EXPECT_FALSE(objectOf(*b)->isCreated());
    GLCallCounter counter;
    b->bind();
    EXPECT_EQ(counter.calls("glGenTextures"), 1u);
    EXPECT_EQ(counter.calls("glTexParameteri"), 7u) << "wraps, max level, compare mode and function, filters";
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &v);
    EXPECT_EQ(v, 3);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &v);
    EXPECT_EQ(v, GL_COMPARE_R_TO_TEXTURE);
}

TEST_F(GLTexture, AGPUOnlyTargetIsAllocatedOnceAtItsExactSize)
{
    qel_refptr<CGLBitmap> b(new CGLBitmap(true));
    b->setSize(801, 600, 1); // an odd RGB width: rows are not 4-byte multiples
    GLCallCounter counter;
    b->bind();
    EXPECT_EQ(counter.calls("glTexImage2D"), 1u);
    EXPECT_EQ(counter.calls("gluBuild2DMipmaps"), 0u);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 801);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT), 600);
    b->setSize(64, 64, 1); // recorded, but the storage stays
    counter.restart();
    b->bind();
    EXPECT_EQ(counter.calls(), 1u);
    EXPECT_EQ(counter.calls("glBindTexture"), 1u);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 801);
}

TEST_F(GLTexture, SizesAreClampedToTheQueriedMaximum)
{
    GLint queried = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &queried);
    EXPECT_EQ(CBaseGLObject::getTextureSizeLimit(1), std::min<int>(queried, kTextureSizeCeiling));

    CBaseGLObject::setTextureSizeLimits(64, 16, 32);
    qel_refptr<CGLBitmap> b = makeBands(300, 200);
    b->bind();
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 64);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT), 64);
    EXPECT_EQ(b->getTextureObject()->getClientBitmap()->getWidth(), 300) << "the client copy keeps its size";
    qel_refptr<CGLBitmap> target(new CGLBitmap(true));
    target->setSize(100, 10, 3);
    target->bind();
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 64);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT), 10);
}

// The player's texture size setting as the canvas takes it: a scene
// texture larger than it loses whole mip levels (both sides halved, the
// picture kept); GUI images and render targets keep their size, and the
// driver's limit stays the ceiling.
TEST_F(GLTexture, SceneTexturesAreUploadedNoLargerThanTheCanvasSetting)
{
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    struct Case {
        int setting, driver, width, height;
        bool scene;
        int expectW, expectH;
    } cases[] = {
        {128, 0, 1024, 1024, true, 128, 128},
        {128, 0, 1024, 512, true, 128, 64},    // the aspect is kept
        {512, 0, 1024, 512, true, 512, 256},   // the default halves the world's 1024 layers
        {512, 0, 300, 200, true, 512, 256},    // not larger: untouched
        {128, 0, 1024, 512, false, 1024, 512}, // a GUI image
        {2048, 256, 1024, 512, true, 256, 256}, // the driver's limit wins
        {1, 0, 1024, 512, true, 64, 32},       // a damaged setting: the smallest item
    };
    for (const Case& c : cases) {
        canvas->setSceneTextureSize(c.setting);
        CBaseGLObject::setTextureSizeLimits(c.driver, 0, 0);
        qel_refptr<CGLBitmap> b = makeBands(c.width, c.height);
        b->setSceneTexture(c.scene);
        b->bind();
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height) + " at " +
                                 std::to_string(c.setting) + (c.scene ? " scene" : " GUI");
        EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), c.expectW) << what;
        EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT), c.expectH) << what;
        EXPECT_EQ(b->getWidth(), c.width) << "the bitmap keeps its size: " << what;
        // The picture is the whole image scaled: OpenGL's top row (the last)
        // red, its bottom row blue.
        const std::vector<uint8_t> p = readLevel(GL_TEXTURE_2D, 0);
        const size_t top = size_t(c.expectH - 1) * size_t(c.expectW) * 4;
        EXPECT_GT(p[top], 200) << what;
        EXPECT_LT(p[top + 2], 50) << what;
        EXPECT_LT(p[0], 50) << what;
        EXPECT_GT(p[2], 200) << what;
    }
    // A render target of the scene size is never reduced.
    canvas->setSceneTextureSize(128);
    CBaseGLObject::setTextureSizeLimits(0, 0, 0);
    qel_refptr<CGLBitmap> target(new CGLBitmap(true));
    target->setSize(800, 600, 3);
    target->setSceneTexture(true);
    target->bind();
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 800);
}

TEST_F(GLTexture, CubeFacesAreTheSlicesOfTheClientCopy)
{
    qel_refptr<CGLBitmap> b(new CGLBitmap());
    b->setSizeCube(8, 8, 1);
    for (int face = 0; face < 6; ++face) {
        b->setCurrentLayer(face);
        b->fill(CVector4(face / 5.0f, 0, 1 - face / 5.0f, 1));
    }
    b->setCurrentLayer(0);
    EXPECT_EQ(b->getTextureTarget(), static_cast<uint32_t>(GL_TEXTURE_CUBE_MAP));
    b->bind();
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), objectOf(*b)->getTextureName());
    for (int face = 0; face < 6; ++face) {
        const std::vector<uint8_t> p = readLevel(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0);
        ASSERT_EQ(p.size(), 8u * 8u * 4u);
        EXPECT_NEAR(p[0], face * 51, 1) << face;
        EXPECT_NEAR(p[2], 255 - face * 51, 1) << face;
    }
}

TEST_F(GLTexture, VolumeSlicesUploadAsOneThreeDimensionalTexture)
{
    qel_refptr<CGLBitmap> b(new CGLBitmap());
    b->setSize(4, 4, 4, 3, false);
    for (int z = 0; z < 4; ++z) {
        b->setCurrentLayer(z);
        b->fill(CVector4(z / 3.0f, 0, 0, 1));
    }
    EXPECT_EQ(b->getTextureTarget(), static_cast<uint32_t>(GL_TEXTURE_3D));
    b->bind();
    const std::vector<uint8_t> v = readLevel(GL_TEXTURE_3D, 0);
    ASSERT_EQ(v.size(), 4u * 4u * 4u * 4u);
    for (int z = 0; z < 4; ++z)
        EXPECT_EQ(v[static_cast<size_t>(z * 64)], z * 85) << z;
    EXPECT_EQ(levelParameter(GL_TEXTURE_3D, 2, GL_TEXTURE_WIDTH), 1) << "the chain was built";
}

TEST_F(GLTexture, CompressionIsRecordedAsOpenGLReportsIt)
{
    qel_refptr<CGLBitmap> b = makeBands(64, 64);
    b->setCompression(true);
    b->bind();
    auto* t = static_cast<CFixedTexture2D*>(objectOf(*b));
    EXPECT_EQ(t->isCompressed(), levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED) == GL_TRUE);
    if (t->isCompressed())
        EXPECT_EQ(t->getCompressedSize(), levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE));
    else
        EXPECT_EQ(t->getCompressedSize(), 0);
}

TEST_F(GLTexture, AlphaOnlyBitmapsKeepTheirAlpha)
{
    qel_refptr<CGLBitmap> b(new CGLBitmap());
    b->setSize(4, 4, 9);
    b->fill(CVector4(0, 0, 0, 0.25f));
    b->bind();
    const std::vector<uint8_t> p = readLevel(GL_TEXTURE_2D, 0);
    EXPECT_NEAR(p[3], 64, 1);
}

// A reloadable bitmap from an image file that ImageMagick wrote.
class GLTextureReload : public GLTexture {
protected:
    void SetUp() override
    {
        GLTexture::SetUp();
        ASSERT_EQ(testsupport::runTool({"convert", "-size", "6x4", "xc:#FF8000", "PNG24:" + m_tmp.file("o.png")}), 0);
        m_mount = fromUtf8(m_tmp.path() + "/");
        ASSERT_NE(CFileSystem::getInstance()->addArchive(m_mount, u"filesystem"), nullptr);
    }
    void TearDown() override
    {
        CFileSystem::getInstance()->removeArchive(m_mount);
        GLTexture::TearDown();
    }
    testsupport::TempFolder m_tmp;
    CQelString m_mount;
};

TEST_F(GLTextureReload, AReloadableBitmapDropsItsPixelsAfterUploadAndReloadsForTheNext)
{
    qel_refptr<CGLBitmap> b(new CGLBitmap());
    b->loadFromFileDeferred(u"o.png", true, true, 0);
    EXPECT_FALSE(b->isLoaded()) << "sized without pixels";
    ASSERT_TRUE(b->canReload());
    b->bind();
    ASSERT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 8);
    std::vector<uint8_t> p = readLevel(GL_TEXTURE_2D, 0);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 128);
    EXPECT_FALSE(b->isLoaded()) << "the pixels were dropped after the upload";
    objectOf(*b)->releaseTexture();
    b->bind();
    p = readLevel(GL_TEXTURE_2D, 0);
    EXPECT_EQ(p[1], 128) << "reloaded from the file";
}

// An atlas page as the block tables make it (drawn through the canvas from
// an image ImageMagick wrote) cannot be loaded again from a file. Once it is
// closed only a packed copy stays; the upload, a texture made anew after a
// lost context and pixel access all get the very same pixels back.
TEST_F(GLTextureReload, AClosedAtlasPageKeepsOnlyAPackedCopy)
{
    ASSERT_EQ(testsupport::runTool({"convert", "-size", "384x256", "gradient:#FF2010-#1040E0",
                                    "PNG24:" + m_tmp.file("tile.png")}),
              0);
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    qel_refptr<CQelBitmap> tile(canvas->CreateCBitmap());
    tile->loadFromFile(u"tile.png", true, false, 0);
    ASSERT_EQ(tile->getWidth(), 384);
    qel_refptr<CLightmapGenerator> atlas = new CLightmapGenerator(2048, 1024, 1, canvas.get(), 32, 512, 512);
    for (const char16_t* name : {u"a", u"b", u"c"})
        ASSERT_TRUE(atlas->add(SLightmapItem{CQelString(name, false), tile.get()}));
    auto* page = dynamic_cast<CGLBitmap*>(atlas->getPage(0)->bitmap.get());
    ASSERT_NE(page, nullptr);
    Array2D<CVector4> drawn;
    page->getAsArrayVec(drawn, nullptr);
    ASSERT_EQ(drawn.width(), 2048);
    const int64_t pageBytes = int64_t(2048) * 1024 * 3;

    const int64_t before = CBaseGLObject::liveClientBytes();
    page->keepPacked();
    CBaseGLObject* object = objectOf(*page);
    ASSERT_TRUE(object->isClientPacked());
    EXPECT_LE(CBaseGLObject::liveClientBytes(), before - pageBytes / 2) << "the page's copy went";
    EXPECT_TRUE(page->isLoaded());
    EXPECT_TRUE(object->isClientPacked()) << "asking whether pixels exist unpacks nothing";
    EXPECT_EQ(page->getWidth(), 2048);
    EXPECT_EQ(page->getHeight(), 1024);

    GLuint name = page->bindAndGetName();
    EXPECT_TRUE(object->isClientPacked()) << "packed again after the upload";
    const std::vector<uint8_t> uploaded = readLevel(GL_TEXTURE_2D, 0);
    bool drawnPixels = true; // texture rows bottom first
    for (int y = 0; y < 1024; y += 9)
        for (int x = 0; x < 2048; x += 11) {
            const uint8_t* t = &uploaded[(size_t(1023 - y) * 2048 + size_t(x)) * 4];
            const CVector4& d = drawn.get(x, y);
            drawnPixels = drawnPixels && t[0] == int(d.x * 255.0f + 0.5f) && t[2] == int(d.z * 255.0f + 0.5f);
        }
    EXPECT_TRUE(drawnPixels) << "the texture holds the drawn pixels";
    EXPECT_GT(uploaded[(size_t(1023 - 40) * 2048 + 40) * 4], 200) << "the tile's red top";

    // A new context knows none of the old names: the next bind makes the
    // texture again from the packed copy.
    glDeleteTextures(1, &name);
    page->bind();
    EXPECT_TRUE(object->isClientPacked());
    EXPECT_TRUE(readLevel(GL_TEXTURE_2D, 0) == uploaded) << "the same pixels after the restore";
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH), 256) << "with its mip chain";

    // Pixel access unpacks; a change reaches the texture, and the copy stays
    // unpacked so that the next restore has the changed pixels.
    Array2D<CVector4> again;
    page->getAsArrayVec(again, nullptr);
    bool same = true;
    for (int y = 0; y < drawn.height(); y += 7)
        for (int x = 0; x < drawn.width(); x += 5)
            same = same && again.get(x, y).x == drawn.get(x, y).x && again.get(x, y).z == drawn.get(x, y).z;
    EXPECT_TRUE(same) << "the unpacked pixels are the drawn ones";
    page->fill(CVector4(0, 1, 0, 1));
    name = page->bindAndGetName();
    EXPECT_FALSE(object->isClientPacked()) << "a copy that is drawn into is not packed at every change";
    EXPECT_GE(CBaseGLObject::liveClientBytes(), before);
    glDeleteTextures(1, &name);
    page->bind();
    const std::vector<uint8_t> green = readLevel(GL_TEXTURE_2D, 0);
    EXPECT_EQ(green[0], 0);
    EXPECT_EQ(green[1], 255) << "the next restore brings the changed pixels";
}

// A bitmap whose reload turns it into a cube map, so the bitmap lets go of
// the 2D object in the middle of that object's bind.
class CReshapingBitmap : public CGLBitmap {
public:
    void reload() override
    {
        setSizeCube(4, 4, 3);
        fill(CVector4(0, 0, 1, 1));
    }
    bool canReload() override { return true; }
};

TEST_F(GLTextureReload, AReloadThatReplacesTheObjectNeverFreesTheOneBeingBound)
{
    qel_refptr<CGLBitmap> b(new CReshapingBitmap());
    b->setSizeWithoutCopy(4, 4, 3);
    CInternGLBitmap* before = b->getTextureObject();
    ASSERT_TRUE(before->is2D());
    b->bind(); // the 2D object reloads, which replaces it by a cube object
    ASSERT_TRUE(b->getTextureObject()->isCube());
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), objectOf(*b)->getTextureName()) << "the replacement is the one bound";
    const std::vector<uint8_t> p = readLevel(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0);
    EXPECT_EQ(p[2], 255);

    // The canvas binds through the texture object itself: the object keeps
    // itself alive while the reload drops the bitmap's reference to it.
    qel_refptr<CGLBitmap> c(new CReshapingBitmap());
    c->setSizeWithoutCopy(4, 4, 3);
    CInternGLBitmap* object = c->getTextureObject();
    object->bind();
    EXPECT_TRUE(c->getTextureObject()->isCube());
}

TEST_F(GLTexture, SerialsAreNeverReusedWhereAddressesAndNamesAre)
{
    std::vector<uint64_t> serials;
    for (int i = 0; i < 4; ++i) {
        qel_refptr<CGLBitmap> b = makeBands(8, 8);
        b->bind();
        serials.push_back(b->getTextureSerial());
    }
    std::sort(serials.begin(), serials.end());
    EXPECT_EQ(std::unique(serials.begin(), serials.end()), serials.end());
    EXPECT_EQ(serials.front() != 0, true);
}

} // namespace
