#include "voxel/NodeMemory.h"

#include <mutex>
#include <new>

#if defined(ORB_VOXEL_NODES_FROM_HEAP)
#include <sanitizer/asan_interface.h>
#define ORB_NODES_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define ORB_NODES_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define ORB_NODES_POISON(block, size) ((void)(block), (void)(size))
#define ORB_NODES_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

namespace voxelnodes {

namespace {

// A slab serves about a thousand of the larger nodes (a full leaf with its
// run code is a little over 200 bytes) and is taken from the heap whole.
constexpr std::size_t kSlabBytes = 256 * 1024;
constexpr std::size_t kClasses = kLargestBlock / kAlignment;

struct FreeBlock {
    FreeBlock* next;
};

// One block size: its free list, the rest of its current slab and its
// slabs. A slab belongs to one size for good; its first kAlignment bytes
// hold the slab taken before it, so that every slab start stays reachable
// (a leak checker counts a block only pointed into as lost).
struct SizeClass {
    std::mutex lock;
    FreeBlock* free = nullptr;
    char* next = nullptr;
    char* end = nullptr;
    void* lastSlab = nullptr;
    std::size_t live = 0;
    std::size_t slabs = 0;
};

SizeClass* sizeClasses()
{
    // Never destroyed: nodes of worlds held by statics go after main.
    static SizeClass* classes = new SizeClass[kClasses];
    return classes;
}

std::size_t roundedSize(std::size_t size) { return (size + kAlignment - 1) & ~(kAlignment - 1); }

} // namespace

void* allocate(std::size_t size)
{
    if (size == 0 || size > kLargestBlock)
        return ::operator new(size);
    const std::size_t rounded = roundedSize(size);
    SizeClass& c = sizeClasses()[rounded / kAlignment - 1];
    std::lock_guard<std::mutex> guard(c.lock);
    void* block;
    if (FreeBlock* b = c.free) {
        ORB_NODES_UNPOISON(b, rounded);
        c.free = b->next;
        block = b;
    } else {
        if (c.next == nullptr || std::size_t(c.end - c.next) < rounded) {
            // The tail of the slab before (less than one block) stays unused.
            char* slab = static_cast<char*>(::operator new(kSlabBytes));
            *reinterpret_cast<void**>(slab) = c.lastSlab;
            c.lastSlab = slab;
            c.next = slab + kAlignment;
            c.end = slab + kSlabBytes;
            ++c.slabs;
        }
        block = c.next;
        c.next += rounded;
    }
    ++c.live;
    return block;
}

void release(void* block, std::size_t size)
{
    if (!block)
        return;
    if (size == 0 || size > kLargestBlock) {
        ::operator delete(block);
        return;
    }
    const std::size_t rounded = roundedSize(size);
    SizeClass& c = sizeClasses()[rounded / kAlignment - 1];
    std::lock_guard<std::mutex> guard(c.lock);
    auto* b = static_cast<FreeBlock*>(block);
    b->next = c.free;
    c.free = b;
    --c.live;
    ORB_NODES_POISON(b, rounded);
}

Figures figures()
{
    Figures f;
    SizeClass* classes = sizeClasses();
    for (std::size_t i = 0; i < kClasses; ++i) {
        std::lock_guard<std::mutex> guard(classes[i].lock);
        f.liveBlocks += classes[i].live;
        f.slabBytes += classes[i].slabs * kSlabBytes;
    }
    return f;
}

} // namespace voxelnodes
