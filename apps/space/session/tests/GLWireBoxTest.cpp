// The player's wire boxes and the manager's timed debug lines on the test
// window: drawn through the OpenGL canvas under a projection and view that
// GLU builds, read back, and compared with the window positions GLU's own
// gluProject gives for their corners and ends, and with the same segments
// drawn through plain OpenGL.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "gl/GLCanvasFixture.h"
#include "graphic/ClientGraphicObject.h"
#include "player/LocalPlayer.h"
#include "scenegraph/Camera.h"
#include "support/ManagerFixture.h"

#include <GL/glu.h>

using namespace QelGame;

namespace {

constexpr int W = testsupport::kGLTestWidth, H = testsupport::kGLTestHeight;

struct Pixels {
    std::vector<uint8_t> rgb = std::vector<uint8_t>(size_t(W) * H * 3);
    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * W + x) * 3]; }
    // Whether a pixel within one of (x, y) (window pixels, y up) matches.
    bool near(double x, double y, const std::function<bool(const uint8_t*)>& accept) const
    {
        const int cx = int(std::lround(x)), cy = int(std::lround(y));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = cx + dx, py = cy + dy;
                if (px >= 0 && py >= 0 && px < W && py < H && accept(at(px, py)))
                    return true;
            }
        return false;
    }
    int count(const std::function<bool(const uint8_t*)>& accept) const
    {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                n += accept(at(x, y));
        return n;
    }
};

bool green(const uint8_t* p) { return p[1] > 200 && p[0] < 60 && p[2] < 60; }
bool red(const uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }
bool black(const uint8_t* p) { return p[0] < 20 && p[1] < 20 && p[2] < 20; }

struct GLWireBoxes : testsupport::GLTest, sessiontest::ManagerFixture {
    void SetUp() override
    {
        GLTest::SetUp();
        canvas = testsupport::makeGLTestCanvas();
        player = new LocalPlayer(&scene.world, scene.main, manager.get());
    }
    void TearDown() override
    {
        player = nullptr;
        canvas = nullptr;
        GLTest::TearDown();
    }
    // A cleared black frame whose projection and view GLU made, looking
    // from the eye at the target; the scene camera stands at the eye.
    void beginFrame(const CVector3& eye, const CVector3& target)
    {
        scene.world.getCamera()->setPosition(eye);
        glViewport(0, 0, W, H);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glDisable(GL_LIGHTING);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60.0, double(W) / H, 0.5, 200.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, 0, 1, 0);
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
    }
    Pixels read()
    {
        Pixels p;
        glFinish();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, p.rgb.data());
        return p;
    }
    // The window position (y up) of a world point under GLU's projection.
    std::pair<double, double> project(const CVector3& v) const
    {
        double x = 0, y = 0, z = 0;
        EXPECT_EQ(gluProject(v.x, v.y, v.z, modelview, projection, viewport, &x, &y, &z), GL_TRUE);
        return {x, y};
    }
    // The same segments through plain OpenGL in the frame's matrices.
    static void plainLines(const std::vector<std::pair<CVector3, CVector3>>& lines, const CVector3& colour)
    {
        glBegin(GL_LINES);
        glColor3f(colour.x, colour.y, colour.z);
        for (const auto& l : lines) {
            glVertex3f(l.first.x, l.first.y, l.first.z);
            glVertex3f(l.second.x, l.second.y, l.second.z);
        }
        glEnd();
    }
    static std::vector<std::pair<CVector3, CVector3>> boxEdges(const CBox& b)
    {
        std::vector<std::pair<CVector3, CVector3>> out;
        const auto corner = [&](int i) {
            return CVector3(i & 1 ? b.m_max.x : b.m_min.x, i & 2 ? b.m_max.y : b.m_min.y,
                            i & 4 ? b.m_max.z : b.m_min.z);
        };
        for (int i = 0; i < 8; ++i)
            for (int bit : {1, 2, 4})
                if (!(i & bit))
                    out.emplace_back(corner(i), corner(i | bit));
        return out;
    }
    // Pixels that are lit in one picture and not in the other.
    static int differing(const Pixels& a, const Pixels& b)
    {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                n += black(a.at(x, y)) != black(b.at(x, y));
        return n;
    }

    qel_refptr<CGLCanvas> canvas;
    qel_refptr<LocalPlayer> player;
    double modelview[16] = {}, projection[16] = {};
    GLint viewport[4] = {};
};

TEST_F(GLWireBoxes, AWireBoxLiesWhereGluProjectsItsCornersAndMatchesPlainLines)
{
    const CBox box(-1, 0, -1.5f, 1, 1.5f, 1.5f);
    player->createBox(box, CVector4(0, 1, 0, 1), 0);
    const CVector3 eye(4, 3, -6), target(0, 0.75f, 0);
    beginFrame(eye, target);
    player->draw3D(canvas.get());
    const Pixels ours = read();
    expectNoGLError("wire box");
    for (int i = 0; i < 8; ++i) {
        const CVector3 corner(i & 1 ? box.m_max.x : box.m_min.x, i & 2 ? box.m_max.y : box.m_min.y,
                              i & 4 ? box.m_max.z : box.m_min.z);
        const auto [x, y] = project(corner);
        EXPECT_TRUE(ours.near(x, y, green)) << "corner " << i << " at " << x << ", " << y;
    }
    // Inside the outline nothing is drawn: the box's centre is black.
    const auto [cx, cy] = project(CVector3(0, 0.75f, 0));
    EXPECT_TRUE(black(ours.at(int(cx), int(cy))));

    beginFrame(eye, target);
    plainLines(boxEdges(box), CVector3(0, 1, 0));
    const Pixels plain = read();
    const int lit = plain.count(green);
    ASSERT_GT(lit, 200);
    EXPECT_LE(differing(ours, plain), lit / 50) << "of " << lit << " lit pixels";
}

TEST_F(GLWireBoxes, GridsAndDiagonalsOfTheSeenFacesAgreeWithPlainLines)
{
    // Seen from above and beyond maximum x: grids on those two faces; the
    // top's diagonals with flag 0x10 (and the outline).
    const CBox box(0, 0, 0, 2, 1, 3);
    NetGraphicObject* object = player->createBox(box, CVector4(1, 0, 0, 1), 0);
    object->setGridSpacing(1.0f);
    object->setFlags(ClientGraphicObject::kFaceTop);
    const CVector3 eye(6, 6, -2), target(1, 0.5f, 1.5f);
    beginFrame(eye, target);
    player->draw3D(canvas.get());
    const Pixels ours = read();
    expectNoGLError("grid box");
    // The top's grid line x = 1 crosses z = 1.5, and a diagonal passes the
    // top's centre (1, 1, 1.5) as well; the bottom's centre shows nothing.
    EXPECT_TRUE(ours.near(project(CVector3(1, 1, 0.25f)).first, project(CVector3(1, 1, 0.25f)).second, red));
    EXPECT_TRUE(ours.near(project(CVector3(0.5f, 1, 0.75f)).first, project(CVector3(0.5f, 1, 0.75f)).second, red))
        << "on the diagonal from (0, 1, 0) to (2, 1, 3)";

    std::vector<std::pair<CVector3, CVector3>> lines = boxEdges(box);
    for (float x : {0.0f, 1.0f, 2.0f})
        lines.emplace_back(CVector3(x, 1, 0), CVector3(x, 1, 3));
    for (float z : {0.0f, 1.0f, 2.0f, 3.0f})
        lines.emplace_back(CVector3(0, 1, z), CVector3(2, 1, z));
    lines.emplace_back(CVector3(0, 1, 0), CVector3(2, 1, 3));
    lines.emplace_back(CVector3(2, 1, 0), CVector3(0, 1, 3));
    beginFrame(eye, target);
    plainLines(lines, CVector3(1, 0, 0));
    const Pixels plain = read();
    const int lit = plain.count(red);
    ASSERT_GT(lit, 300);
    EXPECT_LE(differing(ours, plain), lit / 50) << "of " << lit << " lit pixels";
}

TEST_F(GLWireBoxes, TimedDebugLinesAndRaysLieWhereGluProjectsThem)
{
    const CVector3 eye(10, 8, -10), target(0, 0, 10);
    manager->debug_Line(CVector3(-3, 0, 0), CVector3(3, 0, 4), CVector3(0, 1, 0), 0.0f);
    manager->debug_Ray(CVector3(2, 1, 0), CVector3(0, 0, 1), CVector3(0, 1, 0), 1.0f);
    beginFrame(eye, target);
    player->draw3D(canvas.get());
    manager->think(0.02);
    const Pixels ours = read();
    expectNoGLError("debug lines");
    for (const CVector3& end : {CVector3(-3, 0, 0), CVector3(3, 0, 4), CVector3(0, 0, 2)}) {
        const auto [x, y] = project(end);
        EXPECT_TRUE(ours.near(x, y, green)) << end.x << ", " << end.y << ", " << end.z;
    }
    // The ray runs 64 units: lit at 60 along it, nothing beyond its end.
    const auto [rx, ry] = project(CVector3(2, 1, 60));
    EXPECT_TRUE(ours.near(rx, ry, green));
    const auto [bx, by] = project(CVector3(2, 1, 190));
    EXPECT_FALSE(ours.near(bx, by, green));
    // Its origin's box of edge 0.1.
    const auto [ox, oy] = project(CVector3(2.05f, 1.05f, -0.05f));
    EXPECT_TRUE(ours.near(ox, oy, green));

    std::vector<std::pair<CVector3, CVector3>> lines{{CVector3(-3, 0, 0), CVector3(3, 0, 4)},
                                                     {CVector3(2, 1, 0), CVector3(2, 1, 64)}};
    for (const auto& edge : boxEdges(CBox(1.95f, 0.95f, -0.05f, 2.05f, 1.05f, 0.05f)))
        lines.push_back(edge);
    beginFrame(eye, target);
    plainLines(lines, CVector3(0, 1, 0));
    const Pixels plain = read();
    const int lit = plain.count(green);
    ASSERT_GT(lit, 100);
    EXPECT_LE(differing(ours, plain), lit / 50) << "of " << lit << " lit pixels";

    // The line of 0 seconds was drawn once and is gone; the ray stays.
    beginFrame(eye, target);
    player->draw3D(canvas.get());
    const Pixels next = read();
    const auto [lx, ly] = project(CVector3(-3, 0, 0));
    EXPECT_FALSE(next.near(lx, ly, green));
    EXPECT_TRUE(next.near(rx, ry, green));
}

} // namespace
