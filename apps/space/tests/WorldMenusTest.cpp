// The world menus of the start screen in the started application: the
// seed descriptions and the copy of a pregenerated world into the user map
// folder (names, refusals, clean failures, the loading page), and the list
// of worlds to load with their sizes and previews; the start of the copied
// world and what the server then learns.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "GUILayer.h"
#include "GameApplication.h"
#include "bitmap/QelBitmap.h"
#include "canvas/RecordingCanvas.h"
#include "control/CheckBox.h"
#include "control/Edit.h"
#include "control/Label.h"
#include "control/ListBox.h"
#include "control/Button.h"
#include "core/LogCapture.h"
#include "desktop/Desktop.h"
#include "font/FixedTestFont.h"
#include "form/Form.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestWindow.h"
#include "e2e/ScreenCheck.h"
#include "io/FolderMountScope.h"
#include "io/XmlDocument.h"
#include "menu/LoadOstrel.h"
#include "menu/OstrelCreate.h"
#include "menu/SeedWorlds.h"
#include "menu/SmallDialogs.h"
#include "platform/HeadlessPlatform.h"
#include "support/GameStartFixture.h"
#include "support/RecordingGame.h"
#include "support/RecordingGameLayer.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"
#include "voxel/world/WorldInfo.h"

namespace fs = std::filesystem;

namespace {

TEST(SeedNames, SafeFileNamesAndSeedNumbers)
{
    EXPECT_EQ(toUtf8(makeSafeFileName(CQelString(u"My World!"))), "My_World_");
    EXPECT_EQ(toUtf8(makeSafeFileName(CQelString(u"Welt \u00e4"))), "Welt__");
    EXPECT_EQ(toUtf8(makeSafeFileName(CQelString())), "");
    const struct {
        const char16_t* text;
        uint16_t number;
    } seeds[] = {{u"", 0}, {u"123", 123}, {u"65537", 1}, {u"99999999999", 65535}, {u"ab", 97 + (98 << 8)},
                 {u"a", 97}, {u"12a", 49 + (50 << 8) + 97}};
    for (const auto& s : seeds)
        EXPECT_EQ(seedNumberFromText(CQelString(s.text)), s.number) << toUtf8(CQelString(s.text));
    for (const char16_t* name : {u"pre", u"sub/pre"})
        EXPECT_TRUE(isRelativeContentName(CQelString(name)));
    for (const char16_t* name : {u"", u"/pre", u"../pre", u"a/../../b", u"c:pre", u"\\pre", u"a\\..\\b"})
        EXPECT_FALSE(isRelativeContentName(CQelString(name))) << toUtf8(CQelString(name));
}

TEST(SeedNames, DescriptionsTakeTheirDefaultsAndDropBadEntries)
{
    qel_refptr<CXMLDocument> doc(new CXMLDocument());
    ASSERT_EQ(doc->loadFromText("<seeds><seed seed=' 7 '>Line one\nLine two<predefined mapname='a' worldsize='4'/>"
                                "<predefined mapname='b'/><predefined worldsize='4'/><predefined mapname='c' worldsize='4x'/>"
                                "<predefined mapname='../out' worldsize='4'/></seed>"
                                "<other/><seed name='Hills' bitmapprefix='hl'/></seeds>"),
              0);
    CSeedList seeds;
    readSeedDescriptions(doc->getRoot(), seeds);
    ASSERT_EQ(seeds.size(), 2u);
    EXPECT_EQ(toUtf8(seeds[0]->name), "unknown name");
    EXPECT_EQ(toUtf8(seeds[0]->seed), "7");
    EXPECT_EQ(toUtf8(seeds[0]->bitmapprefix), "unknown name");
    // The XML reader folds the white space of element text.
    EXPECT_EQ(toUtf8(seeds[0]->text), "Line one Line two");
    ASSERT_EQ(seeds[0]->predefined.size(), 1u);
    EXPECT_EQ(toUtf8(seeds[0]->predefined[0]->mapname), "a");
    EXPECT_EQ(toUtf8(seeds[1]->bitmapprefix), "hl");
    EXPECT_EQ(searchPredefined(seeds, CQelString(u"7"), 4), seeds[0]->predefined[0].get());
    EXPECT_EQ(searchPredefined(seeds, CQelString(u"7"), 5), nullptr);
}

// The application started on a recording canvas, with a game folder of
// the test's own that holds the seeds and one pregenerated world.
class WorldMenus : public spacetest::GameStartFixture {
protected:
    void SetUp() override
    {
        GameStartFixture::SetUp();
        game = dir / "game";
        fs::create_directories(game / "seeds" / "pre.ozemap_ozeterrain");
        // Sorted before the game folder's own seed file, so its seed "0" is found first.
        std::ofstream(game / "seeds" / "aatest.xml")
            << "<seeds><seed name='Start' seed='0'><predefined mapname='pre' worldsize='4'/></seed></seeds>";
        SWorldSettings settings;
        settings.worldName = CQelString(u"Pregenerated");
        ASSERT_EQ(writeWorldInfoDocument(fromUtf8((game / "seeds" / "pre.ozemap").string()), settings), kWorldInfoOk);
        for (const char* name : {"0_0.ozeterr", "0_1.ozeterr", "far.info", "map.jpg", "notes.txt"})
            std::ofstream(game / "seeds" / "pre.ozemap_ozeterrain" / name) << "data of " << name;
    }
    void run(const std::function<void(CGameApplication&, CGUILayer&)>& test)
    {
        canvas = new testsupport::RecordingCanvas(800, 600);
        canvas->Font()->setName(testsupport::kFixedTestFontName);
        runOn(canvas.get(), test);
    }
    // The same on a canvas of the test's.
    void runOn(CQelCanvas* screen, const std::function<void(CGameApplication&, CGUILayer&)>& test)
    {
        startAndEnd({}, [&](CGameApplication& app) {
            testsupport::FolderMountScope seeds(game.string());
            ASSERT_TRUE(seeds.mounted());
            app.m_gamepath = fromUtf8(game.string() + "/");
            CGUILayer* gui = app.getGUILayer();
            gui->setCanvas(screen);
            gui->buildStartScreen();
            maps = toUtf8(app.m_usermappath);
            test(app, *gui);
        });
    }
    static std::string messageLine(CGUILayer& gui, int n)
    {
        return gui.getMessageBox()->isShown() ? toUtf8(gui.getMessageBox()->getLabel(n)->getText()) : "";
    }

    fs::path game;
    std::string maps;
    testsupport::FixedTestFontInstall font;
    qel_refptr<testsupport::RecordingCanvas> canvas;
};

TEST_F(WorldMenus, TheSeedFormProposesAFreeName)
{
    run([&](CGameApplication&, CGUILayer& gui) {
        COstrelCreate* create = gui.getOstrelCreate();
        ASSERT_NE(create, nullptr);
        EXPECT_FALSE(create->isShown()) << "built hidden";
        bool handled = false;
        gui.receiveEvent(gui.findButton(CQelString(u"Create World")), 0, 0, nullptr, &handled);
        EXPECT_TRUE(create->isShown());
        // Its own caption: the height-map form is the one "from Heightmap".
        EXPECT_EQ(toUtf8(create->getForm()->getCaption()), "Create New World");
        EXPECT_EQ(toUtf8(create->getMapNameEdit()->getCaption()), "NewWorld1");
        EXPECT_EQ(toUtf8(create->getPlayerNameEdit()->getCaption()), "Tovak");
        // The test's seed, then the game folder's own.
        ASSERT_EQ(create->getSeeds().size(), 2u);
        EXPECT_EQ(toUtf8(create->getSeeds()[0]->name), "Start");
        std::ofstream(maps + "/NewWorld1.ozemap") << "x";
        std::ofstream(maps + "/NewWorld2.ozemap") << "x";
        create->show();
        EXPECT_EQ(toUtf8(create->getMapNameEdit()->getCaption()), "NewWorld3");
        const CIntRect form = create->getForm()->getWindowRect();
        EXPECT_EQ(form.width(), 677);
        EXPECT_EQ(form.height(), 364);
    });
}

TEST_F(WorldMenus, TheSeedFormsNameEditsShowAWholeLineOfText)
{
    run([&](CGameApplication&, CGUILayer& gui) {
        bool handled = false;
        gui.receiveEvent(gui.findButton(CQelString(u"Create World")), 0, 0, nullptr, &handled);
        COstrelCreate* create = gui.getOstrelCreate();
        ASSERT_TRUE(create->isShown());
        // The start screen's desktop draws on the recording canvas; the form
        // fades in, so the last of a few frames draws it whole.
        auto* screen = dynamic_cast<testsupport::RecordingCanvas*>(gui.getDesktop()->getCanvas());
        ASSERT_NE(screen, nullptr);
        for (int frame = 0; frame < 4; ++frame) {
            screen->clearJournal();
            gui.getDesktop()->paint(0.5);
        }
        for (CEEdit* edit : {create->getMapNameEdit(), create->getPlayerNameEdit()}) {
            const std::string caption = toUtf8(edit->getCaption());
            SCOPED_TRACE(caption);
            // The window pushed last before the caption was drawn clips it.
            CRect window;
            const testsupport::Record* text = nullptr;
            for (const testsupport::Record& r : screen->journal().records) {
                if (r.kind == testsupport::Record::PushWindow)
                    window = r.destination;
                if (r.kind == testsupport::Record::Text && r.text == caption) {
                    text = &r;
                    break;
                }
            }
            ASSERT_NE(text, nullptr);
            const float previous = screen->Font()->getSize();
            screen->Font()->setSize(text->fontSize);
            const float line = screen->TextHeight();
            screen->Font()->setSize(previous);
            const CIntRect field = edit->getWindowRect();
            EXPECT_GE(window.m_max.y - window.m_min.y - text->points[0].y, line)
                << "the caption is cut off below; window " << window.m_min.y << ".." << window.m_max.y;
            EXPECT_GE(window.m_min.y, field.m_min.y);
            EXPECT_LE(window.m_max.y, field.m_max.y);
        }
    });
}

// The preview box shows the seed Start copies: without preview images of
// its own, its pregenerated world's far-view map, tile by tile (pictures made
// by ImageMagick), as squares in the box's middle, x across and z up as on
// the world map (the rows the other way round met at a seam); only the
// segments of the world, not the grey ones the far view writes around it.
TEST_F(WorldMenus, TheSeedFormsPreviewShowsTheSeedWorldsMap)
{
    const fs::path terrain = game / "seeds" / "pre.ozemap_ozeterrain";
    const struct {
        const char* file;
        const char* colour;
        float r, g, b;
    } tiles[] = {{"fardatan1xp0_map.jpg", "#ff0000", 1, 0, 0}, {"fardatap0xp0_map.jpg", "#00ff00", 0, 1, 0},
                 {"fardatan1xp1_map.jpg", "#0000ff", 0, 0, 1}, {"fardatap0xp1_map.jpg", "#ffffff", 1, 1, 1}};
    for (const auto& t : tiles) {
        const testsupport::ProgramRun made = testsupport::runProcess(
            {"convert", "-size", "32x32", std::string("xc:") + t.colour, (terrain / t.file).string()});
        ASSERT_TRUE(made.exited && made.exitStatus == 0) << made.output;
    }
    // The far view's grey segments around the world (16 columns each side:
    // segments -2 .. 1) are left out.
    for (const char* outside : {"fardatap2xp0_map.jpg", "fardatan3xp1_map.jpg", "fardatap0xn3_map.jpg"}) {
        const testsupport::ProgramRun made =
            testsupport::runProcess({"convert", "-size", "32x32", "xc:#999999", (terrain / outside).string()});
        ASSERT_TRUE(made.exited && made.exitStatus == 0) << made.output;
    }
    run([&](CGameApplication&, CGUILayer& gui) {
        bool handled = false;
        gui.receiveEvent(gui.findButton(CQelString(u"Create World")), 0, 0, nullptr, &handled);
        COstrelCreate* create = gui.getOstrelCreate();
        ASSERT_TRUE(create->isShown());
        ASSERT_NE(create->getCurrentSeed(), nullptr);
        EXPECT_EQ(toUtf8(create->getCurrentSeed()->name), "Start");
        auto* screen = dynamic_cast<testsupport::RecordingCanvas*>(gui.getDesktop()->getCanvas());
        ASSERT_NE(screen, nullptr);
        for (int frame = 0; frame < 4; ++frame) {
            screen->clearJournal();
            gui.getDesktop()->paint(0.5);
        }
        // The stretches of the map's pictures, in the order of z, then x:
        // z 0 is the lower row, z 1 the upper.
        std::vector<const testsupport::Record*> drawn;
        for (const testsupport::Record& r : screen->journal().records)
            if (r.kind == testsupport::Record::Stretch && r.source == CRect(0, 0, 32, 32) &&
                r.destination.m_max.x - r.destination.m_min.x >= 100)
                drawn.push_back(&r);
        ASSERT_EQ(drawn.size(), 4u) << "the preview box shows no map";
        // Squares of 120 (the box's 240 high over two rows), centred in its 427.
        const float left = std::floor((427.0f - 240.0f) / 2);
        const CRect cells[] = {{left, 120, left + 120, 240},
                               {left + 120, 120, left + 240, 240},
                               {left, 0, left + 120, 120},
                               {left + 120, 0, left + 240, 120}};
        for (size_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(tiles[k].file);
            EXPECT_EQ(drawn[k]->destination, cells[k]);
            // The picture's own middle pixel: the tile's colour.
            Array2D<CVector4> pixels;
            drawn[k]->bitmap->getAsArrayVec(pixels, nullptr);
            ASSERT_EQ(pixels.width(), 32);
            const CVector4 middle = pixels.get(16, 16);
            EXPECT_NEAR(middle.x, tiles[k].r, 0.05f);
            EXPECT_NEAR(middle.y, tiles[k].g, 0.05f);
            EXPECT_NEAR(middle.z, tiles[k].b, 0.05f);
        }
    });
}

TEST_F(WorldMenus, ASeedFormWithoutAMatchingSeedWorldSaysSoAndMakesNothing)
{
    run([&](CGameApplication&, CGUILayer& gui) {
        COstrelCreate* create = gui.getOstrelCreate();
        create->show();
        // Every pregenerated world of another size, as a description with
        // worldsize="99999999999" gives.
        for (const auto& seed : create->getSeeds())
            for (const auto& predefined : seed->predefined)
                predefined->worldsize = 65535;
        const auto before = std::distance(fs::directory_iterator(maps), fs::directory_iterator());
        EXPECT_FALSE(create->createWorld());
        const std::string shown = messageLine(gui, 0) + " " + messageLine(gui, 1);
        EXPECT_EQ(shown.rfind("No pregenerated world of this seed", 0), 0u) << shown;
        EXPECT_NE(shown.find("Nothing was created."), std::string::npos) << shown;
        EXPECT_EQ(std::distance(fs::directory_iterator(maps), fs::directory_iterator()), before);
        EXPECT_TRUE(create->isShown());
    });
}

TEST_F(WorldMenus, SeveralWorldsThatCannotBeReadAreToldInOneLine)
{
    run([&](CGameApplication&, CGUILayer& gui) {
        // Damaged copies of a document the project's writer made.
        SWorldSettings settings;
        const std::string good = maps + "/Good.ozemap";
        ASSERT_EQ(writeWorldInfoDocument(fromUtf8(good), settings), kWorldInfoOk);
        const std::string bytes = testsupport::readFile(good);
        std::ofstream(maps + "/Cut.ozemap") << bytes.substr(0, bytes.size() / 2);
        std::string meter = bytes;
        meter.replace(meter.find("meter=\"4\""), 9, "meter=\"1e30\"");
        std::ofstream(maps + "/Meter.ozemap") << meter;
        std::ofstream(maps + "/Empty.ozemap");
        bool handled = false;
        gui.receiveEvent(gui.findButton(CQelString(u"Load World")), 0, 0, nullptr, &handled);
        EXPECT_EQ(gui.getLoadOstrel()->getWorldList()->getItemCount(), 1);
        EXPECT_EQ(messageLine(gui, 0) + " " + messageLine(gui, 1),
                  "3 worlds could not be read: see the log. Their files are kept as they are. ");
        EXPECT_EQ(testsupport::readFile(maps + "/Meter.ozemap"), meter);
    });
}

// The same on the OpenGL test window.
class GLWorldMenus : public WorldMenus {
protected:
    void SetUp() override
    {
        WorldMenus::SetUp();
        ASSERT_EQ(testsupport::openGLTestContext(), "") << "no OpenGL context (is a display running?)";
        testsupport::resetGLTestState();
    }
    // The RGBA pixels of the area, rows from the bottom, after a few frames
    // of the start screen's desktop.
    static std::vector<uint8_t> paintedPixels(CGLCanvas* screen, CGUILayer& gui, const CIntRect& area)
    {
        for (int frame = 0; frame < 6; ++frame) {
            glDisable(GL_SCISSOR_TEST);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            screen->setDrawMode(3);
            gui.getDesktop()->paint(0.5);
            screen->flushBatch();
        }
        glFinish();
        const int w = area.width(), h = area.height();
        std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(area.m_min.x, testsupport::kGLTestHeight - area.m_min.y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
        return pixels;
    }
};

// A world that cannot be read is told as the world list opens, so the box
// is shown before the list: it stands in front of the list all the same,
// each of its pixels as it is with the list hidden.
TEST_F(GLWorldMenus, TheMessageBoxStandsInFrontOfTheWorldList)
{
    qel_refptr<CGLCanvas> screen = testsupport::makeGLTestCanvas();
    runOn(screen.get(), [&](CGameApplication&, CGUILayer& gui) {
        std::ofstream(maps + "/Empty.ozemap");
        bool handled = false;
        gui.receiveEvent(gui.findButton(CQelString(u"Load World")), 0, 0, nullptr, &handled);
        CEForm* list = gui.getLoadOstrel()->getForm();
        CEForm* box = gui.getMessageBox()->getForm();
        ASSERT_TRUE(list && list->isVisible());
        ASSERT_TRUE(box && box->isVisible());
        const CIntRect r = box->getWindowRect();
        const CIntRect l = list->getWindowRect();
        ASSERT_TRUE(l.contains(r.m_min) && l.contains(r.m_max)) << "the list lies under the whole box";
        const int w = r.width() - 4, h = r.height() - 4;
        const CIntRect inner(r.m_min.x + 2, r.m_min.y + 2, r.m_max.x - 2, r.m_max.y - 2);
        auto boxPixels = [&] { return paintedPixels(screen.get(), gui, inner); };
        const std::vector<uint8_t> over = boxPixels();
        gui.getLoadOstrel()->hide();
        ASSERT_TRUE(box->isVisible());
        const std::vector<uint8_t> alone = boxPixels();
        int differing = 0;
        for (size_t i = 0; i < over.size(); i += 4)
            differing += std::abs(over[i] - alone[i]) + std::abs(over[i + 1] - alone[i + 1]) +
                             std::abs(over[i + 2] - alone[i + 2]) >
                         24;
        EXPECT_LT(testsupport::reportMeasure("message box pixels changed by the list", double(differing) / (w * h),
                                             0.01),
                  0.01);
    });
    for (const std::string& e : orb::gl::takeGLErrors())
        ADD_FAILURE() << "OpenGL error: " << e;
}

// The box over the black world list is told apart from it: a light frame
// runs round its edge, and its ground inside is lighter than the list's
// around it (its white text stays far brighter than that ground; the test
// window's canvas draws no text).
TEST_F(GLWorldMenus, TheMessageBoxIsFramedAndLighterThanTheBlackListUnderIt)
{
    qel_refptr<CGLCanvas> screen = testsupport::makeGLTestCanvas();
    runOn(screen.get(), [&](CGameApplication&, CGUILayer& gui) {
        std::ofstream(maps + "/Empty.ozemap");
        bool handled = false;
        gui.receiveEvent(gui.findButton(CQelString(u"Load World")), 0, 0, nullptr, &handled);
        CEForm* box = gui.getMessageBox()->getForm();
        ASSERT_TRUE(box && box->isVisible());
        const CIntRect r = box->getWindowRect();
        // The box and a margin of 8 pixels of the list round it.
        const CIntRect area(r.m_min.x - 8, r.m_min.y - 8, r.m_max.x + 8, r.m_max.y + 8);
        const std::vector<uint8_t> pixels = paintedPixels(screen.get(), gui, area);
        const int w = area.width(), h = area.height();
        // Grey of the pixel at (x, y) of the area, y from its top.
        auto grey = [&](int x, int y) {
            const size_t i = (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4;
            return (int(pixels[i]) + pixels[i + 1] + pixels[i + 2]) / 3;
        };
        const int bw = r.width(), bh = r.height();
        int frame = 0, frameCount = 0, outside = 0, outsideCount = 0;
        for (int x = 8; x < 8 + bw; ++x)
            for (int y : {8, 9, 8 + bh - 2, 8 + bh - 1}) {
                frame += grey(x, y);
                ++frameCount;
            }
        for (int y = 8; y < 8 + bh; ++y)
            for (int x : {8, 9, 8 + bw - 2, 8 + bw - 1}) {
                frame += grey(x, y);
                ++frameCount;
            }
        for (int x = 0; x < w; ++x)
            for (int y : {1, 2, h - 3, h - 2}) {
                outside += grey(x, y);
                ++outsideCount;
            }
        // The ground: the box's right part, clear of its text and button.
        int ground = 0, groundCount = 0;
        for (int y = 8 + bh - 30; y < 8 + bh - 10; ++y)
            for (int x = 8 + bw - 60; x < 8 + bw - 10; ++x) {
                ground += grey(x, y);
                ++groundCount;
            }
        const double frameMean = double(frame) / frameCount, outsideMean = double(outside) / outsideCount,
                     groundMean = double(ground) / groundCount;
        EXPECT_GT(testsupport::reportMeasure("message box frame grey", frameMean, 150), 150);
        EXPECT_LT(testsupport::reportMeasure("list grey round the box", outsideMean, 30), 30);
        EXPECT_GT(testsupport::reportMeasure("message box ground grey", groundMean, outsideMean + 20),
                  outsideMean + 20);
    });
    for (const std::string& e : orb::gl::takeGLErrors())
        ADD_FAILURE() << "OpenGL error: " << e;
}

TEST(MessageBoxLines, LongLinesWrapAtTheirBlanksAndShortOnesStayAsTheyAre)
{
    const auto lines = [](const char16_t* text, int columns) {
        std::vector<std::string> out;
        for (const CQelString& l : CMessageBox::wrapLines(CQelString(text), columns))
            out.push_back(toUtf8(l));
        return out;
    };
    EXPECT_EQ(lines(u"one two three four", 9), (std::vector<std::string>{"one two", "three", "four"}));
    EXPECT_EQ(lines(u"short\n kept as it is", 40), (std::vector<std::string>{"short", " kept as it is"}));
    EXPECT_EQ(lines(u"abcdefghijkl x", 5), (std::vector<std::string>{"abcde", "x"}));
    EXPECT_EQ(lines(u"a b c d e f g h", 1).size(), 4u) << "at most the box's lines";
    EXPECT_TRUE(lines(u"", 10).empty());
}

TEST_F(WorldMenus, StartCopiesThePregeneratedWorldUnderTheSafeName)
{
    run([&](CGameApplication&, CGUILayer& gui) {
        COstrelCreate* create = gui.getOstrelCreate();
        create->show();
        create->getMapNameEdit()->setCaption(CQelString(u"My World!"));
        create->getPeacefulBox()->setChecked(true);
        testsupport::LogCapture log;
        // No voxel session can run yet: the copy is made, the start fails
        // and the menus say so.
        EXPECT_FALSE(create->createWorld());
        EXPECT_TRUE(log.contains("searchPredefined with:0, 4"));
        EXPECT_TRUE(log.contains("searchPredefined found:0, 4"));
        const fs::path world = fs::path(maps) / "My_World_.ozemap";
        ASSERT_TRUE(fs::exists(world));
        std::vector<std::string> copied;
        for (const auto& entry : fs::directory_iterator(fs::path(maps) / "My_World_.ozemap_ozeterrain"))
            copied.push_back(entry.path().filename().string());
        std::sort(copied.begin(), copied.end());
        EXPECT_EQ(copied, (std::vector<std::string>{"0_0.ozeterr", "0_1.ozeterr", "far.info", "map.jpg"}));
        // Python's XML parser reads the typed name back.
        const testsupport::ProgramRun read = testsupport::runProcess(
            {"python3", "-c",
             "import sys, xml.etree.ElementTree as E\nprint(E.parse(sys.argv[1]).getroot().get('worldname'))",
             world.string()});
        ASSERT_TRUE(read.exited && read.exitStatus == 0) << read.output;
        EXPECT_EQ(read.output, "My World!\n");
        EXPECT_EQ(messageLine(gui, 0), "The game could not be started.");
        EXPECT_EQ(create->getProgressPages(), 0) << "a quick copy shows no loading page";

        // The same name again: refused with two lines, nothing written.
        create->getMapNameEdit()->setCaption(CQelString(u"My World?"));
        EXPECT_FALSE(create->createWorld());
        EXPECT_EQ(messageLine(gui, 0), "A world with the filename 'My_World_' already exists.");
        EXPECT_EQ(messageLine(gui, 1), " Can not create world.");
        EXPECT_TRUE(create->isShown());
    });
}

// With a session that runs (the recording one of the game layer), the copy
// starts as a voxel game and the server gets the typed player name with
// Peaceful as its creative mode.
TEST_F(WorldMenus, TheCopiedWorldStartsAndTheServerLearnsTheNameAndPeaceful)
{
    gametest::Journal journal;
    gametest::RecordingServer server(&journal);
    run([&](CGameApplication& app, CGUILayer& gui) {
        auto* game = spacetest::TestGameLayer::install(app, &server);
        const struct {
            const char* world;
            const char16_t* player;
            bool peaceful;
            const char* told;
        } cases[] = {
                {"Calm", u"Ana", true, "server.setPlayerNameAndMode Ana creative"},
                {"Wild", u"Bo Lind", false, "server.setPlayerNameAndMode Bo Lind normal"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.world);
            COstrelCreate* create = gui.getOstrelCreate();
            create->show();
            create->getMapNameEdit()->setCaption(fromUtf8(c.world));
            create->getPlayerNameEdit()->setCaption(CQelString(c.player));
            create->getPeacefulBox()->setChecked(c.peaceful);
            journal.clear();
            EXPECT_TRUE(create->createWorld());
            ASSERT_NE(game->session, nullptr);
            EXPECT_EQ(game->session->log.back(), "voxel " + maps + "/" + c.world + ".ozemap");
            EXPECT_EQ(spacetest::launchArguments(*game), maps + "/" + c.world + ".ozemap true false localhost voxel none");
            EXPECT_EQ(journal, (gametest::Journal{c.told}));
            EXPECT_FALSE(create->isShown());
            EXPECT_FALSE(gui.getMessageBox()->isShown());
        }
        game->endGame();
    });
}

TEST_F(WorldMenus, ASlowCopyShowsTheLoadingPage)
{
    run([&](CGameApplication&, CGUILayer& gui) {
        COstrelCreate* create = gui.getOstrelCreate();
        double now = 0.0;
        create->setClock([&] { return now += 0.15; });
        create->show();
        create->getMapNameEdit()->setCaption(CQelString(u"Slow"));
        create->createWorld();
        // Readings 0.15 apart: every second file passes the 0.2 s mark.
        EXPECT_EQ(create->getProgressPages(), 2);
    });
}

TEST_F(WorldMenus, RefusedStartsLeaveNothingBehind)
{
    run([&](CGameApplication& app, CGUILayer& gui) {
        COstrelCreate* create = gui.getOstrelCreate();
        create->show();
        // An empty name would be the file ".ozemap".
        create->getMapNameEdit()->setCaption(CQelString());
        EXPECT_FALSE(create->createWorld());
        EXPECT_EQ(messageLine(gui, 0), "Please enter a name for the new world.");
        EXPECT_FALSE(fs::exists(fs::path(maps) / ".ozemap"));
        // A name the file system cannot hold in the terrain folder's name
        // (240 letters and "_ozeterrain") is refused for its length.
        create->getMapNameEdit()->setCaption(fromUtf8(std::string(240, 'L')));
        EXPECT_FALSE(create->createWorld());
        EXPECT_EQ(messageLine(gui, 0), "This name is too long for the world's files (at most 200 letters).");
        EXPECT_TRUE(fs::is_empty(fs::path(maps))) << "nothing made";
        // A terrain folder without its document is not written over.
        fs::create_directories(fs::path(maps) / "Old.ozemap_ozeterrain");
        std::ofstream(fs::path(maps) / "Old.ozemap_ozeterrain" / "0_0.ozeterr") << "old";
        create->getMapNameEdit()->setCaption(CQelString(u"Old"));
        EXPECT_FALSE(create->createWorld());
        EXPECT_FALSE(fs::exists(fs::path(maps) / "Old.ozemap"));
        EXPECT_TRUE(fs::exists(fs::path(maps) / "Old.ozemap_ozeterrain" / "0_0.ozeterr"));
        // A pregenerated world whose description does not read.
        std::ofstream(game / "seeds" / "pre.ozemap") << "<broken";
        create->getMapNameEdit()->setCaption(CQelString(u"Fresh"));
        EXPECT_FALSE(create->createWorld());
        EXPECT_EQ(messageLine(gui, 0), "The pregenerated world could not be read.");
        EXPECT_FALSE(fs::exists(fs::path(maps) / "Fresh.ozemap"));
        EXPECT_FALSE(fs::exists(fs::path(maps) / "Fresh.ozemap_ozeterrain"));
        (void)app;
    });
}

TEST(WorldSizes, SizeTextsIn64Bits)
{
    EXPECT_EQ(toUtf8(worldSizeText(16, 16, 4)), "Size: 1.0 x 1.0 km");
    EXPECT_EQ(toUtf8(worldSizeText(32, 32, 4)), "Size: 2.0 x 2.0 km");
    EXPECT_EQ(toUtf8(worldSizeText(16, 32, 0)), "Size: 1.0 x 2.0 km") << "a meter of 0 counts as 4";
    EXPECT_EQ(toUtf8(worldSizeText(16, 16, -3)), "Size: 1.0 x 1.0 km");
    EXPECT_EQ(toUtf8(worldSizeText(2147483647, 1, 1)), "Size: 549755813.6 x 0.3 km");
    EXPECT_EQ(toUtf8(worldPreviewFile(CQelString(u"/m/Island.ozemap"), 2)), "/m/Island.ozemap_2.jpg");
}

TEST_F(WorldMenus, TheWorldListShowsLoadableWorldsWithSizeAndPreview)
{
    run([&](CGameApplication& app, CGUILayer& gui) {
        auto write = [&](const std::string& file, int halfWidth, const char16_t* name) {
            SWorldSettings settings;
            settings.halfWidth = settings.halfHeight = halfWidth;
            settings.worldName = CQelString(name);
            ASSERT_EQ(writeWorldInfoDocument(fromUtf8(maps + "/" + file), settings), kWorldInfoOk);
        };
        write("Island.ozemap", 16, u"");
        write("Big.ozemap", 32, u"Wide Land");
        write("World.OZEMAP", 16, u"Upper");
        std::ofstream(maps + "/Broken.ozemap") << "<nothing";
        // A preview picture made by ImageMagick.
        const testsupport::ProgramRun made = testsupport::runProcess(
            {"convert", "-size", "64x32", "xc:#3060a0", maps + "/Big.ozemap_1.jpg"});
        ASSERT_TRUE(made.exited && made.exitStatus == 0) << made.output;

        CLoadOstrel* load = gui.getLoadOstrel();
        ASSERT_NE(load, nullptr);
        bool handled = false;
        gui.receiveEvent(gui.findButton(CQelString(u"Load World")), 0, 0, nullptr, &handled);
        ASSERT_TRUE(load->isShown());
        CEListBox* list = load->getWorldList();
        ASSERT_EQ(list->getItemCount(), 2);
        EXPECT_EQ((messageLine(gui, 0) + " " + messageLine(gui, 1)).rfind("The world 'Broken.ozemap' could not be read", 0),
                  0u)
            << messageLine(gui, 0);
        EXPECT_EQ(testsupport::readFile(maps + "/Broken.ozemap"), "<nothing") << "kept as it is";
        EXPECT_EQ(toUtf8(list->getItemText(0)), "Wide Land");
        EXPECT_EQ(toUtf8(list->getItemText(1)), "Island");

        // Load before any click in the list.
        EXPECT_FALSE(load->loadWorld());
        EXPECT_EQ(messageLine(gui, 0), "Please select an existing world.");

        list->setSelectedIndex(1);
        load->selectWorld();
        EXPECT_EQ(toUtf8(load->getSizeLabel()->getText()), "Size: 1.0 x 1.0 km");
        EXPECT_EQ(load->getPreview(), nullptr) << "Island has no preview";
        list->setSelectedIndex(0);
        load->selectWorld();
        EXPECT_EQ(toUtf8(load->getSizeLabel()->getText()), "Size: 2.0 x 2.0 km");
        ASSERT_NE(load->getPreview(), nullptr);
        EXPECT_EQ(load->getPreview()->getWidth(), 64);
        EXPECT_FALSE(load->getNextImageButton()->isVisible()) << "one picture only";
        EXPECT_EQ(toUtf8(load->getWorldPath()), maps + "/Big.ozemap");

        // Load starts the selected world with a session that runs.
        auto* game = spacetest::TestGameLayer::install(app);
        EXPECT_TRUE(load->loadWorld());
        EXPECT_EQ(spacetest::launchArguments(*game), maps + "/Big.ozemap true false localhost voxel none");
        EXPECT_FALSE(load->isShown());
        game->endGame();

        // The world file goes away after the list was filled.
        fs::remove(maps + "/Big.ozemap");
        EXPECT_FALSE(load->loadWorld());
        EXPECT_EQ(messageLine(gui, 0), "Please select an existing world.");
    });
}

} // namespace
