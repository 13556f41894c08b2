#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "canvas/Journal.h"
#include "canvas/PenBrush.h"
#include "canvas/RecordingCanvas.h"
#include "core/RefPtr.h"
#include "font/FixedTestFont.h"
#include "font/QelFont.h"
#include "system/TempFolder.h"
#include "html/HtmlDisplayList.h"
#include "html/HtmlDocument.h"
#include "html/HtmlRenderer.h"
#include "math/Matrix.h"
#include "text/QelString.h"
#include "text/TextConvert.h"

namespace {

using testsupport::Record;

// Pages on the recording canvas with the fixed test font of size 10: every
// character 5 wide, lines 10 high.
class HtmlRendering : public ::testing::Test {
protected:
    void SetUp() override { baseStyle(); }

    // The page's base style, set before each render as owners do.
    void baseStyle()
    {
        canvas.Font()->setName(CQelString(testsupport::kFixedTestFontName));
        canvas.Font()->setSize(10.0f);
        canvas.Font()->setColor(CVector3(1, 1, 1));
        canvas.Font()->style().fitPixelSize = false;
    }

    int32_t render(const std::string& page, float width, bool paint = true, CMatrix transform = CMatrix())
    {
        baseStyle();
        qel_refptr<CHtmlParser> parser = new CHtmlParser();
        document = parser->parse(fromUtf8(page));
        renderer->setPaint(paint);
        canvas.clearJournal();
        return renderer->renderHeight(&canvas, document.get(), width, transform, CVector4(1, 1, 1, 1),
                                      CVector4(0, 0, 0, 1));
    }

    // The text runs drawn, as "text@x,y".
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const Record& r : canvas.journal().all(Record::Text))
            out.push_back(r.text + "@" + testsupport::callNumber(r.points[0].x) + "," +
                          testsupport::callNumber(r.points[0].y));
        return out;
    }

    // The bounds of every fill (lines and shapes are filled polygons).
    std::vector<CRect> fillBounds() const
    {
        std::vector<CRect> out;
        for (const Record& r : canvas.journal().all(Record::Fill)) {
            CRect b(1e9f, 1e9f, -1e9f, -1e9f);
            for (const CVector2& p : r.points) {
                b.m_min.x = std::min(b.m_min.x, p.x);
                b.m_min.y = std::min(b.m_min.y, p.y);
                b.m_max.x = std::max(b.m_max.x, p.x);
                b.m_max.y = std::max(b.m_max.y, p.y);
            }
            out.push_back(b);
        }
        return out;
    }

    testsupport::FixedTestFontInstall font;
    testsupport::RecordingCanvas canvas;
    qel_refptr<CHtmlPageRenderer> renderer = new CHtmlPageRenderer();
    qel_refptr<CHtmlTag> document;
};

TEST_F(HtmlRendering, GroupsPaintAtTheirOffsetThroughTheMatrixAndRestoreTheState)
{
    qel_refptr<CMetaBitmap> group = new CMetaBitmap(&canvas, 10.0f, 5.0f);
    canvas.Font()->setColor(CVector3(0, 1, 0));
    group->addCommand(new CMetaTextOut(3.0f, 4.0f, CQelString(u"t"), CMatrix()));
    canvas.Font()->setColor(CVector3(1, 0, 0));
    SMetaPaintContext context;
    context.canvas = &canvas;
    group->paint(context);
    ASSERT_EQ(texts(), (std::vector<std::string>{"t@13,9"}));
    EXPECT_EQ(canvas.journal().all(Record::Text)[0].colour.y, 1.0f);
    EXPECT_EQ(canvas.Font()->getColor().x, 1.0f); // the group left the colour as it was

    CMatrix matrix;
    matrix.m[0] = 2.0f;
    matrix.m[3] = 5.0f;
    canvas.clearJournal();
    qel_refptr<CMetaLine> line =
        new CMetaLine(CVector2(0, 0), CVector2(10, 0), CVector4(1, 0, 0, 1), 1.0f, matrix);
    line->paint(context);
    const std::vector<CRect> bounds = fillBounds();
    ASSERT_FALSE(bounds.empty());
    EXPECT_NEAR(bounds[0].m_min.x, 5.0f, 0.75f);
    EXPECT_NEAR(bounds[0].m_max.x, 25.0f, 0.75f);
    EXPECT_EQ(canvas.Pen()->getColor().x, 0.0f);

    canvas.Brush()->setColor(CVector3(0, 0, 1));
    qel_refptr<CMetaRectangle> nothing = new CMetaRectangle(CVector2(0, 0), CVector2(4, 4), CVector2(0, 0), false,
                                                            false, false, CVector4(1, 0, 0, 1), CVector4(0, 1, 0, 1),
                                                            1.0f, CMatrix());
    canvas.clearJournal();
    nothing->paint(context);
    EXPECT_EQ(canvas.count(Record::Fill), 0);
    EXPECT_EQ(canvas.Brush()->getColor().x, 1.0f);
    EXPECT_EQ(canvas.Brush()->getColor().z, 1.0f);
    EXPECT_EQ(canvas.Pen()->getColor().y, 0.0f);

    qel_refptr<CCallbackInfo> callbacks = new CCallbackInfo();
    context.callbacks = callbacks.get();
    qel_refptr<CMetaCallback> area =
        new CMetaCallback(CVector4(1, 2, 3, 4), CQelString(u"go"), CQelString(u"button"), CQelString(), matrix);
    area->paint(context);
    ASSERT_EQ(callbacks->getCount(), 1);
    EXPECT_EQ(callbacks->getEntry(0)->x1, 6.0f);
    EXPECT_EQ(callbacks->getEntry(0)->x2, 8.0f);
    EXPECT_EQ(callbacks->getEntry(1), nullptr);
    EXPECT_EQ(callbacks->getEntry(-1), nullptr);
}

TEST_F(HtmlRendering, InlineLayoutWrapsCutsAndAligns)
{
    EXPECT_EQ(render("", 100), 10); // one line's height
    // The centre block finishes its line, the end of the page adds one.
    EXPECT_EQ(render("<center>aaaaaaaaaa</center>", 101), 20);
    EXPECT_EQ(texts(), (std::vector<std::string>{"aaaaaaaaaa@25,0"}));
    render("<div align=\"right\">ab</div>", 100);
    EXPECT_EQ(texts(), (std::vector<std::string>{"ab@90,0"}));
    render("a<b>b</b>", 100);
    EXPECT_EQ(texts(), (std::vector<std::string>{"a@0,0", "b@5,0"}));
    // Runs that tags end and begin are one space apart where the source has
    // white space between them, and touch where it has none.
    render("aa <b>b</b>, <i>c </i>d", 100);
    EXPECT_EQ(texts(), (std::vector<std::string>{"aa@0,0", "b@15,0", ",@20,0", "c@30,0", "d@40,0"}));
    EXPECT_EQ(render("abcdefgh", 20), 30);
    EXPECT_EQ(texts(), (std::vector<std::string>{"abc@0,0", "def@0,10", "gh@0,20"}));
    // "aa bb " fills the 30 exactly; the space that overflows stays.
    render("aa bb cc", 30);
    EXPECT_EQ(texts(), (std::vector<std::string>{"aa @0,0", "bb @15,0", "cc@0,10"}));
    EXPECT_EQ(render("a<br><br>b", 100), 30);
    EXPECT_EQ(texts(), (std::vector<std::string>{"a@0,0", "b@0,20"}));
    render("<p>one</p><p>two</p>", 100);
    EXPECT_EQ(texts(), (std::vector<std::string>{"one@0,0", "two@0,10"}));
}

TEST_F(HtmlRendering, FontSizesNestAndReturnToTheRenderersDefaults)
{
    render("<font size=\"20px\"><font size=\"150%\">x</font></font>", 100);
    const std::vector<Record> runs = canvas.journal().all(Record::Text);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].fontSize, 30.0f);
    EXPECT_EQ(renderer->getStackDepth(), 0);
    // After the font tags the canvas has the renderer's fields: the size 12
    // (restored while the pixel flag was still set), then the flag off.
    EXPECT_EQ(canvas.Font()->getSize(), 12.0f);
    EXPECT_FALSE(canvas.Font()->style().fitPixelSize);
}

TEST_F(HtmlRendering, CallbackAreasAreListedOnlyWhenPainted)
{
    const std::string page = "ab<callback id=\"Go\" callbacktype=\"button\" width=\"20\" height=\"10\">x</callback>";
    render(page, 200, false);
    EXPECT_EQ(renderer->getCallbackInfo()->getCount(), 0);
    CMatrix moved;
    moved.m[7] = 100.0f;
    render(page, 200, true, moved);
    ASSERT_EQ(renderer->getCallbackInfo()->getCount(), 1);
    const CCallbackInfoEntry* entry = renderer->getCallbackInfo()->getEntry(0);
    EXPECT_EQ(entry->x1, 10.0f);
    EXPECT_EQ(entry->y1, 100.0f);
    EXPECT_EQ(entry->x2, 30.0f);
    EXPECT_EQ(entry->y2, 110.0f);
    EXPECT_EQ(toUtf8(entry->id), "Go");
    EXPECT_EQ(toUtf8(entry->type), "button");
    EXPECT_EQ(renderer->renderText(&canvas, fromUtf8(page), 200, CMatrix(), CVector4(1, 1, 1, 1), CVector4()), 0);
    EXPECT_EQ(renderer->getCallbackInfo()->getCount(), 1);
}

TEST_F(HtmlRendering, ListsNumberAndMark)
{
    std::string page = "<ol type=\"A\">";
    for (int k = 0; k < 28; ++k)
        page += "<li>x</li>";
    render(page + "</ol>", 200);
    std::vector<std::string> markers;
    for (const Record& r : canvas.journal().all(Record::Text))
        if (r.text != "x")
            markers.push_back(r.text);
    ASSERT_EQ(markers.size(), 28u);
    EXPECT_EQ(markers[0], "A.");
    EXPECT_EQ(markers[25], "Z.");
    EXPECT_EQ(markers[26], "[.");
    EXPECT_EQ(markers[27], "[.");
    std::string small = "<ol type=\"a\">";
    for (int k = 0; k < 27; ++k)
        small += "<li>x</li>";
    render(small + "</ol>", 200);
    EXPECT_EQ(canvas.journal().all(Record::Text).at(52).text, "{.");
    render("<ol start=\"3\" type=\"I\"><li>x</li></ol>", 200);
    EXPECT_EQ(texts(), (std::vector<std::string>{"3.@0,0", "x@20,0"}));
}

// Unordered lists mark their items by depth: disc, square, circle, open
// square, then lines for every deeper level. Drawn markers sit one pixel
// right of the enclosing list's indent, half the font height wide, on the
// middle of the item's line; a filled marker is filled with the ink, a
// hollow one with the fill colour (white here), both outlined in the ink.
TEST_F(HtmlRendering, NestedUnorderedListsChangeTheirMarker)
{
    std::string page;
    const char* items = "abcdef";
    for (int k = 0; k < 6; ++k)
        page += std::string("<ul><li>") + items[k];
    for (int k = 0; k < 6; ++k)
        page += "</li></ul>";
    EXPECT_EQ(render(page, 300), 70);
    EXPECT_EQ(texts(), (std::vector<std::string>{"a@20,0", "b@40,10", "c@60,20", "d@80,30", "e@100,40",
                                                 "f@120,50"}));
    // Each item's marker: the shape of its first fill and its place.
    struct Marker {
        std::string shape;
        CRect bounds;
    };
    std::vector<Marker> markers;
    const std::vector<Record> fills = canvas.journal().all(Record::Fill);
    const std::vector<CRect> bounds = fillBounds();
    for (size_t i = 0; i < fills.size(); ++i) {
        const int line = static_cast<int>((bounds[i].m_min.y + bounds[i].m_max.y) / 2.0f / 10.0f);
        if (line != static_cast<int>(markers.size()))
            continue; // the outline of a marker already seen
        std::string shape;
        if (bounds[i].getHeight() < 2.0f)
            shape = "line";
        else
            shape = std::string(fills[i].brush.x > 0.5f ? "open " : "") + (fills[i].points.size() > 4 ? "circle" : "square");
        EXPECT_EQ(fills[i].pen.x, 0.0f) << shape; // outlined in the ink
        markers.push_back({shape, bounds[i]});
    }
    ASSERT_EQ(markers.size(), 6u);
    const char* shapes[] = {"circle", "square", "open circle", "open square", "line", "line"};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(markers[k].shape, shapes[k]);
        // Outer indent + 1 to + 1 + 5, centred on the line's middle.
        EXPECT_NEAR(markers[k].bounds.m_min.x, 20.0f * k + 1.0f, 0.75f);
        EXPECT_NEAR(markers[k].bounds.m_max.x, 20.0f * k + 6.0f, 0.75f);
        EXPECT_NEAR((markers[k].bounds.m_min.y + markers[k].bounds.m_max.y) / 2.0f, 10.0f * k + 5.0f, 0.75f);
        if (k < 4) {
            EXPECT_NEAR(markers[k].bounds.getHeight(), 5.0f, 0.75f);
        }
    }
    // A chosen type holds for its own level only: the nested list still
    // shows the square of the second level.
    render("<ul type=\"circle\"><li>a<ul><li>b</li></ul></li></ul>", 300);
    const std::vector<Record> chosen = canvas.journal().all(Record::Fill);
    const std::vector<CRect> places = fillBounds();
    ASSERT_FALSE(chosen.empty());
    EXPECT_GT(chosen.front().points.size(), 4u);
    EXPECT_EQ(chosen.front().brush.x, 1.0f);
    const auto second = std::find_if(places.begin(), places.end(), [](const CRect& b) { return b.m_min.y > 10.0f; });
    ASSERT_NE(second, places.end());
    const Record& square = chosen[static_cast<size_t>(second - places.begin())];
    EXPECT_EQ(square.points.size(), 4u);
    EXPECT_EQ(square.brush.x, 0.0f);
}

// The help index shipped with the game draws its list alike: every item on
// its own line, indented and marked the same. (The dialect has no links: a
// closing "</a>" ended the item around it and the next item's end the
// list, so only the first item of a list of links kept its marker.)
TEST_F(HtmlRendering, TheHelpIndexMarksEveryItemAlike)
{
    const std::string page = testsupport::readFile(std::string(ORB_SOURCE_ROOT) + "/data/manual/basics/index.html");
    ASSERT_FALSE(page.empty());
    std::vector<std::string> items;
    for (size_t at = page.find("<li>"); at != std::string::npos; at = page.find("<li>", at + 1)) {
        // The item's text, tags left out.
        std::string text;
        bool inTag = false;
        for (size_t i = at + 4; i < page.size() && page.compare(i, 5, "</li>") != 0; ++i) {
            if (page[i] == '<' || page[i] == '>')
                inTag = page[i] == '<';
            else if (!inTag)
                text += page[i];
        }
        items.push_back(text);
    }
    ASSERT_EQ(items.size(), 4u);
    render(page, 600);
    const std::vector<CRect> bounds = fillBounds();
    for (const std::string& item : items) {
        SCOPED_TRACE(item);
        const std::vector<Record> runs = canvas.journal().all(Record::Text);
        const auto first = std::find_if(runs.begin(), runs.end(), [&](const Record& r) {
            return !item.empty() && item.compare(0, r.text.size(), r.text) == 0 && r.text.size() > 1;
        });
        ASSERT_NE(first, runs.end()) << ::testing::PrintToString(texts());
        const float y = first->points[0].y;
        EXPECT_EQ(first->points[0].x, 20.0f) << "indented by the list";
        const auto marker = std::find_if(bounds.begin(), bounds.end(), [y](const CRect& b) {
            return b.m_max.x < 10.0f && b.m_min.y >= y && b.m_max.y <= y + 10.0f;
        });
        EXPECT_NE(marker, bounds.end()) << "no marker on its line";
    }
}

TEST_F(HtmlRendering, RulesAndBorders)
{
    render("<hr>", 100);
    std::vector<CRect> bounds = fillBounds();
    ASSERT_EQ(bounds.size(), 1u);
    EXPECT_NEAR((bounds[0].m_min.y + bounds[0].m_max.y) / 2.0f, 6.0f, 0.01f); // half the font height + 1
    EXPECT_NEAR(bounds[0].m_max.y - bounds[0].m_min.y, 1.0f, 0.01f);
    EXPECT_NEAR(bounds[0].m_min.x, 0.0f, 0.75f);
    EXPECT_NEAR(bounds[0].m_max.x, 100.0f, 0.75f);
    EXPECT_EQ(render("<hr>", 100), 20);
    // An unclosed rule holds what follows; it is laid out after the rule.
    EXPECT_EQ(render("<hr>after", 100), 20);
    EXPECT_EQ(texts(), (std::vector<std::string>{"after@0,10"}));

    render("<p borderwidth=\"1\" borderstyle=\"dashed\">x</p>", 100);
    EXPECT_EQ(canvas.count(Record::Fill), 0);
    render("<p borderwidth=\"1\">x</p>", 100);
    EXPECT_EQ(canvas.count(Record::Fill), 4);
    EXPECT_EQ(texts(), (std::vector<std::string>{"x@1,1"}));

    // Box attributes for all sides and for one; a size of another attribute
    // ("width") leaves the box alone. The sides are filled top, bottom,
    // left, right; a side of style "none" is not drawn.
    render("<p borderwidth=\"1\" bordercolor=\"#ff0000\" bordercolorleft=\"#00ff00\" borderstyleright=\"none\" "
           "paddingleft=\"3\" margintop=\"2\" width=\"50\">x</p>",
           100);
    EXPECT_EQ(texts(), (std::vector<std::string>{"x@4,3"}));
    std::vector<std::string> sides;
    for (const Record& r : canvas.journal().all(Record::Fill))
        sides.push_back(testsupport::callNumber(r.brush.x) + "," + testsupport::callNumber(r.brush.y));
    EXPECT_EQ(sides, (std::vector<std::string>{"1,0", "1,0", "0,1"}));
}

TEST_F(HtmlRendering, TablesPlaceCellsOnTheColumnGrid)
{
    render("<table><colgroup><col width=\"100\"><col width=\"50\"></colgroup>"
           "<tr><td>a</td><td>b</td></tr><tr><td colspan=\"2\">c</td></tr></table>",
           400);
    const std::vector<std::string> cells = texts();
    ASSERT_EQ(cells.size(), 3u);
    // Table box: 1 border; cells: padding 1 on top, 2 on the left.
    EXPECT_EQ(cells[0], "a@2,2");
    EXPECT_EQ(cells[1], "b@103,2");
    // Row bottom 14 (the cell's 13 + spacing), the next row starts at 15.
    EXPECT_EQ(cells[2], "c@2,16");

    // A row whose cells all span down ends at 0: the next row starts at the
    // top of the flow again (trunc(s) = 1); the td on the covered slot is
    // dropped.
    render("<table><colgroup><col width=\"100\"><col width=\"50\"></colgroup>"
           "<tr><td rowspan=\"2\">a</td></tr><tr><td>dropped</td><td>b</td></tr></table>",
           400);
    EXPECT_EQ(texts(), (std::vector<std::string>{"a@2,2", "b@103,2"}));
}

TEST_F(HtmlRendering, HostileSizesAndSpansStayBounded)
{
    const char* pages[] = {
        "<table><colgroup><col width=\"10\"><col width=\"10\"></colgroup><tr><td colspan=\"2147483647\">a</td>"
        "<td>b</td></tr></table>",
        "<table><colgroup><col width=\"10\"></colgroup><tr><td rowspan=\"2147483647\">a</td></tr></table>",
        "<font size=\"1e30\">big</font><font size=\"nan\">n</font><font size=\"inf\">i</font>",
        "<font size=\"-1e30\">x</font><font lineheight=\"1e30\">y</font>z",
        "<table><colgroup><col width=\"1e30\"><col width=\"nan\"></colgroup><tr><td>a</td><td>b</td></tr></table>",
        "<indent width=\"1e30\">x</indent><ul width=\"-1e30\"><li>y</li></ul><hr height=\"nan\" startgap=\"inf\">",
    };
    for (const char* page : pages) {
        const int32_t height = render(page, 300);
        EXPECT_GE(height, 0) << page;
        EXPECT_LE(height, 20000000) << page;
        EXPECT_LE(canvas.Font()->getSize(), 4096.0f) << page;
        for (const Record& r : canvas.journal().all(Record::Text)) {
            EXPECT_LE(r.fontSize, 4096.0f) << page;
            EXPECT_TRUE(r.points[0].x == r.points[0].x) << page;
        }
        EXPECT_EQ(renderer->getStackDepth(), 0) << page;
    }
    std::string deep;
    for (int k = 0; k < 1000000; ++k)
        deep += "<b>";
    EXPECT_EQ(render(deep + "x", 300), 10);
    EXPECT_EQ(renderer->getStackDepth(), 0);
}

} // namespace
