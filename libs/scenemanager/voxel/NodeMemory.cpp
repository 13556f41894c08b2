#include "voxel/NodeMemory.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <set>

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

// A slab serves about a thousand of the larger nodes (an inner node is a
// little over 200 bytes) and some thirty of the largest blocks. Slabs are
// aligned to their size, so a block finds its slab by its address.
constexpr std::size_t kSlabBytes = 256 * 1024;

// Block sizes: steps of 16 bytes up to 512 (the nodes), then of 128 up to
// 2 KB and of 512 up to 8 KB (runs of leaves with many runs), so that a
// block above 512 bytes wastes at most a fifth of itself and few sizes keep
// an empty slab.
struct SizeStep {
    std::size_t upTo;
    std::size_t step;
};
constexpr SizeStep kSteps[] = {{512, kAlignment}, {2048, 128}, {kLargestBlock, 512}};
static_assert(kSteps[2].upTo == kLargestBlock && kSteps[1].step % kAlignment == 0 &&
              kSteps[2].step % kAlignment == 0);

// The size class of a block of 1 to kLargestBlock bytes, and a class's block
// size.
constexpr std::size_t classOf(std::size_t size)
{
    std::size_t first = 0, from = 0;
    for (const SizeStep& s : kSteps) {
        if (size <= s.upTo)
            return first + (size - from + s.step - 1) / s.step - 1;
        first += (s.upTo - from) / s.step;
        from = s.upTo;
    }
    return first - 1;
}
constexpr std::size_t sizeOfClass(std::size_t index)
{
    std::size_t first = 0, from = 0;
    for (const SizeStep& s : kSteps) {
        const std::size_t count = (s.upTo - from) / s.step;
        if (index < first + count)
            return from + (index - first + 1) * s.step;
        first += count;
        from = s.upTo;
    }
    return kLargestBlock;
}
constexpr std::size_t kClasses = classOf(kLargestBlock) + 1;
static_assert(sizeOfClass(kClasses - 1) == kLargestBlock && sizeOfClass(classOf(513)) == 640);

// The head of a slab, at its start: the blocks after it and which of them
// are handed out (one bit each), the lowest one that may be free.
struct Slab {
    std::size_t blockSize;
    std::size_t blocks;
    std::size_t used;
    std::size_t firstFree;
    char* data;

    // The bits follow the head's fields.
    uint64_t* bits() { return reinterpret_cast<uint64_t*>(this + 1); }
    static std::size_t headBytes(std::size_t blocks)
    {
        const std::size_t bytes = sizeof(Slab) + (blocks + 63) / 64 * sizeof(uint64_t);
        return (bytes + kAlignment - 1) & ~(kAlignment - 1);
    }
};
static_assert(sizeof(Slab) % alignof(uint64_t) == 0);

// One block size: its slabs that have a free block, by address. A block is
// always handed out from the lowest such slab at its lowest free place, so
// nodes made one after another fill the lowest holes in order and, where a
// whole world was released, lie side by side again. A slab that empties is
// given back to the heap unless it is the size's only empty one.
struct SizeClass {
    std::mutex lock;
    std::set<Slab*> open;
    std::size_t emptySlabs = 0;
    std::size_t live = 0;
    std::size_t slabs = 0;
};

SizeClass* sizeClasses()
{
    // Never destroyed: nodes of worlds held by statics go after main.
    static SizeClass* classes = new SizeClass[kClasses];
    return classes;
}

Slab* newSlab(std::size_t blockSize)
{
    std::size_t blocks = kSlabBytes / blockSize;
    while (Slab::headBytes(blocks) + blocks * blockSize > kSlabBytes)
        --blocks;
    auto* slab = static_cast<Slab*>(::operator new(kSlabBytes, std::align_val_t(kSlabBytes)));
    const std::size_t head = Slab::headBytes(blocks);
    slab->blockSize = blockSize;
    slab->blocks = blocks;
    slab->used = 0;
    slab->firstFree = 0;
    slab->data = reinterpret_cast<char*>(slab) + head;
    std::fill(slab->bits(), slab->bits() + (blocks + 63) / 64, uint64_t(0));
    ORB_NODES_POISON(slab->data, blocks * blockSize);
    return slab;
}

Slab* slabOf(void* block)
{
    return reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~std::uintptr_t(kSlabBytes - 1));
}

} // namespace

std::size_t blockSizeFor(std::size_t size) { return sizeOfClass(classOf(size)); }

void* allocate(std::size_t size)
{
    if (size == 0 || size > kLargestBlock)
        return ::operator new(size);
    const std::size_t sizeClass = classOf(size);
    const std::size_t rounded = sizeOfClass(sizeClass);
    SizeClass& c = sizeClasses()[sizeClass];
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.open.empty()) {
        c.open.insert(newSlab(rounded));
        ++c.slabs;
        ++c.emptySlabs;
    }
    Slab* slab = *c.open.begin();
    if (slab->used == 0)
        --c.emptySlabs;
    // The lowest clear bit from the first place that may be free.
    uint64_t* bits = slab->bits();
    std::size_t word = slab->firstFree / 64;
    while (~bits[word] == 0)
        ++word;
    const std::size_t index = word * 64 + std::size_t(__builtin_ctzll(~bits[word]));
    bits[word] |= uint64_t(1) << (index % 64);
    slab->firstFree = index + 1;
    if (++slab->used == slab->blocks)
        c.open.erase(c.open.begin());
    ++c.live;
    char* block = slab->data + index * rounded;
    ORB_NODES_UNPOISON(block, rounded);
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
    const std::size_t sizeClass = classOf(size);
    const std::size_t rounded = sizeOfClass(sizeClass);
    SizeClass& c = sizeClasses()[sizeClass];
    Slab* slab = slabOf(block);
    std::lock_guard<std::mutex> guard(c.lock);
    const std::size_t index = std::size_t(static_cast<char*>(block) - slab->data) / slab->blockSize;
    ORB_NODES_POISON(block, rounded);
    slab->bits()[index / 64] &= ~(uint64_t(1) << (index % 64));
    slab->firstFree = std::min(slab->firstFree, index);
    if (slab->used-- == slab->blocks)
        c.open.insert(slab);
    --c.live;
    if (slab->used != 0)
        return;
    if (c.emptySlabs == 0) {
        ++c.emptySlabs;
        return;
    }
    c.open.erase(slab);
    --c.slabs;
    ORB_NODES_UNPOISON(slab->data, slab->blocks * slab->blockSize);
    ::operator delete(slab, std::align_val_t(kSlabBytes));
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
