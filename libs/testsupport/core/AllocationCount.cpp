#include "core/AllocationCount.h"

#include <cstdlib>
#include <new>

namespace {
bool g_counting = false;
long g_count = 0;
} // namespace

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__)
bool allocationCountAvailable() { return false; }
#else
bool allocationCountAvailable() { return true; }
#endif

void startAllocationCount()
{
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
    if (g_counting)
        ++g_count;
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
