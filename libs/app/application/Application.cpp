/*
 * Drives an application from start-up to exit around one global platform object. runApplication
 * calls init, then alternates event processing and steps until a quit is granted, a step returns
 * false or the platform object is gone. Each step receives the clamped length of the frame before
 * it. The application keeps plain pointers taken from the global slot, which createComputer fills
 * and destroyComputer empties, so the subclass must create the computer before the base init
 * attaches to it.
 */
#include "application/Application.h"

#include <string>
#include <vector>

#include "core/Log.h"
#include "io/FileSystem.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"

namespace {

CQelComputer*& computerSlot()
{
    static CQelComputer* computer = nullptr;
    return computer;
}

QelLoopClock& loopClock()
{
    static QelLoopClock clock;
    return clock;
}

double loopTime()
{
    const QelLoopClock& clock = loopClock();
    return clock ? clock() : sysGetTime();
}

} // namespace

CQelApplication::~CQelApplication()
{
    // Subclass members are already gone when this runs, so shutdown hooks must not rely on them.
    destroyComputer();
}

void CQelApplication::init(int argc, char** argv)
{
    parseArguments(argc, argv);
    attachComputer();
    createRenderWindow();
}

void CQelApplication::attachComputer()
{
    m_computer = getComputer();
    m_screen = m_computer ? m_computer->getDefaultScreen() : nullptr;
    m_renderWindow = nullptr;
}

void CQelApplication::createRenderWindow()
{
    if (!m_screen) {
        qelLogLine(std::string_view("No screen to open the render window on."));
        m_renderWindow = nullptr;
        return;
    }
    const TScreenMode mode = getScreenMode();
    const CIVector2 windowSize = getWindowSize();
    if (isFullScreen())
        m_renderWindow = m_screen->createFullScreenWindow(mode.width, mode.height, mode.depth, false, &windowSize);
    else
        m_renderWindow =
            m_screen->createWindow(mode.width, mode.height, mode.depth, false, false, false, &windowSize);
}

void CQelApplication::openRenderWindow()
{
    if (!m_renderWindow)
        return;
    const TScreenMode mode = getScreenMode();
    const CIVector2 windowSize = getWindowSize();
    m_renderWindow->open(mode.width, mode.height, mode.depth, isFullScreen(), false, false, &windowSize);
}

CQelComputer* getComputer()
{
    return computerSlot();
}

namespace {

std::vector<std::function<void()>>& platformShutdownHooks()
{
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

} // namespace

void addPlatformShutdownHook(std::function<void()> hook)
{
    if (hook)
        platformShutdownHooks().push_back(std::move(hook));
}

void destroyComputer()
{
    if (computerSlot()) {
        // Iterating over a copy lets a hook add another hook without invalidating the loop. The
        // list is not cleared, so the same hooks run again for a later computer.
        const auto hooks = platformShutdownHooks();
        for (const auto& hook : hooks)
            hook();
    }
    CQelComputer* computer = computerSlot();
    // Emptied before the delete, so code reached from the destructor gets null from getComputer.
    computerSlot() = nullptr;
    delete computer;
}

CQelComputer* createComputer(const CQelString& name)
{
    destroyComputer();
    CQelOB* object = getObjectFactory()->create(name);
    auto* computer = dynamic_cast<CQelComputer*>(object);
    if (!computer) {
        delete object;
        qelLogLine("No platform is registered under the name \"" + toUtf8(name) + "\".");
        return nullptr;
    }
    // Published before init, so that code called from init can already find it through
    // getComputer.
    computerSlot() = computer;
    computer->init();
    return computer;
}

CObjectFactory* getObjectFactory()
{
    static CObjectFactory* factory = new CObjectFactory();
    return factory;
}

QelLoopClock setRunLoopClock(QelLoopClock clock)
{
    QelLoopClock previous = std::move(loopClock());
    loopClock() = std::move(clock);
    return previous;
}

double clampStepTime(double elapsed)
{
    // For example 0.4 gives 0.25, 0.016 stays, and -1 gives 0. NaN fails both comparisons and also
    // ends up as 0.
    if (elapsed > kMaxStepTime)
        return kMaxStepTime;
    if (elapsed >= 0.0)
        return elapsed;
    return 0.0; // the clock went backwards (or gave no number)
}

int runApplication(CQelApplication* app, int argc, char** argv)
{
    rememberMainThread();
    if (!app)
        return 0;
    app->init(argc, argv);
    CQelComputer* computer = getComputer();
    if (!computer) {
        qelLogLine(std::string_view("The application created no platform object; the frame loop does not run."));
        app->exit();
        return 0;
    }
    computer->setApplication(app);

    // Read after init, so loading time does not count towards the second step.
    double last = loopTime();
    double dt = kFirstStepTime;
    for (;;) {
        // The application is asked only in a frame with a quit request.
        if (!computer->processEvents() && app->canQuit())
            break;
        const bool ok = app->step(dt);
        // Runs before the result of the step is checked, so the last frame's deferred releases are
        // processed too.
        processDeferredReleases();
        const double now = loopTime();
        const double elapsed = now - last;
        last = now; // the base moves by the full time: a long frame is not made up later
        dt = clampStepTime(elapsed);
        if (!ok)
            break;
        // The step may have replaced the platform object; keep following the global one.
        computer = getComputer();
        if (!computer)
            break;
    }
    app->exit();
    return 0;
}
