// The placeable objects' generated models drawn by the game's deferred view
// on the test window, read back from the window's pixels. Each model of a
// table of solid objects stands in a cell of a grid, turned by 45 degrees so
// that two of its sides face the eye, with a light far to the right: its
// pixels lie in the screen box its bounds give it, and its right half is
// brighter with the light on the right than with the light on the left (its
// faces point out of it, so the light falls on the ones that face it). The
// faces are drawn in plain materials made in memory, so the check is on the
// geometry alone; a few are drawn once more in the materials of their file
// (the pictures beside it), which must show as well. The signs' caption
// face, given a caption of two colours, shows it on the side that faces the
// reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ModelRecipes.h"
#include "bitmap/QelBitmap.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "core/LogCapture.h"
#include "engine/HDRChain.h"
#include "engine/Material.h"
#include "engine/OpenGLEngine.h"
#include "engine/Texture.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "io/FolderMountScope.h"
#include "port/HDRStageRenderer.h"
#include "port/RetainedScenePort.h"
#include "port/SystemPort.h"
#include "resource/BitmapReference.h"
#include "resource/ResourceController.h"
#include "scenegraph/Camera.h"
#include "scenegraph/Group.h"
#include "scenegraph/Light.h"
#include "scenegraph/Polygon.h"
#include "scenegraph/World.h"
#include "support/GLGameSceneFixture.h"
#include "text/TextConvert.h"

using namespace scenemanager;

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr int kColumns = 3, kRows = 2;
constexpr float kCellSize = 2.4f; // metres between cell centres
constexpr float kDistance = 7.0f; // from the eye to the grid
constexpr float kShownSize = 1.8f; // the longest side of a model as shown

struct Bounds {
    CVector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    void add(const CVector3& v)
    {
        lo = CVector3(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
        hi = CVector3(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
    }
};

Bounds boundsOf(CGroup* group)
{
    Bounds b;
    for (int i = 0; i < group->getChildCount(); ++i)
        if (auto* p = dynamic_cast<CPolygon*>(group->getChild(i)))
            for (int c = 0; c < p->getCornerCount(); ++c)
                if (p->hasCornerVertex(c))
                    b.add(p->getCornerPosition(c));
    return b;
}

// Scale k, a turn by a about +y, then a move to t: the group's matrix (the
// translation in the last column, as CGroup::setMatrix reads it).
CMatrix placement(float k, float a, const CVector3& t)
{
    const float c = std::cos(a), s = std::sin(a);
    CMatrix m;
    const float v[16] = {k * c, 0, k * s, t.x, 0, k, 0, t.y, -k * s, 0, k * c, t.z, 0, 0, 0, 1};
    std::copy(v, v + 16, m.m);
    return m;
}

CVector3 apply(const CMatrix& m, const CVector3& v)
{
    return CVector3(m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z + m.m[3], m.m[4] * v.x + m.m[5] * v.y + m.m[6] * v.z + m.m[7],
                    m.m[8] * v.x + m.m[9] * v.y + m.m[10] * v.z + m.m[11]);
}

struct ScreenBox {
    int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
    bool valid() const { return x1 > x0 && y1 > y0; }
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};

// The window's pixels, rows from the bottom as OpenGL reads them.
struct Frame {
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * kWidth + size_t(x)) * 4]; }
    int brightness(int x, int y) const
    {
        const uint8_t* p = at(x, y);
        return int(p[0]) + p[1] + p[2];
    }
};

class GLModelLooks : public scenetest::GLGameSceneTest {
protected:
    void SetUp() override
    {
        scenetest::GLGameSceneTest::SetUp();
        if (IsSkipped())
            return;
        canvas = testsupport::makeGLTestCanvas();
        canvas->setCanvasSize(kWidth, kHeight, kWidth, kHeight);
        // No exposure stage: what the lights give shows as it is, and no
        // glow spreads past the models.
        settings.hdrActive = false;
        installHDRStageRenderer(nullptr);
        ASSERT_EQ(view.start(&settings, canvas.get()), RenderModeKind::Deferred);
        port = view.getPort();
        freshWorld();
    }

    // A world of its own for each frame of models: the retained scene keeps
    // what it once painted, so models are not moved out of a world.
    void freshWorld()
    {
        files.clear();
        shown.clear();
        world.reset();
        scene = std::make_unique<CSystemPortRetainedScene>(port);
        world = std::make_unique<CWorld>(nullptr, 0, view.getEngine(), port, nullptr, canvas.get());
        world->setScene(scene.get());
        // Far to the right of every cell, a little above and in front.
        light = new CLight(nullptr, world.get());
        light->setPosition(CVector3(120.0f, 20.0f, -20.0f));
        light->setAmbient(CVector4(0.12f, 0.12f, 0.12f, 1.0f));
        light->setDiffuse(CVector4(1.0f, 1.0f, 1.0f, 1.0f));
        light->setGroup(world->getMainGroup());
    }

    void TearDown() override
    {
        world.reset();
        scene.reset();
        canvas = nullptr;
        scenetest::GLGameSceneTest::TearDown();
    }

    // A file's groups, loaded once into a holder out of sight.
    CGroup* file(const std::string& name)
    {
        CGroup*& holder = files[name];
        if (!holder) {
            holder = new CGroup(nullptr, world.get());
            holder->setGroup(world->getMainGroup());
            EXPECT_TRUE(world->loadModelFile(fromUtf8(name), holder, 14, 0)) << name;
            // Out of sight: the cells show copies of its faces.
            holder->setVisible(false);
        }
        return holder;
    }

    CVector3 cellCentre(int cell) const
    {
        const int column = cell % kColumns, row = cell / kColumns;
        return CVector3((float(column) - float(kColumns - 1) / 2) * kCellSize,
                        (float(kRows - 1) / 2 - float(row)) * kCellSize - 0.3f, kDistance);
    }

    // The point's pixel (x from the left, y from the bottom).
    bool project(const CVector3& p, float& x, float& y) const
    {
        const CVector3 eye = port->getViewStack().top().matrix.TransformP(p);
        if (std::fabs(eye.z) < 1e-3f)
            return false;
        const float t = std::tan(world->getCamera()->getFieldOfView() * 0.5f * 3.14159265f / 180.0f);
        const float aspect = float(kWidth) / float(kHeight);
        x = (eye.x / (std::fabs(eye.z) * t * aspect) + 1.0f) * 0.5f * float(kWidth);
        y = (eye.y / (std::fabs(eye.z) * t) + 1.0f) * 0.5f * float(kHeight);
        return true;
    }

    ScreenBox screenBox(const Bounds& b, const CMatrix& m) const
    {
        ScreenBox s;
        for (int k = 0; k < 8; ++k) {
            const CVector3 corner(k & 1 ? b.hi.x : b.lo.x, k & 2 ? b.hi.y : b.lo.y, k & 4 ? b.hi.z : b.lo.z);
            float x = 0, y = 0;
            if (!project(apply(m, corner), x, y))
                return ScreenBox{};
            s.x0 = std::min(s.x0, int(std::floor(x)));
            s.y0 = std::min(s.y0, int(std::floor(y)));
            s.x1 = std::max(s.x1, int(std::ceil(x)));
            s.y1 = std::max(s.y1, int(std::ceil(y)));
        }
        s.x0 = std::max(s.x0, 0);
        s.y0 = std::max(s.y0, 0);
        s.x1 = std::min(s.x1, kWidth - 1);
        s.y1 = std::min(s.y1, kHeight - 1);
        return s;
    }

    // A plain material of one colour (a picture made in memory; the
    // colour is given per texel by paint).
    CMaterial* plainMaterial(const char16_t* name, int size, const std::function<CVector4(int, int)>& paint)
    {
        CMaterial* m = view.getEngine()->createMaterial();
        m->setName(CQelString(name));
        CSimpleTexture* texture = m->getOrCreateTexture(CQelString(u"TEXTURE"));
        texture->widthTexels = texture->heightTexels = size;
        m->createTextureBitmap(texture);
        EXPECT_NE(texture->getBitmap(), nullptr);
        if (!texture->getBitmap())
            return m;
        CQelBitmap* bitmap = texture->getBitmap()->getBitmap();
        Array2D<CVector4> pixels(size, size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                pixels.set(x, y, paint(x, y));
        bitmap->setAsArrayVec(pixels, bitmap->getFormat(), nullptr);
        return m;
    }

    // A group of a file shown in a cell: its faces as the file gives them
    // (corners and texture coordinates), in a group of the cell. Faces get
    // the light grey material, and those of the material named "replace"
    // the material "with". The bounds of the group in its own frame go to
    // bounds; returns the cell group's matrix.
    CMatrix show(const std::string& fileName, const std::string& groupName, int cell, float turn, Bounds& bounds,
                 const std::string& replace = {}, CMaterial* with = nullptr, Bounds* replaced = nullptr)
    {
        CGroup* source = file(fileName)->findChild(fromUtf8(groupName).c_str(), false);
        EXPECT_NE(source, nullptr) << fileName << "$" << groupName;
        if (!source)
            return CMatrix();
        if (!grey)
            grey = plainMaterial(u"grey", 4, [](int, int) { return CVector4(0.8f, 0.8f, 0.8f, 1.0f); });
        bounds = boundsOf(source);
        const CVector3 size(bounds.hi.x - bounds.lo.x, bounds.hi.y - bounds.lo.y, bounds.hi.z - bounds.lo.z);
        const float k = kShownSize / std::max({size.x, size.y, size.z, 1e-3f});
        const CVector3 mid((bounds.lo.x + bounds.hi.x) / 2, (bounds.lo.y + bounds.hi.y) / 2, (bounds.lo.z + bounds.hi.z) / 2);
        // The bounds' middle goes to the cell's centre.
        const CVector3 moved = apply(placement(k, turn, CVector3(0, 0, 0)), mid);
        const CVector3 centre = cellCentre(cell);
        const CMatrix m = placement(k, turn, CVector3(centre.x - moved.x, centre.y - moved.y, centre.z - moved.z));
        auto* cellGroup = new CGroup(nullptr, world.get());
        cellGroup->setGroup(world->getMainGroup());
        cellGroup->setMatrix(m);
        qel_refptr<CVertices> corners = new CVertices;
        for (int i = 0; i < source->getChildCount(); ++i) {
            auto* p = dynamic_cast<CPolygon*>(source->getChild(i));
            if (!p)
                continue;
            const bool swap = with && p->getMaterial() && toUtf8(p->getMaterial()->getName()) == replace;
            auto* q = new CPolygon(nullptr, world.get(), corners.get());
            q->setCornerCount(p->getCornerCount());
            for (int c = 0; c < p->getCornerCount(); ++c) {
                const CVector3 v = p->getCornerPosition(c);
                q->setCornerIndex(c, uint32_t(corners->addVertex(v.x, v.y, v.z)));
                q->cornerUV(c) = p->cornerUV(c);
                if (swap && replaced)
                    replaced->add(v);
            }
            q->recomputeNormals();
            q->setMaterial(swap ? with : (ownMaterials && p->getMaterial() ? p->getMaterial() : grey));
            q->setGroup(cellGroup);
        }
        cellGroup->updateBoundingBox();
        cellGroup->updateSceneInstancesRecursive();
        shown.push_back(cellGroup);
        return m;
    }

    Frame paint()
    {
        // The lights reach the deferred mode with the frame after a change.
        // The window's background is the caller's (the game's sky paints
        // it): the shading lands only where there are faces.
        for (int i = 0; i < 3; ++i) {
            CFrameBufferObject::unbind();
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            world->paint(0.05);
        }
        expectNoGLError("model frames");
        Frame f;
        f.rgba.resize(size_t(kWidth) * kHeight * 4);
        CFrameBufferObject::unbind();
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, f.rgba.data());
        return f;
    }

    testsupport::FolderMountScope game{ORB_GAME_DIR};
    qel_refptr<CGLCanvas> canvas;
    SystemPort* port = nullptr;
    std::unique_ptr<CSystemPortRetainedScene> scene;
    std::unique_ptr<CWorld> world;
    CLight* light = nullptr;
    std::map<std::string, CGroup*> files;
    std::vector<CGroup*> shown;
    CMaterial* grey = nullptr;
    bool ownMaterials = false;
};

// Pixels a model may reach past the box its bounds project to (the view
// paints a little wider than the camera's opening angle gives here).
constexpr int kSlack = 14;
// A pixel of a model: brighter than the black void around it.
constexpr int kLitThreshold = 24;

TEST_F(GLModelLooks, EveryObjectModelShowsInItsScreenBoxLitFromTheRight)
{
    testsupport::QuietLog quiet;
    ASSERT_TRUE(game.mounted());
    // Solid objects of every kind: furniture, containers, machines, lights.
    // Six share a frame, three to a row; the outer columns are seen from
    // the side. The stool sits in the middle column: seen from its right,
    // each of its four legs shows its right face wide and its left face
    // narrow, so the light on either side lights a face of every leg and
    // the halves of its box weigh where the legs stand, not the light.
    const std::vector<std::pair<std::string, std::string>> models = {
        {modelgen::kVoxelEntities, "CONSTRUCTIONSET"}, {modelgen::kVoxelEntities, "MODERN_3DPRINTER"},
        {modelgen::kVoxelEntities, "TISCH"},           {modelgen::kVoxelEntities, "CHAIR"},
        {modelgen::kVoxelEntities, "HOCKER"},          {modelgen::kVoxelEntities, "CHEST"},
        {modelgen::kVoxelEntities, "BOX"},             {modelgen::kVoxelEntities, "FASS"},
        {modelgen::kVoxelEntities, "SCHRANK"},         {modelgen::kVoxelEntitiesB, "METALLKISTEFINISH"},
        {modelgen::kVoxelEntities, "LAMPINACTIVE"},    {modelgen::kVoxelEntities, "CHEST2"},
    };
    const int perFrame = kColumns * kRows;
    for (size_t first = 0; first < models.size(); first += size_t(perFrame)) {
        struct Shown {
            std::string name;
            Bounds bounds;
            CMatrix m;
        };
        std::vector<Shown> batch;
        for (int cell = 0; cell < perFrame && first + size_t(cell) < models.size(); ++cell) {
            const auto& [fileName, groupName] = models[first + size_t(cell)];
            Shown s{fileName + "$" + groupName, {}, {}};
            s.m = show(fileName, groupName, cell, 3.14159265f / 4, s.bounds);
            batch.push_back(s);
        }
        // The same models lit from the right, then from the left.
        const Frame fromRight = paint();
        light->setPosition(CVector3(-120.0f, 20.0f, -20.0f));
        const Frame fromLeft = paint();
        light->setPosition(CVector3(120.0f, 20.0f, -20.0f));
        const Frame& frame = fromRight;
        std::vector<ScreenBox> boxes;
        for (size_t i = 0; i < batch.size(); ++i) {
            const Shown& s = batch[i];
            SCOPED_TRACE(s.name);
            const ScreenBox box = screenBox(s.bounds, s.m);
            ASSERT_TRUE(box.valid());
            boxes.push_back(box);
            // Lit pixels fill a good part of the box, and the right half of
            // the model is the brighter one when the light is on the right
            // (the light falls on the faces that look toward it), more so
            // than when it is on the left.
            int lit = 0;
            const int middle = (box.x0 + box.x1) / 2;
            const auto balance = [&](const Frame& f) {
                long left = 0, right = 0;
                for (int y = box.y0; y <= box.y1; ++y)
                    for (int x = box.x0; x <= box.x1; ++x)
                        (x < middle ? left : right) += f.brightness(x, y);
                return double(right - left) / double(std::max(1L, right + left));
            };
            for (int y = box.y0; y <= box.y1; ++y)
                for (int x = box.x0; x <= box.x1; ++x)
                    lit += frame.brightness(x, y) >= kLitThreshold;
            EXPECT_GT(lit, box.width() * box.height() / 10) << "the model does not show in its box";
            EXPECT_GT(balance(fromRight), balance(fromLeft) + 0.02)
                << "from the right " << balance(fromRight) << ", from the left " << balance(fromLeft);
        }
        int stray = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (frame.brightness(x, y) < kLitThreshold)
                    continue;
                const bool inBox = std::any_of(boxes.begin(), boxes.end(), [&](const ScreenBox& b) {
                    return x >= b.x0 - kSlack && x <= b.x1 + kSlack && y >= b.y0 - kSlack && y <= b.y1 + kSlack;
                });
                stray += !inBox;
            }
        EXPECT_LE(stray, 4) << "lit pixels outside every model's box, frame from " << batch.front().name;
        freshWorld();
    }
}

TEST_F(GLModelLooks, ASignsCaptionFaceShowsItsCaptionToTheReader)
{
    testsupport::QuietLog quiet;
    ASSERT_TRUE(game.mounted());
    // The caption: green in its upper half, red in its lower half.
    CMaterial* caption = plainMaterial(u"caption", 128, [](int, int y) {
        return y < 64 ? CVector4(0.1f, 1.0f, 0.1f, 1.0f) : CVector4(1.0f, 0.1f, 0.1f, 1.0f);
    });
    const std::vector<const char*> signs = {"SIGN", "WALLSIGN", "GROUNDSIGNFINISH", "SIGN2FINISH", "DIRSIGNFINISH"};
    struct Shown {
        std::string name;
        Bounds face;
        CMatrix m;
    };
    std::vector<Shown> batch;
    for (size_t i = 0; i < signs.size(); ++i) {
        Shown s{signs[i], {}, {}};
        Bounds all;
        // The caption face looks along +x; a quarter turn brings +x round
        // to the eye (-z).
        s.m = show(modelgen::kVoxelEntitiesB, signs[i], int(i), 3.14159265f / 2, all, modelgen::kSignMaterial, caption,
                   &s.face);
        EXPECT_LT(s.face.lo.x, s.face.hi.x + 1.0f) << signs[i] << ": no caption face";
        batch.push_back(s);
    }
    // The turn that faces +x to the eye: +x goes to -z.
    ASSERT_LT(apply(placement(1, 3.14159265f / 2, CVector3(0, 0, 0)), CVector3(1, 0, 0)).z, -0.99f);
    const Frame frame = paint();
    for (const Shown& s : batch) {
        SCOPED_TRACE(s.name);
        const ScreenBox box = screenBox(s.face, s.m);
        ASSERT_TRUE(box.valid());
        // The green and the red pixels on the face, and their mean heights
        // (frame rows count from the bottom).
        int green = 0, red = 0;
        double greenY = 0, redY = 0;
        for (int y = box.y0; y <= box.y1; ++y)
            for (int x = box.x0; x <= box.x1; ++x) {
                const uint8_t* p = frame.at(x, y);
                if (p[1] > p[0] + 40 && p[1] > p[2] + 40) {
                    ++green;
                    greenY += y;
                }
                if (p[0] > p[1] + 40 && p[0] > p[2] + 40) {
                    ++red;
                    redY += y;
                }
            }
        const int area = box.width() * box.height();
        EXPECT_GT(green, area / 8) << "no caption on the face";
        EXPECT_GT(red, area / 8) << "no caption on the face";
        // Upright: the caption's first rows (green) are at the top.
        if (green > 0 && red > 0) {
            EXPECT_GT(greenY / green, redY / red) << "the caption is upside down";
        }
    }
}

// The same solid models in the materials their file gives them (the
// textures beside the model file): they show as with the plain material.
TEST_F(GLModelLooks, ObjectModelsInTheirOwnMaterialsShow)
{
    ASSERT_TRUE(game.mounted());
    ownMaterials = true;
    const std::vector<std::pair<std::string, std::string>> models = {
        {modelgen::kVoxelEntities, "TISCH"}, {modelgen::kVoxelEntities, "CHEST"}, {modelgen::kVoxelEntities, "BOX"}};
    std::vector<std::pair<Bounds, CMatrix>> placed;
    for (size_t i = 0; i < models.size(); ++i) {
        Bounds b;
        const CMatrix m = show(models[i].first, models[i].second, int(i), 3.14159265f / 4, b);
        placed.emplace_back(b, m);
    }
    const Frame frame = paint();
    for (size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(models[i].second);
        const ScreenBox box = screenBox(placed[i].first, placed[i].second);
        ASSERT_TRUE(box.valid());
        int lit = 0;
        for (int y = box.y0; y <= box.y1; ++y)
            for (int x = box.x0; x <= box.x1; ++x)
                lit += frame.brightness(x, y) >= kLitThreshold;
        EXPECT_GT(lit, box.width() * box.height() / 10) << "the model does not show in its box";
    }
}

} // namespace


namespace {

// Lit pixels in a screen box.
int litPixels(const Frame& f, const ScreenBox& box)
{
    int lit = 0;
    for (int y = box.y0; y <= box.y1; ++y)
        for (int x = box.x0; x <= box.x1; ++x)
            lit += f.brightness(x, y) >= kLitThreshold;
    return lit;
}

// What the scene shows follows the scene graph: a group made invisible
// hides itself and what it holds, but not its siblings, and shows again when
// made visible; a group given a new matrix shows at its new place only; a
// group taken out of the graph shows no more.
TEST_F(GLModelLooks, TheShownModelsFollowHidingMovingAndRemoving)
{
    testsupport::QuietLog quiet;
    ASSERT_TRUE(game.mounted());
    Bounds table, chest, box;
    const CMatrix tableAt = show(modelgen::kVoxelEntities, "TISCH", 0, 3.14159265f / 4, table);
    CGroup* tableGroup = shown.back();
    const CMatrix chestAt = show(modelgen::kVoxelEntities, "CHEST", 1, 3.14159265f / 4, chest);
    CGroup* chestGroup = shown.back();
    const CMatrix boxAt = show(modelgen::kVoxelEntities, "BOX", 2, 3.14159265f / 4, box);
    CGroup* boxGroup = shown.back();
    // The box one level deeper, in a group of its own.
    auto* boxHolder = new CGroup(nullptr, world.get());
    boxHolder->setGroup(world->getMainGroup());
    boxGroup->setGroup(boxHolder);
    const ScreenBox tableBox = screenBox(table, tableAt), chestBox = screenBox(chest, chestAt),
                    boxBox = screenBox(box, boxAt);
    ASSERT_TRUE(tableBox.valid() && chestBox.valid() && boxBox.valid());
    const auto shows = [](const Frame& f, const ScreenBox& b) { return litPixels(f, b) > b.width() * b.height() / 10; };
    const auto dark = [](const Frame& f, const ScreenBox& b) { return litPixels(f, b) < b.width() * b.height() / 50; };
    Frame frame = paint();
    ASSERT_TRUE(shows(frame, tableBox) && shows(frame, chestBox) && shows(frame, boxBox));

    // The chest and the box's holder made invisible after they were shown:
    // the table still shows, the chest and the box do not.
    chestGroup->setVisible(false);
    boxHolder->setVisible(false);
    frame = paint();
    EXPECT_TRUE(shows(frame, tableBox)) << "an invisible sibling hides the table";
    EXPECT_TRUE(dark(frame, chestBox)) << "the invisible chest shows";
    EXPECT_TRUE(dark(frame, boxBox)) << "the box shows inside its invisible holder";
    chestGroup->setVisible(true);
    boxHolder->setVisible(true);
    frame = paint();
    EXPECT_TRUE(shows(frame, chestBox)) << "visible again, the chest does not come back";
    EXPECT_TRUE(shows(frame, boxBox)) << "visible again, the box does not come back";

    // The table moved to the cell below the chest: it shows there, and no
    // more where it was.
    const CVector3 from = cellCentre(0), to = cellCentre(4);
    CMatrix moved = tableAt;
    moved.m[3] += to.x - from.x;
    moved.m[7] += to.y - from.y;
    moved.m[11] += to.z - from.z;
    tableGroup->setMatrix(moved);
    frame = paint();
    EXPECT_TRUE(dark(frame, tableBox)) << "the table stays where it was";
    EXPECT_TRUE(shows(frame, screenBox(table, moved))) << "the table does not show at its new place";

    // The box taken out of the scene graph: it shows no more.
    boxHolder->removeChild(boxGroup);
    shown.erase(std::find(shown.begin(), shown.end(), boxGroup));
    frame = paint();
    EXPECT_TRUE(dark(frame, boxBox)) << "a removed group still shows";
    EXPECT_TRUE(shows(frame, chestBox));
}

} // namespace

namespace {

// The models' frame, then what a HUD suite does next on the same window: the
// view released as the fixture releases it, and a 2D rectangle drawn by a
// canvas of the window's own size while the view's smaller canvas still
// lives, with nothing put back in between. The
// rectangle lands on its pixels, and nothing of the models' frame is left
// around it once the window is cleared.
TEST_F(GLModelLooks, ATwoDFrameAfterTheReleasedViewLandsOnItsPixels)
{
    testsupport::QuietLog quiet;
    ASSERT_TRUE(game.mounted());
    Bounds b;
    show(modelgen::kVoxelEntities, "CHEST", 0, 3.14159265f / 4, b);
    paint();
    world.reset();
    scene.reset();
    view.release();
    installHDRStageRenderer(nullptr);
    CDeferredGlobalData::shutdown();
    CFrameBufferObject::clearCaches();
    expectNoGLError("after the release");

    qel_refptr<CGLCanvas> hud = testsupport::makeGLTestCanvas();
    hud->setDrawMode(3);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    hud->Brush()->setColor(CVector3(1, 0, 0));
    hud->Brush()->setAlpha(1);
    hud->RectangleFill(100, 60, 140, 90, di_normal());
    hud->flushBatch();
    hud->setDrawMode(0);
    std::vector<uint8_t> rgba(size_t(testsupport::kGLTestWidth) * testsupport::kGLTestHeight * 4);
    glReadPixels(0, 0, testsupport::kGLTestWidth, testsupport::kGLTestHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Bounds of the red pixels (rows from the top) and of any other lit one.
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1, other = 0;
    for (int row = 0; row < testsupport::kGLTestHeight; ++row)
        for (int x = 0; x < testsupport::kGLTestWidth; ++x) {
            const uint8_t* p = &rgba[(size_t(row) * testsupport::kGLTestWidth + size_t(x)) * 4];
            const int y = testsupport::kGLTestHeight - 1 - row;
            if (p[0] > 128 && p[1] < 64 && p[2] < 64) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x + 1);
                y1 = std::max(y1, y + 1);
            } else if (int(p[0]) + p[1] + p[2] >= kLitThreshold) {
                ++other;
            }
        }
    EXPECT_EQ(x0, 100);
    EXPECT_EQ(y0, 60);
    EXPECT_EQ(x1, 140);
    EXPECT_EQ(y1, 90);
    EXPECT_EQ(other, 0);
    hud = nullptr;
}

} // namespace

#include "RigRecipes.h"
#include "animation/TraceController.h"
#include "scenegraph/HangIn.h"
#include "scenegraph/Joint.h"

namespace {

// The generated bodies seen from above, as a player looking down on them
// would: their silhouettes (every pixel brighter than the void) show the
// limbs their names promise and the blades their shapes promise.
class GLRigLooks : public GLModelLooks {
protected:
    static constexpr float kSeenSize = 3.6f; // the longest side as shown from above

    // The faces of source drawn from above: model +y toward the eye, model
    // +z up the screen, the middle of its horizontal bounds at the window's
    // middle, scaled so that its longest horizontal side is seen metres.
    // Returns the placement (model to world).
    CMatrix showFromAbove(CGroup* source, const Bounds& b, float seen = kSeenSize)
    {
        const CMatrix m = fromAbove(b, seen);
        showFaces(source, m);
        return m;
    }

    // The placement of showFromAbove.
    static CMatrix fromAbove(const Bounds& b, float seen = kSeenSize)
    {
        const float k = seen / std::max({b.hi.x - b.lo.x, b.hi.z - b.lo.z, 1e-3f});
        const float mx = (b.lo.x + b.hi.x) / 2, mz = (b.lo.z + b.hi.z) / 2;
        // x' = k x, y' = k z, z' = -k y, moved so (mx, *, mz) lands on the axis.
        CMatrix m;
        const float v[16] = {k, 0, 0, -k * mx, 0, 0, k, -k * mz, 0, -k, 0, kDistance, 0, 0, 0, 1};
        std::copy(v, v + 16, m.m);
        return m;
    }

    // A joint instance of the skeleton file as the game makes one (the
    // file's first joint, the file's group the source of its entries), in
    // the world, held at the start of the named entry (played at speed 0)
    // with its joints posed there. Null when the file has no joint.
    CJointInstance* posedInstance(const std::string& skeletonFile, const char16_t* entry)
    {
        CGroup* skeleton = file(skeletonFile);
        auto* root = dynamic_cast<CJoint*>(skeleton->findFirstJoint());
        EXPECT_NE(root, nullptr) << skeletonFile;
        if (!root)
            return nullptr;
        if (root->getJointCount() == 0)
            root->buildJointList();
        root->setAnimationSource(skeleton);
        qel_refptr<CTraceController> controller = new CTraceController();
        auto* layer = new CTrace();
        layer->setMode(0);
        controller->addLayer(layer);
        controller->setVariableCount(2);
        controller->registerIn(nullptr);
        auto* instance = new CJointInstance(nullptr, world.get(), controller.get());
        instance->setSkeleton(root);
        // The world holds it (without a slot it draws nothing).
        instance->setGroup(world->getMainGroup());
        world->setWorldTime(100.0);
        instance->syncAnimationTime();
        instance->playSimpleAnimation(0, entry, 0.0f);
        EXPECT_NE(instance->findFirstSimpleAnimation(), nullptr) << "no entry " << toUtf8(CQelString(entry));
        instance->updateAnimation();
        root->computeJointMatrices(0, true, CVector3(0, 0, 0), CVector3(0, 0, 0), CVector3(1, 1, 1));
        return instance;
    }

    // A monster's skin (the skin file's mesh group) drawn as the game draws
    // it: in hang-in slot 0 of a posed joint instance of its skeleton under
    // the placement m, posed on the graphics card with the slot's bone
    // block, in its own materials.
    void showThroughInstance(const std::string& skinFile, const std::string& skeletonFile, const char16_t* entry,
                             const CMatrix& m)
    {
        CGroup* skin = file(skinFile)->findChildGroupWithVertices();
        ASSERT_NE(skin, nullptr) << skinFile;
        CJointInstance* instance = posedInstance(skeletonFile, entry);
        ASSERT_NE(instance, nullptr);
        instance->setMatrix(m);
        instance->setHangInSlot(0, skin);
        instance->setVisible(true);
    }

    // The faces of source (their corners as the file gives them) in a group
    // of the world under the placement m, in the given material or the
    // light grey one (their own with ownMaterials).
    void showFaces(CGroup* source, const CMatrix& m, CMaterial* material = nullptr)
    {
        if (!grey)
            grey = plainMaterial(u"grey", 4, [](int, int) { return CVector4(0.8f, 0.8f, 0.8f, 1.0f); });
        auto* group = new CGroup(nullptr, world.get());
        group->setGroup(world->getMainGroup());
        group->setMatrix(m);
        qel_refptr<CVertices> corners = new CVertices;
        for (int i = 0; i < source->getChildCount(); ++i) {
            auto* p = dynamic_cast<CPolygon*>(source->getChild(i));
            if (!p)
                continue;
            auto* q = new CPolygon(nullptr, world.get(), corners.get());
            q->setCornerCount(p->getCornerCount());
            for (int c = 0; c < p->getCornerCount(); ++c) {
                const CVector3 at = p->getCornerPosition(c);
                q->setCornerIndex(c, uint32_t(corners->addVertex(at.x, at.y, at.z)));
                q->cornerUV(c) = p->cornerUV(c);
            }
            q->recomputeNormals();
            q->setMaterial(material ? material : (ownMaterials && p->getMaterial() ? p->getMaterial() : grey));
            q->setGroup(group);
        }
        group->updateBoundingBox();
        group->updateSceneInstancesRecursive();
        shown.push_back(group);
    }

    // The pixel of a model point under a placement.
    bool pixelOf(const CMatrix& m, const CVector3& p, float& x, float& y) const { return project(apply(m, p), x, y); }
};

// The silhouette's pixels outside a disc (centre and radius in pixels)
// split into 4-connected pieces; returns the sizes of the pieces.
std::vector<int> piecesOutside(const Frame& f, float cx, float cy, float radius)
{
    std::vector<int> label(size_t(kWidth) * kHeight, 0), sizes;
    const auto inside = [&](int x, int y) {
        return f.brightness(x, y) >= kLitThreshold && std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy) > radius;
    };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (label[size_t(y) * kWidth + size_t(x)] || !inside(x, y))
                continue;
            const int id = int(sizes.size()) + 1;
            int count = 0;
            std::vector<std::pair<int, int>> todo{{x, y}};
            label[size_t(y) * kWidth + size_t(x)] = id;
            while (!todo.empty()) {
                const auto [px, py] = todo.back();
                todo.pop_back();
                ++count;
                const int next[4][2] = {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
                for (const auto& n : next) {
                    if (n[0] < 0 || n[1] < 0 || n[0] >= kWidth || n[1] >= kHeight)
                        continue;
                    int& l = label[size_t(n[1]) * kWidth + size_t(n[0])];
                    if (!l && inside(n[0], n[1])) {
                        l = id;
                        todo.push_back({n[0], n[1]});
                    }
                }
            }
            sizes.push_back(count);
        }
    return sizes;
}

bool isLimb(const std::string& joint)
{
    for (const char* p : {"LEG", "KNEE", "FOOT", "HIP", "ARM", "SHIN", "THIGH", "PAW"})
        if (joint.starts_with(p))
            return true;
    return false;
}

// A monster skin at the start of "WALK" seen from above: outside the disc that
// holds its body (every part that follows no limb joint), the silhouette
// falls into one piece per leg. Pieces of a few pixels (a seam's speck)
// are no legs.
void expectLegsFromAbove(const modelgen::RigSet& set, const Frame& frame, int legs,
                         const std::function<bool(float, float, float&, float&)>& toPixel)
{
    // The body's parts: their middle and the radius that holds them.
    float x0 = 1e9f, z0 = 1e9f, x1 = -1e9f, z1 = -1e9f;
    for (const auto& part : set.built.parts)
        if (!isLimb(set.built.skeleton.joints[size_t(part.joint)].name)) {
            x0 = std::min(x0, part.box.x0);
            z0 = std::min(z0, part.box.z0);
            x1 = std::max(x1, part.box.x1);
            z1 = std::max(z1, part.box.z1);
        }
    const float mx = (x0 + x1) / 2, mz = (z0 + z1) / 2;
    const float radius = std::hypot(x1 - x0, z1 - z0) / 2;
    float cx = 0, cy = 0, ex = 0, ey = 0;
    ASSERT_TRUE(toPixel(mx, mz, cx, cy));
    ASSERT_TRUE(toPixel(mx + radius, mz, ex, ey));
    const float r = std::hypot(ex - cx, ey - cy);
    std::vector<int> pieces = piecesOutside(frame, cx, cy, r);
    const int big = int(std::count_if(pieces.begin(), pieces.end(), [](int n) { return n >= 6; }));
    std::sort(pieces.rbegin(), pieces.rend());
    std::string sizes;
    for (int n : pieces)
        sizes += std::to_string(n) + " ";
    EXPECT_EQ(big, legs) << "pieces outside the body's disc of " << r << " px: " << sizes;
}

TEST_F(GLRigLooks, SpidersAndFrogsShowTheirLegsFromAbove)
{
    testsupport::QuietLog quiet;
    ASSERT_TRUE(game.mounted());
    const std::vector<modelgen::RigSet> sets = modelgen::rigSets();
    struct Case {
        const char* skeleton;
        const char* skin;
        int legs;
    };
    const Case cases[] = {{"SpinneSkelet3.qel3d", "Spinne5.qel3d", 8}, {"FroschSkelet.qel3d", "FroschHS_Single.qel3d", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skin);
        const modelgen::RigSet* set = nullptr;
        for (const auto& s : sets)
            if (s.built.skeleton.file == std::string(modelgen::kMonsterFolder) + c.skeleton)
                set = &s;
        ASSERT_NE(set, nullptr);
        const std::string skinFile = std::string(modelgen::kMonsterFolder) + c.skin;
        CGroup* skin = file(skinFile)->findChildGroupWithVertices();
        ASSERT_NE(skin, nullptr);
        // Placed by its bounds in the bind pose, seen at the start of "WALK".
        const Bounds b = boundsOf(skin);
        const CMatrix m = fromAbove(b);
        showThroughInstance(skinFile, std::string(modelgen::kMonsterFolder) + c.skeleton, u"WALK", m);
        const Frame frame = paint();
        expectLegsFromAbove(*set, frame, c.legs, [&](float x, float z, float& px, float& py) {
            return pixelOf(m, CVector3(x, (b.lo.y + b.hi.y) / 2, z), px, py);
        });
        freshWorld();
    }
}

// A sword lying flat, seen from above: its silhouette is at least six times
// as long as it is wide.
TEST_F(GLRigLooks, ASwordLyingFlatIsLongAndNarrowFromAbove)
{
    testsupport::QuietLog quiet;
    ASSERT_TRUE(game.mounted());
    for (const char* sword : {"SHORTSWORDFINISHED", "SHORTSWORDOLDFINISHED", "LONGSWORDFINISHED"}) {
        SCOPED_TRACE(sword);
        CGroup* source = file("models/items/ozeitems.qel3d")->findChild(fromUtf8(sword).c_str(), false);
        ASSERT_NE(source, nullptr);
        Bounds b = boundsOf(source);
        // Flat: its thinnest side is the one toward the eye. The recipe
        // models the blade along one horizontal or the vertical axis; a
        // sword modelled upright is laid down by swapping y and z.
        const CVector3 size(b.hi.x - b.lo.x, b.hi.y - b.lo.y, b.hi.z - b.lo.z);
        ASSERT_LE(size.y, std::max(size.x, size.z)) << "the sword is modelled upright";
        // Its length (+z, up the screen) over most of the window's height.
        showFromAbove(source, b, 7.0f);
        const Frame frame = paint();
        // The silhouette's extent along and across its long axis.
        double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (frame.brightness(x, y) >= kLitThreshold) {
                    ++n;
                    sx += x;
                    sy += y;
                    sxx += double(x) * x;
                    syy += double(y) * y;
                    sxy += double(x) * y;
                }
        ASSERT_GT(n, 50) << "the sword does not show";
        const double mx = sx / n, my = sy / n;
        const double cxx = sxx / n - mx * mx, cyy = syy / n - my * my, cxy = sxy / n - mx * my;
        const double angle = 0.5 * std::atan2(2 * cxy, cxx - cyy);
        const double ux = std::cos(angle), uy = std::sin(angle);
        double a0 = 1e9, a1 = -1e9, w0 = 1e9, w1 = -1e9;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (frame.brightness(x, y) >= kLitThreshold) {
                    const double along = (x - mx) * ux + (y - my) * uy, across = -(x - mx) * uy + (y - my) * ux;
                    a0 = std::min(a0, along);
                    a1 = std::max(a1, along);
                    w0 = std::min(w0, across);
                    w1 = std::max(w1, across);
                }
        const double length = a1 - a0 + 1, width = w1 - w0 + 1;
        EXPECT_GE(length, 6 * width) << "long " << length << " px, wide " << width << " px";
        freshWorld();
    }
}

// The first-person frame with the short sword in the hand: the hand's
// skeleton at the eye with unit scale, in the pose "LOAD" ends in (its rest
// pose), the sword hung at "Gruppe" with its row's vectors. The sword shows
// in the right half of the window, the forearm comes up from the bottom
// edge, and the upper-left quarter stays empty.
TEST_F(GLRigLooks, TheSwordInTheFirstPersonHandShowsRightOfTheMiddleAboveTheHand)
{
    testsupport::QuietLog quiet;
    ASSERT_TRUE(game.mounted());
    CGroup* skeleton = file(modelgen::kHandSkeleton);
    auto* root = dynamic_cast<CJoint*>(skeleton->findFirstJoint());
    ASSERT_NE(root, nullptr);
    if (root->getJointCount() == 0)
        root->buildJointList();
    root->computeJointMatrices(0, true, CVector3(0, 0, 0), CVector3(0, 0, 0), CVector3(1, 1, 1));
    CHangIn* gruppe = root->findHangIn(u"Gruppe");
    ASSERT_NE(gruppe, nullptr);
    const int palm = root->findJointNumber(u"HAND");
    ASSERT_GE(palm, 0);
    const CMatrix toView(root->getJoint(palm)->getGlobalMatrix(), gruppe->getCoordinateSystem()->getMatrix());
    const modelgen::HandHeld& row = modelgen::handHeldRows().at(1);
    ASSERT_EQ(row.firstPerson, std::string(modelgen::kItems) + "$SHORTSWORDFINISHED");
    CMatrix place;
    place.Translation(row.position[0], row.position[1], row.position[2]);
    place.EulerRotation(row.rotation[0], row.rotation[1], row.rotation[2]);
    place.Scal(row.scale, row.scale, row.scale);
    CGroup* sword = file(modelgen::kItems)->findChild(u"SHORTSWORDFINISHED", false);
    ASSERT_NE(sword, nullptr);
    CGroup* hand = file(modelgen::kHandSkin)->findChildGroupWithVertices();
    ASSERT_NE(hand, nullptr);
    // The eye is the world's camera at the origin looking along +z; a light
    // behind it and above.
    light->setPosition(CVector3(1.0f, 3.0f, -6.0f));
    CMaterial* red = plainMaterial(u"red", 4, [](int, int) { return CVector4(1.0f, 0.1f, 0.1f, 1.0f); });
    showFaces(hand, CMatrix());
    showFaces(sword, CMatrix(toView, place), red);
    const Frame frame = paint();
    const auto isSword = [&](int x, int y) {
        const uint8_t* p = frame.at(x, y);
        return frame.brightness(x, y) >= kLitThreshold && p[0] > p[1] + 30 && p[0] > p[2] + 30;
    };
    int swordLeft = 0, swordRight = 0, upperLeft = 0, bottomHand = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool lit = frame.brightness(x, y) >= kLitThreshold;
            if (isSword(x, y))
                (x < kWidth / 2 ? swordLeft : swordRight) += 1;
            // Rows count from the bottom.
            upperLeft += lit && x < kWidth / 2 && y >= kHeight / 2;
            bottomHand += lit && y == 0 && !isSword(x, y);
        }
    EXPECT_GT(swordRight, 100) << "the sword does not show";
    EXPECT_EQ(swordLeft, 0) << "sword pixels left of the middle";
    EXPECT_GT(bottomHand, 3) << "the forearm does not reach the bottom edge";
    EXPECT_EQ(upperLeft, 0) << "the upper-left quarter is not empty";
}

// The silhouette's pixels of a that lie further than d pixels from every
// silhouette pixel of b (a silhouette: the pixels at least lit bright).
int pixelsAwayFrom(const Frame& a, const Frame& b, int d, int lit = kLitThreshold)
{
    int away = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (a.brightness(x, y) < lit)
                continue;
            bool near = false;
            for (int dy = -d; dy <= d && !near; ++dy)
                for (int dx = -d; dx <= d && !near; ++dx) {
                    const int u = x + dx, v = y + dy;
                    near = u >= 0 && v >= 0 && u < kWidth && v < kHeight && dx * dx + dy * dy <= d * d
                           && b.brightness(u, v) >= lit;
                }
            away += !near;
        }
    return away;
}

// The small spider at the start of "WALK", drawn as the game draws a
// monster (its skin, the file's mesh group, in a hang-in slot of a joint
// instance of its skeleton, posed on the graphics card with the slot's bone
// block) and as a plain group of faces whose corners were posed here from
// the skin's influences, both in the skin's own materials: the two outlines
// (every pixel the faces reach; the void stays black) lie within 2 pixels
// of each other.
TEST_F(GLRigLooks, TheSpiderDrawnThroughItsJointInstanceMatchesItsPosedFaces)
{
    testsupport::QuietLog quiet;
    ASSERT_TRUE(game.mounted());
    const std::string skinFile = std::string(modelgen::kMonsterFolder) + "Spinne5.qel3d";
    const std::string skeletonFile = std::string(modelgen::kMonsterFolder) + "SpinneSkelet3.qel3d";
    const auto spider = [&](bool throughInstance) {
        CGroup* skin = file(skinFile)->findChildGroupWithVertices();
        EXPECT_NE(skin, nullptr);
        if (!skin)
            return Frame{};
        const Bounds b = boundsOf(skin);
        if (throughInstance) {
            showThroughInstance(skinFile, skeletonFile, u"WALK", fromAbove(b));
            return paint();
        }
        CJointInstance* instance = posedInstance(skeletonFile, u"WALK");
        EXPECT_NE(instance, nullptr);
        if (!instance)
            return Frame{};
        // The corners posed by their influences, into a copy of the skin.
        auto* posed = new CGroup(nullptr, world.get());
        posed->setGroup(world->getMainGroup());
        posed->setVisible(false);
        // The skin's joints by index on this skeleton, as the instance
        // poses a skin of another file.
        qel_refptr<CAnimationController> binding = new CAnimationController();
        binding->setTarget(instance->getSkeleton());
        qel_refptr<CVertices> corners = new CVertices;
        for (int i = 0; i < skin->getChildCount(); ++i) {
            auto* p = dynamic_cast<CPolygon*>(skin->getChild(i));
            if (!p || !p->getVertices())
                continue;
            const CVertices* vertices = p->getVertices();
            const int per = vertices->getPairsPerVertex();
            auto* q = new CPolygon(nullptr, world.get(), corners.get());
            q->setCornerCount(p->getCornerCount());
            for (int c = 0; c < p->getCornerCount(); ++c) {
                const CVector3 at = p->getCornerPosition(c);
                const size_t v = p->getCornerIndex(c);
                CVector3 sum(0, 0, 0);
                for (int n = 0; n < per; ++n) {
                    const SInflInfo& in = vertices->pairs()[v * size_t(per) + size_t(n)];
                    CMatrix joint;
                    if (in.weight <= 0 || !binding->jointSkinMatrix(in.bone, joint))
                        continue;
                    const CVector3 moved = joint.TransformP(at);
                    sum = CVector3(sum.x + moved.x * in.weight, sum.y + moved.y * in.weight, sum.z + moved.z * in.weight);
                }
                q->setCornerIndex(c, uint32_t(corners->addVertex(sum.x, sum.y, sum.z)));
                q->cornerUV(c) = p->cornerUV(c);
            }
            q->setMaterial(p->getMaterial());
            q->setGroup(posed);
        }
        ownMaterials = true;
        showFromAbove(posed, b);
        ownMaterials = false;
        return paint();
    };
    const Frame posed = spider(false);
    freshWorld();
    const Frame drawn = spider(true);
    EXPECT_GT(litPixels(drawn, ScreenBox{0, 0, kWidth - 1, kHeight - 1}), 500) << "the joint instance shows no spider";
    EXPECT_EQ(pixelsAwayFrom(drawn, posed, 2, 1), 0);
    EXPECT_EQ(pixelsAwayFrom(posed, drawn, 2, 1), 0);
}

} // namespace
