// Replays inputs through a fuzz target without libFuzzer:
//   fuzz_replay <target> [-timeout=<seconds>] <file or folder>...
// Every file named on the command line, and every file inside a folder named
// there (sorted by name), goes once through the target's
// LLVMFuzzerTestOneInput. With -timeout, an input that runs longer ends the
// replay as a failure that names it (a hang, as libFuzzer's own -timeout
// reports it). The test build compiles every fuzz/*.cpp into this
// one program, so the seed corpora and the crash reproducers run under the
// sanitizers of the test build in every test run. Only the chosen target's
// entry points run; the others' file-scope objects are constructed (they are
// kept trivial: a target sets itself up in its initialiser or on first use).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "replay/ReplayTargets.h"

namespace {

// The input being replayed, for the report of a hang (read by the signal
// handler, so a plain buffer written before the alarm is set).
char g_current[4096];
unsigned g_limitSeconds = 0;

void writeText(const char* text) { (void)!write(STDERR_FILENO, text, std::strlen(text)); }

void onAlarm(int)
{
    writeText("fuzz_replay: a hang: the input ");
    writeText(g_current);
    writeText(" ran longer than the time limit\n");
    _exit(1);
}

// The seconds of a "-timeout=<seconds>" argument, or -1 when the argument
// is something else.
long timeoutOf(const char* arg)
{
    const char* const prefix = "-timeout=";
    if (std::strncmp(arg, prefix, std::strlen(prefix)) != 0)
        return -1;
    char* end = nullptr;
    const long seconds = std::strtol(arg + std::strlen(prefix), &end, 10);
    return end && *end == 0 && seconds >= 0 && seconds <= 86400 ? seconds : -1;
}

bool readFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

int main(int argc, char** argv)
{
    const FuzzReplayTarget* target = nullptr;
    if (argc >= 2)
        for (size_t i = 0; i < kFuzzReplayTargetCount; ++i)
            if (std::strcmp(kFuzzReplayTargets[i].name, argv[1]) == 0)
                target = &kFuzzReplayTargets[i];
    if (argc < 3 || !target) {
        std::string names;
        for (size_t i = 0; i < kFuzzReplayTargetCount; ++i)
            names += std::string(i ? ", " : "") + kFuzzReplayTargets[i].name;
        std::fprintf(stderr, "usage: %s <target> <file or folder>...\ntargets: %s\n", argv[0],
                     names.c_str());
        return 2;
    }
    // The target sees the command line libFuzzer would give it: the program
    // and its inputs (the flags are the replay's own).
    std::vector<char*> arguments(argv, argv + argc);
    arguments.erase(arguments.begin() + 1);
    for (size_t i = 1; i < arguments.size();) {
        const long seconds = timeoutOf(arguments[i]);
        if (seconds < 0 && std::strncmp(arguments[i], "-timeout=", 9) == 0) {
            std::fprintf(stderr, "%s: a bad time limit: %s\n", argv[0], arguments[i]);
            return 2;
        }
        if (seconds < 0) {
            ++i;
            continue;
        }
        g_limitSeconds = static_cast<unsigned>(seconds);
        arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (arguments.size() < 2) {
        std::fprintf(stderr, "%s: no inputs\n", argv[0]);
        return 2;
    }
    if (g_limitSeconds > 0)
        std::signal(SIGALRM, onAlarm);
    arguments.push_back(nullptr);
    argc = static_cast<int>(arguments.size()) - 1;
    argv = arguments.data();
    if (target->initialize)
        target->initialize(&argc, &argv);

    size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        std::error_code error;
        std::vector<std::filesystem::path> inputs;
        if (std::filesystem::is_directory(arg, error)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg, error))
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
            std::sort(inputs.begin(), inputs.end());
        } else if (std::filesystem::is_regular_file(arg, error)) {
            inputs.push_back(arg);
        }
        if (error || inputs.empty()) {
            std::fprintf(stderr, "%s: no inputs in %s\n", argv[0], argv[i]);
            return 1;
        }
        for (const auto& input : inputs) {
            std::vector<uint8_t> bytes;
            if (!readFile(input, bytes)) {
                std::fprintf(stderr, "%s: cannot read %s\n", argv[0], input.c_str());
                return 1;
            }
            // Printed first, so a sanitizer report follows the name of its input.
            std::fprintf(stderr, "replaying %s (%zu bytes)\n", input.c_str(), bytes.size());
            // A heap block of exactly the input's size, as libFuzzer passes,
            // so AddressSanitizer sees a read past the end.
            const std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
            std::copy(bytes.begin(), bytes.end(), copy.get());
            std::snprintf(g_current, sizeof(g_current), "%s", input.c_str());
            if (g_limitSeconds > 0)
                alarm(g_limitSeconds);
            target->testOneInput(copy.get(), bytes.size());
            alarm(0);
        }
        replayed += inputs.size();
    }
    std::printf("replayed %zu inputs\n", replayed);
    return 0;
}
