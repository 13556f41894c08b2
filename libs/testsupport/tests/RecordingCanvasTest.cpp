// The journal's nesting: what the code under test called against what the
// canvas base made of it.
#include <gtest/gtest.h>

#include "bitmap/QelBitmap.h"
#include "canvas/PenBrush.h"
#include "canvas/RecordingCanvas.h"

using namespace testsupport;

TEST(RecordingCanvasJournal, KeepsTheCallerSCallsApartFromThePrimitivesTheyAreMadeOf)
{
    RecordingCanvas canvas;
    qel_refptr<CQelBitmap> bitmap = canvas.CreateCBitmap();
    bitmap->setSize(8, 4, 3);
    // The size has to hold here, as the destination expected of the Draw is derived from it: 10 +
    // 8 = 18 and 20 + 4 = 24.
    ASSERT_EQ(bitmap->getWidth(), 8);
    qel_refptr<CQelBitmap> other = canvas.CreateCBitmap();

    canvas.Draw(10, 20, bitmap.get(), di_alpha_test_greater());
    canvas.DrawStretch(CRect(0, 0, 16, 8), CRect(0, 0, 8, 4), other.get(), di_normal());
    canvas.Brush()->setColor(CVector3(0, 1, 0));
    canvas.RectangleFill(1, 2, 3, 4, di_normal());

    const Journal& j = canvas.journal();
    // The segment made from the Draw carries the same bitmap, so this finds one record only
    // because nested records are left out.
    const std::vector<Record> drawn = j.withBitmap(bitmap.get());
    ASSERT_EQ(drawn.size(), 1u); // the Draw, not the segment it became
    EXPECT_EQ(drawn[0].kind, Record::Draw);
    EXPECT_EQ(drawn[0].destination, CRect(10, 20, 18, 24));
    EXPECT_EQ(drawn[0].info.alphatest, di_alpha_test_greater().alphatest);
    // The Draw was the first call, so its record has index 0 and children(0) gives what the base
    // made of it.
    const std::vector<Record> inside = j.children(0);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0].kind, Record::Segment);
    EXPECT_EQ(inside[0].depth, 1);
    EXPECT_EQ(inside[0].bitmap, bitmap.get());

    // Draw, DrawStretch and RectangleFill count; setting the brush colour adds no outer record and
    // shows only in the fill's brush, with alpha 1.
    EXPECT_EQ(j.outer().size(), 3u);
    const std::vector<Record> fills = j.outer(Record::RectangleFill);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].brush, CVector4(0, 1, 0, 1));
    EXPECT_EQ(canvas.primitives().size(), 3u); // segment, stretch, fill
}

TEST(RecordingCanvasJournal, WindowsBeyondTheStackAreRecordedAsNotAccepted)
{
    RecordingCanvas canvas;
    // One push more than the stack holds: with 9 pushes in all, index 7 is the last that fits and
    // index 8 is refused, yet still recorded.
    for (int i = 0; i < CQelCanvas::kWindowStackSize + 1; ++i)
        canvas.PushWindow(0, 0, 10, 10);
    const std::vector<Record> pushes = canvas.journal().all(Record::PushWindow);
    ASSERT_EQ(pushes.size(), 9u);
    EXPECT_TRUE(pushes[7].accepted);
    EXPECT_FALSE(pushes[8].accepted);
}

TEST(RecordingCanvasJournal, MatrixCallsAreRecordedOnlyWhenAskedFor)
{
    RecordingCanvas canvas;
    canvas.setMatrixMode(1);
    canvas.loadIdentity();
    EXPECT_TRUE(canvas.journal().calls().empty());
    // The journal may hold records here although calls() is empty, so the index of the next record
    // is taken from its size, not assumed to be 0.
    const size_t quiet = canvas.journal().size();

    // The two matrix calls made before this stay out of calls(), which lists just the three that
    // follow, in order.
    canvas.recordMatrixCalls = true;
    canvas.perspective(60, 2, 1, 10);
    canvas.setMatrixMode(0);
    canvas.rotate(CVector3(0, 90, 0));
    EXPECT_EQ(canvas.journal().calls(), (std::vector<std::string>{"perspective(60,2,1,10)", "setMatrixMode(0)",
                                                                  "rotate(0,90,0)"}));
    // The matrix the base sends for the perspective sits inside its call.
    const std::vector<Record> inside = canvas.journal().children(quiet);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0].kind, Record::Projection);
    EXPECT_EQ(inside[0].depth, 1);
}
