// Helpers shared by the fuzz targets: a silent log, a scratch folder that is
// removed when the process ends, and writing an input as a real file.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/Log.h"
#include "core/Report.h"

// Silences the log and the message boxes (once per process; later calls do
// nothing).
inline void fuzzQuiet()
{
    static const bool quiet = [] {
        qelSetLogSink([](std::string_view) {});
        qelSetMessageBoxHandler([](const CQelString&, const CQelString&) {});
        return true;
    }();
    (void)quiet;
}

// A private folder for this process's input files, in memory where the
// system offers it, ending in '/'; it is removed when the process ends.
inline const std::string& fuzzScratchFolder()
{
    static const std::string folder = [] {
        std::string pattern = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/orb_fuzz_XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern + "/";
    }();
    // Registered after the name exists, so it runs before the name goes.
    static const bool removedAtExit = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(fuzzScratchFolder(), ignored);
        });
        return true;
    }();
    (void)removedAtExit;
    return folder;
}

// Writes the input as the whole content of the file at path; false when the
// file cannot be written.
inline bool fuzzWriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool whole = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && whole;
}
