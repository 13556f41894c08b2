// The inventory box on a real OpenGL canvas, read back: every column of the
// icon grid is drawn whole inside the frame (none cut by the scroll bar),
// the wheel over the box scrolls it by a row, and the pointer over an entry
// shows the entry's name in a box by its cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/QelBitmap.h"
#include "control/ScrollBar.h"
#include "desktop/Desktop.h"
#include "font/DejaVuFolder.h"
#include "font/QelFont.h"
#include "form/Form.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "inventory/InventoryBox.h"
#include "inventory/InventoryElement.h"
#include "painter/BlackPainters.h"
#include "../support/SkinFixture.h"
#include "text/TextConvert.h"

namespace {

using testsupport::kGLTestHeight;
using testsupport::kGLTestWidth;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// RGB rows, top row first.
class Frame {
public:
    Frame() : m_pixels(size_t(kGLTestWidth) * kGLTestHeight * 4)
    {
        std::vector<uint8_t> gl(m_pixels.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kGLTestWidth, kGLTestHeight, GL_RGBA, GL_UNSIGNED_BYTE, gl.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        for (int row = 0; row < kGLTestHeight; ++row)
            std::copy_n(&gl[size_t(kGLTestHeight - 1 - row) * kGLTestWidth * 4], size_t(kGLTestWidth) * 4,
                        &m_pixels[size_t(row) * kGLTestWidth * 4]);
    }
    Rgb at(int x, int y) const
    {
        const uint8_t* p = &m_pixels[(size_t(y) * kGLTestWidth + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // The columns and rows that show the colour (within 2 in each channel).
    CIntRect boundsOf(const Rgb& colour) const
    {
        CIntRect r(kGLTestWidth, kGLTestHeight, -1, -1);
        for (int y = 0; y < kGLTestHeight; ++y)
            for (int x = 0; x < kGLTestWidth; ++x)
                if (near(at(x, y), colour)) {
                    r.m_min.x = std::min(r.m_min.x, x);
                    r.m_min.y = std::min(r.m_min.y, y);
                    r.m_max.x = std::max(r.m_max.x, x + 1);
                    r.m_max.y = std::max(r.m_max.y, y + 1);
                }
        return r;
    }
    static bool near(const Rgb& a, const Rgb& b)
    {
        return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
    }
    // Pixels of the rectangle brighter than 200 in every channel.
    int whiteIn(const CIntRect& r) const
    {
        int n = 0;
        for (int y = std::max(r.m_min.y, 0); y < std::min(r.m_max.y, kGLTestHeight); ++y)
            for (int x = std::max(r.m_min.x, 0); x < std::min(r.m_max.x, kGLTestWidth); ++x) {
                const Rgb c = at(x, y);
                n += c.r > 200 && c.g > 200 && c.b > 200;
            }
        return n;
    }

private:
    std::vector<uint8_t> m_pixels;
};

// Entry k's icon colour: saturated, never near white, all different, and
// kept exactly by the icons' five bits a channel (132 is 16 of 31).
Rgb colourOf(int k)
{
    static const Rgb base[] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},   {255, 255, 0},
                               {255, 0, 255}, {0, 255, 255}, {255, 132, 0}, {132, 0, 255}};
    const Rgb c = base[k % 8];
    const int dim = 255 - 40 * (k / 8);
    return {c.r * dim / 255, c.g * dim / 255, c.b * dim / 255};
}

// The box at (20, 20) of a form at (100, 100): the test skin's frame leaves
// the inner rectangle 8 in, the bar is 16 wide, so 4 cells of 32 and 20
// pixels fit across: the old count made a fifth, cut column of them.
constexpr int kFormX = 100, kFormY = 100;
constexpr int kBoxX = 20, kBoxY = 20, kBoxW = 8 + 4 * 32 + 2 + 20 + 16 + 8, kBoxH = 150;
constexpr int kEntries = 24;

class GLInventoryBoxScreen : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        testsupport::GLTest::SetUp();
        ASSERT_TRUE(mount.mounted());
        canvas = testsupport::makeGLTestCanvas();
        canvas->setDrawMode(4);
        canvas->Font()->setName(CQelString(u"DejaVuSans.ttf"));
        desktop = new CEDesktop(canvas.get());
        form = new CEForm(desktop.get(), nullptr, new CEBlackFormPainter(0, 0.2, 1.0f, CQelString(), CQelString()));
        form->setCaptionBar(false);
        form->setBounds(CIntRect(kFormX, kFormY, kFormX + 500, kFormY + 400));
        box = new CEInventoryBox(desktop.get(), form);
        box->setFixedRows(0);
        box->setBounds(kBoxX, kBoxY, kBoxW, kBoxH);
        for (int k = 0; k < kEntries; ++k) {
            auto* e = new CEInventoryBoxString();
            e->itemName = fromUtf8("Entry" + std::to_string(k));
            e->count = 1;
            const Rgb c = colourOf(k);
            qel_refptr<CQelBitmap> icon = canvas->CreateCBitmap();
            icon->setSize(16, 16, 3);
            icon->fill(CVector4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f));
            e->bitmapOverride = icon;
            box->addElement(e);
        }
        form->show(false);
        desktop->mouseMove(-1, 5, 5); // away from the box
        frame(1.0);
        frame(0.5); // the columns of the first paint
    }
    void TearDown() override
    {
        box = nullptr;
        form = nullptr;
        desktop = nullptr;
        canvas = nullptr;
        testsupport::GLTest::TearDown();
    }
    void frame(double dt)
    {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        desktop->paint(dt);
        canvas->flushBatch();
    }
    // Where entry k's icon shows (an empty rectangle when it does not).
    CIntRect shown(const Frame& f, int k) const { return f.boundsOf(colourOf(k)); }

    guitest::FolderMount mount{guitest::testSkinFolder()};
    testsupport::FolderMountScope dejavu{testsupport::kDejaVuFolder};
    qel_refptr<CGLCanvas> canvas;
    qel_refptr<CEDesktop> desktop;
    CEForm* form = nullptr;
    CEInventoryBox* box = nullptr;
};

TEST_F(GLInventoryBoxScreen, EveryColumnIsWholeAndLeftOfTheScrollBar)
{
    ASSERT_EQ(box->getColumns(), 4);
    const Frame f;
    const CIntRect bar = box->getScrollBar()->getWindowRect();
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const CIntRect r = shown(f, k);
        // A cell of 32 x 31 less a pixel of filtering at each edge at most.
        EXPECT_GE(r.width(), 30) << "the icon of column " << k % 4 << " is cut";
        EXPECT_GE(r.height(), 29);
        EXPECT_LE(r.m_max.x, kFormX + bar.m_min.x) << "the icon runs under the scroll bar";
    }
    // The fifth entry starts the second row under the first.
    EXPECT_NEAR(shown(f, 4).m_min.x, shown(f, 0).m_min.x, 1);
    EXPECT_NEAR(shown(f, 4).m_min.y, shown(f, 0).m_min.y + 32, 1);
}

TEST_F(GLInventoryBoxScreen, TheWheelOverTheBoxScrollsItByARow)
{
    const CIntRect first = shown(Frame(), 0);
    ASSERT_GT(first.width(), 0);
    desktop->mouseMove(-1, first.m_min.x + 10, first.m_min.y + 40);
    desktop->mouseWheel(-1.0f, -1); // down
    frame(0.01);
    const Frame down;
    EXPECT_LE(shown(down, 0).height(), 2) << "the first row still shows after a step down";
    EXPECT_NEAR(shown(down, 4).m_min.y, first.m_min.y, 1) << "the second row is not at the top";
    EXPECT_NEAR(shown(down, 4).m_min.x, first.m_min.x, 1);
    desktop->mouseWheel(1.0f, 1); // up again
    frame(0.01);
    EXPECT_EQ(shown(Frame(), 0), first);
}

TEST_F(GLInventoryBoxScreen, ThePointerOverAnEntryShowsItsName)
{
    const CIntRect cell = shown(Frame(), 5);
    ASSERT_GT(cell.width(), 0);
    // Under the cell, over the next row's icons: no white before the hover.
    const CIntRect label(cell.m_min.x - 4, cell.m_max.y, cell.m_min.x + 80, cell.m_max.y + 24);
    EXPECT_EQ(Frame().whiteIn(label), 0);
    desktop->mouseMove(-1, cell.m_min.x + 12, cell.m_min.y + 12);
    frame(0.01);
    frame(0.5);
    const Frame hovered;
    EXPECT_GT(hovered.whiteIn(label), 40) << "no name under the hovered entry";
    // Nothing white further down the box: one name, the hovered entry's.
    EXPECT_EQ(hovered.whiteIn(CIntRect(kFormX + kBoxX, label.m_max.y + 2, kFormX + kBoxX + kBoxW - 16,
                                       kFormY + kBoxY + kBoxH - 8)),
              0);
    // Moved away, the name goes.
    desktop->mouseMove(-1, 5, 5);
    frame(0.01);
    EXPECT_EQ(Frame().whiteIn(label), 0);
}

} // namespace
