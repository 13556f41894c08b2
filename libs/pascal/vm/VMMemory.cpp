// The memory side of VirtualPC: heap allocation, string records, clearing of
// reference words and the mark-and-sweep collector.
#include <algorithm>
#include <cstring>

#include "core/Endian.h"
#include "core/Log.h"
#include "text/NumberFormat.h"
#include "vm/VirtualPC.h"

namespace {

using vpc::StringHeader;

// The sum is formed in 64 bits, so an address near the int32 maximum cannot wrap back into range.
// The end may equal MemorySize: for width 4 the highest accepted address is 4227132.
inline bool inMemory(int64_t address, int64_t width)
{
    return address >= 0 && width >= 0 && address + width <= vpc::MemorySize;
}

} // namespace

// A range that leaves the memory gives null, so a caller has to test the result. Addresses below
// NilGuard pass, because this checks bounds only.
uint8_t* VirtualPC::toPointer(int32_t address, int32_t size)
{
    return inMemory(address, size) ? m_memory.get() + address : nullptr;
}

// An address out of range reads as 0, which looks the same as a stored 0; writeInt reports that
// case with -1.
int32_t VirtualPC::readInt(int32_t address) const
{
    return inMemory(address, 4) ? qel_le::get<int32_t>(m_memory.get() + address) : 0;
}

int32_t VirtualPC::writeInt(int32_t address, int32_t value)
{
    if (!inMemory(address, 4))
        return -1;
    qel_le::put(m_memory.get() + address, value);
    return 0;
}

// Reference 0 stands for the empty string and succeeds. Otherwise header and characters must lie
// in memory. The capacity is handed out as stored and unchecked, so code that writes up to it
// tests the range itself, as concatenate does.
bool VirtualPC::stringRecord(int32_t reference, int32_t* length, int32_t* capacity) const
{
    if (reference == 0) {
        *length = 0;
        *capacity = 0;
        return true;
    }
    if (!inMemory(reference, StringHeader))
        return false;
    const uint8_t* p = m_memory.get() + reference;
    *length = qel_le::get<int32_t>(p + 4);
    *capacity = qel_le::get<int32_t>(p + 8);
    return *length >= 0 && inMemory(static_cast<int64_t>(reference) + StringHeader, *length);
}

std::string VirtualPC::readString(int32_t reference) const
{
    int32_t length = 0, capacity = 0;
    if (reference == 0 || !stringRecord(reference, &length, &capacity))
        return std::string();
    const char* p = reinterpret_cast<const char*>(m_memory.get() + reference + StringHeader);
    return std::string(p, p + length);
}

CQelString VirtualPC::readText(int32_t reference) const
{
    std::string bytes = readString(reference);
    std::u16string units(bytes.size(), u'\0');
    // Each byte becomes one UTF-16 unit of the same value. The step through uint8_t prevents sign
    // extension: byte 0xE4 becomes U+00E4 and not U+FFE4.
    for (size_t i = 0; i < bytes.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[i]));
    CQelString text;
    text.assign(units.data(), static_cast<int>(units.size()));
    return text;
}

// A full heap triggers one collection and one more try; 0 means that this failed too, or that the
// arguments were refused. The collection starts from m_sp and m_mp, so both must be current, and a
// block known only to a C++ local may be reclaimed by it.
int32_t VirtualPC::allocate(int32_t size, int32_t typeIndex)
{
    if (size < 0 || !validTypeIndex(typeIndex))
        return 0;
    int32_t address = m_heap->getMem(size, typeIndex, 0);
    if (address == 0) {
        collectGarbage();
        address = m_heap->getMem(size, typeIndex, 0);
    }
    return address;
}

// The entry in m_pinned makes the block a root of collectGarbage, so it survives although no stack
// word or heap block refers to it.
int32_t VirtualPC::allocatePinned(int32_t size, int32_t typeIndex)
{
    int32_t address = allocate(size, typeIndex);
    if (address != 0)
        m_pinned.emplace(address, typeIndex);
    return address;
}

int32_t VirtualPC::allocString(const CQelString& text)
{
    const int32_t length = text.length();
    if (length > vpc::MemorySize) {
        m_outOfMemory = 1;
        return 0;
    }
    // The 32 extra bytes are the 12-byte header plus 20 spare characters: length 5 allocates 37
    // bytes with capacity 25, and 12 + 25 = 37. The spare room lets concatenate append in place.
    const int32_t address = allocate(length + 32, vpc::StringTypeIndex);
    if (address == 0) {
        m_outOfMemory = 1;
        return 0;
    }
    uint8_t* p = m_memory.get() + address;
    qel_le::put(p, int32_t(1));
    qel_le::put(p + 4, length);
    qel_le::put(p + 8, length + 20);
    // Only the low byte of each unit is kept, so U+20AC is stored as 0xAC.
    for (int32_t i = 0; i < length; ++i)
        p[StringHeader + i] = static_cast<uint8_t>(*text.at(i) & 0xFF);
    return address;
}

// Zeroes the reference words that the type's record lists, so that the collector does not follow
// leftover values in a new block. The other bytes of the block stay as they are.
void VirtualPC::clearReferences(int32_t address, int32_t typeIndex, int32_t blockSize)
{
    const SGCRecord* r = gcRecord(typeIndex);
    if (!r)
        return;
    int64_t count = r->count;
    // A count of -1 means as many elements as fit the block: 40 bytes with stride 12 give 3, and
    // the remaining 4 bytes are ignored.
    if (count == -1)
        count = r->stride > 0 ? blockSize / r->stride : 0;
    // With stride 0 each round would visit the same words, so one round is enough.
    if (r->stride == 0)
        count = std::min<int64_t>(count, 1);
    const size_t first = static_cast<size_t>(std::max(0, r->first));
    uint8_t* mem = m_memory.get();
    for (int64_t i = 0; i < count; ++i) {
        const int64_t base = static_cast<int64_t>(address) + i * r->stride;
        if (base > vpc::MemorySize)
            break;
        for (size_t k = first; k < r->references.size(); ++k) {
            const int64_t at = base + r->references[k].offset;
            if (inMemory(at, 4))
                qel_le::put(mem + at, int32_t(0));
        }
    }
}

int32_t VirtualPC::concatenate(int32_t a, int32_t b, bool* error)
{
    *error = false;
    int32_t lengthA = 0, capacityA = 0, lengthB = 0, capacityB = 0;
    if (!stringRecord(a, &lengthA, &capacityA) || !stringRecord(b, &lengthB, &capacityB)) {
        *error = true;
        return 0;
    }
    // Two int32 lengths can exceed int32 when added, hence the 64-bit sum and the limit before it
    // is narrowed again.
    const int64_t n = static_cast<int64_t>(lengthA) + lengthB;
    if (n > vpc::MemorySize) {
        *error = true;
        return 0;
    }
    uint8_t* mem = m_memory.get();
    // In place when the record has room (a first word of 0 never does).
    if (a != 0 && qel_le::get<int32_t>(mem + a) != 0 && capacityA >= n &&
        inMemory(static_cast<int64_t>(a) + StringHeader, n)) {
        // With length 5, capacity 25 and 10 characters in b, n is 15 and the text is appended to
        // a's own record. Everything that refers to a then sees the longer text. The length is
        // written after the copy.
        if (lengthB > 0)
            std::memmove(mem + a + StringHeader + lengthA, mem + b + StringHeader, static_cast<size_t>(lengthB));
        qel_le::put(mem + a + 4, static_cast<int32_t>(n));
        return a;
    }
    // A return of 0 with error still false means out of memory; run tells the two cases apart by
    // the flag. Both operands must be reachable from the stack here, because allocate may collect.
    const int32_t address = allocate(static_cast<int32_t>(n) + 32, vpc::StringTypeIndex);
    if (address == 0)
        return 0;
    uint8_t* p = mem + address;
    qel_le::put(p, int32_t(1));
    qel_le::put(p + 4, static_cast<int32_t>(n));
    qel_le::put(p + 8, static_cast<int32_t>(n) + 20);
    if (lengthA > 0)
        std::memmove(p + StringHeader, mem + a + StringHeader, static_cast<size_t>(lengthA));
    if (lengthB > 0)
        std::memmove(p + StringHeader + lengthA, mem + b + StringHeader, static_cast<size_t>(lengthB));
    return address;
}

// --- collection

inline bool VirtualPC::markTarget(const BuddyManager::MarkView& heap, int32_t value, SMarkItem* item)
{
    if (value == 0)
        return false;
    // The slot is looked up before the type test, so a string passes through markSlot too,
    // although nothing is pushed for it.
    const int32_t slot = heap.markSlot(value);
    if (slot < 0)
        return false;
    // Strings and blocks without a record hold no references to follow.
    const int32_t typeIndex = heap.slotType(slot);
    if (typeIndex <= 0)
        return false;
    *item = {heap.slotAddress(slot), typeIndex, heap.slotSize(slot)};
    return true;
}

// Treats each word of the range as a possible reference, since temporaries on the stack carry no
// type. An integer that happens to equal a block's address therefore keeps that block.
void VirtualPC::scanWords(int32_t from, int32_t to)
{
    const uint8_t* mem = m_memory.get();
    const BuddyManager::MarkView heap(*m_heap);
    from = std::max(from, 0);
    to = std::min(to, m_memorySize);
    SMarkItem item{};
    for (int64_t at = from; at + 4 <= to; at += 4)
        if (markTarget(heap, qel_le::get<int32_t>(mem + at), &item))
            m_markStack.push_back(item);
}

void VirtualPC::traceMarkStack()
{
    // One loop with the record table, the memory and the heap at hand: the
    // collector spends most of its time here. The last block an item marks
    // is traced next without going through the stack (where it would be
    // the top), so a chain of blocks runs in registers.
    const CGCInfo* info = m_program->getGCInfo();
    const uint8_t* mem = m_memory.get();
    const BuddyManager::MarkView heap(*m_heap);
    SMarkItem item{};
    bool haveNext = false;
    for (;;) {
        if (haveNext) {
            haveNext = false;
        } else {
            if (m_markStack.empty())
                break;
            item = m_markStack.back();
            m_markStack.pop_back();
        }
        const SGCRecord* r = item.typeIndex > 0 ? info->findRecord(item.typeIndex) : nullptr;
        if (!r)
            continue;
        int64_t count = r->count;
        if (count == -1)
            count = r->stride > 0 ? item.size / r->stride : 0;
        if (r->stride == 0)
            count = std::min<int64_t>(count, 1);
        const SGCRecord::Reference* const first = r->references.data();
        const SGCRecord::Reference* const end = first + r->references.size();
        const int64_t stride = r->stride;
        const int64_t address = item.address;
        SMarkItem next{};
        for (int64_t i = 0; i < count; ++i) {
            const int64_t base = address + i * stride;
            if (base > vpc::MemorySize)
                break;
            for (const SGCRecord::Reference* ref = first; ref != end; ++ref) {
                const int64_t at = base + ref->offset;
                if (!inMemory(at, 4))
                    continue;
                SMarkItem found;
                if (!markTarget(heap, qel_le::get<int32_t>(mem + at), &found))
                    continue;
                // With references to X, Y and Z, X and Y end up on the stack and Z stays in next,
                // so the order is the same as if all three had been pushed.
                if (haveNext)
                    m_markStack.push_back(next);
                next = found;
                haveNext = true;
            }
        }
        if (haveNext)
            item = next;
    }
}

void VirtualPC::collectGarbage()
{
    m_markStack.clear();
    const uint8_t* mem = m_memory.get();
    // Marking must begin before the first root is scanned, because scanWords already marks through
    // the heap view.
    m_heap->beginMark();

    // Call frames, from the current one down along the saved MPs. A frame
    // header that a script has overwritten ends the walk: the saved MPs must
    // fall strictly and stay above the global frame.
    int32_t m = m_mp;
    int32_t t = m_sp;
    while (m > m_globalFrameBase && inMemory(static_cast<int64_t>(m) - 12, 12)) {
        // The frame header lies in the 12 bytes below m: saved MP at m - 12, type index at m - 8
        // (written by ssp), return IP at m - 4.
        int32_t typeIndex = qel_le::get<int32_t>(mem + m - 8);
        const SGCRecord* r = gcRecord(typeIndex);
        if (r)
            m_markStack.push_back({m, typeIndex, m_heap->getBlockSize(m)});
        // The record describes the first stride bytes of the frame; the temporaries behind them
        // are scanned word by word. Without a record the whole frame is scanned that way.
        scanWords(r ? m + std::max(0, r->stride) : m, t);
        const int32_t next = qel_le::get<int32_t>(mem + m - 12);
        // The next frame down ends where this one begins, so t follows m and no word between the
        // frames is left out.
        t = m;
        if (next >= m)
            break;
        m = next;
    }
    // The global frame.
    const SGCRecord* global = gcRecord(m_globalTypeIndex);
    if (global)
        m_markStack.push_back({m_globalFrameBase, m_globalTypeIndex, m_heap->getBlockSize(m_globalFrameBase)});
    // If the walk above stopped early, t is still the lowest frame reached, and everything from
    // the global frame up to it is scanned here.
    scanWords(m_globalFrameBase + (global ? std::max(0, global->stride) : 0), t);

    // Pinned blocks.
    for (const auto& [address, typeIndex] : m_pinned) {
        int32_t type = 0, size = 0, start = 0;
        if (m_heap->markBlock(address, &type, &size, &start))
            m_markStack.push_back({start, type, size});
    }

    // Trace through the GC records.
    traceMarkStack();
    // Sweeping comes last: a block whose mark was still waiting on the stack would otherwise count
    // as garbage.
    m_heap->sweep();
}
