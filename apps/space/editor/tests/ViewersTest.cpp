// The viewers of the 2D editor for sounds and images: the sound viewer's
// buttons played through the desktop's mouse, with a recording sound
// engine; the image view's size and alpha flag from real image files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bitmap/QelBitmap.h"
#include "canvas/RecordingCanvas.h"
#include "control/Button.h"
#include "control/Label.h"
#include "control/ListBox.h"
#include "control/ScrollBar.h"
#include "control/ScrollBox.h"
#include "desktop/Desktop.h"
#include "gamedir/GameFile.h"
#include "io/FolderMountScope.h"
#include "model/DataModel.h"
#include "platform/Keys.h"
#include "server/NetModelRecords.h"
#include "support/RecordingNet.h"
#include "sound/RecordingSound.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"
#include "view/TwoDEditor.h"
#include "view/Viewers.h"

using namespace QelGame;
using namespace QelEditor;

namespace {

// The game editor as the viewers reach it: no property editor, a recording
// sound engine (or none).
class ViewerHost : public CEditorObjectHost {
public:
    void showObject(CQelOB*) override {}
    void forgetObject(CQelOB*) override {}
    // The switch is read at each call, so a test can take the engine away while a viewer is open.
    // The recording engine itself stays alive in the host, and its log can still be read.
    CSoundEngineInterface* getSoundEngine() override { return withSound ? sound.get() : nullptr; }
    QelGame::NetSystem* getNetSystem() override { return net.get(); }
    // Both vectors are filled in either case; only the return value tells whether there is a game
    // to stand in, which here means that net is set.
    bool getViewPoint(CVector3& origin, CVector3& direction) override
    {
        origin = eye;
        direction = view;
        return net != nullptr;
    }

    bool withSound = true;
    qel_refptr<QelGame::NetSystem> net;
    // With the view along z, an entity at distance d is expected at (10, 20, 30 + d), so a
    // distance of 3 gives z 33.
    CVector3 eye{10, 20, 30};
    CVector3 view{0, 0, 1};
    qel_refptr<testsupport::RecordingSoundEngine> sound{new testsupport::RecordingSoundEngine()};
};

class ViewersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        desktop = new CEDesktop(&canvas);
        editor = new C2DEditor(desktop.get(), &host);
        editor->show();
    }
    void TearDown() override
    {
        // The editor was built on the desktop's raw pointer, so it is released first. Both go
        // here, before the members are destroyed, because host is declared after desktop and would
        // otherwise be destroyed before it.
        editor = nullptr;
        desktop = nullptr;
    }
    // A click of the left button in the middle of the window.
    void click(CEBaseWindow* window)
    {
        const CIVector2 at = window->getAbsolutePosition();
        const int x = at.x + window->getWidth() / 2, y = at.y + window->getHeight() / 2;
        // The pointer is moved to the spot before the press, as a real mouse would be. A window
        // 100 wide is hit 50 to the right of its left edge.
        desktop->mouseMove(0, x, y);
        desktop->mouseDown(1, x, y);
        desktop->mouseUp(1, x, y);
    }
    // Returns a reference to the live log, so each check sees the calls made up to then. It goes
    // to the sound member directly and not through getSoundEngine(), so it also works with
    // withSound off.
    std::vector<std::string>& log() { return host.sound->player().log; }
    // A file of the game folder's root (its path is its name).
    template <class F>
    F* inRoot(F* file, const char16_t* name)
    {
        file->setName(name);
        // The root is held as a plain GameFile, hence the cast. The pointer handed in comes back
        // with its own type, and the caller puts it into a qel_refptr.
        file->setDirectory(dynamic_cast<GameDirectory*>(root.get()));
        return file;
    }

    testsupport::RecordingCanvas canvas;
    qel_refptr<CEDesktop> desktop;
    ViewerHost host;
    qel_refptr<C2DEditor> editor;
    qel_refptr<GameFile> root{createGameFile(GameFileKind::Directory)};
};

// A world whose model files answer a fixed description.
class ModelWorld : public entitytest::RecordingNetSystem {
public:
    void loadModelGroup(const CQelString& model, QelGame::NetModelGroupInfo& out) override
    {
        // The path is noted before the answer is given, so a test can check which models were
        // asked for and that each was asked for once.
        loaded.push_back(toUtf8(model));
        out = info;
    }
    // Must be filled before the test calls open(), because the viewer loads the group while the
    // file is being opened.
    QelGame::NetModelGroupInfo info;
    std::vector<std::string> loaded;
};

struct ModelViewerTest : ViewersTest {
    void SetUp() override
    {
        ViewersTest::SetUp();
        world = new ModelWorld();
        // The fixture keeps its own reference in world. A test can therefore clear host.net to end
        // the game and still read what the world recorded.
        host.net = world;
    }
    // The file is kept in a member so that it outlives this call; a second open() replaces it. The
    // result is null when the editor chose some other sub-editor for the file.
    CModelViewer* open(const char16_t* name)
    {
        file = createGameFile(GameFileKind::Model);
        file->setName(name);
        file->setDirectory(dynamic_cast<GameDirectory*>(root.get()));
        editor->openFile(file.get());
        return dynamic_cast<CModelViewer*>(editor->getSubEditor());
    }
    // The entity made last, or null before the first one. The world's list keeps it alive after
    // the viewer has destroyed it, which is how destroys can still be read after closing.
    entitytest::RecordingNetEntity* shown() const
    {
        return world->made.empty() ? nullptr : world->made.back().get();
    }
    // The row of the list clicked through the desktop.
    void pick(CModelViewer* viewer, int row)
    {
        CEListBox* list = viewer->getList();
        const CIVector2 at = list->getAbsolutePosition();
        const CIntRect area = list->getItemArea();
        // Aims at the middle of the row, counted from the top of the item area: with a line height
        // of 12, row 1 is hit at 12 + 6 = 18. A scroll offset is not included, so the row must be
        // visible in an unscrolled list.
        const int y = at.y + area.m_min.y + row * list->getLineHeight() + list->getLineHeight() / 2;
        const int x = at.x + area.m_min.x + 20;
        desktop->mouseMove(0, x, y);
        desktop->mouseDown(1, x, y);
        desktop->mouseUp(1, x, y);
        // A failed ASSERT leaves only this helper, and the calling test runs on, so the message
        // carries the geometry needed to see where the click went.
        ASSERT_EQ(list->getSelectedIndex(), row) << "area " << area.m_min.x << "," << area.m_min.y << " "
                                                 << area.m_max.x << "," << area.m_max.y << " line "
                                                 << list->getLineHeight() << " at " << at.x << "," << at.y;
    }
    qel_refptr<ModelWorld> world;
    qel_refptr<GameFile> file;
};

} // namespace

TEST_F(ViewersTest, TheSoundViewerRestartsOnPlayAndStopsOnlyWhatPlays)
{
    qel_refptr<GameFile> file(inRoot(createGameFile(GameFileKind::Sound), u"ping.ogg"));
    editor->openFile(file.get());
    auto* viewer = dynamic_cast<CSoundViewer*>(editor->getSubEditor());
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isViewer());
    CEButton* play = viewer->getPlayButton();
    CEButton* stop = viewer->getStopButton();
    ASSERT_NE(play, nullptr);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(toUtf8(play->getCaption()), "Play");
    EXPECT_EQ(toUtf8(stop->getCaption()), "Stop");
    EXPECT_EQ(play->getParent(), editor->getScrollBox());
    EXPECT_EQ(play->getLeft(), 10);
    // Play starts at 10 and is 100 wide, so Stop at 120 leaves a gap of 10 between them.
    EXPECT_EQ(stop->getLeft(), 120);
    EXPECT_EQ(play->getWidth(), 100);
    EXPECT_EQ(stop->getHeight(), 20);

    // Nothing has been played yet, so there is no channel to stop and the engine must not be
    // called.
    click(stop);
    EXPECT_TRUE(log().empty());
    click(play);
    click(play);
    // The second Play first stops channel 1, which the first one had started, and then plays the
    // file anew on channel 2. Without that stop the sound would overlap itself.
    EXPECT_EQ(log(), (std::vector<std::string>{"play ping.ogg 0", "stop 1", "play ping.ogg 0"}));
    EXPECT_EQ(viewer->getChannel(), 2);
    click(stop);
    // The first click stops channel 2 and sets the channel back to -1; the second then finds
    // nothing to stop. That makes four entries: play, stop 1, play, stop 2.
    click(stop);
    EXPECT_EQ(log().back(), "stop 2");
    EXPECT_EQ(log().size(), 4u);
    EXPECT_EQ(viewer->getChannel(), -1);

    // Without a sound engine the buttons do nothing.
    host.withSound = false;
    click(play);
    EXPECT_EQ(log().size(), 4u);
    EXPECT_EQ(viewer->getChannel(), -1);
}

// The sound viewer writes the file's own playing time into its entry (a
// 0.2 s wave and a 0.5 s Ogg Vorbis file made by sox), not the entry's 4 s.
TEST_F(ViewersTest, TheSoundViewerWritesTheFilesLengthIntoItsEntry)
{
    testsupport::TempFolder folder;
    std::filesystem::create_directories(folder.file("content"));
    for (const auto& [name, seconds] : std::vector<std::pair<std::string, std::string>>{{"beep.wav", "0.2"},
                                                                                       {"hum.ogg", "0.5"}}) {
        const testsupport::ProgramRun run = testsupport::runProcess(
            {"/usr/bin/sox", "-n", "-r", "22050", "-c", "1", "-b", "16", folder.file("content/" + name), "synth", seconds, "sine",
             "440"},
            testsupport::RunOptions());
        // Stops here if sox could not make the file, since a missing file would only show up later
        // as an unchanged length.
        ASSERT_TRUE(run.exited && run.exitStatus == 0) << run.output;
    }
    // Declared after the folder, so it is destroyed first and the mount ends before the folder
    // object goes.
    testsupport::FolderMountScope content(folder.file("content") + "/");
    ASSERT_TRUE(content.mounted());
    for (const auto& [name, seconds] : std::vector<std::pair<const char16_t*, float>>{{u"beep.wav", 0.2f},
                                                                                     {u"hum.ogg", 0.5f}}) {
        qel_refptr<GameFile> sound(inRoot(createGameFile(GameFileKind::Sound), name));
        auto* entry = dynamic_cast<GameSound*>(sound.get());
        ASSERT_NE(entry, nullptr);
        // Checked before opening, so that the length read afterwards can only have come from the
        // file.
        EXPECT_FLOAT_EQ(entry->getLength(), 4.0f) << "the entry's default";
        editor->openFile(sound.get());
        ASSERT_NE(dynamic_cast<CSoundViewer*>(editor->getSubEditor()), nullptr);
        // At 22050 samples a second, 0.2 s is 4410 samples; the tolerance of 0.01 s allows about
        // 220 of them either way.
        EXPECT_NEAR(entry->getLength(), seconds, 0.01f) << toUtf8(CQelString(name));
    }
    // A file that is not there keeps the entry's value.
    qel_refptr<GameFile> missing(inRoot(createGameFile(GameFileKind::Sound), u"gone.wav"));
    editor->openFile(missing.get());
    EXPECT_FLOAT_EQ(dynamic_cast<GameSound*>(missing.get())->getLength(), 4.0f);
}

TEST_F(ViewersTest, TheImageViewWritesTheImagesSizeAndAlphaIntoItsEntry)
{
    testsupport::TempFolder folder;
    std::filesystem::create_directories(folder.file("content"));
    // Images made by ImageMagick: an RGBA PNG and a JPEG.
    for (const auto& [name, spec] : std::vector<std::pair<std::string, std::string>>{
             {"leaf.png", "xc:rgba(0,128,0,0.5)"}, {"rock.jpg", "xc:gray"}}) {
        // Width and height differ in both images, so a swap of the two would be noticed.
        const std::string size = name == "leaf.png" ? "24x40" : "33x17";
        // The PNG32: prefix makes ImageMagick write RGBA whatever the colours are; a JPEG has no
        // alpha channel at all.
        const testsupport::ProgramRun run = testsupport::runProcess(
            {"/usr/bin/convert", "-size", size, spec, (name == "leaf.png" ? "PNG32:" : "") + folder.file("content/" + name)},
            testsupport::RunOptions());
        ASSERT_TRUE(run.exited && run.exitStatus == 0) << run.output;
    }
    testsupport::FolderMountScope content(folder.file("content") + "/");
    ASSERT_TRUE(content.mounted());
    struct Case {
        const char16_t* name;
        int width, height;
        bool alpha;
    };
    for (const Case& c : {Case{u"leaf.png", 24, 40, true}, Case{u"rock.jpg", 33, 17, false}}) {
        qel_refptr<GameImage> image(inRoot(new GameImage(), c.name));
        // The flag starts as the opposite of what is expected, so the check passes only if opening
        // the image has written it.
        image->setAlphaChannel(!c.alpha);
        editor->openFile(image.get());
        auto* view = dynamic_cast<CImageEditor*>(editor->getSubEditor());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(image->getBitmapWidth(), c.width);
        EXPECT_EQ(image->getBitmapHeight(), c.height);
        EXPECT_EQ(image->getAlphaChannel(), c.alpha);
        // The view shows the bitmap: its document is the image's size.
        auto* model = dynamic_cast<CImageDataModel*>(view->getModel());
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->getBitmap(), view->getBitmap());
        EXPECT_EQ(view->getDocumentRect().m_max.x, float(c.width));
    }
}

TEST_F(ModelViewerTest, AnAnimatedModelListsItsAnimationsPlaysThePickedOneAndStandsWhereTheSlidersSay)
{
    world->info.kind = QelGame::NetModelGroupInfo::kSkinnedSkeleton;
    world->info.loadTime = 0.25;
    world->info.entries = {{u"Walk", 1.5, true}, {u"Die", 2.0, false}};
    CModelViewer* viewer = open(u"frog.qel3d");
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(world->loaded, std::vector<std::string>{"frog.qel3d"});
    EXPECT_EQ(toUtf8(viewer->getCaption()), "Models (0.250000)");
    EXPECT_EQ(toUtf8(viewer->getCaptionLabel()->getText()), "Models (0.250000)");
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(world->precached, (std::vector<CQelString>{u"model:frog.qel3d", u"skelet:frog.qel3d"}));
    // Guards the index below: calls[1] may be read only when at least two calls were recorded.
    ASSERT_GE(shown()->modelLog.calls.size(), 2u);
    EXPECT_EQ(shown()->modelLog.calls[1], "skin 0 frog.qel3d");
    ASSERT_EQ(viewer->getList()->getItemCount(), 2);
    EXPECT_EQ(toUtf8(viewer->getList()->getItemText(0)), "Walk");
    EXPECT_EQ(toUtf8(viewer->getList()->getItemText(1)), "Die");
    ASSERT_NE(viewer->getPlayButton(), nullptr);
    EXPECT_EQ(toUtf8(viewer->getInfoLabel()->getText()), "-");
    // The distance starts at 3 along the view.
    EXPECT_EQ(shown()->getPosition(), CVector3(10, 20, 33));
    EXPECT_EQ(toUtf8(viewer->getSlider(3).label->getText()), "Distance = 3.000000");

    // Play before a pick plays nothing.
    click(viewer->getPlayButton());
    const size_t before = shown()->modelLog.calls.size();
    pick(viewer, 0);
    EXPECT_EQ(toUtf8(viewer->getInfoLabel()->getText()), "Walk (1.500000) - Looping");
    click(viewer->getPlayButton());
    // Exactly one call more than before the pick: choosing a row only updates the info label, and
    // the animation starts with Play.
    ASSERT_EQ(shown()->modelLog.calls.size(), before + 1);
    // rfind with position 0 tests for a prefix, so whatever the recorded call holds after it is
    // not compared.
    EXPECT_EQ(shown()->modelLog.calls.back().rfind("play 0 Walk 1", 0), 0u) << shown()->modelLog.calls.back();
    click(viewer->getStopButton());
    EXPECT_EQ(shown()->modelLog.calls.back(), "resetanimation 0");
    pick(viewer, 1);
    EXPECT_EQ(toUtf8(viewer->getInfoLabel()->getText()), "Die (2.000000)");

    // The Distance bar at its maximum: 30 along the view from the eye.
    CEScrollBar* distance = viewer->getSlider(3).bar.get();
    distance->setPosition(30);
    // The key leaves a bar that is already at its maximum at 30, so z becomes 30 + 30 = 60.
    distance->onKeyDown(QelKey::Right, 0);
    EXPECT_EQ(toUtf8(viewer->getSlider(3).label->getText()), "Distance = 30.000000");
    EXPECT_EQ(shown()->getPosition(), CVector3(10, 20, 60));
    CEScrollBar* turn = viewer->getSlider(1).bar.get();
    turn->setPosition(90);
    turn->onKeyDown(QelKey::Left, 0);
    // Compared with the bar's position after the key and not with 90, so the test does not depend
    // on how far one key press moves the bar.
    EXPECT_EQ(shown()->rotation.angles.y, turn->getPosition());

    // Closing the file destroys the entity.
    editor->openFile(nullptr);
    EXPECT_EQ(shown()->destroys, 1);
}

TEST_F(ModelViewerTest, SubMeshesAreShownByTheirPathAndNameAndNoGameMakesNothing)
{
    world->info.kind = QelGame::NetModelGroupInfo::kGroups;
    world->info.entries = {{u"Door", 0, false}, {u"Frame", 0, false}};
    CModelViewer* viewer = open(u"house.qel3d");
    ASSERT_NE(shown(), nullptr);
    // Sub-meshes have nothing to play, so the viewer makes no Play button for this kind and the
    // getter returns null.
    EXPECT_EQ(viewer->getPlayButton(), nullptr);
    pick(viewer, 1);
    EXPECT_EQ(toUtf8(viewer->getInfoLabel()->getText()), "house.qel3d$Frame");
    EXPECT_EQ(shown()->modelLog.calls.back().rfind("model house.qel3d$Frame", 0), 0u);

    // The game ends: the entity is left to it.
    entitytest::RecordingNetEntity* gone = shown();
    // Cleared before the file is closed: the viewer then finds no net system and must leave the
    // entity alone. With the net still set, closing destroys it once, as in the test above.
    host.net = nullptr;
    editor->openFile(nullptr);
    EXPECT_EQ(gone->destroys, 0);

    // No game: nothing loaded, no entity, the controls do nothing.
    const size_t made = world->made.size();
    // The world still holds two entries in info, so the empty list below shows that the viewer did
    // not ask it.
    CModelViewer* idle = open(u"tree.qel3d");
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(world->made.size(), made);
    EXPECT_EQ(idle->getEntity(), nullptr);
    EXPECT_EQ(toUtf8(idle->getCaption()), "None (0.000000)");
    EXPECT_EQ(idle->getList()->getItemCount(), 0);
}
