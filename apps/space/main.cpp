// The game program: the game application on the layered application's
// frame loop. Options: see "space --help"; scripts and tests also use
// --frames N (end after N frames) and --render-check (report the render
// mode of the 3D view and end). The window follows the screen settings of
// config.cfg. With SDL_VIDEODRIVER=dummy the platform draws with the
// software canvas.
#include <memory>

#include "GameApplication.h"
#include "JavaEngine.h"
#include "system/HeapSettings.h"

int main(int argc, char** argv)
{
    // The heap as the game keeps it (see system/HeapSettings.h).
    keepFrameMemory();
    // Mods run in the Java VM unless "--nojava" is given.
    Orbendal::installJavaRuntime();
    auto application = std::make_unique<CGameApplication>();
    const int result = runApplication(application.get(), argc, argv);
    application.reset();
    return result;
}
