// The console layer against the recording canvas (text through the test font
// at size 20: 10 units a character, lines 20 high) and key events fed
// through the headless platform.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "application/Application.h"
#include "application/StateApplication.h"
#include "canvas/RecordingCanvas.h"
#include "console/Console.h"
#include "font/FixedTestFont.h"
#include "io/FileSystem.h"
#include "platform/HeadlessPlatform.h"
#include "text/TextConvert.h"

using testsupport::FixedTestFontInstall;
using testsupport::kFixedTestFontName;
using testsupport::RecordingCanvas;
using testsupport::Record;

namespace {

// Copies exactly count units, so the text need not end in a null. LineCollector relies on this for
// pieces that arrive as a pointer and a length.
CQelString unitsOf(const char16_t* text, int count)
{
    CQelString s;
    s.assign(text, count);
    return s;
}

// One drawn text: the first point of its record, in canvas units, and its UTF-8 text with the
// closing line break removed.
struct DrawnText {
    float x, y;
    std::string text;
};

// The shared recording canvas, also keeping the draw modes; text is measured
// by the test font at size 20 (10 units a character, lines 20 high).
class ConsoleCanvas : public RecordingCanvas {
public:
    ConsoleCanvas()
    {
        // Every expected coordinate in these tests counts on this font and size. With another font
        // the widths would change and the x values would no longer hold.
        Font()->setName(kFixedTestFontName);
        Font()->setSize(20);
    }
    // The mode is only noted here and not passed on to the base class, so a test can compare the
    // whole sequence of modes.
    void setDrawMode(int mode) override { modes.push_back(mode); }

    // The texts drawn, in order; lines of the history end in their line
    // break, which draws nothing.
    std::vector<DrawnText> texts() const
    {
        std::vector<DrawnText> out;
        for (const Record& r : journal().all(Record::Text)) {
            std::string text = r.text;
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            out.push_back({r.points[0].x, r.points[0].y, text});
        }
        return out;
    }
    // Matches the whole text, not a part of it, and gives the first drawn. ">" therefore finds the
    // prompt but not an echoed line such as "> good".
    std::optional<DrawnText> find(const std::string& text) const
    {
        for (const DrawnText& t : texts())
            if (t.text == text)
                return t;
        return std::nullopt;
    }
    // Gives the last match, for a line drawn twice in one frame: the overlay draws first, so the
    // later record is the one in the history.
    std::optional<DrawnText> findLast(const std::string& text) const
    {
        const std::vector<DrawnText> all = texts();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->text == text)
                return *it;
        return std::nullopt;
    }
    std::vector<Record> pictures() const { return journal().all(Record::Stretch); }
    // Forgets the records and the draw modes.
    void clearJournal()
    {
        // The qualified call reaches the base version; unqualified, the method would call itself
        // without end. Both lists are emptied together, so modes and records belong to the same
        // draws.
        RecordingCanvas::clearJournal();
        modes.clear();
    }

    std::vector<int> modes;
};

// An interpreter that records its lines, answers "boom" for "bad" and prints
// through the console's hook for "print".
class ScriptedInterpreter : public CCommandLineSystemInterface {
public:
    CQelString execute(const CQelString& line) override
    {
        // Recorded before an answer is chosen, so empty and unknown lines are kept too.
        lines.push_back(toUtf8(line));
        if (line == CQelString(u"bad"))
            return CQelString(u"boom");
        // The hook is null until a console sets it and again once that console is gone, so "print"
        // then just gives the empty answer.
        if (line == CQelString(u"print") && hook) {
            // Three writes make one line of the history: "out ", then 42, then the line break give
            // "out 42".
            hook->writeString(CQelString(u"out "));
            hook->writeInt(42);
            hook->writeString(CQelString(u"\n"));
        }
        return CQelString();
    }
    // Keeps a plain pointer without owning it. The console has to take it back by passing null
    // before it goes away.
    void setIOHook(InputOutputHook* h) override { hook = h; }

    std::vector<std::string> lines;
    InputOutputHook* hook = nullptr;
};

// Turns the history's callbacks into plain strings, oldest first. A line may come in two pieces,
// of which the second may be null; they are joined before the line break is removed.
struct LineCollector : CLineCallBack {
    int drawLine(const char16_t* a, int n, const char16_t* b, int m, int, int) override
    {
        std::string text = toUtf8(unitsOf(a, n));
        if (b)
            text += toUtf8(unitsOf(b, m));
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        lines.insert(lines.begin(), text); // drawLines gives the newest first
        return 1;
    }
    std::vector<std::string> lines;
};

// Makes a press without a shift flag and without a release to follow. A character of 0 stands for
// a key that types nothing, such as Home.
TKeyEvent press(int key, char16_t c = 0)
{
    TKeyEvent e;
    e.key = key;
    e.character = c;
    e.flags = TKeyEvent::FlagPressed;
    return e;
}

// Only lower-case letters get a key code. Digits, spaces and the rest carry -1, so for them the
// console has just the character to go by.
TKeyEvent typed(char c) { return press(c >= 'a' && c <= 'z' ? QelKey::letter(c) : -1, static_cast<char16_t>(c)); }

class ConsoleLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(createComputer(CQelString(CHeadlessComputer::kName)), nullptr);
        headless = CHeadlessComputer::current();
        interpreter = new ScriptedInterpreter();
        // The console gets a plain pointer while the fixture keeps its own reference, so a test
        // can still look at the interpreter after the console is destroyed.
        console = std::make_unique<CConsole>(&app, interpreter.get());
    }
    void TearDown() override
    {
        // The console has to go while the platform still exists. Left to the fixture's destructor,
        // it would outlive destroyComputer().
        console.reset();
        destroyComputer();
    }
    // The single step of 0.5 is as long as the fade-in time, so the panel is fully down and takes
    // keys from the next draw on.
    void open()
    {
        console->activate();
        console->think(0.5);
        ASSERT_EQ(console->getState(), CAppLayer::StateActive);
    }
    // The keys arrive with a frame's events and are taken at the end of its
    // draw; the next frame shows the result.
    void type(const std::vector<TKeyEvent>& keys)
    {
        for (const TKeyEvent& k : keys)
            headless->postKeyEvent(k);
        headless->processEvents();
        console->drawConsole(&canvas);
        // Drops the records of the draw that took the keys, so searches afterwards see one frame
        // only, with the new text in it.
        canvas.clearJournal();
        console->drawConsole(&canvas);
    }
    void typeText(const std::string& text)
    {
        std::vector<TKeyEvent> keys;
        for (char c : text)
            keys.push_back(typed(c));
        type(keys);
    }
    std::string commandText() { return toUtf8(CQelString(console->getCommandLine()->getText())); }
    std::vector<std::string> history()
    {
        LineCollector collector;
        console->getDataConsole()->drawLines(&collector, 256, 0, true);
        return collector.lines;
    }

    CStateApplication app;
    CHeadlessComputer* headless = nullptr;
    qel_refptr<ScriptedInterpreter> interpreter;
    std::unique_ptr<CConsole> console;
    // Declared before the canvas, since members are built in order: the test font is installed by
    // the time the canvas constructor names it, and is removed only after the canvas is gone.
    FixedTestFontInstall font;
    ConsoleCanvas canvas;
};

} // namespace

TEST_F(ConsoleLayer, OpenPanelDrawsCommandLineAndCursorAtTheBottom)
{
    open();
    typeText("ab");
    // 0.4 of 720 = 288; the command line sits at 288 - 2 - 20.
    const std::optional<DrawnText> prompt = canvas.find(">");
    const std::optional<DrawnText> text = canvas.find("ab");
    const std::optional<DrawnText> cursor = canvas.find("_");
    ASSERT_TRUE(prompt && text && cursor);
    EXPECT_FLOAT_EQ(prompt->x, 2);
    EXPECT_FLOAT_EQ(prompt->y, 266);
    EXPECT_FLOAT_EQ(text->x, 22); // "> " is 20 wide
    // 2 for the margin, 20 for the prompt and 2 x 10 for "ab" give 42.
    EXPECT_FLOAT_EQ(cursor->x, 42);
    EXPECT_FLOAT_EQ(cursor->y, 266);

    // typeText has already drawn twice, so the modes are emptied to leave those of this one paint.
    // The last one expected is 0, the mode the panel leaves behind.
    canvas.clearJournal();
    console->paint(&canvas);
    EXPECT_EQ(canvas.modes, (std::vector<int>{3, 0}));
}

TEST_F(ConsoleLayer, EnterEchoesTheLineAndTheInterpretersAnswer)
{
    open();
    typeText("bad");
    type({press(QelKey::Enter, u'\r')});
    typeText("good");
    // The first Enter runs "good"; the second finds an empty command line and runs that too, which
    // gives the "" among the interpreter's lines and the bare "> " in the history.
    type({press(QelKey::Enter, u'\r'), press(QelKey::Enter, u'\r')});
    EXPECT_EQ(interpreter->lines, (std::vector<std::string>{"bad", "good", ""}));
    // Only an answer that is not empty adds an "Error: " line, so "good" leaves nothing but its
    // echo.
    EXPECT_EQ(history(), (std::vector<std::string>{"> bad", "Error: boom", "> good", "> "}));
    EXPECT_EQ(commandText(), "");
    // The history is drawn upwards from above the command line (after the
    // overlay, which shows the same recent lines).
    const std::optional<DrawnText> newest = canvas.findLast("> ");
    ASSERT_TRUE(newest);
    EXPECT_FLOAT_EQ(newest->x, 2);
    // 246, one line height of 20 above the command line at 266.
    EXPECT_FLOAT_EQ(newest->y, 288 - 2 - 40);
}

TEST_F(ConsoleLayer, WithoutAnInterpreterEveryLineIsAnError)
{
    // executeLine is called directly, without opening the panel or sending keys; the echo is still
    // written before the error.
    CConsole plain(&app, nullptr);
    plain.executeLine(CQelString(u"help"));
    LineCollector collector;
    plain.getDataConsole()->drawLines(&collector, 10, 0, true);
    EXPECT_EQ(collector.lines, (std::vector<std::string>{"> help", "Error: No command interpreter is loaded"}));
}

TEST_F(ConsoleLayer, CommandOutputReachesTheHistoryThroughTheHook)
{
    open();
    ASSERT_NE(interpreter->hook, nullptr);
    // The hook gives output only: a command that asks for a line gets an empty one at once.
    EXPECT_EQ(interpreter->hook->readLine(), CQelString());
    typeText("print");
    type({press(QelKey::Enter, u'\r')});
    EXPECT_EQ(history(), (std::vector<std::string>{"> print", "out 42"}));
}

TEST_F(ConsoleLayer, EditingKeys)
{
    // Each case lists the keys of one frame, then the text and cursor index expected. For "left
    // and backspace", "abc" leaves the cursor at 3, Left moves it to 2, and Backspace removes the
    // b, giving "ac" with the cursor at 1. Backspace and Delete carry the characters 8 and 127,
    // which must not end up in the text.
    struct Case {
        const char* name;
        std::vector<TKeyEvent> keys;
        const char* text;
        int cursor;
    } cases[] = {
        {"home then insert", {typed('a'), typed('b'), press(QelKey::Home), typed('x')}, "xab", 1},
        {"end", {typed('a'), typed('b'), press(QelKey::Home), press(QelKey::End), typed('c')}, "abc", 3},
        {"left and backspace", {typed('a'), typed('b'), typed('c'), press(QelKey::Left), press(QelKey::Backspace, 8)}, "ac", 1},
        {"delete at cursor", {typed('a'), typed('b'), typed('c'), press(QelKey::Home), press(QelKey::Delete, 127)}, "bc", 0},
        {"left stops at 0", {typed('a'), press(QelKey::Left), press(QelKey::Left), typed('z')}, "za", 1},
        {"right stops at the end", {typed('a'), press(QelKey::Home), press(QelKey::Right), press(QelKey::Right), typed('z')}, "az", 2},
        {"backspace at 0", {press(QelKey::Backspace, 8)}, "", 0},
        {"up and down change nothing", {typed('a'), press(QelKey::Up), press(QelKey::Down)}, "a", 1},
        {"tab is inserted", {press(QelKey::Tab, u'\t')}, "\t", 1},
        {"keys without a character", {press(QelKey::function(3)), press(QelKey::ShiftLeft)}, "", 0},
        {"line feed and carriage return", {press(-1, 10), press(-1, 13)}, "", 0},
        {"key up is skipped", {TKeyEvent{u'q', QelKey::letter('q'), 0}}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh console keeps text from running over into the next case. The new one is built
        // before the old one is destroyed, so for a moment both share the interpreter.
        console = std::make_unique<CConsole>(&app, interpreter.get());
        open();
        type(c.keys);
        EXPECT_EQ(commandText(), c.text);
        EXPECT_EQ(console->getCommandLine()->getCursor(), c.cursor);
    }
}

TEST_F(ConsoleLayer, CommandLineHoldsAtMost1023Characters)
{
    open();
    for (int i = 0; i < 40; ++i)
        typeText(std::string(30, 'k'));
    // 40 x 30 = 1200 characters are sent. After 34 rounds the line holds 1020, the next round adds
    // three, and the rest are dropped.
    EXPECT_EQ(console->getCommandLine()->getLength(), 1023);
}

TEST_F(ConsoleLayer, KeysAreLeftAloneWhileHiddenOrClosing)
{
    headless->postKeyEvent(typed('a'));
    headless->processEvents();
    console->drawConsole(&canvas); // hidden
    EXPECT_TRUE(headless->getKeyboard(0)->hasEvents());
    EXPECT_FALSE(canvas.find("_")); // no panel

    // Opening draws nothing, so the key posted above is still waiting in the queue and serves for
    // the closing check as well.
    open();
    console->deactivate(); // fading out, still drawn
    console->drawConsole(&canvas);
    EXPECT_TRUE(headless->getKeyboard(0)->hasEvents());
    EXPECT_TRUE(canvas.find("_"));
    EXPECT_EQ(commandText(), "");
}

TEST_F(ConsoleLayer, LongLineScrollsToKeepTheCursorInsideAndHomeScrollsBack)
{
    open();
    for (int i = 0; i < 5; ++i)
        typeText(std::string(30, 'w')); // cursor at 1500 after the fifth
    // 640: the view is 960 wide and the scroll keeps 100 units free to the right of the cursor.
    EXPECT_EQ(console->getScroll(), 1500 - 960 + 100);
    const std::optional<DrawnText> cursor = canvas.find("_");
    ASSERT_TRUE(cursor);
    EXPECT_FLOAT_EQ(cursor->x, 1500 + 20 + 2 - 640);
    // Home puts the cursor at 0 and the scroll follows it. The prompt scrolls along with the text,
    // so it is back at its margin of 2.
    type({press(QelKey::Home)});
    EXPECT_EQ(console->getScroll(), 0);
    EXPECT_FLOAT_EQ(canvas.find(">")->x, 2);
}

TEST_F(ConsoleLayer, OverlayShowsRecentOutputAtItsPlace)
{
    CDataConsoleStream* stream = console->getStream();
    ASSERT_EQ(getConsoleStream(), stream);
    ASSERT_EQ(getConsole(), console.get());
    stream->writeString(CQelString(u"note\n")); // kind 3: centred below the middle
    // The kind holds for all later writes until it is set again. The first line was written before
    // any call and so shows the default.
    stream->setKind(1);
    stream->writeString(CQelString(u"left\n"));
    stream->setKind(2);
    stream->writeString(CQelString(u"right\n"));
    stream->setKind(4);
    stream->writeString(CQelString(u"dev\n"));
    console->drawConsole(&canvas); // hidden: the overlay only
    ASSERT_TRUE(canvas.find("note"));
    // "note" is 4 x 10 = 40 wide, so centring on 480 starts it half of that further left, at 460.
    EXPECT_FLOAT_EQ(canvas.find("note")->x, 480 - 20);
    EXPECT_FLOAT_EQ(canvas.find("note")->y, 360 + 200);
    ASSERT_TRUE(canvas.find("left"));
    EXPECT_FLOAT_EQ(canvas.find("left")->x, 0);
    EXPECT_FLOAT_EQ(canvas.find("left")->y, 0);
    ASSERT_TRUE(canvas.find("right"));
    // Flush with the right edge: "right" is 50 wide and starts at 910.
    EXPECT_FLOAT_EQ(canvas.find("right")->x, 960 - 50);
    EXPECT_FALSE(canvas.find("dev")); // kind 4 needs show-all
    // The count also shows that a hidden console draws neither prompt nor cursor.
    EXPECT_EQ(canvas.texts().size(), 3u);

    // Still kind 4, from the last setKind above.
    stream->writeString(CQelString(u"dev2\n"));
    console->setShowAllLines(true);
    canvas.clearJournal();
    console->drawConsole(&canvas);
    ASSERT_TRUE(canvas.find("dev2"));
    EXPECT_FLOAT_EQ(canvas.find("dev2")->x, 160);
    canvas.clearJournal();
    console->drawConsole(&canvas);
    EXPECT_FALSE(canvas.find("dev2")); // shown for one frame
    EXPECT_TRUE(canvas.find("note"));
}

// What the open console showed as recent output (the typed line, its
// answer) leaves the overlay when the console closes; the history keeps it,
// and output written after the close shows as before.
TEST_F(ConsoleLayer, ClosingTakesTheRecentEchoOffTheOverlay)
{
    open();
    typeText("good");
    type({press(QelKey::Enter, u'\r')});
    canvas.clearJournal();
    console->drawConsole(&canvas);
    ASSERT_TRUE(canvas.find("> good"));
    console->deactivate();
    // One step of 0.5 finishes the fade-out. Right after deactivate() the panel is still drawn and
    // the state is not yet hidden.
    console->think(0.5);
    ASSERT_EQ(console->getState(), CAppLayer::StateHidden);
    canvas.clearJournal();
    console->drawConsole(&canvas);
    EXPECT_FALSE(canvas.find("> good")) << "the echo stays over the next layer";
    EXPECT_EQ(history(), (std::vector<std::string>{"> good"}));
    console->getStream()->writeString(CQelString(u"later\n"));
    canvas.clearJournal();
    console->drawConsole(&canvas);
    EXPECT_TRUE(canvas.find("later"));
}

#ifdef ORB_GAME_DIR
TEST_F(ConsoleLayer, BackgroundSlidesDownWithThePanel)
{
    ASSERT_NE(CFileSystem::getInstance()->addArchive(fromUtf8(ORB_GAME_DIR), CQelString(u"filesystem")), nullptr);
    auto* window = dynamic_cast<CHeadlessScreen*>(headless->getDefaultScreen());
    ASSERT_NE(window, nullptr);
    window->createWindow(960, 720, 24, false, false, false, nullptr);
    // The window gets a pointer to a member of the fixture. That holds because TearDown destroys
    // the platform before the members go.
    window->getWindow()->setCanvas(&canvas);
    app.attachComputer();
    // The application's render window is made by createRenderWindow.
    app.createRenderWindow();
    window->getWindow()->setCanvas(&canvas);
    console->init();
    console->activate();
    // Half of the 0.5 fade gives half of the full 0.4, so the panel is 0.2 x 720 = 144 high.
    console->think(0.25); // half way: f = 0.2
    console->drawConsole(&canvas);
    ASSERT_EQ(canvas.pictures().size(), 1u);
    // consolebg.jpg is 512 x 256: the lower trunc(0.2 x 256) rows over a 144-high panel.
    EXPECT_EQ(canvas.pictures()[0].source, CRect(0, 256 - 51, 512, 256));
    EXPECT_EQ(canvas.pictures()[0].destination, CRect(0, 0, 960, 144));
    console->think(0.25);
    canvas.clearJournal();
    console->drawConsole(&canvas);
    ASSERT_EQ(canvas.pictures().size(), 1u);
    // Fully open, f = 0.4: 0.4 x 256 = 102.4 is cut to 102 rows, stretched over 0.4 x 720 = 288.
    // The source grows from its top edge while the bottom stays at 256, which makes the picture
    // slide down.
    EXPECT_EQ(canvas.pictures()[0].source, CRect(0, 256 - 102, 512, 256));
    EXPECT_EQ(canvas.pictures()[0].destination, CRect(0, 0, 960, 288));
    console->exit();
    canvas.clearJournal();
    console->drawConsole(&canvas); // after exit: no command line, nothing breaks
    EXPECT_FALSE(canvas.find("_"));
}
#endif

TEST_F(ConsoleLayer, DestroyedConsoleLeavesNoGlobalsBehind)
{
    EXPECT_EQ(console->getClassName(), CQelString(u"CConsole"));
    EXPECT_DOUBLE_EQ(console->getFadeInTime(), 0.5);
    // TearDown resets the pointer again, which does nothing once it is empty.
    console.reset();
    EXPECT_EQ(getConsole(), nullptr);
    EXPECT_EQ(getConsoleStream(), nullptr);
    // The interpreter outlives the console here, so a hook left set would point at a destroyed
    // object and "print" would write through it.
    EXPECT_EQ(interpreter->hook, nullptr);
}
