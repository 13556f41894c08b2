// Checked handles of the client objects that end with Destroy (joints,
// lights, effects, effect instances, box markers), for a holder that cannot
// follow an object's end: the mods' binding. Some clients free such an
// object in its Destroy whatever its count, and some free an object by
// themselves (a timed effect instance at its end, or when its effect goes),
// so a raw pointer kept across calls may name freed memory, and a new
// object at the same address later.
//
// A handle is a slot of one table with a generation: it names one object
// and holds one reference to it, and it goes stale for good when the
// object is destroyed (Destroy through the handles, or the object's own
// end, which the interfaces' destructors report), so a stale handle names
// nothing even when the address is in use again. The zero handle names
// nothing. Main thread only (the destructors' report takes the table's
// lock, so it is safe from a thread too).
#pragma once

#include <cstdint>
#include <typeinfo>

class ReferenceADR;

namespace QelGame {

// The parts of the templates below.
namespace nethandles {
uint64_t acquire(ReferenceADR* object, const std::type_info& kind);
ReferenceADR* resolve(uint64_t handle, const std::type_info& kind);
// Stales every handle of the object; the number of references they held.
int staleAll(ReferenceADR* object);
// Around the object's Destroy: endDestroy answers whether it ended there.
// Destroys through the handles may nest (one object's Destroy destroying
// another); each end answers for its own object.
void beginDestroy(ReferenceADR* object);
bool endDestroy(ReferenceADR* object);
// Gives the references of the staled handles back.
void destroyed(ReferenceADR* object, int heldBefore);
} // namespace nethandles

// A new handle of the object, holding a reference to it; 0 for no object
// (or when the table is full: kMaxNetHandles at once).
template <class T>
uint64_t acquireNetHandle(T* object)
{
    return nethandles::acquire(object, typeid(T));
}

// A handle of an object the caller has just made and hands on through the
// handle alone (a mod's new light, joint, effect or box marker): when the
// table is full the object is destroyed at once (its Destroy) and 0 is
// returned, so nothing is left that no holder can reach or end.
template <class T>
uint64_t acquireNewNetHandle(T* object);

// The object of a live handle of that kind; null for the zero handle, a
// stale one or one of another kind.
template <class T>
T* resolveNetHandle(uint64_t handle)
{
    return static_cast<T*>(nethandles::resolve(handle, typeid(T)));
}

// Gives the handle's reference back and frees its slot; a stale or zero
// handle does nothing.
void releaseNetHandle(uint64_t handle);

// Destroys the object through its handles: every handle of it goes stale
// first, then the object's Destroy runs, then the handles' references are
// given back (none when Destroy freed the object).
template <class T>
void destroyNetObject(T* object)
{
    if (!object)
        return;
    const int held = nethandles::staleAll(object);
    nethandles::beginDestroy(object);
    object->Destroy();
    if (!nethandles::endDestroy(object))
        nethandles::destroyed(object, held);
}

template <class T>
uint64_t acquireNewNetHandle(T* object)
{
    const uint64_t handle = acquireNetHandle(object);
    if (!handle && object)
        destroyNetObject(object);
    return handle;
}

// The most handles live at once.
constexpr int kMaxNetHandles = 1 << 20;

// Reported by the destructors of the interfaces: the object's handles go
// stale, without touching it. Cheap while no handle exists.
void netObjectEnds(const ReferenceADR* object);

// The number of live handles (for tests).
int liveNetHandles();

// Lets the next full table be logged again: it is logged once per process
// (for tests, which fill it more than once).
void rearmNetHandleFullReport();

} // namespace QelGame
