#include "html/HtmlArena.h"

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ORB_HTML_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define ORB_HTML_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define ORB_HTML_POISON(block, size) ((void)(block), (void)(size))
#define ORB_HTML_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

namespace htmlarena {

// The head of a slab: the blocks cut from it and not yet released, and
// whether its parse still cuts from it.
struct Scope::Slab {
    std::size_t live = 0;
    bool retired = false;
};

namespace {

// A little under 32 KB, so that the heap serves slabs from its own pages
// (larger requests are mapped and unmapped one by one) and a held node
// keeps little memory alive.
constexpr std::size_t kSlabBytes = 32 * 1024 - 64;
// Larger blocks (long child lists) come from the heap.
constexpr std::size_t kLargestSlabBlock = 4 * 1024;
// In front of every block: its slab (null for a heap block) and, for a
// slab block, its size with the header.
constexpr std::size_t kHeader = kAlignment;
constexpr std::size_t kSlabHead = (sizeof(Scope::Slab) + kAlignment - 1) & ~(kAlignment - 1);
static_assert(sizeof(Scope::Slab*) + sizeof(std::size_t) <= kHeader);

thread_local Scope* t_scope = nullptr;

std::size_t rounded(std::size_t size) { return (size + kAlignment - 1) & ~(kAlignment - 1); }

void freeSlab(Scope::Slab* slab) noexcept
{
    ORB_HTML_UNPOISON(slab, kSlabBytes);
    ::operator delete(slab);
}

void retire(Scope::Slab* slab) noexcept
{
    if (!slab)
        return;
    slab->retired = true;
    if (slab->live == 0)
        freeSlab(slab);
}

void* heapBlock(std::size_t size)
{
    if (size > std::size_t(-1) - kHeader)
        throw std::bad_alloc();
    auto* raw = static_cast<unsigned char*>(::operator new(size + kHeader));
    *reinterpret_cast<Scope::Slab**>(raw) = nullptr;
    return raw + kHeader;
}

} // namespace

Scope::Scope() : outer(t_scope) { t_scope = this; }

Scope::~Scope()
{
    retire(slab);
    t_scope = outer;
}

void* allocate(std::size_t size)
{
    Scope* scope = t_scope;
    if (!scope || size > kLargestSlabBlock)
        return heapBlock(size);
    const std::size_t need = kHeader + rounded(size == 0 ? 1 : size);
    if (static_cast<std::size_t>(scope->end - scope->next) < need) {
        auto* memory = static_cast<unsigned char*>(::operator new(kSlabBytes));
        Scope::Slab* fresh = ::new (memory) Scope::Slab();
        retire(scope->slab);
        scope->slab = fresh;
        scope->next = memory + kSlabHead;
        scope->end = memory + kSlabBytes;
        // The sanitizer build reports a read of a slab's memory that is no
        // live block, as it would on the heap.
        ORB_HTML_POISON(scope->next, kSlabBytes - kSlabHead);
    }
    unsigned char* raw = scope->next;
    scope->next += need;
    ORB_HTML_UNPOISON(raw, need);
    *reinterpret_cast<Scope::Slab**>(raw) = scope->slab;
    *reinterpret_cast<std::size_t*>(raw + sizeof(Scope::Slab*)) = need;
    ++scope->slab->live;
    return raw + kHeader;
}

void release(void* block) noexcept
{
    if (!block)
        return;
    unsigned char* raw = static_cast<unsigned char*>(block) - kHeader;
    Scope::Slab* slab = *reinterpret_cast<Scope::Slab**>(raw);
    if (!slab) {
        ::operator delete(raw);
        return;
    }
    // The sanitizer build marks the whole block released, its header too,
    // so a read of a node gone or a second release is reported.
    ORB_HTML_POISON(raw, *reinterpret_cast<const std::size_t*>(raw + sizeof(Scope::Slab*)));
    if (--slab->live == 0 && slab->retired)
        freeSlab(slab);
}

} // namespace htmlarena
