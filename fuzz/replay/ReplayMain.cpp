// Replays inputs through a fuzz target without libFuzzer:
//   fuzz_replay <target> <file or folder>...
// Every file named on the command line, and every file inside a folder named
// there (sorted by name), goes once through the target's
// LLVMFuzzerTestOneInput. The test build compiles every fuzz/*.cpp into this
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

#include <cstring>
#include <string>

#include "replay/ReplayTargets.h"

namespace {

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
    // and its inputs.
    std::vector<char*> arguments(argv, argv + argc);
    arguments.erase(arguments.begin() + 1);
    arguments.push_back(nullptr);
    argc -= 1;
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
            target->testOneInput(copy.get(), bytes.size());
        }
        replayed += inputs.size();
    }
    std::printf("replayed %zu inputs\n", replayed);
    return 0;
}
