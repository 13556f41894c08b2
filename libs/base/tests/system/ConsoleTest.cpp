/*
 * Exercises a command line editor, a console that keeps lines in a ring, and a fixed character
 * grid. Console text lands in a ring of characters, and a second ring of records notes where each
 * line starts and ends, its expiry and its kind. Text from addText() or the stream stays pending
 * until a line break completes a record, whereas addLine() supplies the break itself. The draw
 * calls hand each line to a callback, here a recorder whose copies the tests compare.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/Console.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"

namespace {

std::string text(const CCommandLine& line) { return toUtf8(CQelString(const_cast<CCommandLine&>(line).getText(), false)); }

struct Drawn {
    std::string first;
    std::string second;
    bool split;
    int mode;
    int kind;
};

// Records every line the console draws.
class Recorder : public CLineCallBack {
public:
    int drawLine(const char16_t* first, int firstLength, const char16_t* second, int secondLength, int mode,
                 int kind) override
    {
        lines.push_back({utf16ToUtf8(std::u16string_view(first, static_cast<size_t>(firstLength))),
                         second ? utf16ToUtf8(std::u16string_view(second, static_cast<size_t>(secondLength)))
                                : std::string(),
                         second != nullptr, mode, kind});
        return 1;
    }
    std::vector<std::string> joined() const
    {
        std::vector<std::string> out;
        for (const Drawn& d : lines)
            out.push_back(d.first + d.second);
        return out;
    }
    std::vector<Drawn> lines;
};

Array<char16_t> chars(const std::u16string& s)
{
    Array<char16_t> a(static_cast<int>(s.size()));
    for (size_t i = 0; i < s.size(); ++i)
        a[static_cast<int>(i)] = s[i];
    return a;
}

// No break is added, so s must end in one for the text to become a record at once.
void add(CDataConsole& console, const std::u16string& s, double duration = 5.0, int kind = 3)
{
    console.addText(s.data(), static_cast<int>(s.size()), duration, kind);
}

} // namespace

TEST(CommandLine, EditingWithinTheCapacity)
{
    CCommandLine line(4);
    // The array behind the literal includes its closing zero, which the test for c leaves out.
    for (char16_t c : u"abcd")
        if (c)
            line.insertChar(c, true);
    EXPECT_EQ(text(line), "abc"); // three fit, the fourth is ignored
    line.cursorHome();
    line.cursorLeft();
    EXPECT_EQ(line.getCursor(), 0);
    line.backspace();
    EXPECT_EQ(text(line), "abc");
    line.insertChar(u'X', false); // overwrite in the middle
    EXPECT_EQ(text(line), "Xbc");
    line.cursorEnd();
    line.deleteAtCursor();
    EXPECT_EQ(text(line), "Xbc");
    line.backspace();
    line.insertChar(u'Z', false); // overwrite at the end appends
    EXPECT_EQ(text(line), "XbZ");
    // The text is full and the cursor is at its end, so there is neither a character to replace
    // nor room to append.
    line.insertChar(u'W', false);
    EXPECT_EQ(text(line), "XbZ");
    line.cursorLeft();
    line.cursorLeft();
    line.deleteAtCursor();
    EXPECT_EQ(text(line), "XZ");
    EXPECT_EQ(line.getCursor(), 1);
    line.cursorRight();
    line.cursorRight();
    EXPECT_EQ(line.getCursor(), 2);
    line.clear();
    EXPECT_EQ(text(line), "");
}

TEST(CommandLine, DeleteAtStaysInBounds)
{
    CCommandLine line(8);
    for (char16_t c : std::u16string(u"abc"))
        line.insertChar(c, true);
    line.deleteAt(5);
    line.deleteAt(-1);
    line.deleteAt(3);
    EXPECT_EQ(text(line), "abc");
    EXPECT_EQ(line.getCursor(), 3);
    line.deleteAt(0);
    EXPECT_EQ(text(line), "bc");
    EXPECT_EQ(line.getCursor(), 2); // kept within the shorter line
    line.cursorHome();
    line.deleteAt(1);
    EXPECT_EQ(line.getCursor(), 0);
    EXPECT_EQ(text(line), "b");
}

TEST(DataConsole, StreamPiecesFormOneLineWithItsExpiry)
{
    CDataConsole console(64, 8);
    CDataConsoleStream stream(&console);
    EXPECT_EQ(stream.getDuration(), 5.0);
    EXPECT_EQ(stream.getKind(), 3);
    stream << u"abc";
    EXPECT_EQ(console.getNewestLine(), -1);
    // The expiry is the moment the line is completed plus the duration; readings on either side
    // bracket a time the test cannot know exactly.
    const double before = sysGetTime();
    stream << u"def" << endLine;
    const double after = sysGetTime();
    ASSERT_EQ(console.getNewestLine(), 0);
    const DataLine& line = console.getLineRecord(0);
    EXPECT_EQ(line.start, 0);
    EXPECT_EQ(line.end, 7);
    EXPECT_EQ(line.kind, 3);
    EXPECT_GE(line.expiry, before + 5.0);
    EXPECT_LE(line.expiry, after + 5.0);
    Recorder r;
    console.drawLines(&r, 10, 2, false);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0].first, "abcdef\n");
    EXPECT_EQ(r.lines[0].mode, 2);
    EXPECT_FALSE(r.lines[0].split);
}

TEST(DataConsole, OneCallWithSeveralBreaksMakesOneRecordAndLeavesTheRestPending)
{
    CDataConsole console(64, 8);
    add(console, u"a\nb\nc");
    EXPECT_EQ(console.getNewestLine(), 0);
    EXPECT_EQ(console.getPendingLength(), 1);
    Recorder r;
    console.drawLines(&r, 10, 0, false);
    EXPECT_EQ(r.joined(), (std::vector<std::string>{"a\nb\n"}));
}

TEST(DataConsole, LinesThatDoNotFitTheRingAreDropped)
{
    CDataConsole console(8, 4);
    add(console, u"1234567\n"); // ringSize - 1 characters: stored, fills the ring
    // Seven characters and the break fill all eight places, which brings the position back to 0.
    EXPECT_EQ(console.getWritePos(), 0);
    add(console, u"12345678\n"); // ringSize characters: not copied, still a record
    EXPECT_EQ(console.getNewestLine(), 1);
    const DataLine& dropped = console.getLineRecord(1);
    EXPECT_EQ(dropped.start, dropped.end);
    EXPECT_EQ(console.getWritePos(), 0);
}

TEST(DataConsole, WrappedRecordsAreVisitedRoundAndRound)
{
    CDataConsole console(4096, 256);
    // One more line than there are record slots: the 257th reuses slot 0. The 514 characters fit
    // easily, so only the records wrap.
    for (int i = 0; i < 257; ++i)
        add(console, u"x\n");
    EXPECT_TRUE(console.isWrapped());
    EXPECT_EQ(console.getNewestLine(), 0);
    Recorder r;
    console.drawLines(&r, 300, 0, false);
    // Once wrapped, drawing does not stop at the oldest record: 300 requests over 256 slots visit
    // 44 of them twice.
    EXPECT_EQ(r.lines.size(), 300u);

    CDataConsole fresh(64, 8);
    add(fresh, u"a\nb\n");
    add(fresh, u"c\n");
    Recorder few;
    fresh.drawLines(&few, 300, 0, false);
    EXPECT_EQ(few.joined(), (std::vector<std::string>{"c\n", "a\nb\n"}));
}

TEST(DataConsole, LineOverTheRingEndComesInTwoPieces)
{
    CDataConsole console(8, 4);
    add(console, u"abcde\n");
    // The first line took places 0 to 5, so this one puts wx in 6 and 7 and the rest from 0 on.
    add(console, u"wxyz\n");
    Recorder r;
    console.drawLines(&r, 1, 0, false);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_TRUE(r.lines[0].split);
    EXPECT_EQ(r.lines[0].first, "wx");
    EXPECT_EQ(r.lines[0].second, "yz\n");
}

TEST(DataConsole, RecentLinesOldestFirstAndKindFourOnlyOnce)
{
    CDataConsole console(256, 16);
    console.addLine(chars(u"old"), 10.0, 3);
    console.addLine(chars(u"once"), 100.0, 4);
    console.addLine(chars(u"new"), 100.0, 3);
    Recorder r;
    // At time 50.0 the line with 10.0 has lapsed. Drawing uses up a kind 4 line, so it is missing
    // from the second call.
    console.drawRecentLines(&r, 32, 0, 50.0, true);
    EXPECT_EQ(r.joined(), (std::vector<std::string>{"once\n", "new\n"}));
    Recorder again;
    console.drawRecentLines(&again, 32, 0, 50.0, true);
    EXPECT_EQ(again.joined(), (std::vector<std::string>{"new\n"}));

    console.addLine(chars(u"hidden"), 100.0, 4);
    Recorder hidden;
    // With false the kind 4 line is not shown but is used up all the same, as the next call with
    // true proves.
    console.drawRecentLines(&hidden, 32, 0, 50.0, false);
    EXPECT_EQ(hidden.joined(), (std::vector<std::string>{"new\n"}));
    Recorder later;
    console.drawRecentLines(&later, 32, 0, 50.0, true);
    EXPECT_EQ(later.joined(), (std::vector<std::string>{"new\n"}));

    // More than the collection limit asked for: bounded, newest kept.
    CDataConsole big(8192, 512);
    // All 400 fit into the 512 slots, so the limit seen below is that of the collection and not of
    // the ring.
    for (int i = 0; i < 400; ++i)
        big.addLine(chars(u"l"), 100.0, 3);
    Recorder many;
    big.drawRecentLines(&many, 400, 0, 0.0, false);
    EXPECT_EQ(many.lines.size(), static_cast<size_t>(CDataConsole::MaxRecentLines));
}

TEST(DataConsole, ReplaceNewestLineStaysInBounds)
{
    CDataConsole console(8, 4);
    console.replaceNewestLine(chars(u"nothing"), 1.0, 3); // no line yet: ignored
    EXPECT_EQ(console.getNewestLine(), -1);
    console.addLine(chars(u"ab"), 1.0, 3);
    console.replaceNewestLine(chars(u"xyz"), 2.0, 5);
    Recorder r;
    console.drawLines(&r, 1, 0, true);
    EXPECT_EQ(r.joined(), (std::vector<std::string>{"xyz\n"}));
    EXPECT_EQ(console.getLineRecord(0).kind, 5);
    // The replacement starts where the old line did: three letters and the break end at 4.
    EXPECT_EQ(console.getNewestLineEnd(), 4);

    console.replaceNewestLine(chars(u"0123456789ABCDEF"), 2.0, 3);
    Recorder cut;
    console.drawLines(&cut, 1, 0, true);
    ASSERT_EQ(cut.lines.size(), 1u);
    // Cut to six characters and the break, seven in all, one short of the ring size.
    EXPECT_EQ(cut.lines[0].first + cut.lines[0].second, "012345\n");
}

TEST(DataConsole, ProgramWideStream)
{
    EXPECT_EQ(getConsoleStream(), nullptr);
    CDataConsole console(64, 4);
    CDataConsoleStream stream(&console);
    setConsoleStream(&stream);
    stream.setKind(4);
    stream.setDuration(1.5);
    *getConsoleStream() << u"hi" << endLine;
    EXPECT_EQ(console.getLineRecord(0).kind, 4);
    // stream is about to be destroyed, so the global pointer must let go of it first.
    setConsoleStream(nullptr);
}

TEST(FixedConsole, WritesAreClippedToTheGrid)
{
    CFixedConsole grid(4, 2);
    grid.writeText(2, 0, CQelString(u"abc"));
    grid.writeText(-2, 1, CQelString(u"wxyz"));
    grid.writeText(0, 2, CQelString(u"no"));
    grid.writeText(0, -1, CQelString(u"no"));
    // Only column 3 is left of the ten cells; the next fill covers columns -5 to 0 and so reaches
    // just the first cell.
    grid.fill(3, 0, u'#', 10);
    grid.fill(-5, 0, u'-', 6);
    std::u16string rows;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            rows.push_back(grid.getChar(x, y));
    EXPECT_EQ(rows, u"- a#yz  ");
    EXPECT_EQ(grid.getProperty(0, 0).a, 1);
    EXPECT_EQ(grid.getProperty(0, 0).b, 0);
    // Applies to cells written from now on; the earlier y at 0, 1 keeps its b of 0.
    grid.setProperty(SConsoleProperty{2, 7});
    grid.fill(1, 1, u'*', 1);
    EXPECT_EQ(grid.getProperty(1, 1).b, 7);
    EXPECT_EQ(grid.getProperty(0, 1).b, 0);
}
