#include "server/NetHandles.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Log.h"
#include "core/QelOB.h"

namespace QelGame {

namespace {

constexpr uint32_t kMaxSlots = uint32_t(kMaxNetHandles);

struct Slot {
    ReferenceADR* object = nullptr;
    const std::type_info* kind = nullptr;
    uint32_t generation = 1;
};

struct Table {
    std::mutex lock;
    std::vector<Slot> slots;
    std::vector<uint32_t> free;
    // The live slots of each object (an object handed out twice has two).
    std::unordered_multimap<const ReferenceADR*, uint32_t> byObject;
    // The objects whose Destroy runs through the handles, innermost last (a
    // Destroy may destroy another object through the handles), and whether
    // each ended in it.
    struct Destroying {
        const ReferenceADR* object;
        bool ended;
    };
    std::vector<Destroying> destroying;
    std::atomic<int> destroyingCount{0};
    bool fullReported = false;
};

Table& table()
{
    // Never destroyed: objects may end after the table's static lifetime.
    static Table* instance = new Table();
    return *instance;
}

std::atomic<int> liveCount{0};

uint64_t handleOf(uint32_t slot, uint32_t generation) { return (uint64_t(generation) << 32) | uint64_t(slot + 1); }

// The slot of a live handle, else -1; under the lock.
int64_t liveSlot(Table& t, uint64_t handle)
{
    const uint32_t index = uint32_t(handle & 0xffffffffu);
    if (index == 0 || index > t.slots.size())
        return -1;
    const Slot& slot = t.slots[index - 1];
    if (!slot.object || slot.generation != uint32_t(handle >> 32))
        return -1;
    return int64_t(index - 1);
}

// Frees the slot (its reference is the caller's to give back); under the
// lock.
void freeSlot(Table& t, uint32_t index)
{
    Slot& slot = t.slots[index];
    slot.object = nullptr;
    slot.kind = nullptr;
    // Generation 0 never names a handle, so a wrapped counter skips it.
    if (++slot.generation == 0)
        slot.generation = 1;
    t.free.push_back(index);
    liveCount.fetch_sub(1, std::memory_order_relaxed);
}

void unlistSlot(Table& t, const ReferenceADR* object, uint32_t index)
{
    auto [from, to] = t.byObject.equal_range(object);
    for (auto it = from; it != to; ++it)
        if (it->second == index) {
            t.byObject.erase(it);
            return;
        }
}

} // namespace

namespace nethandles {

uint64_t acquire(ReferenceADR* object, const std::type_info& kind)
{
    if (!object)
        return 0;
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else if (t.slots.size() < kMaxSlots) {
        index = uint32_t(t.slots.size());
        t.slots.emplace_back();
    } else {
        if (!t.fullReported) {
            t.fullReported = true;
            qelLogLine("Client object handles: the table is full (" + std::to_string(kMaxNetHandles) +
                       " handles); no handle made");
        }
        return 0;
    }
    Slot& slot = t.slots[index];
    slot.object = object;
    slot.kind = &kind;
    object->addRef();
    t.byObject.emplace(object, index);
    liveCount.fetch_add(1, std::memory_order_relaxed);
    return handleOf(index, slot.generation);
}

ReferenceADR* resolve(uint64_t handle, const std::type_info& kind)
{
    if (!handle)
        return nullptr;
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    const int64_t index = liveSlot(t, handle);
    if (index < 0 || *t.slots[size_t(index)].kind != kind)
        return nullptr;
    return t.slots[size_t(index)].object;
}

int staleAll(ReferenceADR* object)
{
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    int held = 0;
    auto [from, to] = t.byObject.equal_range(object);
    for (auto it = from; it != to; ++it) {
        freeSlot(t, it->second);
        ++held;
    }
    t.byObject.erase(object);
    return held;
}

void beginDestroy(ReferenceADR* object)
{
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.destroying.push_back({object, false});
    t.destroyingCount.store(int(t.destroying.size()), std::memory_order_relaxed);
}

bool endDestroy(ReferenceADR* object)
{
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    // The innermost Destroy of this object; an inner one of another object
    // neither answers for it nor forgets it.
    for (size_t i = t.destroying.size(); i-- > 0;)
        if (t.destroying[i].object == object) {
            const bool ended = t.destroying[i].ended;
            t.destroying.erase(t.destroying.begin() + std::ptrdiff_t(i));
            t.destroyingCount.store(int(t.destroying.size()), std::memory_order_relaxed);
            return ended;
        }
    return false;
}

void destroyed(ReferenceADR* object, int heldBefore)
{
    // Outside the lock: a release may end the object, whose destructor
    // reports to the table.
    for (int i = 0; i < heldBefore; ++i)
        object->asyn_decRef();
}

} // namespace nethandles

void releaseNetHandle(uint64_t handle)
{
    if (!handle)
        return;
    Table& t = table();
    ReferenceADR* object = nullptr;
    {
        std::lock_guard<std::mutex> guard(t.lock);
        const int64_t index = liveSlot(t, handle);
        if (index < 0)
            return;
        object = t.slots[size_t(index)].object;
        unlistSlot(t, object, uint32_t(index));
        freeSlot(t, uint32_t(index));
    }
    object->asyn_decRef();
}

void netObjectEnds(const ReferenceADR* object)
{
    Table& t = table();
    if (liveCount.load(std::memory_order_relaxed) == 0 && t.destroyingCount.load(std::memory_order_relaxed) == 0)
        return;
    std::lock_guard<std::mutex> guard(t.lock);
    for (Table::Destroying& entry : t.destroying)
        if (entry.object == object)
            entry.ended = true;
    auto [from, to] = t.byObject.equal_range(object);
    for (auto it = from; it != to; ++it)
        freeSlot(t, it->second);
    t.byObject.erase(object);
}

int liveNetHandles() { return liveCount.load(std::memory_order_relaxed); }

void rearmNetHandleFullReport()
{
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.fullReported = false;
}

} // namespace QelGame
