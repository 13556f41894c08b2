// The set-up of end-to-end runs of the program `space` under a real X
// server: a temporary home with the small settings the runs share (800 x
// 600 in a window, the multitexture mode, no music), and the program started
// in the background on it with the given options, its output in a log file
// of the home.
//
//   testsupport::TempFolder home;
//   spacetest::writeE2ESettings(home.path());
//   auto program = spacetest::startSpaceIn(home.path(), "run", {"--fixed-step"});
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "e2e/ScreenCheck.h"
#include "io/ObjectFile.h"
#include "platform/XWindowImage.h"
#include "settings/EngineData.h"
#include "SpaceRun.h"
#include "text/TextConvert.h"

namespace spacetest {

constexpr int kE2EWidth = 800, kE2EHeight = 600;

// The configuration folder of a home (--configdir home/c).
inline std::string e2eConfigFolder(const std::string& home) { return home + "/c/orbendal/ombry/config"; }
// The user data folder of a home (--userdatadir home/u).
inline std::string e2eUserFolder(const std::string& home) { return home + "/u/orbendal/ombry"; }

// Writes the settings into the home's configuration folder; false when the
// file could not be written.
inline bool writeE2ESettings(const std::string& home)
{
    std::filesystem::create_directories(e2eConfigFolder(home));
    qel_refptr<CEngineData> settings(new CEngineData());
    settings->setScreenWidth(kE2EWidth);
    settings->setScreenHeight(kE2EHeight);
    settings->setWindow(true);
    settings->setRenderMode(1);
    settings->setMusic(false);
    return saveObjectToBinaryFile(fromUtf8(e2eConfigFolder(home) + "/config.cfg"), settings.get()) == 0;
}

// The mean of each channel over the box (inclusive corners).
struct Mean {
    double r = 0, g = 0, b = 0;
};
inline Mean meanOf(const testsupport::RgbImage& image, int x0, int y0, int x1, int y1)
{
    Mean m;
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const uint8_t* p = image.at(x, y);
            m.r += p[0];
            m.g += p[1];
            m.b += p[2];
            ++n;
        }
    if (n) {
        m.r /= n;
        m.g /= n;
        m.b /= n;
    }
    return m;
}

// The HUD's health bar at the bottom left of the 800 x 600 window shows at
// full green: the view's fade from black after a world starts (the first
// four seconds of the client's game time, which stands still while the game
// is paused or the editor is shown) is over.
inline bool healthBarLit(const testsupport::RgbImage& image)
{
    const Mean h = meanOf(image, 20, 561, 150, 568);
    return h.g > 200 && h.r < 60 && h.b < 60;
}

#ifdef ORB_SPACE_PROGRAM
// The program on the home's folders with --nojava and the options; its
// output goes to home/<name>.log. Leak reports are off: a run that is
// killed or ends through the window would report what the process held.
inline std::unique_ptr<testsupport::BackgroundProgram> startSpaceIn(const std::string& home, const std::string& name,
                                                                    const std::vector<std::string>& options)
{
    const char* lsan = std::getenv("LSAN_OPTIONS");
    const std::string leakOptions =
        std::string("LSAN_OPTIONS=") + (lsan ? std::string(lsan) + ":" : std::string()) + "detect_leaks=0";
    std::vector<std::string> args{ORB_SPACE_PROGRAM, "--nojava", "--configdir", home + "/c", "--userdatadir",
                                  home + "/u"};
    args.insert(args.end(), options.begin(), options.end());
    return std::make_unique<testsupport::BackgroundProgram>(
        args, environmentIn(home, {"LSAN_OPTIONS"}, {leakOptions}), programFolder(), home + "/" + name + ".log");
}
#endif

} // namespace spacetest
