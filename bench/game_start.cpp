// The game's start-up and shut-down on the SDL platform: the folders, the
// configuration files, the console script's compile and the window, as
// CGameApplication::init and exit do them (without mods: "--nojava"),
// against opening and closing a bare SDL OpenGL window of the same size in
// the same run. Counters: ours_ns (init and exit), ref_ns (the bare
// window), ratio = ref / ours, and the phases measured on their own:
// folders_ns, config_ns (read and write the three files), script_ns
// (bindings and compile of "logic/consolelogic.pas"). The build tree's game
// folder (apps/space/ombry beside bench/) is the game folder; the user
// folders are in a temporary folder. Needs a display (Xvfb will do).
#include <SDL/SDL.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ConsoleBindings.h"
#include "GameApplication.h"
#include "StartOptions.h"
#include "core/RefPtr.h"
#include "io/FileSystem.h"
#include "script/CommandLineSystem.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

// The leak checker of the sanitizer build, when it is linked in.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace {

namespace fs = std::filesystem;

// X11 and the OpenGL driver keep memory for every window opened and closed
// (the driver is unloaded with the window, so its allocations cannot be
// named); the game's own leaks are the in-process tests' job.
struct DriverLeaksIgnored {
    DriverLeaksIgnored()
    {
        if (__lsan_disable)
            __lsan_disable();
    }
    ~DriverLeaksIgnored()
    {
        if (__lsan_enable)
            __lsan_enable();
    }
};

void BM_GameStart_CostUnitBareWindow(benchmark::State& state)
{
    QuietLog quiet;
    // The base folder holds the game folder "ombry/".
    const std::string base = fs::path(benchGameFolder()).parent_path().string();
    if (!fs::exists(base + "/ombry/logic/consolelogic.pas")) {
        state.SkipWithError("the game folder was not found (build the target space)");
        return;
    }
    if (!getenv("DISPLAY")) {
        state.SkipWithError("no display (is Xvfb running?)");
        return;
    }
    testsupport::TempFolder home;
    const fs::path start = fs::current_path();
    std::vector<std::string> args = {"space", "--nojava", "--gamedir", base, "--configdir", home.file("c"),
                                     "--userdatadir", home.file("u")};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    SGameOptions options;
    parseGameOptions(static_cast<int>(args.size()), argv.data(), options);
    const std::string script = testsupport::readFile(base + "/ombry/logic/consolelogic.pas");

    PairTimer timer;
    double folders = 0, config = 0, compile = 0;
    for (auto _ : state) {
        const DriverLeaksIgnored ignored;
        timer.ref += PairTimer::time([] {
            SDL_Init(SDL_INIT_VIDEO);
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            SDL_SetVideoMode(800, 600, 24, SDL_OPENGL);
            SDL_Quit();
        });
        timer.ours += PairTimer::time([&] {
            CGameApplication app;
            app.init(static_cast<int>(args.size()), argv.data());
            app.exit();
        });
        fs::current_path(start);

        folders += PairTimer::time([&] {
            SGameFolders f;
            findGameFolder(fromUtf8(start.string()), options, f);
            findUserFolders(fromUtf8(start.string()), options, f);
            createUserFolders(f);
        });
        config += PairTimer::time([&] {
            CGameApplication app;
            app.m_configpath = fromUtf8(home.file("c/orbendal/ombry/config/"));
            app.loadConfiguration();
            app.saveConfiguration();
        });
        compile += PairTimer::time([&] {
            qel_refptr<CCommandLineSystem> system = CCommandLineSystem::fromText(fromUtf8(script));
            if (registerConsoleBindings(system->getUnit(), system->getForeignTable()) != 0 ||
                system->compileScript() != 0)
                state.SkipWithError("the console script did not compile");
        });
    }
    const double n = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    timer.report(state, 1);
    state.counters["folders_ns"] = folders / n;
    state.counters["config_ns"] = config / n;
    state.counters["script_ns"] = compile / n;
}
BENCHMARK(BM_GameStart_CostUnitBareWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
