// Memory of the voxel world's tree nodes (octree nodes and property nodes)
// and of what the mesher reads beside them at every walk: the runs of the
// leaves' run-length codes, the decoded-array records of the run-length
// cache and the node meshes' records. Blocks up to kLargestBlock bytes come
// from slabs of one block size each (steps of 16 bytes up to 512, of 128 up
// to 2 KB, of 512 up to 8 KB, the most a leaf's runs take), so blocks made
// one after another lie side by side whatever the rest of the program has
// left in the heap. After a long game the general heap is full of small
// holes; nodes scattered through them made the mesher's walk over a block a
// quarter to three quarters slower.
// A block is handed out at the lowest free place of the lowest slab of its
// size that has one, so the nodes of a world made after another world went
// fill the holes it left in order rather than in the order it was released.
// A slab that empties goes back to the heap unless it is its size's only
// empty one. Any thread may allocate and release.
//
// Under the address sanitiser the node classes take their memory from the
// heap as before (ORB_VOXEL_NODES_FROM_HEAP), so that a node used after its
// release or never released is reported; the pool itself, still used by its
// tests there, marks its free blocks as poisoned.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define ORB_VOXEL_NODES_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORB_VOXEL_NODES_FROM_HEAP 1
#endif
#endif

namespace voxelnodes {

constexpr std::size_t kAlignment = 16;
constexpr std::size_t kLargestBlock = 8192;

// The size of the blocks that serve `size` bytes (1 to kLargestBlock).
std::size_t blockSizeFor(std::size_t size);

// A block of at least `size` bytes aligned to kAlignment; sizes of 0 or above
// kLargestBlock come from the heap.
void* allocate(std::size_t size);
// Gives back a block allocate handed out for the same size; null is ignored.
void release(void* block, std::size_t size);

// Pool blocks handed out and not released, and the bytes of all slabs.
struct Figures {
    std::size_t liveBlocks = 0;
    std::size_t slabBytes = 0;
};
Figures figures();

// What the node classes' operator new and delete call.
inline void* nodeNew(std::size_t size)
{
#if defined(ORB_VOXEL_NODES_FROM_HEAP)
    return ::operator new(size);
#else
    return allocate(size);
#endif
}
inline void nodeDelete(void* block, std::size_t size)
{
#if defined(ORB_VOXEL_NODES_FROM_HEAP) && defined(__cpp_sized_deallocation)
    ::operator delete(block, size);
#elif defined(ORB_VOXEL_NODES_FROM_HEAP)
    // clang without -fsized-deallocation (the fuzz build) has no sized form.
    (void)size;
    ::operator delete(block);
#else
    release(block, size);
#endif
}

} // namespace voxelnodes

// In the class body of a node base class: its objects and those of every
// class derived from it live in the node pool.
#define ORB_VOXEL_NODE_MEMORY                                                                  \
    static void* operator new(std::size_t size) { return voxelnodes::nodeNew(size); }          \
    static void operator delete(void* block, std::size_t size) { voxelnodes::nodeDelete(block, size); }
