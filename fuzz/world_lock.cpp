// Fuzz target: a world's lock file ("world.lock") as opening a world meets
// it in the terrain folder. A lock that reads writes back to the same
// values; a lock is refused only when it reads and names a running process;
// a taken lock leaves no file once it is let go.
#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "io/FolderLock.h"
#include "text/TextConvert.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    const std::string text(reinterpret_cast<const char*>(data), size);
    long pid = 0;
    unsigned long long started = 0;
    const bool reads = CFolderLock::parseLock(text, pid, started);
    if (reads) {
        long again = 0;
        unsigned long long startedAgain = 0;
        if (!CFolderLock::parseLock(CFolderLock::formatLock(pid, started), again, startedAgain) || again != pid ||
            startedAgain != started)
            __builtin_trap();
    }
    const std::string folder = fuzzScratchFolder() + "terrain/";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder, ignored);
    const std::string path = folder + CFolderLock::kLockName;
    fuzzWriteFile(path, data, size);
    int result = -1;
    std::unique_ptr<CFolderLock> lock = CFolderLock::acquire(fromUtf8(folder), &result);
    if (result == CFolderLock::HeldByOther) {
        if (lock || !reads || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH))
            __builtin_trap();
        return 0;
    }
    if (result != CFolderLock::Taken || !lock || !fs::exists(path))
        __builtin_trap();
    lock.reset();
    if (fs::exists(path))
        __builtin_trap();
    return 0;
}
