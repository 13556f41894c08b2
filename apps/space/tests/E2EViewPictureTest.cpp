// The picture of the 3D view in the real program under a real X server, at
// the settings of a fresh configuration (the deferred mode with its HDR
// chain, depth of field, glare and the rest at their defaults; only the
// window is made 800 x 600 and the music switched off): a new world from the
// seed list through "Create World" and Start, the start view grabbed once
// the view's fade from black is over, and the same view of a second run
// with the HDR chain switched off (no post effect at all). The middle third
// of the view at the defaults must be about as sharp as without the
// effects.
//
// Sharpness is the variance of a 4-neighbour Laplacian over the grey image
// divided by the variance of the grey values themselves: the share of the
// picture's contrast that lies in the finest detail, which a blur takes away
// and which the tone mapping's brightness and contrast do not change.
// ORB_E2E_GRABS names a folder that keeps the grabs ("view-defaults.ppm",
// "view-effects-off.ppm").
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "e2e/ScreenCheck.h"
#include "e2e/TimeScale.h"
#include "platform/XWindowImage.h"
#include "support/GameScreen.h"
#include "support/SpaceE2E.h"
#include "support/StartScreen.h"
#include "system/TempFolder.h"

#ifdef ORB_SPACE_PROGRAM
namespace {

namespace fs = std::filesystem;
using testsupport::RgbImage;

using spacetest::middleThirdSharpness;
using spacetest::Sharpness;

class E2EViewPicture : public ::testing::Test {
protected:
    void keep(const RgbImage& image, const std::string& name) { grabs.keep(image, name); }
    // A new world from the seed list in a fresh home with the settings, its
    // start view once the fade from black is over and a few frames later;
    // the program is closed.
    RgbImage startView(bool hdr, const std::string& name)
    {
        testsupport::TempFolder home;
        EXPECT_TRUE(spacetest::writeFreshE2ESettings(home.path(), hdr));
        auto program = spacetest::startSpaceIn(home.path(), name, {"--log-keys"});
        EXPECT_TRUE(program->started());
        if (!program->findWindow("^Orbendal$", 60)) {
            ADD_FAILURE() << "no window";
            return {};
        }
        spacetest::createWorldFromStartScreen(*program);
        bool shown = false;
        testsupport::waitForWindow(program->windowId, 120, spacetest::healthBarLit, &shown);
        EXPECT_TRUE(shown) << "the view's fade from black never ended";
        // The adaptation of the exposure and of the focus settles.
        const size_t at = program->logLines("player keys ").size();
        EXPECT_TRUE(program->waitForLog("player keys ", testsupport::scaledSeconds(60), at + 40))
            << "the game did not run 40 more frames after the fade";
        const RgbImage view = testsupport::readWindow(program->windowId);
        keep(view, name);
        EXPECT_TRUE(testsupport::sendWindowClose(hold.display(), program->window));
        program->waitForEnd(180, nullptr);
        return view;
    }

    testsupport::XDisplayHold hold;
    spacetest::KeptGrabs grabs;
};

TEST_F(E2EViewPicture, AtTheDefaultSettingsTheMiddleOfTheViewIsAsSharpAsWithoutPostEffects)
{
    ASSERT_TRUE(hold.isOpen());
    const RgbImage plain = startView(false, "view-effects-off");
    const RgbImage defaults = startView(true, "view-defaults");
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(defaults.empty());
    const Sharpness off = middleThirdSharpness(plain);
    const Sharpness on = middleThirdSharpness(defaults);
    std::printf("start view, middle third: effects off Laplacian %.1f grey %.1f share %.4f; defaults Laplacian %.1f "
                "grey %.1f share %.4f\n",
                off.laplacian, off.grey, off.share(), on.laplacian, on.grey, on.share());
    // The view without effects shows detail at all (not one colour).
    ASSERT_GT(off.grey, 100.0);
    ASSERT_GT(off.share(), 0.05);
    EXPECT_GE(on.share(), 0.8 * off.share())
        << "the view at the default settings is blurred: its finest detail holds " << on.share()
        << " of its contrast against " << off.share() << " without post effects";
}

} // namespace
#endif
