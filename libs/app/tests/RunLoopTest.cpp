// The frame loop: step times from the loop clock, quit requests, deferred
// releases and the one exit call; creating the platform by name.
#include <gtest/gtest.h>

#include "application/TestClocks.h"
#include "core/LogCapture.h"
#include "io/FileSystem.h"
#include "support/AppTestSupport.h"

using namespace apptest;
using testsupport::LogCapture;
using testsupport::ScriptedClock;

namespace {

// A plain application on the headless platform that runs a fixed number of
// steps (or until the platform quits) and records what it was given.
class CountingApp : public CQelApplication {
public:
    // stopAfter counts steps. step returns false on the call whose number reaches it, so 4 gives
    // four steps and the time of the last one is recorded too.
    explicit CountingApp(int stopAfter) : m_stopAfter(stopAfter) {}
    // The computer has to exist before the base init runs, since that opens the window on it.
    // onInit comes last, so a test's hook finds the platform ready.
    void init(int argc, char** argv) override
    {
        createComputer(CQelString(CHeadlessComputer::kName));
        CQelApplication::init(argc, argv);
        if (onInit)
            onInit();
    }
    // Counts the calls as well as answering them, so a test can tell a refused quit from one that
    // was not asked about.
    bool canQuit() override
    {
        ++canQuitCalls;
        return allowQuit;
    }
    // Stores the time before calling onStep, which therefore gets the number of the current step,
    // counted from 1.
    bool step(double seconds) override
    {
        steps.push_back(seconds);
        if (onStep)
            onStep(static_cast<int>(steps.size()));
        return static_cast<int>(steps.size()) < m_stopAfter;
    }
    void exit() override
    {
        ++exitCalls;
        if (onExit)
            onExit();
    }

    std::vector<double> steps;
    int exitCalls = 0;
    int canQuitCalls = 0;
    bool allowQuit = true;
    std::function<void()> onInit, onExit;
    std::function<void(int)> onStep;

private:
    int m_stopAfter;
};

// Reports its disposal through a flag that lives in the test, so it can be read once the object is
// gone. The flag is written before the base dispose, so no member is touched after that call.
class Probe : public ReferenceADR {
public:
    explicit Probe(bool* disposed) : m_disposed(disposed) {}
    void dispose() override
    {
        *m_disposed = true;
        ReferenceADR::dispose();
    }

private:
    bool* m_disposed;
};

} // namespace

TEST(RunLoop, StepTimesFollowTheClock)
{
    // Start at 100 s; the first frame takes 2 s, the second 16 ms, then the
    // clock goes back by 0.1 s.
    ScriptedClock clock({100.0, 102.0, 102.016, 101.916, 101.93});
    CountingApp app(4);
    EXPECT_EQ(runApplication(&app, 0, nullptr), 0);
    ASSERT_EQ(app.steps.size(), 4u);
    // The first step gets a fixed 0.01. After that, 102.0 - 100.0 = 2 is cut to 0.25, 102.016 -
    // 102.0 gives 0.016, and 101.916 - 102.016 = -0.1 becomes 0.
    EXPECT_DOUBLE_EQ(app.steps[0], 0.01);
    EXPECT_DOUBLE_EQ(app.steps[1], 0.25);
    EXPECT_NEAR(app.steps[2], 0.016, 1e-9);
    EXPECT_EQ(app.steps[3], 0.0);
    EXPECT_EQ(app.exitCalls, 1);
}

TEST(RunLoop, StepTimeClamp)
{
    // Times up to and including 0.25 pass unchanged, and 0.2500001 shows that the cut starts right
    // above it. Negative times give 0.
    struct Case {
        double elapsed, step;
    } cases[] = {{0.0, 0.0}, {0.1, 0.1}, {0.25, 0.25}, {0.2500001, 0.25}, {7.0, 0.25}, {-0.5, 0.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(clampStepTime(c.elapsed), c.step) << c.elapsed;
    // NaN compares false with every number, so it could slip through a clamp built from plain
    // comparisons. It has to come out as 0.
    EXPECT_EQ(clampStepTime(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

TEST(RunLoop, LongFrameIsNotMadeUpLater)
{
    // After a 2 s frame the base moves to the real time: the next normal
    // frame gets its own duration, not the rest of the gap.
    ScriptedClock clock({0.0, 2.0, 2.05, 2.1});
    CountingApp app(3);
    runApplication(&app, 0, nullptr);
    ASSERT_EQ(app.steps.size(), 3u);
    EXPECT_DOUBLE_EQ(app.steps[1], 0.25);
    // 2.05 - 2.0 = 0.05. Had the 1.75 s cut from the long frame been carried over, this step would
    // be 0.25 again.
    EXPECT_NEAR(app.steps[2], 0.05, 1e-9);
}

TEST(RunLoop, QuitBeforeTheFirstFrameRunsNoStepButExitsOnce)
{
    ScriptedClock clock({0.0});
    CountingApp app(100);
    // Posted during init, so the loop meets the request before it has run a step.
    app.onInit = [] { CHeadlessComputer::current()->postCloseRequest(); };
    EXPECT_EQ(runApplication(&app, 0, nullptr), 0);
    EXPECT_TRUE(app.steps.empty());
    EXPECT_EQ(app.canQuitCalls, 1);
    EXPECT_EQ(app.exitCalls, 1);
}

TEST(RunLoop, CanQuitIsAskedOnlyInFramesWithAQuitRequest)
{
    ScriptedClock clock({0.0});
    CountingApp app(100);
    app.allowQuit = false;
    // The close request of step 3 is reported once, so after the refusal steps 4 to 6 run without
    // another question. requestQuit keeps being reported, so it waits for the step in which
    // quitting is allowed.
    app.onStep = [&app](int n) {
        if (n == 3)
            CHeadlessComputer::current()->postCloseRequest();
        if (n == 6) {
            app.allowQuit = true;
            CHeadlessComputer::current()->requestQuit();
        }
    };
    runApplication(&app, 0, nullptr);
    // Refused in the frame after step 3, agreed in the frame after step 6.
    EXPECT_EQ(app.canQuitCalls, 2);
    EXPECT_EQ(app.steps.size(), 6u);
    EXPECT_EQ(app.exitCalls, 1);
}

TEST(RunLoop, DeferredReleasesOfTheLastFrameRunBeforeExit)
{
    ScriptedClock clock({0.0});
    bool disposed = false;
    auto* probe = new Probe(&disposed);
    // This is the reference that the step gives back through asyn_decRef.
    probe->addRef();
    CountingApp app(1);
    app.onStep = [probe](int) { probe->asyn_decRef(); };
    bool disposedAtExit = false;
    // The flag is copied inside exit. Looking at it after runApplication could not tell whether
    // the disposal came before or after the exit call.
    app.onExit = [&] { disposedAtExit = disposed; };
    runApplication(&app, 0, nullptr);
    EXPECT_TRUE(disposedAtExit);
}

TEST(RunLoop, RecordsTheMainThreadAndHandsTheApplicationToThePlatform)
{
    ScriptedClock clock({0.0});
    CountingApp app(1);
    CQelApplication* seen = nullptr;
    // Asked during a step, which shows that the platform knows its application while the loop is
    // running.
    app.onStep = [&seen](int) { seen = getComputer()->getApplication(); };
    runApplication(&app, 0, nullptr);
    EXPECT_EQ(seen, &app);
    EXPECT_TRUE(isMainThread());
}

TEST(RunLoop, BaseInitOpensTheWindowFromTheApplicationsValues)
{
    ScriptedClock clock({0.0});
    CountingApp app(1);
    runApplication(&app, 0, nullptr);
    // The loop has ended, but the computer lives until app is destroyed, so its window can still
    // be examined.
    auto* window = dynamic_cast<CHeadlessRenderWindow*>(app.getRenderWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getModeWidth(), 1024);
    EXPECT_EQ(window->getModeHeight(), 768);
    EXPECT_EQ(window->getModeDepth(), 24);
    EXPECT_FALSE(window->isFullScreen());
    // The window size is a value of its own: 960 by 720 beside a mode of 1024 by 768.
    EXPECT_EQ(window->getWindowSize(), CIVector2(960, 720));
    EXPECT_EQ(app.getScreen(), getComputer()->getDefaultScreen());
}

TEST(RunLoop, ApplicationDestructorDestroysTheComputer)
{
    {
        ScriptedClock clock({0.0});
        CountingApp app(1);
        runApplication(&app, 0, nullptr);
        // Neither exit nor the end of the loop removes the computer. That happens in the
        // application's destructor at the end of this block.
        EXPECT_NE(getComputer(), nullptr);
    }
    EXPECT_EQ(getComputer(), nullptr);
    EXPECT_EQ(CHeadlessComputer::current(), nullptr);
}

TEST(RunLoop, WithoutAPlatformTheLoopDoesNotRunButExitIsCalled)
{
    // Set up before the application runs, so it is there when createComputer logs the unknown
    // name.
    LogCapture log;
    class NoPlatformApp : public CQelApplication {
    public:
        void init(int argc, char** argv) override
        {
            createComputer(u"NoSuchPlatform");
            CQelApplication::init(argc, argv);
        }
        bool step(double) override
        {
            ++steps;
            return true;
        }
        void exit() override { ++exits; }
        int steps = 0, exits = 0;
    } app;
    // The result is 0, the same as after a normal run. What tells the two apart here is the log.
    EXPECT_EQ(runApplication(&app, 0, nullptr), 0);
    EXPECT_EQ(app.steps, 0);
    EXPECT_EQ(app.exits, 1);
    EXPECT_TRUE(log.contains("NoSuchPlatform"));
}

TEST(PlatformFactory, CreatesByNameAndKeepsTheFirstCreator)
{
    EXPECT_TRUE(getObjectFactory()->hasCreator(CQelString(CHeadlessComputer::kName)));
    CQelComputer* computer = createComputer(CQelString(CHeadlessComputer::kName));
    ASSERT_NE(computer, nullptr);
    EXPECT_EQ(getComputer(), computer);
    EXPECT_EQ(dynamic_cast<CHeadlessComputer*>(computer)->getInitCount(), 1);

    // A second creator under the same name does not replace the first.
    class Other : public CHeadlessComputer {};
    EXPECT_FALSE(getObjectFactory()->addCreator(CQelString(CHeadlessComputer::kName), new CDefaultCreator<Other>()));
    CQelComputer* again = createComputer(CQelString(CHeadlessComputer::kName));
    // Other derives from CHeadlessComputer, so a cast to the base would succeed for both creators.
    // The cast to Other tells which one ran.
    EXPECT_EQ(dynamic_cast<Other*>(again), nullptr);
    // No application is there to destroy the computer in its destructor, so the test does it and
    // leaves no global computer for the next one.
    destroyComputer();
    EXPECT_EQ(getComputer(), nullptr);
}
