#include "containers/Array3DY.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORB_ZERO_BLOCKS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORB_ZERO_BLOCKS_FROM_HEAP 1
#endif
#endif

namespace qel_array_detail {

namespace {

#if defined(__linux__) && !defined(ORB_ZERO_BLOCKS_FROM_HEAP)
// Blocks from this size on are mappings of their own, in whole huge pages.
// (Under the sanitizers every block comes from the heap, where they watch
// it.) A large block in 4 KiB pages costs a fault for every page when it is
// first written, several times the writing itself.
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kMappedFrom = size_t(8) << 20;

size_t mappedLength(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
#endif

} // namespace

void* allocateZeroedBytes(size_t bytes)
{
#if defined(__linux__) && !defined(ORB_ZERO_BLOCKS_FROM_HEAP)
    if (bytes >= kMappedFrom) {
        const size_t length = mappedLength(bytes);
        // One huge page more, so that the block can start on a huge page.
        void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        char* const first = static_cast<char*>(raw);
        char* const end = first + length + kHugePage;
        char* const block =
            reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(first) + kHugePage - 1) & ~(uintptr_t(kHugePage) - 1));
        if (block > first)
            munmap(first, size_t(block - first));
        if (block + length < end)
            munmap(block + length, size_t(end - (block + length)));
        // Only a hint: without huge pages the block is in small pages.
        madvise(block, length, MADV_HUGEPAGE);
        return block;
    }
#endif
    void* raw = std::calloc(bytes ? bytes : 1, 1);
    if (!raw)
        throw std::bad_alloc();
    return raw;
}

void freeZeroedBytes(void* block, size_t bytes) noexcept
{
    if (!block)
        return;
#if defined(__linux__) && !defined(ORB_ZERO_BLOCKS_FROM_HEAP)
    if (bytes >= kMappedFrom) {
        munmap(block, mappedLength(bytes));
        return;
    }
#endif
    std::free(block);
}

} // namespace qel_array_detail
