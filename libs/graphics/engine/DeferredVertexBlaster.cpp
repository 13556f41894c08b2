/*
 * Keeps geometry that can be rebuilt on demand within a byte budget. Drawing a blaster touches it
 * first, which rebuilds its parts through the callback if they were dropped and moves it to the
 * head of the controller's list. The list therefore runs from most to least recently used, and
 * trimming drops parts from its tail. The controller is one shared object whose byte total must
 * match the parts of the linked blasters.
 */
#include "engine/DeferredVertexBlaster.h"

#include <utility>

namespace {

int64_t partsBytes(const DeferredVertexBlasterParts& parts)
{
    int64_t total = 0;
    for (const qel_refptr<VertexBlaster>& part : parts)
        if (part)
            total += part->getByteSize();
    return total;
}

} // namespace

DeferredVertexBlaster::DeferredVertexBlaster(const CBox& box, DeferredVertexBlaster_Callback* callback)
    : VertexCollection(0, 0, kIndexType32, nullptr, nullptr, nullptr), m_callback(callback)
{
    m_boundingBox = box;
}

DeferredVertexBlaster::~DeferredVertexBlaster()
{
    if (m_resident || m_inList)
        evict();
}

int64_t DeferredVertexBlaster::getPartsByteSize() const
{
    return partsBytes(m_parts);
}

// Counts only the parts held now, so the answer is 0 after an eviction until the next restore.
int DeferredVertexBlaster::getTriangleCount()
{
    int total = 0;
    for (const qel_refptr<VertexBlaster>& part : m_parts)
        if (part)
            total += part->getTriangleCount();
    return total;
}

void DeferredVertexBlaster::restore(double time)
{
    // Built aside, so that a callback that throws leaves nothing half made.
    DeferredVertexBlasterParts built;
    if (m_callback)
        m_callback->rebuild(this, built);
    DeferredVertexBlaster_Controller& controller = DeferredVertexBlaster_Controller::instance();
    // Must come before the parts are replaced: removal subtracts the size of the parts held at
    // that moment, so the new parts' size would spoil the total.
    if (m_inList)
        controller.removeResident(this); // a restore of a resident blaster replaces its parts
    m_parts = std::move(built);
    m_lastUse = time;
    controller.addResident(this);
    controller.m_builtBytes += partsBytes(m_parts);
    ++controller.m_builtCount;
    m_resident = true;
    // Keeps this one: it was just used, so it is not idle.
    controller.trim(time);
}

void DeferredVertexBlaster::touch(int /*mode*/, double time)
{
    if (!m_resident)
        restore(time);
    DeferredVertexBlaster_Controller::instance().moveToHead(this);
    m_lastUse = time;
}

void DeferredVertexBlaster::draw(int mode, double time)
{
    touch(mode, time);
    for (const qel_refptr<VertexBlaster>& part : m_parts)
        if (part)
            part->draw(mode, time);
}

// Unlinks while the old parts can still be measured, then frees them. The blaster stays usable, as
// the next touch restores it.
void DeferredVertexBlaster::evict()
{
    DeferredVertexBlaster_Controller::instance().removeResident(this);
    DeferredVertexBlasterParts().swap(m_parts);
    m_resident = false;
}

// ---------------------------------------------------------------------------

DeferredVertexBlaster_Controller& DeferredVertexBlaster_Controller::instance()
{
    // Made on first use and never destroyed: blasters may outlive statics.
    static DeferredVertexBlaster_Controller* controller = [] {
        auto* c = new DeferredVertexBlaster_Controller();
        c->incRef();
        return c;
    }();
    return *controller;
}

// Does not check for a blaster that is already linked; callers test m_inList first.
void DeferredVertexBlaster_Controller::link(DeferredVertexBlaster* blaster)
{
    blaster->m_prev = nullptr;
    blaster->m_next = m_head;
    if (m_head)
        m_head->m_prev = blaster;
    m_head = blaster;
    if (!m_tail)
        m_tail = blaster;
    blaster->m_inList = true;
    ++m_count;
}

void DeferredVertexBlaster_Controller::unlink(DeferredVertexBlaster* blaster)
{
    if (blaster->m_prev)
        blaster->m_prev->m_next = blaster->m_next;
    else
        m_head = blaster->m_next;
    if (blaster->m_next)
        blaster->m_next->m_prev = blaster->m_prev;
    else
        m_tail = blaster->m_prev;
    blaster->m_prev = nullptr;
    blaster->m_next = nullptr;
    blaster->m_inList = false;
    --m_count;
}

void DeferredVertexBlaster_Controller::addResident(DeferredVertexBlaster* blaster)
{
    if (!blaster || blaster->m_inList)
        return;
    link(blaster);
    m_totalBytes += partsBytes(blaster->m_parts);
}

void DeferredVertexBlaster_Controller::removeResident(DeferredVertexBlaster* blaster)
{
    if (!blaster || !blaster->m_inList)
        return;
    unlink(blaster);
    m_totalBytes -= partsBytes(blaster->m_parts);
}

// The byte total needs no change here, since the parts stay as they are.
void DeferredVertexBlaster_Controller::moveToHead(DeferredVertexBlaster* blaster)
{
    if (!blaster || !blaster->m_inList || m_head == blaster)
        return;
    unlink(blaster);
    link(blaster);
}

// Evicts nothing itself; the new limits count from the next trim.
void DeferredVertexBlaster_Controller::setBudget(int64_t bytes, double idleSeconds)
{
    m_budget = bytes;
    m_idleSeconds = idleSeconds;
}

void DeferredVertexBlaster_Controller::trim(double time)
{
    // A frame's trims share its time: the first trim after the request
    // starts the frame that keeps only what it uses, a later time ends it.
    if (m_keepOnlyNext) {
        m_keepOnlyNext = false;
        m_onlyFrameTime = time;
    } else if (m_onlyFrameTime >= 0.0 && time != m_onlyFrameTime) {
        m_onlyFrameTime = -1.0;
    }
    // Reaching the budget exactly already trims.
    while (m_totalBytes >= m_budget && m_tail) {
        ++m_trimComparisons;
        const double last = m_tail->m_lastUse;
        // With 5 idle seconds at time 12, a tail last used at 6 goes (6 > 5) and one used at 7
        // stays (5 is not more than 5). In a keep-only frame at 12 both may go.
        const bool idle = m_onlyFrameTime >= 0.0 ? last < m_onlyFrameTime : time - last > m_idleSeconds;
        // Everything nearer the head was used no earlier than the tail, so the search can end here
        // even when still over budget.
        if (!idle)
            break;
        // The tail may hold the last reference of nothing: eviction only
        // drops its parts.
        DeferredVertexBlaster* tail = m_tail;
        m_trimmedBytes += partsBytes(tail->m_parts);
        ++m_trimmedCount;
        // Told before the eviction, while the parts still exist.
        if (tail->m_callback)
            tail->m_callback->geometryDropped();
        tail->evict();
    }
}
