// The application base class, the frame loop that drives it, the one global
// platform object and the object factory through which platforms are made by
// name.
//
// Calling order: entry point, application constructor, runApplication, inside
// it CQelApplication::init (which creates the computer through
// createComputer), CQelComputer::setApplication, the frames, exactly one
// CQelApplication::exit, then the application destructor.
#pragma once

#include <functional>

#include "core/QelOB.h"
#include "math/Vector.h"
#include "platform/Platform.h"
#include "text/QelString.h"

class CObjectFactory;

class CQelApplication : public CQelOB {
public:
    CQelApplication() = default;
    // Destroys the global computer (and with it its screens and windows).
    ~CQelApplication() override;
    CQelApplication(const CQelApplication&) = delete;
    CQelApplication& operator=(const CQelApplication&) = delete;

    virtual CQelRenderWindow* getRenderWindow() { return m_renderWindow; }
    // Asked in a frame in which the platform reports a quit request; true lets
    // the loop end before the next step.
    virtual bool canQuit() { return true; }
    // One frame; false ends the loop.
    virtual bool step(double seconds) { return true; }
    // Called once after the loop.
    virtual void exit() {}
    // parseArguments, attachComputer, createRenderWindow. Subclasses create
    // the computer (createComputer) before calling this.
    virtual void init(int argc, char** argv);
    // The name of the platform to create.
    virtual CQelString getComputerName() { return CQelString(u"SDL"); }
    virtual TScreenMode getScreenMode() { return TScreenMode(1024, 768, 24); }
    virtual CIVector2 getWindowSize() { return CIVector2(960, 720); }
    virtual bool isFullScreen() { return false; }
    virtual void parseArguments(int argc, char** argv) {}
    // Takes the global computer and its default screen; no render window yet.
    virtual void attachComputer();
    // Makes the render window on the screen from getScreenMode, isFullScreen
    // and getWindowSize.
    virtual void createRenderWindow();
    // Opens the render window again with the same values.
    virtual void openRenderWindow();

    CQelComputer* getAttachedComputer() const { return m_computer; }
    CQelScreen* getScreen() const { return m_screen; }

protected:
    CQelComputer* m_computer = nullptr; // the global computer, not owned here
    CQelScreen* m_screen = nullptr;     // owned by the computer
    CQelRenderWindow* m_renderWindow = nullptr; // owned by the computer
};

// Runs the whole life of the application and returns 0. When init leaves no
// computer behind, the loop cannot run: a log line is written and exit is
// still called once.
int runApplication(CQelApplication* app, int argc, char** argv);

// The global computer; null before createComputer.
CQelComputer* getComputer();
// Creates the platform object registered under the name, makes it the global
// computer (a previous one is destroyed) and starts it. An unknown name, or a
// creator that makes no computer, writes a log line and leaves the global
// computer null; the result is the new computer or null.
CQelComputer* createComputer(const CQelString& name);
// Destroys the global computer (the application's destructor does this).
void destroyComputer();

// The process-wide factory of named creators ("SDL" and further platforms),
// made on first use and never destroyed.
CObjectFactory* getObjectFactory();

// The clock of the frame loop in seconds; sysGetTime unless a test installs
// another one. An empty function restores sysGetTime. Returns the previous
// clock (empty when it was sysGetTime).
using QelLoopClock = std::function<double()>;
QelLoopClock setRunLoopClock(QelLoopClock clock);

// The step time that follows a frame of the given measured length: 0.25 when
// it is longer than 0.25 s, 0 when the clock went backwards, else itself.
double clampStepTime(double elapsed);

// The step time of the first frame.
inline constexpr double kFirstStepTime = 0.01;
// The longest step a single frame may feed into the application.
inline constexpr double kMaxStepTime = 0.25;

// Work that must run while the platform object, and with it the canvas and
// the GL context, still lives (releasing GUI objects that hold GL
// resources): destroyComputer runs every hook, in the order added, before it
// destroys the computer.
void addPlatformShutdownHook(std::function<void()> hook);
