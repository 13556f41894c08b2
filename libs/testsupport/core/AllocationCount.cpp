#include "core/AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_count{0};
} // namespace

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer brings its own operator new and malloc; its allocator
// calls the installed hook for every block it hands out, whichever way it
// was asked for. (Declared here as the sanitizer's runtime exports it: g++
// ships no header for it.)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
namespace {
void countAllocation(const volatile void*, std::size_t)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_count.fetch_add(1, std::memory_order_relaxed);
}
void ignoreFree(const volatile void*) {}
bool hooksInstalled()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreFree) != 0;
    return installed;
}
} // namespace
#endif

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__)
bool allocationCountAvailable() { return hooksInstalled(); }
#else
bool allocationCountAvailable() { return true; }
#endif

void startAllocationCount()
{
#if defined(__SANITIZE_ADDRESS__)
    hooksInstalled();
#endif
    g_count = 0;
    g_counting = true;
}

long stopAllocationCount()
{
    g_counting = false;
    return g_count;
}

} // namespace testsupport

#if !defined(__SANITIZE_ADDRESS__)
void* operator new(std::size_t size)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_count.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
