// The game program: the game application on the layered application's
// frame loop. Options: see "space --help"; scripts and tests also use
// --frames N (end after N frames) and --render-check (report the render
// mode of the 3D view and end). The window follows the screen settings of
// config.cfg. With SDL_VIDEODRIVER=dummy the platform draws with the
// software canvas.
#include <malloc.h>

#include <memory>

#include "GameApplication.h"
#include "JavaEngine.h"

namespace {

// Every frame allocates and frees tens of megabytes (meshes, vertex
// streams, job copies). With the C library's defaults the top of the heap
// is handed back to the kernel after each frame and faulted in again in the
// next one, which costs a tenth of the game's time. The heap keeps up to
// 128 MB of free top, grows in steps of 32 MB, and blocks up to 32 MB (the
// most the library allows) come from the heap instead of being mapped and
// unmapped one by one. The worker threads share two heaps: with one heap of
// its own for each thread (the library's default, up to eight per core)
// every worker's heap kept what its meshing and generation jobs had taken
// at their peak, some 70 MB of resident memory over a session.
void keepFrameMemory()
{
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    mallopt(M_TOP_PAD, 32 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_ARENA_MAX, 2);
}

} // namespace

int main(int argc, char** argv)
{
    keepFrameMemory();
    // Mods run in the Java VM unless "--nojava" is given.
    Orbendal::installJavaRuntime();
    auto application = std::make_unique<CGameApplication>();
    const int result = runApplication(application.get(), argc, argv);
    application.reset();
    return result;
}
