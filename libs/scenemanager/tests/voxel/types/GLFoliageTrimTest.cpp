// A field of leaf clouds and sheets painted by the leaf node type over a
// sprite that ImageMagick drew, uploaded by the engine's own texture path (mip levels
// and all) and drawn with the alpha test, near and far: with the cards
// trimmed to the part of the sprite the alpha test can keep, the picture is
// the one of the whole cards, and fewer fragments are covered. Once at the
// sprite's own size and once with the player's texture size halving it
// twice.
#include <gtest/gtest.h>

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
#include "voxel/world/OstrelController.h"

using testsupport::kGLTestHeight;
using testsupport::kGLTestWidth;

namespace {

using Polygons = std::vector<COstrelPaintPolygon>;

constexpr int32_t kLeafMaterial = 86;
// A leaf cloud of three cards, half width one voxel, spread one voxel.
constexpr uint32_t kCloud = 20u | 18u << 5 | 18u << 10 | 19u << 15 | 20u << 20 | 16u << 25;
// A sheet of radius 2, droop 1, untinted, reaching back over the whole
// texture (block type 41).
constexpr uint32_t kSheet = 16u | 17u << 5 | 18u << 10 | 4u << 15 | 2u << 20 | ((4u << 2) | 1u) << 25;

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
        // Two leaves and a stalk off the centre of a tile that is no power of
        // two (the upload resamples it), the rest clear.
        ASSERT_EQ(testsupport::runTool({"convert", "-size", "80x60", "xc:none", "-fill", "rgba(40,140,50,1)",
                                        "-draw", "ellipse 32,36 15,8 0,360", "-draw", "circle 53,20 59,22", "-draw",
                                        "rectangle 37,38 40,48", "PNG32:" + toUtf8(path("leaf.png"))}),
                  0);
        mount = std::make_unique<testsupport::FolderMountScope>(toUtf8(path("")));
        ASSERT_TRUE(mount->mounted());
        wood = new COstrelNodeInfo(controller.get());
        leaves = new CLeafNodeInfo(controller.get(), wood.get(), kLeafMaterial);
    }
    void TearDown() override
    {
        CBaseGLObject::setSceneTextureSizeLimit(0);
        for (const std::string& e : orb::gl::takeGLErrors())
            ADD_FAILURE() << "OpenGL error: " << e;
        leaves = nullptr;
        wood = nullptr;
        mount.reset();
        FoliagePaintFixture::TearDown();
    }

    // The clouds of a field 12 voxels wide that runs from 12 to 200 voxels
    // ahead of the eye.
    Polygons paintField()
    {
        Polygons all;
        for (int z = 12; z <= 200; z += 6)
            for (int x = -6; x <= 6; x += 4) {
                const CIVector3 cell(x, (z / 6) % 3 - 1, z);
                // The painter receives the cell's own coordinates; the
                // block's origin goes with them to the mesh.
                const bool sheet = (x + z) % 8 == 2;
                for (COstrelPaintPolygon p :
                     paintCell(*leaves, cell, sheet ? cellOfType(41, kSheet) : cellOfType(43, kCloud))) {
                    for (COstrelPaintVertex& v : p.vertex) {
                        v.x += cell.x * 1024;
                        v.y += cell.y * 1024;
                        v.z += cell.z * 1024;
                    }
                    all.push_back(p);
                }
            }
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
};

} // namespace

TEST_F(GLFoliageTrim, TrimmedCardsDrawTheSamePixelsWithFewerCoveredFragments)
{
    for (int limit : {0, 16}) {
        SCOPED_TRACE("scene texture limit " + std::to_string(limit));
        CBaseGLObject::setSceneTextureSizeLimit(limit);
        qel_refptr<CGLBitmap> sprite = new CGLBitmap();
        sprite->setSceneTexture(true);
        sprite->loadFromFile(u"leaf.png", true, true, 0);
        ASSERT_EQ(sprite->getWidth(), 80);
        COstrelMaterialInfo* material = controller->getMaterialInfo(kLeafMaterial);
        material->setLayerRegionAll(sprite.get(), 0, 80, 60, 1.0f, 0, 0, 80, 60, 0.0f);
        const Polygons trimmed = paintField();
        for (SOstrelSubLayer& sub : material->getLayerSet(0).sub) {
            EXPECT_LT((sub.trim[2] - sub.trim[0]) * (sub.trim[3] - sub.trim[1]), 0.75f);
            sub.trim[0] = sub.trim[1] = 0.0f;
            sub.trim[2] = sub.trim[3] = 1.0f;
        }
        const Polygons whole = paintField();
        // The sheets' pieces over clear texture are left out.
        EXPECT_LT(trimmed.size(), whole.size());
        ASSERT_GT(whole.size(), 300u);

        const Frame before = draw(whole, *sprite, true), after = draw(trimmed, *sprite, true);
        int lit = 0, differing = 0;
        for (size_t i = 0; i < before.rgba.size(); i += 4) {
            lit += before.rgba[i] + before.rgba[i + 1] + before.rgba[i + 2] > 0 ? 1 : 0;
            bool same = true;
            for (size_t c = 0; c < 3; ++c)
                same = same && std::abs(int(before.rgba[i + c]) - int(after.rgba[i + c])) <= 8;
            differing += same ? 0 : 1;
        }
        EXPECT_GT(lit, 15000) << "the field shows";
        // Texture coordinates are rounded with the corners' 1/1024 voxel:
        // a few edge pixels of a leaf may turn.
        EXPECT_LE(differing, lit / 100 + 20) << "of " << lit << " lit pixels";
        EXPECT_NEAR(double(after.samples), double(before.samples), double(before.samples) * 0.01 + 50.0);

        const Frame coveredBefore = draw(whole, *sprite, false), coveredAfter = draw(trimmed, *sprite, false);
        EXPECT_LT(double(coveredAfter.samples), double(coveredBefore.samples) * 0.8)
            << coveredAfter.samples << " of " << coveredBefore.samples << " covered";
        std::printf("limit %d: covered %u -> %u, passing %u -> %u, lit %d, differing %d\n", limit,
                    coveredBefore.samples, coveredAfter.samples, before.samples, after.samples, lit, differing);
    }
}
