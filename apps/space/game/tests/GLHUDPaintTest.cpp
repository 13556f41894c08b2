// What the HUD bridges paint on a real OpenGL canvas (Mesa's software
// rasteriser under Xvfb): the health and air bars, a bitmap frame, the
// compass turned with the player and a world marker's pulse, read back and
// compared within one pixel with cairo's raster of the same shapes.
#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "desktop/Desktop.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "font/DejaVuFolder.h"
#include "hud/HUDDisplays.h"
#include "hud/HUDLabels.h"
#include "hudbridge/ControlBridges.h"
#include "hudbridge/LabelBridges.h"
#include "hudbridge/LabelPainters.h"
#include "hudbridge/MarkerViewerBridge.h"
#include "hud/HUDViewers.h"
#include "control/Label.h"
#include "resource/BitmapReference.h"
#include "resource/ResourceController.h"
#include "scenegraph/Camera.h"
#include "scenegraph/World.h"
#include "server/Markers.h"
#include "support/ClientWorld.h"
#include "support/SkinFixture.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/OstrelPlayer.h"
#include "window/Window.h"

using namespace QelGame;
using gametest::FixedValue;

namespace {

using Frame = std::vector<uint8_t>; // RGBA rows, top row first

Frame readFrame()
{
    const int w = testsupport::kGLTestWidth, h = testsupport::kGLTestHeight;
    Frame gl(size_t(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, gl.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    Frame top(gl.size());
    for (int row = 0; row < h; ++row)
        std::copy_n(&gl[size_t(h - 1 - row) * w * 4], size_t(w) * 4, &top[size_t(row) * w * 4]);
    return top;
}

// cairo's raster of rectangles on black, the same size and layout.
Frame cairoFrame(const std::function<void(cairo_t*)>& draw)
{
    const int w = testsupport::kGLTestWidth, h = testsupport::kGLTestHeight;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    Frame out(size_t(w) * h * 4);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t p;
            std::memcpy(&p, data + size_t(y) * stride + size_t(x) * 4, 4);
            uint8_t* o = &out[(size_t(y) * w + x) * 4];
            o[0] = uint8_t(p >> 16);
            o[1] = uint8_t(p >> 8);
            o[2] = uint8_t(p);
            o[3] = 255;
        }
    cairo_surface_destroy(surface);
    return out;
}

void cairoRect(cairo_t* cr, double x1, double y1, double x2, double y2, double r, double g, double b)
{
    cairo_set_source_rgb(cr, r, g, b);
    cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
    cairo_fill(cr);
}

// The smallest rectangle of pixels of the colour (within 8 per channel);
// empty (min > max) when none.
CIntRect boundsOf(const Frame& f, std::array<int, 3> colour)
{
    const int w = testsupport::kGLTestWidth, h = testsupport::kGLTestHeight;
    CIntRect r(w, h, 0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &f[(size_t(y) * w + x) * 4];
            if (std::abs(p[0] - colour[0]) <= 8 && std::abs(p[1] - colour[1]) <= 8 && std::abs(p[2] - colour[2]) <= 8)
                r = CIntRect(std::min(r.m_min.x, x), std::min(r.m_min.y, y), std::max(r.m_max.x, x + 1),
                             std::max(r.m_max.y, y + 1));
        }
    return r;
}

void expectWithinOnePixel(const CIntRect& a, const CIntRect& b)
{
    EXPECT_LE(std::abs(a.m_min.x - b.m_min.x), 1) << a.m_min.x << " " << b.m_min.x;
    EXPECT_LE(std::abs(a.m_min.y - b.m_min.y), 1) << a.m_min.y << " " << b.m_min.y;
    EXPECT_LE(std::abs(a.m_max.x - b.m_max.x), 1) << a.m_max.x << " " << b.m_max.x;
    EXPECT_LE(std::abs(a.m_max.y - b.m_max.y), 1) << a.m_max.y << " " << b.m_max.y;
}

// A game client on the GL test canvas with one form, bare, at the origin.
struct GLHUDPaint : testsupport::GLTest, gametest::ClientWorld {
    GLHUDPaint() : ClientWorld() {}
    void SetUp() override
    {
        GLTest::SetUp();
        glCanvas = testsupport::makeGLTestCanvas();
        glCanvas->setDrawMode(4);
        system.canvas = glCanvas.get();
        system.width = testsupport::kGLTestWidth;
        system.height = testsupport::kGLTestHeight;
        client = std::make_unique<Client>(net.get(), &system);
        holder = form(u"hud", false);
        holder->setFrameStyle(0);
        holder->setAnimatedLook(0);
        holder->setPosition(0, 0, 960, 720);
    }
    void TearDown() override
    {
        client.reset();
        glCanvas = nullptr;
        GLTest::TearDown();
    }
    // Binds, runs past the fade-in and paints one frame on black.
    Frame paint()
    {
        bind();
        client->think(5);
        return repaint();
    }
    // One frame on black, without time passing.
    Frame repaint()
    {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        client->getDesktop()->paint(0.0);
        glCanvas->flushBatch();
        return readFrame();
    }
    CIVector2 originOf(int child) { return bridge(0)->getChild(child)->getWidget()->toGlobal(CIVector2(0, 0)); }

    guitest::FolderMount skin{guitest::testSkinFolder()};
    guitest::FolderMount dejavu{testsupport::kDejaVuFolder};
    qel_refptr<CGLCanvas> glCanvas;
    HUDForm* holder = nullptr;
};

TEST_F(GLHUDPaint, HealthAndAirBarsLandWhereCairoPutsThem)
{
    auto* label = element<HUDHealthLabel>(u"health", holder);
    label->setPosition(100, 100, 220, 60);
    FixedValue<float> health(40), air(50);
    label->setHealthSource(&health);
    label->setAirSource(&air);
    paint();
    // The bars again, alone on black, in the canvas's own coordinates and
    // with a real face, so that a text line has its height.
    auto* bars = dynamic_cast<HealthLabelHUDBridge*>(bridge(0)->getChild(0));
    ASSERT_NE(bars, nullptr);
    glClear(GL_COLOR_BUFFER_BIT);
    glCanvas->Font()->setName(CQelString(u"DejaVuSans.ttf"));
    glCanvas->Font()->setSize(12);
    bars->receiveEvent(bars->getWidget(), GuiEventPaint, 0, glCanvas.get(), nullptr);
    glCanvas->flushBatch();
    const Frame gl = readFrame();
    const CIVector2 o(0, 0);
    const float t = glCanvas->TextHeight();
    ASSERT_GT(t, 4.0f);
    // Health: green over 40 percent of 200 pixels, a third of green for the
    // rest; air below it, 5 pixels lower, blue over half.
    const Frame ref = cairoFrame([&](cairo_t* cr) {
        cairoRect(cr, o.x + 1, o.y + 1, o.x + 81, o.y + t + 1, 0, 1, 0);
        cairoRect(cr, o.x + 81, o.y + 1, o.x + 201, o.y + t + 1, 0, 0.3333, 0);
        cairoRect(cr, o.x + 1, o.y + t + 6, o.x + 101, o.y + 2 * t + 6, 0, 0, 1);
        cairoRect(cr, o.x + 101, o.y + t + 6, o.x + 201, o.y + 2 * t + 6, 0, 0, 0.3333);
    });
    for (const std::array<int, 3>& colour : {std::array<int, 3>{0, 255, 0}, std::array<int, 3>{0, 85, 0},
                                             std::array<int, 3>{0, 0, 255}, std::array<int, 3>{0, 0, 85}}) {
        SCOPED_TRACE(testing::Message() << colour[0] << "," << colour[1] << "," << colour[2]);
        const CIntRect want = boundsOf(ref, colour);
        ASSERT_LT(want.m_min.x, want.m_max.x);
        expectWithinOnePixel(boundsOf(gl, colour), want);
    }
}

TEST_F(GLHUDPaint, ABitmapFrameIsDrawnAtItsOwnSizeAlignedInItsBox)
{
    // A 128 x 64 picture, red on its right half: frame 1 is that half.
    testsupport::TempFolder folder;
    {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 128, 64);
        cairo_t* cr = cairo_create(s);
        cairoRect(cr, 0, 0, 64, 64, 0, 0, 1);
        cairoRect(cr, 64, 0, 128, 32, 1, 0, 0);
        cairoRect(cr, 64, 32, 128, 64, 0, 1, 0);
        cairo_destroy(cr);
        ASSERT_EQ(cairo_surface_write_to_png(s, (folder.path() + "/frames.png").c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(s);
    }
    guitest::FolderMount mount(folder.path());
    ASSERT_TRUE(mount.mounted());
    ASSERT_NE(dynamic_cast<CGLCreator*>(getGLResourceController()->getCreator()), nullptr);
    auto* bitmap = element<HUDBitmap>(u"picture", holder);
    bitmap->setPosition(200, 150, 100, 100);
    bitmap->setImageName(CQelString(u"frames.png"));
    bitmap->addRect(0, 0, 64, 64);
    bitmap->addRect(64, 0, 64, 32);
    FixedValue<int> frame(1);
    FixedValue<float> right(1), top(0);
    bitmap->setRectIndexSource(&frame);
    bitmap->setHorizontalAlignSource(&right);
    bitmap->setVerticalAlignSource(&top);
    const Frame gl = paint();
    const CIVector2 o = originOf(0);
    auto* pictureBridge = dynamic_cast<BitmapHUDBridge*>(bridge(0)->getChild(0));
    ASSERT_NE(pictureBridge, nullptr);
    ASSERT_NE(pictureBridge->getBitmap(), nullptr);
    EXPECT_EQ(pictureBridge->getBitmap()->getWidth(), 128);
    const Frame ref = cairoFrame([&](cairo_t* cr) { cairoRect(cr, o.x + 36, o.y, o.x + 100, o.y + 32, 1, 0, 0); });
    const CIntRect want = boundsOf(ref, {255, 0, 0});
    ASSERT_EQ(want, CIntRect(o.x + 36, o.y, o.x + 100, o.y + 32));
    expectWithinOnePixel(boundsOf(gl, {255, 0, 0}), want);
    EXPECT_GT(boundsOf(gl, {0, 255, 0}).m_min.x, boundsOf(gl, {0, 255, 0}).m_max.x) << "nothing of the other rows";
    EXPECT_GT(boundsOf(gl, {0, 0, 255}).m_min.x, boundsOf(gl, {0, 0, 255}).m_max.x) << "nothing of frame 0";
}

TEST_F(GLHUDPaint, TheCompassTurnsItsRoseWithThePlayer)
{
    // A 64 x 64 rose whose red mark fills the top left quarter.
    testsupport::TempFolder folder;
    ASSERT_EQ(::mkdir((folder.path() + "/hud").c_str(), 0755), 0);
    {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
        cairo_t* cr = cairo_create(s);
        cairoRect(cr, 0, 0, 64, 64, 0, 0, 0);
        cairoRect(cr, 0, 0, 32, 32, 1, 0, 0);
        cairo_destroy(cr);
        ASSERT_EQ(cairo_surface_write_to_png(s, (folder.path() + "/hud/compass.png").c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(s);
    }
    guitest::FolderMount mount(folder.path());
    ASSERT_TRUE(mount.mounted());
    const int32_t cell[2] = {128, 128};
    qel_refptr<COstrelController> voxels(new COstrelController(nullptr, nullptr, nullptr, cell));
    net->voxels = voxels.get();
    qel_refptr<COstrelPlayer> eye = voxels->createPlayer();
    auto* compass = element<HUDCompassLabel>(u"compass", holder);
    compass->setPosition(300, 200, 64, 64);
    // Looking along +z the rose stands as drawn; looking along +x it is
    // turned a quarter: the mark moves to the bottom left.
    const struct {
        CVector3 view;
        CIntRect mark;
    } rows[] = {{{0, 0, 1}, {0, 0, 32, 32}}, {{1, 0, 0}, {0, 32, 32, 64}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.view.x);
        eye->setPosition(CVector3(0, 0, 0), row.view);
        const Frame gl = paint();
        auto* rose = dynamic_cast<CompassLabelHUDBridge*>(bridge(0)->getChild(0));
        ASSERT_NE(rose, nullptr);
        ASSERT_NE(rose->getImage(), nullptr);
        ASSERT_NE(rose->getImage()->getBitmap(), nullptr);
        EXPECT_EQ(rose->getImage()->getWidth(), 64);
        ASSERT_NE(voxels->getFirstPlayer(), nullptr);
        const CIVector2 o = originOf(0);
        const Frame ref = cairoFrame([&](cairo_t* cr) {
            cairoRect(cr, o.x + row.mark.m_min.x, o.y + row.mark.m_min.y, o.x + row.mark.m_max.x,
                      o.y + row.mark.m_max.y, 1, 0, 0);
        });
        const CIntRect want = boundsOf(ref, {255, 0, 0});
        ASSERT_LT(want.m_min.x, want.m_max.x);
        expectWithinOnePixel(boundsOf(gl, {255, 0, 0}), want);
    }
    eye = nullptr;
    net->voxels = nullptr;
}

TEST_F(GLHUDPaint, AWorldMarkersPulseGrowsAndFadesOverItsIcon)
{
    // A green 32 x 32 view icon and a red pulse of the same size.
    testsupport::TempFolder folder;
    for (const auto& [file, r, g] : {std::tuple{"/beacon.png", 0.0, 1.0}, std::tuple{"/pulse.png", 1.0, 0.0}}) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
        cairo_t* cr = cairo_create(s);
        cairoRect(cr, 0, 0, 32, 32, r, g, 0);
        cairo_destroy(cr);
        ASSERT_EQ(cairo_surface_write_to_png(s, (folder.path() + file).c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(s);
    }
    guitest::FolderMount mount(folder.path());
    ASSERT_TRUE(mount.mounted());
    const int32_t cell[2] = {128, 128};
    qel_refptr<COstrelController> voxels(new COstrelController(nullptr, nullptr, nullptr, cell));
    net->voxels = voxels.get();
    qel_refptr<COstrelPlayer> eye = voxels->createPlayer();
    eye->setPosition(CVector3(0, 0, 0), CVector3(0, 0, 1));
    CWorld world(nullptr, glCanvas.get());
    system.world = &world;
    NetMarkerClassDescription beacon;
    beacon.Name = CQelString(u"beacon");
    beacon.ViewIconFile = CQelString(u"beacon.png");
    beacon.PulseIconFile = CQelString(u"pulse.png");
    beacon.ShowInView = true;
    beacon.Pulse = true;
    net->createMarkerClass(beacon);
    NetMarkerInfo info;
    info.code = SCode(1);
    info.className = CQelString(u"beacon");
    info.type = mpiGlobal;
    info.position = CVector3(0, 0, 10);
    net->addMarker(info, nullptr);
    auto* viewer = element<HUDMarkerViewer>(u"markers", holder);
    viewer->setPosition(0, 0, 960, 720);

    // At a whole second the pulse lies under the icon; a quarter second on
    // it stands out 1.25 times the icon's size at alpha 0.75, at half a
    // second 1.5 times at alpha 0.5.
    paint();
    auto* markers = dynamic_cast<MarkerViewerHUDBridge*>(bridge(0)->getChild(0));
    ASSERT_NE(markers, nullptr);
    CVector3 at;
    world.getCamera()->projectToScreen(info.position, at);
    const CIVector2 o = originOf(0);
    const float cx = o.x + at.x, cy = o.y + at.y;
    const struct {
        double dt;
        float size;
        int red;
    } rows[] = {{0.0, 1.0f, 0}, {0.25, 1.25f, 191}, {0.25, 1.5f, 128}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.size);
        client->think(row.dt);
        const Frame gl = repaint();
        const CIntRect icon = boundsOf(gl, {0, 255, 0});
        const Frame ref = cairoFrame([&](cairo_t* cr) {
            cairoRect(cr, cx - 16 * row.size, cy - 16 * row.size, cx + 16 * row.size, cy + 16 * row.size,
                      row.red / 255.0, 0, 0);
            cairoRect(cr, cx - 16, cy - 16, cx + 16, cy + 16, 0, 1, 0);
        });
        const CIntRect wantIcon = boundsOf(ref, {0, 255, 0});
        ASSERT_EQ(wantIcon.m_max.x - wantIcon.m_min.x, 32);
        expectWithinOnePixel(icon, wantIcon);
        if (row.red == 0) {
            EXPECT_GT(boundsOf(gl, {255, 0, 0}).m_min.x, boundsOf(gl, {255, 0, 0}).m_max.x) << "no pulse shows";
            continue;
        }
        const CIntRect want = boundsOf(ref, {row.red, 0, 0});
        ASSERT_LT(want.m_min.x, want.m_max.x);
        expectWithinOnePixel(boundsOf(gl, {row.red, 0, 0}), want);
    }
    system.world = nullptr;
    eye = nullptr;
    net->voxels = nullptr;
}

// The player HUD's label looks on the GL canvas: the centre box's
// percentage bar, and the low health field blinking red and dark red.
TEST_F(GLHUDPaint, TheLabelPaintersBarAndBlinkLandOnScreen)
{
    paint();
    glCanvas->Font()->setName(CQelString(u"DejaVuSans.ttf"));
    glCanvas->Font()->setSize(12);
    const float t = glCanvas->TextHeight();
    ASSERT_GT(t, 4.0f);
    qel_refptr<CELabel> label(new CELabel(client->getDesktop(), nullptr, nullptr));
    label->setBounds(100, 100, 400, 60);
    label->setText(CQelString(u"$%50"));
    qel_refptr<CECenterLabelPainter> centre(new CECenterLabelPainter());
    glClear(GL_COLOR_BUFFER_BIT);
    centre->paint(label.get(), glCanvas.get());
    glCanvas->flushBatch();
    const Frame bar = readFrame();
    // The bar is 200 pixels about the label's centre; half of its inside is
    // green at half strength over the half-dark field.
    const Frame ref = cairoFrame([&](cairo_t* cr) { cairoRect(cr, 201, 101, 300, 100 + t - 1, 0, 0.5, 0); });
    const CIntRect want = boundsOf(ref, {0, 128, 0});
    ASSERT_LT(want.m_min.x, want.m_max.x);
    expectWithinOnePixel(boundsOf(bar, {0, 128, 0}), want);

    double now = 2.25;
    qel_refptr<CEHealthLabelPainter> health(new CEHealthLabelPainter());
    health->setClock([&] { return now; });
    label->setText(CQelString(u"15"));
    // The field lies at half strength over the value frame: between the red
    // and the dark red half-second only its red part changes, by half of
    // 0xFF - 0x44.
    std::array<int, 3> seen[2];
    for (int k = 0; k < 2; ++k, now += 0.5) {
        glClear(GL_COLOR_BUFFER_BIT);
        health->paint(label.get(), glCanvas.get());
        glCanvas->flushBatch();
        const Frame field = readFrame();
        const uint8_t* p = &field[(size_t(130) * testsupport::kGLTestWidth + 110) * 4];
        seen[k] = {p[0], p[1], p[2]};
    }
    EXPECT_NEAR(seen[0][0] - seen[1][0], (0xFF - 0x44) / 2, 4);
    EXPECT_NEAR(seen[0][1], seen[1][1], 2);
    EXPECT_NEAR(seen[0][2], seen[1][2], 2);
}

} // namespace
