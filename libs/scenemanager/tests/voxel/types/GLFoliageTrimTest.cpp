// A field of leaf clouds and sheets painted by the leaf node type, and of
// small plants (a ring of fern fronds and upright cards turned only about
// the vertical, as the crops have), over a
// sprite that ImageMagick drew (two leaves, or a fir whose slanted sides
// give the cards a slanted quad), uploaded by the engine's own texture path
// (mip levels and all) and drawn with the alpha test, near and far, with a
// large sheet up close: with the cards trimmed to the part of the sprite the
// alpha test can keep, the picture is the one of the whole cards, and fewer
// fragments are covered (for the fir fewer than over the trim's rectangle).
// Once at the sprite's own size and once with the player's texture size
// halving it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gl/GLApi.h"
#include "gl/GLTestContext.h"
#include "gl/GLTestWindow.h"
#include "gl/texture/GLBitmap.h"
#include "gl/texture/GLTextureObject.h"
#include "io/FolderMountScope.h"
#include "support/FoliagePaintFixture.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"
#include "voxel/types/LeafNodeInfo.h"
#include "voxel/types/SmallPlant.h"
#include "voxel/world/OstrelController.h"

using testsupport::kGLTestHeight;
using testsupport::kGLTestWidth;

namespace {

using Polygons = std::vector<COstrelPaintPolygon>;

constexpr int32_t kLeafMaterial = 86;
// The block type the small plants are painted as.
constexpr uint32_t kPlantType = 90;
// A leaf cloud of three cards, half width one voxel, spread one voxel.
constexpr uint32_t kCloud = 20u | 18u << 5 | 18u << 10 | 19u << 15 | 20u << 20 | 16u << 25;
// A sheet of radius 2, droop 1, untinted, reaching back over the whole
// texture (block type 41).
constexpr uint32_t kSheet = 16u | 17u << 5 | 18u << 10 | 4u << 15 | 2u << 20 | ((4u << 2) | 1u) << 25;
// The same of radius 4, painted up close: its pieces cover many pixels.
constexpr uint32_t kBigSheet = 16u | 17u << 5 | 18u << 10 | 8u << 15 | 2u << 20 | ((4u << 2) | 1u) << 25;

// The sprites, 80 x 60 (no power of two: the upload resamples them).
struct Sprite {
    const char* name;
    const char16_t* file;
    std::vector<std::string> drawing;
    bool slanted; // a fir: its cards are slanted quads
    // The player's texture size that halves the upload (128 x 64) twice;
    // at a quarter of it the fir's coarse levels would keep the whole card.
    int smallerLimit;
};
const Sprite kSprites[] = {
    {"leaf",
     u"leaf.png",
     {"-fill", "rgba(40,140,50,1)", "-draw", "ellipse 32,36 15,8 0,360", "-draw", "circle 53,20 59,22", "-draw",
      "rectangle 37,38 40,48", "-draw", "circle 10,18 14,18"},
     false,
     16},
    {"fir",
     u"fir.png",
     {"-fill", "rgba(30,90,40,1)", "-draw", "polygon 40,3 24,20 56,20", "-draw", "polygon 40,12 16,34 64,34",
      "-draw", "polygon 40,24 8,50 72,50", "-fill", "rgba(90,60,40,1)", "-draw", "rectangle 37,50 43,57"},
     true,
     32},
};

struct Frame {
    std::vector<uint8_t> rgba;
    GLuint samples = 0;
};

class GLFoliageTrim : public scenetest::FoliagePaintFixture {
protected:
    void SetUp() override
    {
        FoliagePaintFixture::SetUp();
        ASSERT_EQ(testsupport::openGLTestContext(), "") << "no OpenGL context (is a display running?)";
        orb::gl::takeGLErrors();
        testsupport::resetGLTestState();
        for (const Sprite& sprite : kSprites) {
            std::vector<std::string> args = {"convert", "-size", "80x60", "xc:none"};
            args.insert(args.end(), sprite.drawing.begin(), sprite.drawing.end());
            args.push_back("PNG32:" + toUtf8(path(sprite.name)) + ".png");
            ASSERT_EQ(testsupport::runTool(args), 0);
        }
        mount = std::make_unique<testsupport::FolderMountScope>(toUtf8(path("")));
        ASSERT_TRUE(mount->mounted());
        wood = new COstrelNodeInfo(controller.get());
        leaves = new CLeafNodeInfo(controller.get(), wood.get(), kLeafMaterial);
        plant = new CSmallPlantInfo(controller.get());
        qel_refptr<CSmallPlantRotation> ring(new CSmallPlantRotation());
        ring->setAmount(6);
        ring->setVariance(40.0f);
        qel_refptr<CSmallPlantFern> frond(new CSmallPlantFern());
        frond->setMaterial(kLeafMaterial);
        frond->setSize(CVector2(0.9f, 0.35f));
        frond->setHeight(0.5f);
        ring->addChildren(frond.get());
        qel_refptr<CSmallPlantLeafCloud> upright(new CSmallPlantLeafCloud());
        upright->setMaterial(kLeafMaterial);
        upright->setAmount(4);
        upright->setRadius(0.25f);
        upright->setXMin(-0.5f);
        upright->setXSize(1.0f);
        upright->setOnlyYRotation(true);
        upright->setPosition(CVector3(0.0f, 1.0f, 0.0f));
        plant->addChildren(ring.get());
        plant->addChildren(upright.get());
    }
    void TearDown() override
    {
        CBaseGLObject::setSceneTextureSizeLimit(0);
        for (const std::string& e : orb::gl::takeGLErrors())
            ADD_FAILURE() << "OpenGL error: " << e;
        plant = nullptr;
        leaves = nullptr;
        wood = nullptr;
        mount.reset();
        FoliagePaintFixture::TearDown();
    }

    // The clouds, sheets and small plants of a field 12 voxels wide that
    // runs from 12 to 200 voxels ahead of the eye, and a large sheet 7
    // voxels ahead.
    Polygons paintField()
    {
        Polygons all;
        auto add = [&](const CIVector3& cell, const TOstrelData& data, COstrelNodeInfo& node) {
            // The painter receives the cell's own coordinates; the block's
            // origin goes with them to the mesh.
            for (COstrelPaintPolygon p : paintCell(node, cell, data)) {
                for (COstrelPaintVertex& v : p.vertex) {
                    v.x += cell.x * 1024;
                    v.y += cell.y * 1024;
                    v.z += cell.z * 1024;
                }
                all.push_back(p);
            }
        };
        for (int z = 12; z <= 200; z += 6)
            for (int x = -6; x <= 6; x += 4) {
                const CIVector3 cell(x, (z / 6) % 3 - 1, z);
                if ((x + z) % 8 == 2)
                    add(cell, cellOfType(41, kSheet), *leaves);
                else if ((x + z) % 8 == 6 && z % 4 == 0)
                    add(cell, cellOfType(kPlantType), *plant);
                else
                    add(cell, cellOfType(43, kCloud), *leaves);
            }
        add(CIVector3(0, 2, 7), cellOfType(41, kBigSheet), *leaves);
        return all;
    }

    // The field drawn as the renderer's alpha-tested plants are (trilinear
    // texture, alpha above one half, depth test), or with every covered
    // fragment counted (no alpha or depth test).
    Frame draw(const Polygons& polygons, CGLBitmap& texture, bool alphaTest)
    {
        testsupport::resetGLTestState();
        glViewport(0, 0, kGLTestWidth, kGLTestHeight);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        const double aspect = double(kGLTestWidth) / double(kGLTestHeight), n = 0.1;
        glFrustum(-n * 0.577 * aspect, n * 0.577 * aspect, -n * 0.577, n * 0.577, n, 400.0);
        glMatrixMode(GL_MODELVIEW);
        // From 6 voxels up, looking along +z and 15 degrees down.
        glRotatef(15.0f, 1.0f, 0.0f, 0.0f);
        glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
        glTranslatef(-0.5f, -6.0f, 0.0f);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture.bindAndGetName());
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        if (alphaTest) {
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GREATER, 0.5f);
            glEnable(GL_DEPTH_TEST);
        }
        GLuint query = 0;
        glGenQueries(1, &query);
        glBeginQuery(GL_SAMPLES_PASSED, query);
        glBegin(GL_TRIANGLES);
        for (const COstrelPaintPolygon& p : polygons) {
            static const int kTriangles[2][6] = {{0, 1, 3, 1, 2, 3}, {0, 1, 2, 0, 2, 3}};
            for (int i : kTriangles[p.diagonal02 ? 1 : 0]) {
                const COstrelPaintVertex& v = p.vertex[i];
                glTexCoord2f(v.u, v.v);
                glVertex3f(float(v.x) / 1024.0f, float(v.y) / 1024.0f, float(v.z) / 1024.0f);
            }
        }
        glEnd();
        glEndQuery(GL_SAMPLES_PASSED);
        Frame frame;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &frame.samples);
        glDeleteQueries(1, &query);
        frame.rgba.resize(size_t(kGLTestWidth) * size_t(kGLTestHeight) * 4);
        glReadPixels(0, 0, kGLTestWidth, kGLTestHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
        return frame;
    }

    std::unique_ptr<testsupport::FolderMountScope> mount;
    qel_refptr<COstrelNodeInfo> wood;
    qel_refptr<CLeafNodeInfo> leaves;
    qel_refptr<CSmallPlantInfo> plant;
};

} // namespace

TEST_F(GLFoliageTrim, TrimmedCardsDrawTheSamePixelsWithFewerCoveredFragments)
{
    for (const Sprite& sprite : kSprites)
        for (int limit : {0, sprite.smallerLimit}) {
            SCOPED_TRACE(std::string(sprite.name) + ", scene texture limit " + std::to_string(limit));
            CBaseGLObject::setSceneTextureSizeLimit(limit);
            qel_refptr<CGLBitmap> texture = new CGLBitmap();
            texture->setSceneTexture(true);
            texture->loadFromFile(sprite.file, true, true, 0);
            ASSERT_EQ(texture->getWidth(), 80);
            COstrelMaterialInfo* material = controller->getMaterialInfo(kLeafMaterial);
            material->setLayerRegionAll(texture.get(), 0, 80, 60, 1.0f, 0, 0, 80, 60, 0.0f);
            const Polygons trimmed = paintField();
            // The same over the trim's rectangle, and over the whole tile.
            for (SOstrelSubLayer& sub : material->getLayerSet(0).sub) {
                const float* t = sub.trim;
                const float box[8] = {t[0], t[1], t[2], t[1], t[2], t[3], t[0], t[3]};
                std::copy(box, box + 8, sub.card);
            }
            const Polygons boxed = paintField();
            for (SOstrelSubLayer& sub : material->getLayerSet(0).sub) {
                EXPECT_LT((sub.trim[2] - sub.trim[0]) * (sub.trim[3] - sub.trim[1]), sprite.slanted ? 0.9f : 0.75f);
                sub.trim[0] = sub.trim[1] = 0.0f;
                sub.trim[2] = sub.trim[3] = 1.0f;
                const float unit[8] = {0, 0, 1, 0, 1, 1, 0, 1};
                std::copy(unit, unit + 8, sub.card);
            }
            const Polygons whole = paintField();
            // The sheets' pieces over clear texture are left out.
            EXPECT_LT(trimmed.size(), whole.size());
            ASSERT_GT(whole.size(), 300u);

            const Frame before = draw(whole, *texture, true), after = draw(trimmed, *texture, true);
            int lit = 0, differing = 0;
            for (size_t i = 0; i < before.rgba.size(); i += 4) {
                lit += before.rgba[i] + before.rgba[i + 1] + before.rgba[i + 2] > 0 ? 1 : 0;
                bool same = true;
                for (size_t c = 0; c < 3; ++c)
                    same = same && std::abs(int(before.rgba[i + c]) - int(after.rgba[i + c])) <= 8;
                differing += same ? 0 : 1;
            }
            EXPECT_GT(lit, 15000) << "the field shows";
            // Texture coordinates are rounded with the corners' 1/1024
            // voxel: a few edge pixels of a leaf may turn.
            EXPECT_LE(differing, lit / 100 + 20) << "of " << lit << " lit pixels";
            EXPECT_NEAR(double(after.samples), double(before.samples), double(before.samples) * 0.01 + 50.0);

            const Frame coveredBefore = draw(whole, *texture, false), coveredAfter = draw(trimmed, *texture, false),
                        coveredBoxed = draw(boxed, *texture, false);
            EXPECT_LT(double(coveredAfter.samples), double(coveredBefore.samples) * 0.8)
                << coveredAfter.samples << " of " << coveredBefore.samples << " covered";
            if (sprite.slanted)
                EXPECT_LT(double(coveredAfter.samples), double(coveredBoxed.samples) * 0.85)
                    << coveredAfter.samples << " against " << coveredBoxed.samples << " over the rectangles";
            std::printf("%s, limit %d: covered %u -> %u (rectangles %u), passing %u -> %u, lit %d, differing %d\n",
                        sprite.name, limit, coveredBefore.samples, coveredAfter.samples, coveredBoxed.samples,
                        before.samples, after.samples, lit, differing);
        }
}
