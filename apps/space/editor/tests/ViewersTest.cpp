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
#include "control/ScrollBox.h"
#include "desktop/Desktop.h"
#include "gamedir/GameFile.h"
#include "io/FolderMountScope.h"
#include "model/DataModel.h"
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
    CSoundEngineInterface* getSoundEngine() override { return withSound ? sound.get() : nullptr; }

    bool withSound = true;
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
        editor = nullptr;
        desktop = nullptr;
    }
    // A click of the left button in the middle of the window.
    void click(CEBaseWindow* window)
    {
        const CIVector2 at = window->getAbsolutePosition();
        const int x = at.x + window->getWidth() / 2, y = at.y + window->getHeight() / 2;
        desktop->mouseMove(0, x, y);
        desktop->mouseDown(1, x, y);
        desktop->mouseUp(1, x, y);
    }
    std::vector<std::string>& log() { return host.sound->player().log; }
    // A file of the game folder's root (its path is its name).
    template <class F>
    F* inRoot(F* file, const char16_t* name)
    {
        file->setName(name);
        file->setDirectory(dynamic_cast<GameDirectory*>(root.get()));
        return file;
    }

    testsupport::RecordingCanvas canvas;
    qel_refptr<CEDesktop> desktop;
    ViewerHost host;
    qel_refptr<C2DEditor> editor;
    qel_refptr<GameFile> root{createGameFile(GameFileKind::Directory)};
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
    EXPECT_EQ(stop->getLeft(), 120);
    EXPECT_EQ(play->getWidth(), 100);
    EXPECT_EQ(stop->getHeight(), 20);

    click(stop);
    EXPECT_TRUE(log().empty());
    click(play);
    click(play);
    EXPECT_EQ(log(), (std::vector<std::string>{"play ping.ogg 0", "stop 1", "play ping.ogg 0"}));
    EXPECT_EQ(viewer->getChannel(), 2);
    click(stop);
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

TEST_F(ViewersTest, TheImageViewWritesTheImagesSizeAndAlphaIntoItsEntry)
{
    testsupport::TempFolder folder;
    std::filesystem::create_directories(folder.file("content"));
    // Images made by ImageMagick: an RGBA PNG and a JPEG.
    for (const auto& [name, spec] : std::vector<std::pair<std::string, std::string>>{
             {"leaf.png", "xc:rgba(0,128,0,0.5)"}, {"rock.jpg", "xc:gray"}}) {
        const std::string size = name == "leaf.png" ? "24x40" : "33x17";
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
