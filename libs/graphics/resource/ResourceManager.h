// CGeneralResourceManager: loads and frees per-cell data of a grid by
// interest counts. Viewers raise and lower the interest of keys; the owner's
// tick starts at most one load or free (plus one reload of stale data) per
// call as jobs on the job queues and completes finished jobs on the owner's
// thread. What a key stands for, and what loading and freeing do, is told by
// a CResourceInterface. C2DResourceController maps grid positions and
// rectangles of a C2DResourceInterface to keys.
//
// The manager, the controller and the interface belong to one thread; only
// the jobs run elsewhere.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "containers/Array.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "system/JobQueue.h"
#include "text/QelString.h"

// An opaque key supplied by the interface (for the voxel world, the address
// of a cell's far-view data). Keys are ordered as unsigned pointer-sized
// numbers, so keys that differ only above bit 32 stay distinct.
using TResourceKey = void*;

enum EResourceState : int32_t {
    resNotLoaded = 0,
    resInterested = 1,
    resLoading = 2,
    resNormal = 3,
    resNotInterested = 4,
    resFreeing = 5,
    resDoNotCare = 6,
};

// What the queries return; (6, 0, -255) for a key without a record.
struct SResourceInfo {
    int32_t state = resDoNotCare;
    int32_t userValue = 0;
    int32_t interest = -255;
};

class CResourceInterface : public ReferenceQelOB {
public:
    virtual bool canLoad(TResourceKey key) = 0;
    virtual bool canFree(TResourceKey key) = 0;
    // A new job (count 0) that loads the resource, or null when there is
    // nothing to load.
    virtual CBaseJob* createLoadJob(TResourceKey key) = 0;
    virtual CQelOB* getResource(TResourceKey key) = 0;
    // A new job that frees the resource, or null when there is nothing to do.
    virtual CBaseJob* createFreeJob(TResourceKey key) = 0;
    virtual void markUpToDate(TResourceKey key) = 0;
    virtual bool isUpToDate(TResourceKey key) = 0;
};

class C2DResourceInterface : public CResourceInterface {
public:
    // The rectangle of grid cells that have keys (maximum exclusive).
    virtual CIntRect getArea() = 0;
    // The key of a cell inside the area.
    virtual TResourceKey keyAt(const CIVector2& position) = 0;
};

CQelString resourceStateName(int state);
// "(" state name ", " interest ", " user value ")".
CQelString resourceInfoToString(const SResourceInfo& info);

class CGeneralResourceManager : public ReferenceQelOB {
public:
    explicit CGeneralResourceManager(CResourceInterface* resourceInterface);
    // Waits for jobs that still run (their queues hold no reference of them)
    // and drops every record without completing its job.
    ~CGeneralResourceManager() override;
    CGeneralResourceManager(const CGeneralResourceManager&) = delete;
    CGeneralResourceManager& operator=(const CGeneralResourceManager&) = delete;

    CBaseJobQueue* addQueue(CBaseJobQueue* queue);
    int getQueueCount() const { return static_cast<int>(m_queues.size()); }

    // The one primitive that changes a record. State 6 keeps the state, an
    // interest below 0 keeps the interest, a null job keeps the job unless
    // dropJob is set. State 0 removes the record.
    void setState(TResourceKey key, int state, int interest, CBaseJob* job, bool dropJob);
    // The same with a user value (below 0: keep) before the interest.
    void setState(TResourceKey key, int state, int userValue, int interest, CBaseJob* job, bool dropJob);
    void setUserValue(TResourceKey key, int value);

    void addInterest(TResourceKey key);
    void releaseInterest(TResourceKey key);

    // One scheduling step; the elapsed time is not used.
    void tick(float elapsed);
    // Completes every attached job, polling every 10 ms for those that run.
    void waitForJobs();

    int getState(TResourceKey key) const;
    int getInterest(TResourceKey key) const;
    SResourceInfo getInfo(TResourceKey key) const;
    CQelOB* getResource(TResourceKey key) const;
    // The job attached to a key's record, or null.
    CBaseJob* getJob(TResourceKey key) const;
    int getRecordCount() const { return static_cast<int>(m_records.size()); }
    // Number of keys in the set of a stored state (1..5).
    int getSetSize(int state) const;

    void startLoad(TResourceKey key);
    void startFree(TResourceKey key);

    CResourceInterface* getInterface() const { return m_interface.get(); }

private:
    struct SRecord {
        int32_t state = 0;
        qel_refptr<CBaseJob> job;
        int32_t userValue = 1;
        int32_t interest = 0;
    };
    using TKey = uintptr_t;
    static TKey toKey(TResourceKey key) { return reinterpret_cast<uintptr_t>(key); }
    static TResourceKey fromKey(TKey key) { return reinterpret_cast<TResourceKey>(key); }

    std::set<TKey>* setOf(int state);
    const std::set<TKey>* setOf(int state) const;
    const SRecord* find(TKey key) const;
    // True when the key holds a job that has not been completed: nothing new
    // may be started for it, so a load never runs beside a free of the same
    // cell and no completion step is lost.
    bool holdsJob(TKey key) const;
    void addToQueue(CBaseJob* job);
    // Steps 1 and 2 of the tick: complete finished jobs of a set.
    void completeFinished(int state);

    qel_refptr<CResourceInterface> m_interface;
    std::vector<qel_refptr<CBaseJobQueue>> m_queues;
    std::set<TKey> m_interested;
    std::set<TKey> m_loading;
    std::set<TKey> m_freeing;
    std::set<TKey> m_normal;
    std::set<TKey> m_notInterested;
    std::map<TKey, SRecord> m_records;
};

class C2DResourceController : public ReferenceQelOB {
public:
    C2DResourceController(CGeneralResourceManager* manager, C2DResourceInterface* resourceInterface);

    C2DResourceInterface* getInterface() const { return m_interface.get(); }
    CGeneralResourceManager* getManager() const { return m_manager.get(); }
    // The information of the cell at the position; a position outside the
    // interface's area gives the information of a key without a record.
    SResourceInfo getInfo(const CIVector2& position);
    CQelOB* getResource(const CIVector2& position);
    // Raises (delta > 0) or lowers (delta <= 0) the interest of every cell of
    // the half-open rectangle by one. Cells outside the area are skipped.
    void changeInterest(const CIntRect& rectangle, int delta);

private:
    bool inside(const CIVector2& position);

    qel_refptr<CGeneralResourceManager> m_manager;
    qel_refptr<C2DResourceInterface> m_interface;
};
