// The memory of parsed documents: the tags, texts and properties of one
// parse and their child and property lists are cut from a few large slabs
// of that parse instead of one heap block each.
//
// A slab counts the blocks cut from it that are still alive and goes when
// the last of them is released after its parse ended, so every holder of a
// node keeps the node's slab alive, also after the rest of its tree went: a
// node outlives its document exactly as a heap node would. Blocks asked for
// while no parse runs on the thread, and blocks too large for a slab, come
// from the heap; a header in front of each block says where it came from,
// so one release serves both.
//
// Counted like the nodes themselves (not atomically): the blocks of one
// document are used by one thread at a time.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

namespace htmlarena {

// Alignment of every block (enough for the node and property classes).
inline constexpr std::size_t kAlignment = 16;

// A block of at least size bytes: from the slab of the parse running on
// this thread, else from the heap. Throws std::bad_alloc.
void* allocate(std::size_t size);
// Gives a block of allocate back (null does nothing).
void release(void* block) noexcept;

// While a scope lives, the blocks its thread asks for are cut from slabs of
// its own; a scope within another restores the outer one when it ends. A
// parse opens one around building its tree.
class Scope {
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // The slab blocks are cut from; what is left of it.
    struct Slab;
    Slab* slab = nullptr;
    unsigned char* next = nullptr;
    unsigned char* end = nullptr;
    Scope* outer = nullptr;
};

// The allocator of the child and property lists of a tag. Stateless: every
// block says itself where it goes back to.
template <class T>
struct Allocator {
    static_assert(alignof(T) <= kAlignment);
    using value_type = T;
    using is_always_equal = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;

    Allocator() noexcept = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / 2 / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(htmlarena::allocate(n * sizeof(T)));
    }
    void deallocate(T* block, std::size_t) noexcept { htmlarena::release(block); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace htmlarena
