// A whole program driven as a person would, for the end-to-end tests under
// Xvfb: started in the background with its environment and folder, its
// standard output and errors in a log file that the test reads line by line
// while it runs, its window found by name, real X input sent with xdotool,
// and the window closed the way a window manager closes it.
//
//   testsupport::BackgroundProgram program({ORB_SPACE_PROGRAM, "--nojava"}, environment, folder, log);
//   ASSERT_TRUE(program.findWindow("^Orbendal$", 30));
//   program.send({"key", "F2"});
//   ASSERT_TRUE(program.waitForLog("searchPredefined found:", 60));
//
// A small tool that reports on its standard output starts with start()
// instead, and the test reads that output line by line:
//
//   testsupport::BackgroundProgram show;
//   ASSERT_TRUE(show.start(ORB_GUI_SHOW_PROGRAM, {ORB_GUI_TEST_SKIN, ORB_GAME_DIR}));
//   std::string line = show.waitForLine("layout ");
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "e2e/TimeScale.h"

struct _XDisplay;

namespace testsupport {

class BackgroundProgram {
public:
    // How output and errors reach the log file: written by the program
    // itself, or through a pipe that this process copies into the file (the
    // program then writes no file of its own for its log: a test that
    // limits the size of the program's files still reads its log).
    enum class Log { file, piped };
    // args[0] is the program's path; the environment holds "NAME=value"
    // entries; output and errors go to logFile (made anew).
    BackgroundProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                      const std::string& folder, const std::string& logFile, Log log = Log::file);
    // Nothing runs until start().
    BackgroundProgram() = default;
    // Kills a program that still runs.
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    // Starts the program with the arguments (an argument array, no shell)
    // in the test's folder and with the test's environment, leak checks off
    // (what the OpenGL driver keeps for the process is no leak of ours);
    // standard input from /dev/null, standard output read by waitForLine,
    // errors to the test's. False when it did not start.
    bool start(const std::string& program, const std::vector<std::string>& arguments);
    // After start(): the next output line that starts with the prefix
    // (others are skipped), within the time limit; empty when none came
    // (when the program closed its output, how it ended goes to standard
    // error, once).
    std::string waitForLine(const std::string& prefix, int milliseconds = 90000);

    bool started() const { return m_pid > 0; }
    // The process id once started (-1 before).
    int pid() const { return m_pid; }
    // Waits at most seconds for a window of this program (or of a process
    // it started) whose name matches the pattern (xdotool's --name); its
    // decimal id in windowId.
    bool findWindow(const std::string& namePattern, int seconds);
    // Runs xdotool with the arguments; true when it ended with 0.
    bool send(std::vector<std::string> args) const;
    // Moves the pointer to window pixel (x, y) and clicks the button.
    bool clickAt(int x, int y, int button = 1) const;

    // Everything the program has written so far.
    std::string log() const;
    // The log's lines that begin with the prefix, in order.
    std::vector<std::string> logLines(const std::string& prefix) const;
    // Waits at most seconds (stretched by timeScale()) until the log holds the
    // text `count` times; false
    // when the program ended or the time ran out first.
    bool waitForLog(const std::string& text, double seconds, size_t count = 1);

    bool stillRuns();
    // Waits at most seconds for the end; false (the program killed) when it
    // does not end. The wait status in *status; a piped log is in its file
    // whole afterwards.
    bool waitForEnd(double seconds, int* status);

    std::string windowId;
    unsigned long window = 0;

private:
    void reportEnd();

    int m_pid = -1;
    int m_status = 0;
    bool m_ended = false;
    std::string m_logFile;
    // The read end of the output of a program made by start(), and what was
    // read of it past the last whole line.
    int m_output = -1;
    std::string m_buffer;
    // The copier of a piped log.
    std::thread m_logCopier;
};

// Sends WM_DELETE_WINDOW, as a window manager does when the user closes the
// window; false when it could not be sent (the window is gone: the display
// must come from an XDisplayHold, whose error handler keeps the test alive).
bool sendWindowClose(_XDisplay* display, unsigned long window);

// How often the text holds what (not overlapping).
size_t countOf(const std::string& text, const std::string& what);

// Prints what a check on the screen measured beside the bound it is held
// to, as "e2e measure <name>: <value> (bound <bound>)", and answers the
// value: the spread of each measure over many runs on a busy machine is
// read from the tests' output.
double reportMeasure(const std::string& name, double value, double bound);

// A mouse button pressed with xdotool and released when release() is called
// or the scope ends, however the test ends: Xvfb runs with -noreset, so a
// button left down would carry over into the next test.
class HeldButton {
public:
    explicit HeldButton(int button = 1);
    ~HeldButton() { release(); }
    HeldButton(const HeldButton&) = delete;
    HeldButton& operator=(const HeldButton&) = delete;
    void release();

private:
    std::string m_button;
    bool m_held = true;
};

} // namespace testsupport
