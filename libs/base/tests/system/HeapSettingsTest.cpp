#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "system/HeapSettings.h"
#include "system/SystemServices.h"

namespace {

#if !defined(__SANITIZE_THREAD__) && defined(__GLIBC__)
uint64_t residentAnonymous()
{
    SysProcessMemoryParts parts;
    sysGetProcessMemoryParts(parts);
    return parts.residentAnonymous;
}
#endif

} // namespace

// A worker's burst of blocks (a meshing or generation job's copies), freed
// when its job ends, goes back with the hand-back the game makes now and
// then, like the main thread's. Run in a fresh process, so that the heap
// settings are made before any thread starts, as the game's main makes them.
TEST(HeapSettings, AWorkersFreedBurstGoesBackWithTheHandBack)
{
#if defined(__SANITIZE_THREAD__) || !defined(__GLIBC__)
    GTEST_SKIP() << "the thread sanitizer's heap keeps what is freed";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            keepFrameMemory();
            constexpr size_t kBlock = size_t(64) << 10;
            constexpr size_t kBurst = size_t(48) << 20;
            constexpr uint64_t kKeepTop = uint64_t(4) << 20;
            sysReleaseFreeHeapPages(kKeepTop);
            const uint64_t before = residentAnonymous();
            std::thread worker([&] {
                std::vector<std::unique_ptr<char[]>> blocks;
                for (size_t n = 0; n < kBurst / kBlock; ++n) {
                    blocks.emplace_back(new char[kBlock]);
                    for (size_t i = 0; i < kBlock; i += 4096)
                        blocks.back()[i] = char(n + i);
                }
            });
            worker.join();
            const uint64_t burst = residentAnonymous();
            sysReleaseFreeHeapPages(kKeepTop);
            const uint64_t after = residentAnonymous();
            std::fprintf(stderr, "resident anonymous %llu MiB, %llu with the freed burst, %llu handed back\n",
                         (unsigned long long)(before >> 20), (unsigned long long)(burst >> 20),
                         (unsigned long long)(after >> 20));
            // All of the burst but the kept top and a margin for the
            // thread's own stack and heap records.
            std::exit(after <= before + kKeepTop + (uint64_t(8) << 20) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "handed back");
#endif
}
