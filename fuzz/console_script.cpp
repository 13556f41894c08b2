// Fuzz target: console scripts through the script system, as the game loads
// them. The input up to a line "%%" is written as logic/consolelogic.pas into
// a mounted folder and read from there; the console's constants, TVector and
// natives are declared, the script is compiled and its main program run
// under a small instruction limit; each later line (at most 16) then runs as
// a console command. A script or command that does not compile, or a program
// that fails, is an answer, never the end of the process; input and output
// go through a hook, never the fuzzer's own streams.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "ConsoleBindings.h"
#include "core/Log.h"
#include "core/Report.h"
#include "io/FileSystem.h"
#include "io/InputOutputHook.h"
#include "script/CommandLineSystem.h"
#include "text/TextConvert.h"
#include "text/TextFile.h"

namespace {

std::string g_folder;
std::string g_script;

void removeFiles()
{
    std::remove(g_script.c_str());
    rmdir((g_folder + "/logic").c_str());
    rmdir(g_folder.c_str());
}

constexpr std::string_view Separator = "\n%%\n";
constexpr int MaxCommands = 16;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qelSetLogSink([](std::string_view) {});
    qelSetMessageBoxHandler([](const CQelString&, const CQelString&) {});
    const char* shm = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    g_folder = std::string(shm) + "/orb_fuzz_console_" + std::to_string(static_cast<long>(getpid()));
    mkdir(g_folder.c_str(), 0700);
    mkdir((g_folder + "/logic").c_str(), 0700);
    g_script = g_folder + "/logic/consolelogic.pas";
    std::atexit(removeFiles);
    CFileSystem::getInstance()->addArchive(fromUtf8(g_folder + "/"), CQelString(u"filesystem"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 100000)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find(Separator);
    const std::string_view script = input.substr(0, split);
    {
        std::FILE* f = std::fopen(g_script.c_str(), "wb");
        if (!f)
            return 0;
        if (!script.empty())
            std::fwrite(script.data(), 1, script.size(), f);
        std::fclose(f);
    }

    qel_refptr<CCommandLineSystem> system(new CCommandLineSystem(CQelString(u"logic/consolelogic.pas")));
    if (registerConsoleBindings(system->getUnit(), system->getForeignTable()) != 0)
        __builtin_trap(); // the console's own vocabulary must always declare
    system->setInstructionCaps(200000, 20000);
    qel_refptr<FuzzQuietHook> hook(new FuzzQuietHook);
    if (system->compileScript(hook.get()) != 0)
        return 0;
    system->setIOHook(hook.get());
    if (split == std::string_view::npos)
        return 0;
    std::string_view rest = input.substr(split + Separator.size());
    for (int i = 0; i < MaxCommands && !rest.empty(); ++i) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        system->execute(decodeTextFileBytes(line.data(), static_cast<long long>(line.size())));
    }
    return 0;
}
