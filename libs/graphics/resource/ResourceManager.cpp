/*
 * Every key with a record sits in exactly one of five state sets, and setState alone moves it, so
 * the map and the sets stay in step. Interest changes only relabel keys; tick later picks a key to
 * load or free, queues the job, and in a later call finishes it and settles the state by the
 * interest left then. A job can outlast the state it was started for, so tick starts nothing for a
 * key that still holds one. setState erases and rebuilds the record: pointers from find, and
 * iterators at that key, are invalid afterwards.
 */
#include "resource/ResourceManager.h"

#include <algorithm>

#include "math/Numeric.h"
#include "system/SystemServices.h"
#include "text/NumberFormat.h"

CQelString resourceStateName(int state)
{
    switch (state) {
    case resNotLoaded: return u"resNotLoaded";
    case resInterested: return u"resInterested";
    case resLoading: return u"resLoading";
    case resNormal: return u"resNormal";
    case resNotInterested: return u"resNotInterested";
    case resFreeing: return u"resFreeing";
    case resDoNotCare: return u"resDoNotCare";
    default: return u"Unknown";
    }
}

// State 3 with interest 2 and user value 1 gives "(resNormal, 2, 1)".
CQelString resourceInfoToString(const SResourceInfo& info)
{
    return u"(" + resourceStateName(info.state) + u", " + fromInt(info.interest) + u", " + fromInt(info.userValue) +
           u")";
}

CGeneralResourceManager::CGeneralResourceManager(CResourceInterface* resourceInterface)
    : m_interface(resourceInterface)
{
}

// Jobs that are also held elsewhere (count above 1) are not waited for, since dropping the records
// cannot delete them.
CGeneralResourceManager::~CGeneralResourceManager()
{
    // A threaded queue keeps no reference of its jobs: a job that nobody
    // else holds must not be deleted while it is queued or running. A job
    // whose queue is gone is cancelled and waitFinished returns at once.
    for (auto& [key, record] : m_records)
        if (record.job && record.job->getRefCount() == 1 && !record.job->isFinished())
            record.job->waitFinished();
    m_records.clear();
}

CBaseJobQueue* CGeneralResourceManager::addQueue(CBaseJobQueue* queue)
{
    if (queue)
        m_queues.emplace_back(queue);
    return queue;
}

std::set<CGeneralResourceManager::TKey>* CGeneralResourceManager::setOf(int state)
{
    switch (state) {
    case resInterested: return &m_interested;
    case resLoading: return &m_loading;
    case resNormal: return &m_normal;
    case resNotInterested: return &m_notInterested;
    case resFreeing: return &m_freeing;
    default: return nullptr;
    }
}

const std::set<CGeneralResourceManager::TKey>* CGeneralResourceManager::setOf(int state) const
{
    return const_cast<CGeneralResourceManager*>(this)->setOf(state);
}

// States 0 and 6 have no set and count as 0.
int CGeneralResourceManager::getSetSize(int state) const
{
    const std::set<TKey>* s = setOf(state);
    return s ? static_cast<int>(s->size()) : 0;
}

const CGeneralResourceManager::SRecord* CGeneralResourceManager::find(TKey key) const
{
    auto it = m_records.find(key);
    return it == m_records.end() ? nullptr : &it->second;
}

void CGeneralResourceManager::setState(TResourceKey key, int state, int interest, CBaseJob* job, bool dropJob)
{
    setState(key, state, -1, interest, job, dropJob);
}

// Takes the old record out, merges the arguments into copies of its fields and stores a fresh one.
// A key in state 3 with interest 2 and user value 7, called with state 6, interest 3 and user
// value -1, ends as state 3, interest 3, value 7. A key without a record starts from state 0,
// interest 0 and value 1.
void CGeneralResourceManager::setState(TResourceKey rawKey, int state, int userValue, int interest, CBaseJob* job,
                                       bool dropJob)
{
    const TKey key = toKey(rawKey);
    qel_refptr<CBaseJob> heldJob(job); // keeps a new job alive through the change
    qel_refptr<CBaseJob> currentJob;
    int32_t currentState = resNotLoaded;
    int32_t value = 1;
    int32_t count = 0;
    auto it = m_records.find(key);
    if (it != m_records.end()) {
        currentState = it->second.state;
        if (std::set<TKey>* s = setOf(currentState))
            s->erase(key);
        currentJob = it->second.job;
        value = it->second.userValue;
        count = it->second.interest;
        m_records.erase(it);
    }
    // For a key without a record this gives resNotLoaded, so setUserValue on an unknown key
    // creates nothing.
    if (state == resDoNotCare)
        state = currentState;
    if (interest >= 0)
        count = interest;
    if (userValue >= 0)
        value = userValue;
    // The old job goes before the new one is put in, so passing both dropJob and a job replaces
    // it.
    if (dropJob)
        currentJob = nullptr;
    if (job)
        currentJob = heldJob;
    std::set<TKey>* target = setOf(state);
    // A state number outside the enumeration has no set and removes the record as well.
    if (state == resNotLoaded || !target)
        return; // the record, with its job reference, is gone
    SRecord& r = m_records[key];
    r.state = state;
    r.job = currentJob;
    r.userValue = value;
    r.interest = count;
    target->insert(key);
}

void CGeneralResourceManager::setUserValue(TResourceKey key, int value)
{
    setState(key, resDoNotCare, value, -1, nullptr, false);
}

void CGeneralResourceManager::addInterest(TResourceKey key)
{
    // Only the step from 0 to 1 changes the state, so further viewers do not restart a load. That
    // step can also pull a key out of resFreeing or resLoading with its job still attached;
    // completeFinished ends that job later.
    const int a = getInterest(key);
    setState(key, a == 0 ? resInterested : resDoNotCare, a + 1, nullptr, false);
}

void CGeneralResourceManager::releaseInterest(TResourceKey key)
{
    const SRecord* r = find(toKey(key));
    // Interest 1 gives 0 and the key becomes unwanted. Interest 0 gives -1, which setState reads
    // as "keep", so the count cannot fall below zero. A key in resLoading or resFreeing keeps its
    // state here; tick looks at the count once the job is done.
    const int b = r ? r->interest - 1 : -1;
    int state = resDoNotCare;
    if (r && b <= 0 && (r->state == resInterested || r->state == resNormal || r->state == resNotInterested))
        state = resNotInterested;
    setState(key, state, b, nullptr, false);
}

bool CGeneralResourceManager::holdsJob(TKey key) const
{
    const SRecord* r = find(key);
    return r && r->job;
}

void CGeneralResourceManager::completeFinished(int state)
{
    // The state must be one of 1 to 5, because setOf returns null for others.
    std::set<TKey>& keys = *setOf(state);
    for (auto it = keys.begin(); it != keys.end();) {
        const TKey key = *it;
        const SRecord* r = find(key);
        if (r && r->job && r->job->isFinished()) {
            qel_refptr<CBaseJob> job = r->job;
            job->finishJob();
            setState(fromKey(key), resDoNotCare, -1, nullptr, true);
        }
        // setState took the key out of this set and put it back, which invalidates the iterator,
        // so the walk goes on by value from the next larger key.
        it = keys.upper_bound(key);
    }
}

void CGeneralResourceManager::tick(float)
{
    // Steps 1 and 2: complete what has finished.
    completeFinished(resNotInterested);
    // Both passes come before step 3, so a key whose old job has just ended can be started again
    // in the same tick.
    completeFinished(resInterested);

    // Step 3: one free or one load; freeing goes first when the unwanted
    // resources outnumber the wanted ones. Keys that still hold a job (a free
    // that runs on after new interest, or a load that runs on after the
    // interest went) are left until the job is completed.
    CResourceInterface* rif = m_interface.get();
    if (rif) {
        // With 2 wanted and 3 unwanted keys a free is tried; with 3 and 3, a load. The other side
        // gets no turn in this tick, even if nothing on the chosen side can start.
        if (m_interested.size() < m_notInterested.size()) {
            for (TKey key : m_notInterested)
                if (!holdsJob(key) && rif->canFree(fromKey(key))) {
                    startFree(fromKey(key));
                    // Starting a job changes the set being walked, so the loop has to end here;
                    // the same holds for the load loops.
                    break;
                }
        } else {
            for (TKey key : m_interested)
                if (!holdsJob(key) && rif->canLoad(fromKey(key))) {
                    startLoad(fromKey(key));
                    break;
                }
        }
    }

    // Step 4: loads that are done.
    for (auto it = m_loading.begin(); it != m_loading.end();) {
        const TKey key = *it;
        const SRecord* r = find(key);
        if (r && r->job && !r->job->isFinished()) {
            ++it;
            continue;
        }
        // A key without a job, as waitForJobs can leave it, skips this and goes straight to the
        // state change.
        if (r && r->job) {
            qel_refptr<CBaseJob> job = r->job;
            job->finishJob();
        }
        // Fetched again because finishJob may reach back into this manager and replace the record.
        r = find(key);
        const int interest = r ? r->interest : 0;
        // Interest that fell to 0 while the load ran sends the key on to be freed.
        setState(fromKey(key), interest == 0 ? resNotInterested : resNormal, -1, nullptr, true);
        it = m_loading.upper_bound(key);
    }

    // Step 5: frees that are done.
    for (auto it = m_freeing.begin(); it != m_freeing.end();) {
        const TKey key = *it;
        const SRecord* r = find(key);
        if (r && r->job && !r->job->isFinished()) {
            ++it;
            continue;
        }
        if (r && r->job) {
            qel_refptr<CBaseJob> job = r->job;
            job->finishJob();
        }
        r = find(key);
        const int interest = r ? r->interest : 0;
        // A freed key that still has interest goes back to waiting for a load; without interest
        // its record is removed.
        setState(fromKey(key), interest != 0 ? resInterested : resNotLoaded, -1, nullptr, true);
        it = m_freeing.upper_bound(key);
    }

    // Step 6: at most one reload of a resource whose source data changed.
    if (rif) {
        for (TKey key : m_normal)
            if (!holdsJob(key) && !rif->isUpToDate(fromKey(key)) && rif->canLoad(fromKey(key))) {
                startLoad(fromKey(key));
                break;
            }
    }
}

void CGeneralResourceManager::addToQueue(CBaseJob* job)
{
    if (m_queues.empty())
        return;
    const int n = static_cast<int>(m_queues.size());
    // A random choice spreads the jobs without tracking how full each queue is.
    int index = randomInt(n);
    if (index < 0 || index >= n)
        index = 0;
    m_queues[static_cast<size_t>(index)]->addJob(job);
}

void CGeneralResourceManager::startLoad(TResourceKey key)
{
    // Without a queue a started job could never run; the key waits.
    if (!m_interface || m_queues.empty())
        return;
    qel_refptr<CBaseJob> job = m_interface->createLoadJob(key);
    // Marked before the job is queued, so a source change noticed while it runs can still make
    // isUpToDate false and lead to a reload in step 6.
    m_interface->markUpToDate(key);
    if (job) {
        // The record has to hold the job before it is queued: the queue keeps no reference, and
        // the local one ends with this method.
        setState(key, resLoading, -1, job.get(), true);
        addToQueue(job.get());
    } else {
        setState(key, resNormal, -1, nullptr, true);
    }
}

void CGeneralResourceManager::startFree(TResourceKey key)
{
    if (!m_interface || m_queues.empty())
        return;
    qel_refptr<CBaseJob> job = m_interface->createFreeJob(key);
    if (job) {
        setState(key, resFreeing, -1, job.get(), true);
        addToQueue(job.get());
    } else {
        // With nothing to free, the record goes at once, without a stay in resFreeing.
        setState(key, resNotLoaded, -1, nullptr, true);
    }
}

// Each pass handles one job, that of the lowest key holding one, then starts over because setState
// replaces the record the loop stands on. States are kept, so a key in resLoading stays there
// without a job until the next tick. Every pass sleeps, even the last empty one: three finished
// jobs take four passes, about 40 ms.
void CGeneralResourceManager::waitForJobs()
{
    for (;;) {
        bool found = false;
        for (auto& [key, record] : m_records) {
            if (!record.job)
                continue;
            found = true;
            if (record.job->isFinished()) {
                qel_refptr<CBaseJob> job = record.job;
                // Copied because key refers into the map entry, which finishJob or setState can
                // remove.
                const TKey k = key;
                job->finishJob();
                setState(fromKey(k), resDoNotCare, -1, nullptr, true);
            } else if (record.job->isCancelled()) {
                // Its queue was destroyed: it can never finish. Drop it
                // rather than wait for ever.
                const TKey k = key;
                setState(fromKey(k), resDoNotCare, -1, nullptr, true);
            }
            break;
        }
        sysSleep(10);
        if (!found)
            return;
    }
}

int CGeneralResourceManager::getState(TResourceKey key) const
{
    const SRecord* r = find(toKey(key));
    return r ? r->state : resNotLoaded;
}

int CGeneralResourceManager::getInterest(TResourceKey key) const
{
    const SRecord* r = find(toKey(key));
    return r ? r->interest : 0;
}

// Without a record the defaults come back, state 6 and interest -255, while getState and
// getInterest both give 0 for the same key.
SResourceInfo CGeneralResourceManager::getInfo(TResourceKey key) const
{
    SResourceInfo info;
    if (const SRecord* r = find(toKey(key))) {
        info.state = r->state;
        info.userValue = r->userValue;
        info.interest = r->interest;
    }
    return info;
}

CQelOB* CGeneralResourceManager::getResource(TResourceKey key) const
{
    return m_interface ? m_interface->getResource(key) : nullptr;
}

// The pointer is not counted; a caller that keeps it past the next tick needs its own reference.
CBaseJob* CGeneralResourceManager::getJob(TResourceKey key) const
{
    const SRecord* r = find(toKey(key));
    return r ? r->job.get() : nullptr;
}

C2DResourceController::C2DResourceController(CGeneralResourceManager* manager,
                                             C2DResourceInterface* resourceInterface)
    : m_manager(manager), m_interface(resourceInterface)
{
}

bool C2DResourceController::inside(const CIVector2& position)
{
    return m_interface && m_interface->getArea().contains(position);
}

SResourceInfo C2DResourceController::getInfo(const CIVector2& position)
{
    if (!m_manager || !inside(position))
        return SResourceInfo();
    return m_manager->getInfo(m_interface->keyAt(position));
}

CQelOB* C2DResourceController::getResource(const CIVector2& position)
{
    if (!inside(position))
        return nullptr;
    // Asks the interface directly, so it needs neither a manager nor a record for the cell.
    return m_interface->getResource(m_interface->keyAt(position));
}

// Counts are kept per cell, not per viewer, so a viewer has to lower the same rectangle it raised.
void C2DResourceController::changeInterest(const CIntRect& rectangle, int delta)
{
    if (!m_manager || !m_interface)
        return;
    const CIntRect area = m_interface->getArea();
    const int y0 = std::max(rectangle.m_min.y, area.m_min.y), y1 = std::min(rectangle.m_max.y, area.m_max.y);
    // Upper bounds are exclusive: columns 3 to 8 against an area of 0 to 5 leave 3 and 4. Without
    // overlap the start is not below the end and no cell is visited.
    const int x0 = std::max(rectangle.m_min.x, area.m_min.x), x1 = std::min(rectangle.m_max.x, area.m_max.x);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const TResourceKey key = m_interface->keyAt(CIVector2(x, y));
            if (delta <= 0)
                m_manager->releaseInterest(key);
            else
                m_manager->addInterest(key);
        }
}
