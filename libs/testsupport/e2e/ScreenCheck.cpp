/*
 * Starts a program as a child process, finds its window on the X server, drives it with xdotool
 * and watches its output and its end. A program either writes to a log file, which is read anew on
 * demand, or is begun with start(), whose pipe waitForLine() reads. The waits share one record of
 * the child (its id, whether it was reaped, its wait status), which stillRuns() keeps current.
 * findWindow() has to succeed before clickAt(), which aims at the window it found.
 */
#include "e2e/ScreenCheck.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string_view>
#include <thread>

#include "platform/XWindowImage.h"
#include "system/TestProcesses.h"

extern "C" char** environ;

namespace testsupport {

namespace {

// Output without a line break comes back whole, since find() then gives npos: "512\n" and "512"
// both give "512".
std::string firstLineOf(const std::vector<std::string>& args, int* status = nullptr)
{
    std::string text;
    const int rc = runTool(args, &text);
    if (status)
        *status = rc;
    return text.substr(0, text.find('\n'));
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Starts args[0] with the arguments and the environment, standard input
// from /dev/null; outputs adds the file actions of standard output and
// errors. The process id, or -1 when it did not start.
int spawnProgram(std::vector<std::string> args, std::vector<std::string> environment,
                 const std::function<void(posix_spawn_file_actions_t*)>& outputs)
{
    // argv[0] is also the path to run, so an empty list has nothing to start.
    if (args.empty())
        return -1;
    // The pointer arrays refer to the strings of the by-value parameters, which must stay
    // unchanged until posix_spawn has returned.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    outputs(&actions);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so args[0] must be a path. It returns an error number
    // rather than setting pid to a failure value.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

} // namespace

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                                     const std::string& folder, const std::string& logFile, Log log)
    : m_logFile(logFile)
{
    int fds[2] = {-1, -1};
    const int file = log == Log::piped ? open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644)
                                       : -1;
    // Without the file or the pipe nothing is started, and a file already opened is closed again.
    if (log == Log::piped && (file < 0 || pipe2(fds, O_CLOEXEC) != 0)) {
        if (file >= 0)
            close(file);
        return;
    }
    m_pid = spawnProgram(args, environment, [&](posix_spawn_file_actions_t* actions) {
        // The child carries out these actions in the order they are added: the folder is changed
        // before its output is set up.
        if (!folder.empty())
            posix_spawn_file_actions_addchdir_np(actions, folder.c_str());
        if (log == Log::piped)
            posix_spawn_file_actions_adddup2(actions, fds[1], 1);
        else
            posix_spawn_file_actions_addopen(actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND,
                                             0644);
        // Has to follow the setup of descriptor 1, as it copies whatever that refers to at this
        // moment; both outputs then land in the log in the order written.
        posix_spawn_file_actions_adddup2(actions, 1, 2);
    });
    if (log != Log::piped)
        return;
    // While this process held a write end, the copier's read would never see the end of the pipe.
    // After a failed start this close leaves no writer, so the copier ends at once.
    close(fds[1]);
    // Copied until the program and whatever it started close the pipe.
    m_logCopier = std::thread([in = fds[0], file] {
        char buffer[8192];
        for (;;) {
            const ssize_t n = read(in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            // A write may take only part: of 8192 bytes read, 5000 may go first and 3192 in the
            // next round. A failed write drops the rest of this chunk, but reading goes on, so the
            // program does not block on a full pipe.
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = write(file, buffer + done, size_t(n - done));
                if (w <= 0)
                    break;
                done += w;
            }
        }
        close(in);
        close(file);
    });
}

bool BackgroundProgram::start(const std::string& program, const std::vector<std::string>& arguments)
{
    // One object runs one program: a second start would lose the id or the pipe of the first.
    if (m_pid > 0 || m_output >= 0)
        return false;
    std::vector<std::string> environment;
    // An inherited LSAN_OPTIONS is left out, so that the entry added below, which turns leak
    // detection off, is the only one.
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("LSAN_OPTIONS=", 0) != 0)
            environment.emplace_back(*e);
    environment.emplace_back("LSAN_OPTIONS=detect_leaks=0");
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    m_pid = spawnProgram(args, environment, [&](posix_spawn_file_actions_t* actions) {
        posix_spawn_file_actions_adddup2(actions, fds[1], 1);
        posix_spawn_file_actions_addclose(actions, fds[0]);
    });
    close(fds[1]);
    m_output = fds[0];
    return m_pid > 0;
}

BackgroundProgram::~BackgroundProgram()
{
    // A child already reaped must not be signalled, as the system may have given its id to another
    // process.
    if (m_pid > 0 && !m_ended) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_output >= 0)
        close(m_output);
    // Comes after the kill, because the copier runs until the pipe has no writer left. A thread
    // destroyed while still joinable would terminate this process.
    if (m_logCopier.joinable())
        m_logCopier.join();
}

std::string BackgroundProgram::waitForLine(const std::string& prefix, int milliseconds)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // Complete lines already buffered are searched before the time is looked at, so they count
        // even with a limit of 0. With the prefix "port " and the buffer "a\nport 80\nmore", "a"
        // is dropped, "port 80" returned and "more" kept for the next call.
        const size_t end = m_buffer.find('\n');
        if (end != std::string::npos) {
            const std::string line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            if (line.rfind(prefix, 0) == 0)
                return line;
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || m_output < 0)
            return std::string();
        pollfd p{m_output, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the time left is worked out
        // again.
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = read(m_output, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            reportEnd();
            return std::string();
        }
        m_buffer.append(chunk, static_cast<size_t>(n));
    }
}

void BackgroundProgram::reportEnd()
{
    close(m_output);
    // Makes later calls of waitForLine() return once the buffered lines are used up, and keeps the
    // destructor from closing the descriptor twice.
    m_output = -1;
    // The pipe can close shortly before the process can be reaped, so its end is awaited for up to
    // 300 times 10 ms, about 3 seconds.
    for (int i = 0; i < 300 && stillRuns(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (stillRuns())
        std::fprintf(stderr, "BackgroundProgram: the program closed its output but runs on\n");
    else if (m_pid > 0 && WIFEXITED(m_status))
        std::fprintf(stderr, "BackgroundProgram: the program ended with exit code %d\n", WEXITSTATUS(m_status));
    else if (m_pid > 0 && WIFSIGNALED(m_status))
        std::fprintf(stderr, "BackgroundProgram: the program was ended by signal %d\n", WTERMSIG(m_status));
}

namespace {

// Whether pid is the process or one it started (its parent chain through
// /proc reaches it).
bool isOrStartedBy(long pid, long ancestor)
{
    // Climbs from child to parent: with 520 started by 510 and 510 by 500, 520 belongs to 500. It
    // stops at process 1 or after 64 steps; a process that has gone has no readable stat, which
    // answers false.
    for (int depth = 0; pid > 1 && depth < 64; ++depth) {
        if (pid == ancestor)
            return true;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const size_t close = text.rfind(')');
        if (close == std::string::npos)
            return false;
        std::istringstream rest(text.substr(close + 1));
        std::string state;
        long parent = 0;
        if (!(rest >> state >> parent))
            return false;
        pid = parent;
    }
    return pid == ancestor;
}

} // namespace

bool BackgroundProgram::findWindow(const std::string& namePattern, int seconds)
{
    if (m_pid <= 0)
        return false;
    // Of the windows whose name matches, the one this program (or a process
    // it started) made, by the process id the window carries: the window of
    // the program a test before closed, or killed on its time limit, can
    // outlive that program for a while under the same name. xdotool walks
    // the server's window tree and ends on an X error when a window goes
    // away while it reads it: it is asked again until the time is up.
    const double limit = scaledSeconds(seconds);
    const auto start = std::chrono::steady_clock::now();
    // Cleared first, so a failed search leaves no window of an earlier call behind.
    window = 0;
    windowId.clear();
    for (;;) {
        std::string found;
        runTool({"timeout", "10", "xdotool", "search", "--name", namePattern}, &found);
        std::istringstream ids(found);
        for (std::string id; window == 0 && std::getline(ids, id);) {
            if (std::strtoul(id.c_str(), nullptr, 10) == 0)
                continue;
            int status = -1;
            const std::string owner = firstLineOf({"xdotool", "getwindowpid", id}, &status);
            // A window without a process id cannot be told apart: it is
            // taken as the program's.
            if (status != 0 || isOrStartedBy(std::strtol(owner.c_str(), nullptr, 10), m_pid)) {
                windowId = id;
                window = std::strtoul(id.c_str(), nullptr, 10);
            }
        }
        // Tested after a search, so even a limit of 0 searches once; a program that has ended
        // stops the wait early.
        if (window != 0 || secondsSince(start) >= limit || !stillRuns())
            return window != 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

bool BackgroundProgram::send(std::vector<std::string> args) const
{
    args.insert(args.begin(), "xdotool");
    int status = -1;
    firstLineOf(args, &status);
    return status == 0;
}

bool BackgroundProgram::clickAt(int x, int y, int button) const
{
    if (!send({"mousemove", "--window", windowId, std::to_string(x), std::to_string(y)}))
        return false;
    // The click goes to wherever the pointer is, so the program gets time to take in the move
    // first.
    std::this_thread::sleep_for(std::chrono::duration<double>(scaledSeconds(0.3)));
    return send({"click", std::to_string(button)});
}

std::string BackgroundProgram::log() const
{
    std::ifstream in(m_logFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> BackgroundProgram::logLines(const std::string& prefix) const
{
    std::vector<std::string> lines;
    std::istringstream in(log());
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    return lines;
}

bool BackgroundProgram::waitForLog(const std::string& text, double seconds, size_t count)
{
    seconds = scaledSeconds(seconds);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (countOf(log(), text) >= count)
            return true;
        // The log is read once more before giving up, as text may have arrived since the look
        // above.
        if (!stillRuns() || secondsSince(start) >= seconds)
            return countOf(log(), text) >= count;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool BackgroundProgram::stillRuns()
{
    // waitpid answers 0 while the child runs. Any other answer, an error included, counts as
    // ended; the child is reaped here once and m_status then holds how it ended.
    if (m_pid > 0 && !m_ended && waitpid(m_pid, &m_status, WNOHANG) != 0)
        m_ended = true;
    return m_pid > 0 && !m_ended;
}

bool BackgroundProgram::waitForEnd(double seconds, int* status)
{
    seconds = scaledSeconds(seconds);
    const auto start = std::chrono::steady_clock::now();
    while (stillRuns()) {
        if (secondsSince(start) >= seconds) {
            // On a timeout the program is killed and reaped, and the caller's status stays
            // untouched.
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &m_status, 0);
            m_ended = true;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A piped log is whole in its file once the program has ended.
    if (m_logCopier.joinable())
        m_logCopier.join();
    // This is the raw wait status, to be read with WIFEXITED and its kin; a program ended by a
    // signal also makes the result true.
    if (status)
        *status = m_status;
    return m_pid > 0;
}

// Asks the window to close through the WM_PROTOCOLS message, as a window manager does. True means
// the request went out without an X error, not that the window has closed.
bool sendWindowClose(_XDisplay* display, unsigned long window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const unsigned long before = xErrorCount();
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    // The error of a window that is gone comes back with the round trip.
    XSync(display, False);
    return sent != 0 && xErrorCount() == before;
}

size_t countOf(const std::string& text, const std::string& what)
{
    size_t count = 0;
    // Matches do not overlap: "aa" is found twice in "aaaa", at 0 and 2. An empty text counts 0,
    // since the search would never move on.
    for (size_t at = text.find(what); !what.empty() && at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// The bound is only printed; comparing the returned value with it is left to the caller.
double reportMeasure(const std::string& name, double value, double bound)
{
    std::printf("e2e measure %s: %.4f (bound %.4f)\n", name.c_str(), value, bound);
    std::fflush(stdout);
    return value;
}

HeldButton::HeldButton(int button) : m_button(std::to_string(button))
{
    runTool({"xdotool", "mousedown", m_button});
}

void HeldButton::release()
{
    if (m_held) {
        // Cleared before the tool runs, so a second release() sends nothing.
        m_held = false;
        runTool({"xdotool", "mouseup", m_button});
    }
}

} // namespace testsupport
