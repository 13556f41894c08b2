/*
 * Runs the resource manager and its 2D controller against a fake grid that records what they ask
 * of it. A test adds or releases interest in a key, tick() starts a load or free job, the queue
 * runs it, and a later tick takes the result in and moves the state on. The fixture's queue runs
 * jobs only when runQueuedJobs() is called, so tests can look at the states between those steps;
 * the thread tests use worker queues and a gate in the grid instead. The grid logs completions in
 * order and counts jobs that overlap on one key.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "core/Random.h"
#include "resource/ResourceManager.h"
#include "system/JobQueue.h"
#include "text/TextConvert.h"

namespace {

// What the fake grid answers for one key, followed by what it has seen happen to that key. The
// defaults describe a cell that loads and frees through jobs and is up to date, so a test sets
// only the flag it is about.
struct Cell {
    bool canLoad = true;
    bool canFree = true;
    bool upToDate = true;
    bool loadJob = true;
    bool freeJob = true;
    // Counts the calls, so a test can tell a first load (1) from a reload (2).
    int markedUpToDate = 0;
    int unfinishedJobs = 0; // jobs created and not yet completed
    bool loaded = false;
};

class GridInterface;

// A load or free job that does no real work. executeJob() runs on whichever thread the queue uses
// and touches just the gate and an atomic flag; finishJob() changes the grid's map and event list
// without a lock, so it has to run on the thread that owns the manager.
class CellJob : public CBaseJob {
public:
    CellJob(GridInterface* owner, uintptr_t key, bool load) : m_owner(owner), m_key(key), m_load(load) {}
    void executeJob(int, int) override;
    void finishJob() override;
    bool ran() const { return m_ran.load(); }

private:
    // A plain pointer: the grid may itself hold references to its jobs, and a counted reference
    // back would keep both alive for good. The grid must therefore outlive its jobs.
    GridInterface* m_owner;
    uintptr_t m_key;
    bool m_load;
    // Atomic because a worker sets it and the test's thread reads it.
    std::atomic<bool> m_ran{false};
};

// A grid of width x height cells whose keys are spaced numbers; other keys
// get a cell on first use.
class GridInterface : public C2DResourceInterface {
public:
    GridInterface(int width, int height) : m_width(width), m_height(height) {}
    static TResourceKey keyOf(uintptr_t n) { return reinterpret_cast<TResourceKey>(n); }
    // Creates a default cell for a key not seen before. References stay valid while other cells
    // are added, since a std::map does not move its elements.
    Cell& cell(TResourceKey key) { return m_cells[reinterpret_cast<uintptr_t>(key)]; }

    bool canLoad(TResourceKey key) override { return cell(key).canLoad; }
    bool canFree(TResourceKey key) override { return cell(key).canFree; }
    CBaseJob* createLoadJob(TResourceKey key) override { return create(key, true, cell(key).loadJob); }
    CBaseJob* createFreeJob(TResourceKey key) override { return create(key, false, cell(key).freeJob); }
    // The cells share one resource object, so a test can tell loaded from not loaded, but not one
    // cell's resource from another's.
    CQelOB* getResource(TResourceKey key) override { return cell(key).loaded ? &m_resource : nullptr; }
    // Clears the staleness as well as counting. If the cell stayed out of date, the manager would
    // find it stale again after each reload.
    void markUpToDate(TResourceKey key) override
    {
        ++cell(key).markedUpToDate;
        cell(key).upToDate = true;
    }
    bool isUpToDate(TResourceKey key) override { return cell(key).upToDate; }
    CIntRect getArea() override { return CIntRect(0, 0, m_width, m_height); }
    // Row by row, 16 apart from 0x1000: in a grid 4 wide, (0,0) is 4096 and (1,1) is 4096 + 16 * 5
    // = 4176. There is no range check, and (-1,1) would give the key of (3,0), so callers must
    // sort out positions beyond the grid first.
    TResourceKey keyAt(const CIVector2& p) override { return keyOf(0x1000 + 16 * (p.y * m_width + p.x)); }

    // Called from finishJob(). The load flag decides whether the cell now counts as loaded, and
    // the event carries the key in decimal, as in "loaded 4096".
    void completed(uintptr_t key, bool load)
    {
        Cell& c = m_cells[key];
        --c.unfinishedJobs;
        c.loaded = load;
        events.push_back(std::string(load ? "loaded " : "freed ") + std::to_string(key));
    }

    // While held, workers wait before running a job, so a test can look at
    // the manager's state before any job has finished.
    void holdJobs()
    {
        std::lock_guard<std::mutex> guard(m_gateLock);
        m_held = true;
    }
    // The lock is given up before the notify, so a woken worker does not at once block on it
    // again.
    void releaseJobs()
    {
        {
            std::lock_guard<std::mutex> guard(m_gateLock);
            m_held = false;
        }
        m_gate.notify_all();
    }
    // The predicate makes this return at once when nothing is held, which is why the
    // single-threaded tests can run jobs without touching the gate. It also guards against
    // spurious wake-ups.
    void passGate()
    {
        std::unique_lock<std::mutex> lock(m_gateLock);
        m_gate.wait(lock, [this] { return !m_held; });
    }

    // Written on completion, not when a job runs, so its order is the order in which the manager
    // took the results in.
    std::vector<std::string> events;
    // When true, the grid keeps a reference to each job, so a test can still ask a job about
    // itself after the manager has let go of it. When false, the grid holds none and the job's
    // life is up to the manager.
    bool keepJobs = true;
    int overlaps = 0; // a job created while another of the same key was unfinished
    std::vector<qel_refptr<CellJob>> jobs;

private:
    // Makes the job for both directions. A null return stands for a cell that needs no job. The
    // overlap check comes before the count goes up, or each job would count as overlapping itself;
    // the count comes down again in completed().
    CBaseJob* create(TResourceKey key, bool load, bool give)
    {
        if (!give)
            return nullptr;
        Cell& c = cell(key);
        if (c.unfinishedJobs > 0)
            ++overlaps;
        ++c.unfinishedJobs;
        auto* job = new CellJob(this, reinterpret_cast<uintptr_t>(key), load);
        if (keepJobs)
            jobs.emplace_back(job);
        return job;
    }

    int m_width, m_height;
    std::mutex m_gateLock;
    std::condition_variable m_gate;
    bool m_held = false;
    std::map<uintptr_t, Cell> m_cells;
    CQelOB m_resource;
};

void CellJob::executeJob(int, int)
{
    m_owner->passGate();
    m_ran.store(true);
}

void CellJob::finishJob() { m_owner->completed(m_key, m_load); }

std::string info(CGeneralResourceManager& m, TResourceKey key) { return toUtf8(resourceInfoToString(m.getInfo(key))); }

// Fixture with a 4 x 4 grid and a queue that stands still until told to run. Members are destroyed
// in reverse order, so the manager's reference goes first and the grid's last, after the queue and
// the manager that use it.
class ResourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed seed, so that random choices repeat from run to run.
        qelSrand(7);
        manager->addQueue(queue.get());
    }
    TResourceKey key(int x, int y = 0) { return grid->keyAt(CIVector2(x, y)); }
    std::string state(int x, int y = 0) { return info(*manager, key(x, y)); }

    qel_refptr<GridInterface> grid = new GridInterface(4, 4);
    qel_refptr<CSimpleReferenceJobQueue> queue = new CSimpleReferenceJobQueue();
    qel_refptr<CGeneralResourceManager> manager = new CGeneralResourceManager(grid.get());
};

} // namespace

// Checks the texts the other tests compare with, including numbers outside the known states on
// both sides.
TEST(ResourceText, StateNamesAndInfo)
{
    const std::pair<int, const char*> names[] = {{0, "resNotLoaded"},     {1, "resInterested"}, {2, "resLoading"},
                                                 {3, "resNormal"},        {4, "resNotInterested"},
                                                 {5, "resFreeing"},       {6, "resDoNotCare"},  {7, "Unknown"},
                                                 {-1, "Unknown"}};
    for (const auto& [state, name] : names)
        EXPECT_EQ(toUtf8(resourceStateName(state)), name);
    // The text puts the third member before the second: the state, then the interest, then the
    // user value.
    EXPECT_EQ(toUtf8(resourceInfoToString(SResourceInfo{3, 1, 2})), "(resNormal, 2, 1)");
    // The default record is also what getInfo() reports for a key without a record, which is how
    // later tests recognise a forgotten key.
    EXPECT_EQ(toUtf8(resourceInfoToString(SResourceInfo())), "(resDoNotCare, -255, 0)");
}

TEST_F(ResourceManagerTest, LoadThenFreeThroughTheTransitionTable)
{
    std::vector<std::string> seen;
    manager->addInterest(key(0));
    seen.push_back(state(0));
    manager->tick(0.0f); // starts the load
    seen.push_back(state(0));
    manager->tick(0.0f); // job still queued
    seen.push_back(state(0));
    queue->runQueuedJobs();
    manager->tick(0.0f); // completes it
    seen.push_back(state(0));
    manager->releaseInterest(key(0));
    seen.push_back(state(0));
    manager->tick(0.0f); // 1 not-interested > 0 interested: free
    seen.push_back(state(0));
    queue->runQueuedJobs();
    manager->tick(0.0f);
    seen.push_back(state(0));
    const std::vector<std::string> expected = {"(resInterested, 1, 1)", "(resLoading, 1, 1)", "(resLoading, 1, 1)",
                                               "(resNormal, 1, 1)",     "(resNotInterested, 0, 1)",
                                               "(resFreeing, 0, 1)",    "(resDoNotCare, -255, 0)"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(grid->events, (std::vector<std::string>{"loaded 4096", "freed 4096"}));
    // One load marks the cell once; freeing does not mark it.
    EXPECT_EQ(grid->cell(key(0)).markedUpToDate, 1);
    EXPECT_EQ(manager->getRecordCount(), 0);
}

TEST_F(ResourceManagerTest, InterestEdgesBeforeAnyTick)
{
    manager->releaseInterest(key(1)); // no record: nothing
    EXPECT_EQ(manager->getRecordCount(), 0);
    manager->addInterest(key(1));
    manager->releaseInterest(key(1));
    manager->releaseInterest(key(1)); // interest stays 0
    EXPECT_EQ(state(1), "(resNotInterested, 0, 1)");
    // Two separate conditions: canFree holds the record back for now, and the missing free job
    // decides how it goes once freeing is allowed.
    grid->cell(key(1)).freeJob = false;
    grid->cell(key(1)).canFree = false;
    manager->tick(0.0f);
    EXPECT_EQ(state(1), "(resNotInterested, 0, 1)");
    grid->cell(key(1)).canFree = true;
    manager->tick(0.0f); // no free job: the record goes at once
    EXPECT_EQ(manager->getRecordCount(), 0);

    manager->setUserValue(key(2), 9); // no record: creates nothing in state 0
    EXPECT_EQ(manager->getRecordCount(), 0);
    manager->addInterest(key(2));
    manager->setUserValue(key(2), 9);
    EXPECT_EQ(state(2), "(resInterested, 1, 9)");
    // State 0 drops the record even though its interest was still 1.
    manager->setState(key(2), 0, -1, nullptr, false);
    EXPECT_EQ(manager->getRecordCount(), 0);
}

TEST_F(ResourceManagerTest, EqualCountsLoadAndOneStartPerTick)
{
    // One wanted and one unwanted key: a load goes first.
    manager->addInterest(key(0));
    manager->addInterest(key(1));
    manager->releaseInterest(key(1));
    // One wanted against one unwanted is a tie. Freeing needs strictly more unwanted keys than
    // wanted ones, so the load is started and key (1,0) waits.
    manager->tick(0.0f);
    EXPECT_EQ(manager->getState(key(0)), resLoading);
    EXPECT_EQ(manager->getState(key(1)), resNotInterested);

    // Three wanted keys start one per tick, in key order.
    for (int x = 1; x < 4; ++x)
        manager->addInterest(key(x, 1));
    manager->tick(0.0f); // 1 unwanted vs 3 wanted: load (1,1)
    EXPECT_EQ(manager->getState(key(1, 1)), resLoading);
    EXPECT_EQ(manager->getState(key(2, 1)), resInterested);
    manager->tick(0.0f);
    EXPECT_EQ(manager->getState(key(2, 1)), resLoading);
    EXPECT_EQ(manager->getState(key(3, 1)), resInterested);
    // The queue was never run, so the loads of (0,0), (1,1) and (2,1) are all still open: starting
    // a load does not wait for earlier ones.
    EXPECT_EQ(manager->getSetSize(resLoading), 3);
}

TEST_F(ResourceManagerTest, ReleaseWhileLoadingEndsNotInterested)
{
    manager->addInterest(key(0));
    manager->tick(0.0f);
    manager->releaseInterest(key(0));
    EXPECT_EQ(state(0), "(resLoading, 0, 1)");
    // A tick can take in a finished job and start the next one. Without this the same tick would
    // go straight on to freeing the cell, and the state in between could not be seen.
    grid->cell(key(0)).canFree = false;
    queue->runQueuedJobs();
    manager->tick(0.0f);
    EXPECT_EQ(state(0), "(resNotInterested, 0, 1)");
}

TEST_F(ResourceManagerTest, NoLoadStartsWhileTheFreeOfTheCellRuns)
{
    manager->addInterest(key(0));
    manager->tick(0.0f);
    queue->runQueuedJobs();
    manager->tick(0.0f);
    manager->releaseInterest(key(0));
    manager->tick(0.0f);
    ASSERT_EQ(manager->getState(key(0)), resFreeing);
    // Interest comes back while the free job is still queued.
    manager->addInterest(key(0));
    EXPECT_EQ(state(0), "(resInterested, 1, 1)");
    // The key is the only wanted one, so just the unfinished free job holds the load back. Several
    // ticks show that the wait lasts.
    for (int i = 0; i < 3; ++i)
        manager->tick(0.0f);
    EXPECT_EQ(state(0), "(resInterested, 1, 1)");
    EXPECT_EQ(grid->overlaps, 0);
    // The free finishes: its completion runs, then the load starts.
    queue->runQueuedJobs();
    manager->tick(0.0f);
    EXPECT_EQ(state(0), "(resLoading, 1, 1)");
    queue->runQueuedJobs();
    manager->tick(0.0f);
    EXPECT_EQ(state(0), "(resNormal, 1, 1)");
    EXPECT_EQ(grid->events, (std::vector<std::string>{"loaded 4096", "freed 4096", "loaded 4096"}));
    EXPECT_EQ(grid->overlaps, 0);
}

TEST_F(ResourceManagerTest, StaleResourceIsReloadedOnce)
{
    manager->addInterest(key(3));
    manager->tick(0.0f);
    queue->runQueuedJobs();
    manager->tick(0.0f);
    ASSERT_EQ(manager->getState(key(3)), resNormal);
    // The resource goes out of date while it is in use; the interest does not change.
    grid->cell(key(3)).upToDate = false;
    manager->tick(0.0f);
    EXPECT_EQ(manager->getState(key(3)), resLoading);
    // The mark is set when the reload starts, before its job has run.
    EXPECT_EQ(grid->cell(key(3)).markedUpToDate, 2);
    queue->runQueuedJobs();
    manager->tick(0.0f);
    // One tick more than the reload needs, to show that it does not start again.
    manager->tick(0.0f);
    EXPECT_EQ(manager->getState(key(3)), resNormal);
    EXPECT_EQ(grid->cell(key(3)).markedUpToDate, 2);
    EXPECT_NE(manager->getResource(key(3)), nullptr);
}

TEST_F(ResourceManagerTest, MovingRectangleKeepsOverlapInterested)
{
    qel_refptr<C2DResourceController> controller = new C2DResourceController(manager.get(), grid.get());
    // Only the sign of the amount counts: 5 adds one interest and the -3 below takes one away. The
    // right and bottom edges are not part of the rectangle, so this covers four cells.
    controller->changeInterest(CIntRect(0, 0, 2, 2), 5);
    // With one start per tick the fourth load starts in the fourth tick and is taken in by the
    // fifth, so eight rounds are more than enough.
    for (int i = 0; i < 8; ++i) {
        manager->tick(0.0f);
        queue->runQueuedJobs();
    }
    manager->tick(0.0f);
    EXPECT_EQ(toUtf8(resourceInfoToString(controller->getInfo(CIVector2(1, 1)))), "(resNormal, 1, 1)");
    // New rectangle first, old one second.
    controller->changeInterest(CIntRect(1, 0, 3, 2), 1);
    controller->changeInterest(CIntRect(0, 0, 2, 2), -3);
    EXPECT_EQ(state(1, 0), "(resNormal, 1, 1)");
    EXPECT_EQ(state(1, 1), "(resNormal, 1, 1)");
    EXPECT_EQ(state(0, 1), "(resNotInterested, 0, 1)");
    EXPECT_EQ(state(2, 1), "(resInterested, 1, 1)");
    // Positions outside the grid are skipped and read as unknown.
    controller->changeInterest(CIntRect(-2, -2, 1, 1), 1);
    // Only (0,0) of this rectangle lies in the grid. Its interest had fallen to 0, and it comes
    // back as interested, not normal, although the grid still has it loaded.
    EXPECT_EQ(state(0, 0), "(resInterested, 1, 1)");
    EXPECT_EQ(controller->getInfo(CIVector2(9, 9)).interest, -255);
    EXPECT_EQ(controller->getResource(CIVector2(-1, 0)), nullptr);
    EXPECT_NE(controller->getResource(CIVector2(1, 1)), nullptr);
    controller->changeInterest(CIntRect(3, 3, 1, 1), 1); // inverted: nothing
    // For a key without a record getState() answers resNotLoaded, while getInfo() answers
    // resDoNotCare.
    EXPECT_EQ(manager->getState(key(3, 3)), resNotLoaded);
}

TEST_F(ResourceManagerTest, KeysDifferingAboveBit32StayDistinct)
{
    // Both keys have 0x10 in their lower 32 bits. Cut to 32 bits they would share one record with
    // an interest of 3.
    const TResourceKey low = GridInterface::keyOf(0x100000010ull);
    const TResourceKey high = GridInterface::keyOf(0x200000010ull);
    manager->addInterest(low);
    manager->addInterest(high);
    manager->addInterest(high);
    EXPECT_EQ(manager->getRecordCount(), 2);
    EXPECT_EQ(manager->getInterest(low), 1);
    EXPECT_EQ(manager->getInterest(high), 2);
}

// The grid and the queues are declared outside the inner block, so they outlive the manager, whose
// end is part of the test.
TEST(ResourceManagerThreads, JobsRunOnWorkersAndCompleteOnTheOwnersThread)
{
    qelSrand(3);
    qel_refptr<GridInterface> grid = new GridInterface(4, 1);
    qel_refptr<CThreadNormalJobQueue> a = new CThreadNormalJobQueue(2);
    qel_refptr<CThreadNormalJobQueue> b = new CThreadNormalJobQueue(1);
    {
        qel_refptr<CGeneralResourceManager> manager = new CGeneralResourceManager(grid.get());
        manager->addQueue(a.get());
        manager->addQueue(b.get());
        qel_refptr<C2DResourceController> controller = new C2DResourceController(manager.get(), grid.get());
        controller->changeInterest(CIntRect(0, 0, 4, 1), 1);
        grid->holdJobs(); // no job may finish while the ticks start them
        for (int i = 0; i < 4; ++i)
            manager->tick(0.0f);
        EXPECT_EQ(manager->getSetSize(resLoading), 4);
        grid->releaseJobs();
        // Waits for the workers' part alone. The grid's own references keep the jobs valid here.
        for (const auto& job : grid->jobs)
            ASSERT_TRUE(job->waitFinished());
        EXPECT_TRUE(grid->events.empty()); // completions wait for the owner
        manager->waitForJobs();
        EXPECT_EQ(grid->events.size(), 4u);
        EXPECT_EQ(manager->getSetSize(resLoading), 4); // moved on by the tick
        manager->tick(0.0f);
        EXPECT_EQ(manager->getSetSize(resNormal), 4);
        for (const auto& job : grid->jobs)
            EXPECT_TRUE(job->ran());

        // A free job that only the manager holds is still queued or running
        // when the manager goes away: the manager waits for it instead of
        // deleting it under the worker (the sanitizer would see that).
        grid->keepJobs = false;
        controller->changeInterest(CIntRect(0, 0, 4, 1), -1);
        grid->holdJobs(); // the free job may not finish inside the tick
        // Four unwanted keys and none wanted, yet one tick starts a single free.
        manager->tick(0.0f);
        EXPECT_EQ(manager->getSetSize(resFreeing), 1);
        // The gate must open before the block ends: the manager waits for the job as it goes away,
        // and a held job would never finish.
        grid->releaseJobs();
    }
    EXPECT_EQ(grid->overlaps, 0);
}

TEST(ResourceManagerThreads, WaitForJobsWithoutJobsReturns)
{
    // Without an interface there is nobody to make a job or hand out a resource, yet interest is
    // still recorded.
    qel_refptr<CGeneralResourceManager> manager = new CGeneralResourceManager(nullptr);
    manager->waitForJobs();
    manager->addInterest(GridInterface::keyOf(16));
    manager->tick(0.0f); // no interface and no queue: nothing starts
    EXPECT_EQ(manager->getState(GridInterface::keyOf(16)), resInterested);
    EXPECT_EQ(manager->getResource(GridInterface::keyOf(16)), nullptr);
}
