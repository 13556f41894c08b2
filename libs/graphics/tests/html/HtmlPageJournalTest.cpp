/*
 * Renders HTML pages with CHtmlPageRenderer on a RecordingCanvas and judges the layout by what the
 * canvas journal holds afterwards. In the first test a page is parsed once, then measured and
 * painted at two widths, and the journal is turned into lines of text for the comparison. The
 * second test reads just the x positions of the text records. Canvas and renderer are shared by
 * the renders of a test, so the font has to be set and the journal cleared before a render, or the
 * earlier one would leak into the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/Journal.h"
#include "canvas/RecordingCanvas.h"
#include "core/RefPtr.h"
#include "font/FixedTestFont.h"
#include "font/QelFont.h"
#include "html/HtmlDocument.h"
#include "html/HtmlRenderer.h"
#include "math/Matrix.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

// The game's manual pages and a long help page laid out and painted on the
// recording canvas, every record written down and compared with the record
// kept in tests/html/data/page_journal.txt: a change to the parser or the
// layout engine that moves, splits, restyles or drops anything shows here.
// ORB_WRITE_PAGE_JOURNAL=1 writes the file anew (after a wanted change).
namespace {

using testsupport::Record;

using testsupport::readFile;

// Numbers in the record go through this one formatter, floats from points, matrices and colours
// alike, so a change in callNumber changes the kept file too.
std::string num(float v) { return testsupport::callNumber(v); }

std::string colour(const CVector4& c) { return num(c.x) + "," + num(c.y) + "," + num(c.z) + "," + num(c.w); }

// Writes one record as one line, which the comparison by lines relies on. Kind, depth and points
// come first for any record; the switch adds what matters for the kind, and a kind without a case
// ends after its points.
void writeRecord(std::ostream& out, const Record& r)
{
    out << testsupport::kindName(r.kind) << " d" << r.depth;
    for (const CVector2& p : r.points)
        out << " (" << num(p.x) << "," << num(p.y) << ")";
    switch (r.kind) {
    case Record::Text:
        out << " \"" << r.text << "\" " << r.font << " " << num(r.fontSize) << " " << colour(r.colour);
        // Six matrix elements are written; a change in one of the others does not show in the
        // record.
        for (int i : {0, 1, 3, 4, 5, 7})
            out << " " << num(r.matrix.m[i]);
        break;
    case Record::Fill:
        out << " mode" << r.mode << " pen " << colour(r.pen) << " brush " << colour(r.brush);
        break;
    case Record::RectangleFill:
    case Record::Rectangle:
    case Record::RectangleLine:
    case Record::FrameRect:
        out << " [" << num(r.destination.m_min.x) << "," << num(r.destination.m_min.y) << ","
            << num(r.destination.m_max.x) << "," << num(r.destination.m_max.y) << "] pen " << colour(r.pen)
            << " brush " << colour(r.brush);
        break;
    case Record::Note:
    case Record::Call:
        out << " " << r.text;
        break;
    default:
        break;
    }
    out << "\n";
}

// A help page like the long ones of the game: paragraphs with styled words,
// lists of both kinds, rules, a table, alignment, pre-formatted text.
std::string longHelpPage()
{
    // The blocks fall at different steps so that they meet in several mixtures: paragraph 0 is
    // followed by all of them, 30 by both kinds of list, 20 by the square list and the table. The
    // long word has 71 letters, about 426 wide at size 12 with half-size characters, so it fits a
    // line of 600 but not one of 180.
    std::string page = "<html><body>";
    for (int k = 0; k < 60; ++k) {
        page += "<p align=\"" + std::string(k % 3 == 0 ? "left" : k % 3 == 1 ? "center" : "right") +
                "\">Paragraph " + std::to_string(k) +
                " tells how to <b>build</b> and <font color=\"#ff8000\" size=\"14px\">dig</font> through the "
                "ground, with <i>tools</i> of the <u>inventory</u> and averyveryverylongwordthatcannotfitanywhere"
                "inthelineatallbecauseitislong.</p>";
        if (k % 10 == 0)
            page += "<ul type=\"square\"><li>first point</li><li>second <b>point</b></li></ul><hr>";
        if (k % 15 == 0)
            page += "<ol><li>one</li><li>two</li></ol><center>centred words</center><br>";
        if (k % 20 == 0)
            page += "<table border=\"1\"><colgroup><col width=\"100\"><col width=\"80\"></colgroup>"
                    "<tr><td>key</td><td>value of a cell that wraps inside it</td></tr>"
                    "<tr><td colspan=\"2\">spanning</td></tr></table>";
        if (k % 25 == 0)
            page += "<pre>kept  as\rit is</pre><p margin=\"4px\" border-width=\"2px\">boxed</p>";
    }
    return page + "</body></html>";
}

TEST(HtmlPageJournal, ManualPagesAndALongHelpPageLayOutAsRecorded)
{
    testsupport::FixedTestFontInstall font;
    testsupport::RecordingCanvas canvas;
    qel_refptr<CHtmlPageRenderer> renderer = new CHtmlPageRenderer();
    std::vector<std::pair<std::string, std::string>> pages;
    const std::filesystem::path manual = std::filesystem::path(ORB_SOURCE_ROOT) / "data" / "manual";
    // The iterator gives files in no fixed order, so the pages are collected first and sorted
    // below. Names are relative with forward slashes, which keeps them the same in any checkout
    // and on any platform.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(manual))
        if (entry.path().extension() == ".html")
            pages.emplace_back(std::filesystem::relative(entry.path(), manual).generic_string(),
                               readFile(entry.path()));
    std::sort(pages.begin(), pages.end());
    // Guards against a manual folder that has lost its pages. The generated page is added after
    // this check, so it does not count, and after the sort, so it stays last.
    ASSERT_GE(pages.size(), 10u);
    pages.emplace_back("long help page", longHelpPage());

    std::ostringstream out;
    for (const auto& [name, text] : pages) {
        qel_refptr<CHtmlParser> parser = new CHtmlParser();
        // One tree serves four renders, two widths each measured and then painted. Anything a
        // render leaves behind in the tree would show in the later ones.
        qel_refptr<CHtmlTag> root = parser->parse(fromUtf8(text));
        for (const float width : {600.0f, 180.0f}) {
            // Puts the font back to a known start. A page can change the canvas font while it is
            // laid out, so this runs before the measuring and again before the painting.
            auto base = [&] {
                canvas.Font()->setName(CQelString(testsupport::kFixedTestFontName));
                canvas.Font()->setSize(12.0f);
                canvas.Font()->setColor(CVector3(0.1f, 0.2f, 0.3f));
                canvas.Font()->style().fitPixelSize = true;
            };
            base();
            // Measuring run: its records are counted in the page line but not listed, so drawing
            // that slips in with painting off changes that count.
            renderer->setPaint(false);
            canvas.clearJournal();
            const int32_t measured = renderer->renderHeight(&canvas, root.get(), width, CMatrix(),
                                                            CVector4(1, 1, 1, 1), CVector4(0, 0, 0, 1));
            out << "page " << name << " width " << num(width) << " measured " << measured << " records "
                << canvas.journal().size() << "\n";
            base();
            renderer->setPaint(true);
            // Without this the list below would begin with the records of the measuring run.
            canvas.clearJournal();
            const int32_t painted = renderer->renderHeight(&canvas, root.get(), width, CMatrix(),
                                                           CVector4(1, 1, 1, 1), CVector4(0, 0, 0, 1));
            // The painted height gets its own line and is not compared with the measured one here;
            // both are held to the kept file.
            out << "painted " << painted << "\n";
            for (const Record& r : canvas.journal().records)
                writeRecord(out, r);
        }
    }
    const std::filesystem::path kept =
        std::filesystem::path(ORB_SOURCE_ROOT) / "libs/graphics/tests/html/data/page_journal.txt";
    // The variable must be exactly "1"; unset gives null, which the first half of the condition
    // catches. Writing ends the test as skipped, not passed, so such a run is not mistaken for a
    // comparison.
    if (const char* write = std::getenv("ORB_WRITE_PAGE_JOURNAL"); write && std::string(write) == "1") {
        testsupport::writeFile(kept, out.str());
        GTEST_SKIP() << "written " << kept;
    }
    const std::string expected = readFile(kept);
    ASSERT_FALSE(expected.empty()) << kept;
    // Line by line, so a difference names its first line.
    std::istringstream a(out.str()), b(expected);
    std::string got, want;
    // Both streams step together and the loop ends when both are used up. If one text is shorter,
    // its string is empty past the last newline, so the surplus line of the other fails against an
    // empty one.
    for (int line = 1;; ++line) {
        const bool moreGot = static_cast<bool>(std::getline(a, got));
        const bool moreWant = static_cast<bool>(std::getline(b, want));
        if (!moreGot && !moreWant)
            break;
        ASSERT_EQ(got, want) << "line " << line;
    }
}

// The advances the layout keeps follow the font: a new render after the
// owner changed the base size, and a size change inside the page.
TEST(HtmlPageJournal, KeptAdvancesFollowTheFont)
{
    testsupport::FixedTestFontInstall font;
    testsupport::RecordingCanvas canvas;
    qel_refptr<CHtmlPageRenderer> renderer = new CHtmlPageRenderer();
    qel_refptr<CHtmlParser> parser = new CHtmlParser();
    qel_refptr<CHtmlTag> root =
        parser->parse(fromUtf8("<p>aaa bbb <font size=\"20px\">ccc ddd</font> eee</p>"));
    // Renders the same tree with the same renderer at another base size, so an advance kept from
    // the call before would give wrong positions. The width of 1000 keeps the text on one line (it
    // ends at 131 and 186), which is why x alone is enough.
    auto positions = [&](float size) {
        canvas.Font()->setName(CQelString(testsupport::kFixedTestFontName));
        canvas.Font()->setSize(size);
        canvas.Font()->style().fitPixelSize = true;
        canvas.clearJournal();
        renderer->setPaint(true);
        renderer->renderHeight(&canvas, root.get(), 1000.0f, CMatrix(), CVector4(1, 1, 1, 1), CVector4(0, 0, 0, 1));
        std::vector<std::string> out;
        for (const Record& r : canvas.journal().all(Record::Text))
            out.push_back(r.text + "@" + num(r.points[0].x));
        return out;
    };
    // The fixed test font: every character half the size wide.
    EXPECT_EQ(positions(10.0f), (std::vector<std::string>{"aaa @0", "bbb@20", "ccc @40", "ddd@80", "eee@116"}));
    // The outer words now advance 40 instead of 20, while "ccc " still takes 40 because its size
    // is set by the page. The gap before "eee" is 6 again.
    EXPECT_EQ(positions(20.0f), (std::vector<std::string>{"aaa @0", "bbb@40", "ccc @80", "ddd@120", "eee@156"}));
}

} // namespace
