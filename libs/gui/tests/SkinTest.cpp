// The desktop's skin set on the recording canvas: what is loaded, the
// measures taken from it, and the calls of the frame and cell drawing; with
// the flat-colour test skin of tools/skingen, with bitmaps ImageMagick made,
// and with no bitmaps at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "SkinLayout.h"
#include "bitmap/QelBitmap.h"
#include "canvas/DrawInfo.h"
#include "canvas/RecordingCanvas.h"
#include "core/LogCapture.h"
#include "desktop/Desktop.h"
#include "desktop/Skin.h"
#include "form/Form.h"
#include "io/FileSystem.h"
#include "painter/StdPainters.h"
#include "software/BinBitmap.h"
#include "support/SkinFixture.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

namespace {

using testsupport::Record;

// One expected call: kind, bitmap, source (for stretches), destination.
struct Call {
    Record::Kind kind;
    CQelBitmap* bitmap;
    // Compared only when kind is Stretch, so the rows for a Repeat call fill it with an empty
    // CRect() that no check looks at.
    CRect source;
    CRect destination;
};

// Matches the recorded calls one by one and in order, so a change in the drawing order fails even
// when the same parts are drawn. One blending mode is expected for the whole list. A fatal failure
// here leaves only this helper; the calling test goes on after it.
void expectCalls(const std::vector<Record>& got, const std::vector<Call>& want, int blendingMode)
{
    // Has to be fatal: the loop runs over want and indexes got with the same i, which would read
    // past the end if fewer calls had been recorded.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        EXPECT_EQ(got[i].kind, want[i].kind);
        EXPECT_EQ(got[i].bitmap, want[i].bitmap);
        if (want[i].kind == Record::Stretch) {
            EXPECT_EQ(got[i].source, want[i].source);
        }
        EXPECT_EQ(got[i].destination, want[i].destination);
        // Only the blending mode is compared here, not the alpha value; ButtonCellsAndTheirAlpha
        // checks the alpha of a call as well.
        EXPECT_EQ(got[i].info.blendingmode, blendingMode);
    }
}

// Adds nothing to the fixture and only gives these tests their own suite name; desktop, skin and
// canvas come from the base class.
class DesktopSkin : public guitest::SkinnedDesktop {};

// Pairs each file name with the skin member expected to hold it, then compares the bitmap's size
// and load options with what the layout gives under the same name.
TEST_F(DesktopSkin, EveryFileIsLoadedThroughTheCanvasWithItsOptions)
{
    struct Member {
        const char* name;
        CQelBitmap* bitmap;
    } members[] = {
        {"hud/FormBottom.bmp", skin->formBottom.get()},
        {"hud/FormTop.bmp", skin->formTop.get()},
        {"hud/FormLeft.bmp", skin->formLeft.get()},
        {"hud/FormRight.bmp", skin->formRight.get()},
        {"hud/FormSymbols.bmp", skin->formSymbols.get()},
        {"hud/Curser.bmp", skin->cursor.get()},
        {"hud/FormBG.bmp", skin->formBackground.get()},
        {"hud/Btns2Gray.png", skin->buttonSheet.get()},
        {"hud/blackguiborder.png", skin->blackFrame.get()},
        {"hud/blackhalfguiborder.png", skin->blackHalfFrame.get()},
        {"hud/blackguiborderdown.png", skin->blackFrameDown.get()},
        {"hud/BtnCornersGray.jpg", skin->grayCorners.get()},
        {"hud/BtnTopDownGray.jpg", skin->grayTopBottom.get()},
        {"hud/BtnLeftRightGray.jpg", skin->grayLeftRight.get()},
        {"hud/BtnCornersDGray.jpg", skin->grayCornersPressed.get()},
        {"hud/BtnTopDownDGray.jpg", skin->grayTopBottomPressed.get()},
        {"hud/BtnLeftRightDGray.jpg", skin->grayLeftRightPressed.get()},
        {"hud/BtnBGGray.jpg", skin->grayBackground.get()},
        {"hud/Progress.bmp", skin->progress.get()},
        {"hud/bluebutton.png", skin->blueButton.normal.get()},
        {"hud/bluebuttonpressed.png", skin->blueButton.pressed.get()},
        {"hud/bluebuttonhover.png", skin->blueButton.hover.get()},
        {"hud/otherbutton.png", skin->otherButton.normal.get()},
        {"hud/otherbuttonpressed.png", skin->otherButton.pressed.get()},
        {"hud/otherbuttonhover.png", skin->otherButton.hover.get()},
        {"hud/colorfield.jpg", skin->colorField.get()},
        {"hud/lightbluebutton.png", skin->lightBlueButton.normal.get()},
        {"hud/lightbluebuttonpressed.png", skin->lightBlueButton.pressed.get()},
        {"hud/lightbluebuttonhover.png", skin->lightBlueButton.hover.get()},
        {"hud/silverbutton.png", skin->silverButton.normal.get()},
        {"hud/silverbuttonpressed.png", skin->silverButton.pressed.get()},
        {"hud/silverbuttonhover.png", skin->silverButton.hover.get()},
        {"hud/redbutton.png", skin->redButton.normal.get()},
        {"hud/redbuttonpressed.png", skin->redButton.pressed.get()},
        {"hud/redbuttonhover.png", skin->redButton.hover.get()},
    };
    // Ties the table to the layout: a file added to the layout without a row here fails at once
    // instead of going unchecked.
    ASSERT_EQ(std::size(members), static_cast<size_t>(skinlayout::fileCount()));
    for (const Member& m : members) {
        SCOPED_TRACE(m.name);
        const skinlayout::SkinFile file = skinlayout::findFile(m.name);
        // Fatal because the lines below call through the pointer.
        ASSERT_NE(m.bitmap, nullptr);
        EXPECT_NE(dynamic_cast<CBinBitmap*>(m.bitmap), nullptr); // made by the canvas
        EXPECT_EQ(m.bitmap->getWidth(), file.width);
        EXPECT_EQ(m.bitmap->getHeight(), file.height);
        // The load command kept by the bitmap shows which file name and options the skin asked
        // for, which the pixel sizes alone could not.
        const SBitmapLoadCommand& load = m.bitmap->getLoadCommand();
        EXPECT_EQ(toUtf8(load.fileName), m.name);
        // The cursor kind is the exception among the files: it expects load mode 1 and leaves
        // clearOtherChannel off, while the other kinds expect mode 0 with it on.
        const bool cursor = file.kind == skinlayout::Kind::Cursor;
        EXPECT_TRUE(load.setSize);
        EXPECT_EQ(load.clearOtherChannel, !cursor);
        EXPECT_EQ(load.loadMode, cursor ? 1 : 0);
    }
    // Measures: half the corners, a sixty-fourth of the sheet, the caption
    // bitmap's height, the 5-pixel insets.
    EXPECT_EQ(skin->getHalfCornerWidth(), 8);
    EXPECT_EQ(skin->getHalfCornerHeight(), 8);
    // The sheet is a grid of 8 by 8 cells, so a cell of 16 x 16 comes from a sheet of 128 x 128.
    EXPECT_EQ(skin->getCellWidth(), 16);
    EXPECT_EQ(skin->getCellHeight(), 16);
    EXPECT_EQ(skin->getCaptionHeight(), skinlayout::kCaptionHeight);
    // An inset of 5 on a side of 32 ends at 32 - 5 = 27; the same inset holds for the three black
    // frames and the five coloured buttons.
    for (const CIntRect& inner : {skin->blackFrameInner, skin->blackHalfFrameInner, skin->blackFrameDownInner,
                                  skin->blueButton.inner, skin->otherButton.inner, skin->lightBlueButton.inner,
                                  skin->silverButton.inner, skin->redButton.inner})
        EXPECT_EQ(inner, CIntRect(5, 5, 27, 27));
}

// The expected order is the corners, anticlockwise from the top left, then top and bottom, left
// and right, and the centre last. The bottom and right strips are cut from the second half of
// their bitmaps, and their source is as long as the gap they fill: 100 - 2 * 8 = 84 across and 30
// - 2 * 8 = 14 down, so they are not scaled.
TEST_F(DesktopSkin, GrayFrameIsNinePartsCutAtHalfTheCorners)
{
    // Corners 16 x 16: a 100 x 30 frame has an inside of 84 x 14.
    desktop->drawGrayButton(CIntRect(0, 0, 100, 30));
    CQelBitmap* c = skin->grayCorners.get();
    CQelBitmap* tb = skin->grayTopBottom.get();
    CQelBitmap* lr = skin->grayLeftRight.get();
    CQelBitmap* bg = skin->grayBackground.get();
    expectCalls(records(),
                {
                    {Record::Stretch, c, CRect(0, 0, 8, 8), CRect(0, 0, 8, 8)},
                    {Record::Stretch, c, CRect(0, 8, 8, 16), CRect(0, 22, 8, 30)},
                    {Record::Stretch, c, CRect(8, 8, 16, 16), CRect(92, 22, 100, 30)},
                    {Record::Stretch, c, CRect(8, 0, 16, 8), CRect(92, 0, 100, 8)},
                    {Record::Repeat, tb, CRect(), CRect(8, 0, 92, 8)},
                    {Record::Stretch, tb, CRect(0, 8, 84, 16), CRect(8, 22, 92, 30)},
                    {Record::Repeat, lr, CRect(), CRect(0, 8, 8, 22)},
                    {Record::Stretch, lr, CRect(8, 0, 16, 14), CRect(92, 8, 100, 22)},
                    {Record::Repeat, bg, CRect(), CRect(8, 8, 92, 22)},
                },
                0);

    // The pressed pieces; the centre stays the shared background.
    canvas.clearJournal();
    // The same 100 x 30 size at another position. The journal was cleared just before, so the
    // count of nine belongs to this call alone.
    desktop->drawGrayButtonState(CIntRect(10, 10, 110, 40), true);
    const std::vector<Record> pressed = records();
    // The indices follow the order of the list above: 0 to 3 are corners, 4 and 5 top and bottom,
    // 6 and 7 left and right, 8 the centre. One call of each group stands for its bitmap.
    ASSERT_EQ(pressed.size(), 9u);
    EXPECT_EQ(pressed[0].bitmap, skin->grayCornersPressed.get());
    EXPECT_EQ(pressed[4].bitmap, skin->grayTopBottomPressed.get());
    EXPECT_EQ(pressed[6].bitmap, skin->grayLeftRightPressed.get());
    EXPECT_EQ(pressed[8].bitmap, bg);
}

// Unlike the gray frame, all nine parts come from one bitmap and are stretched, the centre
// included. The corners keep their 5 x 5 size while the edges scale along one axis: the left edge
// takes 22 source rows (5 to 27) to 40 on screen (25 to 65).
TEST_F(DesktopSkin, SkinFrameIsNinePartsSplitByTheInnerRectangle)
{
    CQelBitmap* b = skin->blueButton.normal.get();
    // The caller's draw info must reach every part; its blending mode is what the list is compared
    // with at the end.
    const DrawInfo info = di_alpha_combine();
    desktop->drawSkinFrame(CIntRect(10, 20, 110, 70), b, skin->blueButton.inner, info);
    // 32 x 32 with the inside (5, 5, 27, 27): borders of 5 on every side.
    expectCalls(records(),
                {
                    {Record::Stretch, b, CRect(0, 0, 5, 5), CRect(10, 20, 15, 25)},
                    {Record::Stretch, b, CRect(27, 0, 32, 5), CRect(105, 20, 110, 25)},
                    {Record::Stretch, b, CRect(0, 27, 5, 32), CRect(10, 65, 15, 70)},
                    {Record::Stretch, b, CRect(27, 27, 32, 32), CRect(105, 65, 110, 70)},
                    {Record::Stretch, b, CRect(0, 5, 5, 27), CRect(10, 25, 15, 65)},
                    {Record::Stretch, b, CRect(27, 5, 32, 27), CRect(105, 25, 110, 65)},
                    {Record::Stretch, b, CRect(5, 0, 27, 5), CRect(15, 20, 105, 25)},
                    {Record::Stretch, b, CRect(5, 27, 27, 32), CRect(15, 65, 105, 70)},
                    {Record::Stretch, b, CRect(5, 5, 27, 27), CRect(15, 25, 105, 65)},
                },
                info.blendingmode);
}

// Cell (7, 3) of the sheet starts at 7 * 16 = 112, 3 * 16 = 48 and is drawn unscaled, so the
// destination is 16 x 16 from the given point.
TEST_F(DesktopSkin, ButtonCellsAndTheirAlpha)
{
    // The alpha of the first row is never passed on, since withAlpha is false. The rows at 0.995
    // and 0.99 enclose the point where drawing changes: just below 1 the cell is still drawn as
    // opaque, from 0.99 down it is blended.
    struct Case {
        bool withAlpha;
        float alpha;
        bool blended;
    } cases[] = {{false, 0.0f, false}, {true, 1.0f, false}, {true, 0.995f, false}, {true, 0.99f, true},
                 {true, 0.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        // Without this the records of earlier cases would add up and the count of one would fail
        // from the second case on.
        canvas.clearJournal();
        if (c.withAlpha)
            desktop->drawButtonCell(40, 50, 7, 3, c.alpha);
        else
            desktop->drawButtonCell(40, 50, 7, 3);
        const std::vector<Record> got = records();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].bitmap, skin->buttonSheet.get());
        EXPECT_EQ(got[0].source, CRect(112, 48, 128, 64));
        EXPECT_EQ(got[0].destination, CRect(40, 50, 56, 66));
        // An opaque cell must match di_normal() in all three fields compared, so an alpha of 0.995
        // is not carried into the call.
        const DrawInfo expected = c.blended ? di_alpha_combine(c.alpha) : di_normal();
        EXPECT_EQ(got[0].info.blendingmode, expected.blendingmode);
        EXPECT_FLOAT_EQ(got[0].info.alpha, expected.alpha);
        EXPECT_EQ(got[0].info.mulalphawithalpha, expected.mulalphawithalpha);
    }
    // The inner rectangle of a gray button: half the corners inside.
    EXPECT_EQ(desktop->getButtonInnerRect(CIntRect(0, 0, 100, 40)), CIntRect(8, 8, 92, 32));
}

// Bitmaps ImageMagick wrote: an odd corner width, a sheet of 256 x 256. The
// other files of the set are missing from this folder.
TEST(DesktopSkinOddSizes, CornerHalvesTruncateAndCellsScaleWithTheSheet)
{
    testsupport::TempFolder folder;
    // The converter writes into this folder but does not create it.
    std::filesystem::create_directories(folder.file("hud"));
    ASSERT_EQ(testsupport::runTool({"convert", "-size", "15x17", "xc:#808080", folder.file("hud/BtnCornersGray.jpg")}),
              0);
    // The PNG32 prefix makes ImageMagick write 8-bit RGBA even though the picture is one opaque
    // colour.
    ASSERT_EQ(testsupport::runTool({"convert", "-size", "256x256", "xc:#40A0F0", "PNG32:" +
                                                                                    folder.file("hud/Btns2Gray.png")}),
              0);
    // Has to be in place before the desktop is created, because the skin finds its files through
    // it.
    guitest::FolderMount mount(folder.path());
    ASSERT_TRUE(mount.mounted());
    testsupport::LogCapture log; // the missing files are reported
    // Declared before the desktop, so it is destroyed after it and the desktop's canvas pointer
    // stays valid to the end.
    testsupport::RecordingCanvas canvas;
    qel_refptr<CEDesktop> desktop = new CEDesktop(&canvas);
    CEDesktopSkin* skin = desktop->getSkin();

    // 15 / 2 = 7.5 and 17 / 2 = 8.5 are cut to 7 and 8. The rectangle below still uses the uncut
    // halves: its bottom is 40 - 8.5 = 31.5, cut to 31, not 40 - 8 = 32.
    EXPECT_EQ(skin->getHalfCornerWidth(), 7);
    EXPECT_EQ(skin->getHalfCornerHeight(), 8);
    // 0 + 7.5 and 100 - 7.5 truncated: not an inset by 7 on both sides.
    EXPECT_EQ(desktop->getButtonInnerRect(CIntRect(0, 0, 100, 40)), CIntRect(7, 8, 92, 31));

    EXPECT_EQ(skin->getCellWidth(), 32);
    desktop->drawButtonCell(0, 0, 7, 3);
    // The journal is not cleared beforehand, so a single record also shows that creating the
    // desktop and asking for measures draw nothing.
    const std::vector<Record> got = canvas.journal().outer();
    ASSERT_EQ(got.size(), 1u);
    // With cells of 32, column 7 starts at 224 and row 3 at 96.
    EXPECT_EQ(got[0].source, CRect(224, 96, 256, 128));
    EXPECT_EQ(got[0].destination, CRect(0, 0, 32, 32));
}

// A missing bitmap (no file, or a canvas that makes no bitmaps) has no
// pixels: every measure taken from it is 0 and nothing is drawn with it;
// frames smaller than their borders draw no part of negative size.
TEST(DesktopSkinMissing, NoBitmapsGiveZeroMeasuresAndDrawNothing)
{
    // Covers the second way to have no bitmap: here the canvas hands out no bitmap object at all,
    // whatever files exist.
    class NoBitmapCanvas : public testsupport::RecordingCanvas {
    public:
        CQelBitmap* CreateCBitmap() override { return nullptr; }
    };
    testsupport::TempFolder emptyFolder;
    guitest::FolderMount mount(emptyFolder.path());
    // Guards the premise of the test: if a skin were still reachable through another mount, the
    // zero measures below would fail for a misleading reason.
    ASSERT_FALSE(fileExists(CQelString(u"hud/BtnCornersGray.jpg"))) << "another skin is mounted";
    testsupport::LogCapture log;
    testsupport::RecordingCanvas missingFiles;
    NoBitmapCanvas noBitmaps;
    // The cast gives both list elements the same pointer type, without which the braced list has
    // no common type to loop over.
    for (testsupport::RecordingCanvas* canvas : {&missingFiles, static_cast<testsupport::RecordingCanvas*>(&noBitmaps)}) {
        SCOPED_TRACE(canvas == &noBitmaps ? "no bitmaps" : "missing files");
        qel_refptr<CEDesktop> desktop = new CEDesktop(canvas);
        CEDesktopSkin* skin = desktop->getSkin();
        EXPECT_EQ(skin->getHalfCornerWidth(), 0);
        EXPECT_EQ(skin->getHalfCornerHeight(), 0);
        EXPECT_EQ(skin->getCellWidth(), 0);
        EXPECT_EQ(skin->getCellHeight(), 0);
        EXPECT_EQ(skin->getCaptionHeight(), 0);
        // The 5-pixel inset must not be applied to a size of 0, which would give the inverted
        // rectangle (5, 5, -5, -5).
        EXPECT_EQ(skin->blueButton.inner, CIntRect(0, 0, 0, 0));
        EXPECT_EQ(desktop->getButtonInnerRect(CIntRect(3, 4, 50, 60)), CIntRect(3, 4, 50, 60));

        // The journal is not cleared again in this pass, so the loop at its end judges the direct
        // draw calls below together with the painted form.
        canvas->clearJournal();
        desktop->drawGrayButton(CIntRect(0, 0, 100, 30));
        desktop->drawGrayButtonState(CIntRect(0, 0, 100, 30), true);
        desktop->drawSkinFrame(CIntRect(0, 0, 100, 30), skin->blueButton.normal.get(), skin->blueButton.inner,
                               di_normal());
        desktop->drawButtonCell(0, 0, 7, 3);
        desktop->drawButtonCell(0, 0, 7, 3, 0.5f);
        // A form with the standard painter paints its caption text only.
        auto* form = new CEForm(desktop.get(), nullptr, new CEStdFormPainter());
        form->show(false);
        desktop->paint(0.01);
        for (const Record& r : canvas->journal().outer())
            EXPECT_TRUE(r.kind == Record::Text || r.kind == Record::PushWindow || r.kind == Record::PopWindow)
                << testsupport::kindName(r.kind);
    }

    // The capture spans both passes, so a report from either one is enough.
    EXPECT_TRUE(log.contains("hud/Curser.bmp"));

    // With the test skin: frames smaller than their corners or borders.
    guitest::FolderMount skinMount(guitest::testSkinFolder());
    // A new canvas and desktop are needed, as the desktops above were created while no skin files
    // could be found.
    testsupport::RecordingCanvas canvas;
    qel_refptr<CEDesktop> desktop = new CEDesktop(&canvas);
    CEDesktopSkin* skin = desktop->getSkin();
    // Two half corners need 8 + 8 = 16, more than either side, so the inside would be -6 x -4.
    desktop->drawGrayButton(CIntRect(0, 0, 10, 12));
    // Two borders need 5 + 5 = 10, so the inside would be -2 x -4.
    desktop->drawSkinFrame(CIntRect(0, 0, 8, 6), skin->redButton.normal.get(), skin->redButton.inner, di_normal());
    // Keeps the loop from passing on an empty journal: the frames must still draw the parts that
    // have a size.
    ASSERT_FALSE(canvas.journal().outer().empty());
    for (const Record& r : canvas.journal().outer()) {
        EXPECT_GT(r.destination.getWidth(), 0.0f) << testsupport::kindName(r.kind);
        EXPECT_GT(r.destination.getHeight(), 0.0f) << testsupport::kindName(r.kind);
        // Only stretches are checked for a source, as in expectCalls; a Repeat call is judged by
        // its destination alone.
        if (r.kind == Record::Stretch) {
            EXPECT_GT(r.source.getWidth(), 0.0f);
            EXPECT_GT(r.source.getHeight(), 0.0f);
        }
    }
}

} // namespace
