/*
 * Runs child programs and collects what they write. runTool and runProgram only choose options and
 * pass through runProcess, which makes the pipes, spawns the child, reads until the pipes end or
 * the time is up, and then reaps it. endedProcessId and capAddressSpace stand apart: the one forks
 * directly, the other limits the calling process itself.
 */
#include "system/TestProcesses.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>

extern "C" char** environ;

namespace testsupport {

ProgramRun runProcess(const std::vector<std::string>& args, const RunOptions& options)
{
    ProgramRun run;
    if (args.empty())
        return run;
    const bool apart = options.errors == RunOptions::Errors::apart;
    // Both ends close on exec: other children started meanwhile keep no copy.
    int out[2] = {-1, -1};
    // Stays at -1 unless errors are kept apart; the poll and close loops below rely on that to
    // pass over it.
    int err[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0)
        return run;
    if (apart && pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries out these actions in the order added, so a relative input path is opened
    // from this process's folder, before the change of directory.
    posix_spawn_file_actions_addopen(&actions, 0, options.input.empty() ? "/dev/null" : options.input.c_str(),
                                     O_RDONLY, 0);
    if (!options.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
    // The copy made by dup2 does not close on exec, so the program keeps it while the pipe's own
    // descriptors vanish.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (apart)
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    else if (options.errors == RunOptions::Errors::merged)
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (options.environment) {
        for (const std::string& entry : *options.environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
    }
    pid_t pid = -1;
    const int rc =
        posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), options.environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end, the reads below would never see the end of the output.
    close(out[1]);
    if (apart)
        close(err[1]);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}; // poll passes over fd -1
    if (rc != 0) {
        for (const pollfd& p : fds)
            if (p.fd >= 0)
                close(p.fd);
        return run;
    }
    run.started = true;

    std::string* targets[2] = {&run.output, &run.errors};
    // Fixed once, so the limit covers the whole run and not each wait: with 2 seconds allowed and
    // 1500 ms gone, the next poll waits at most 500 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    char buffer[4096];
    int open = apart ? 2 : 1;
    while (open > 0) {
        int wait = -1;
        if (options.timeoutSeconds > 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            wait = static_cast<int>(std::max<long long>(left.count(), 0));
        }
        // With no time left poll is not asked at all, so a child that writes without pause cannot
        // outlast its limit.
        const int ready = wait == 0 ? 0 : poll(fds, 2, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            // A failed poll also kills the child, but does not count as a timeout.
            run.timedOut = ready == 0;
            kill(pid, SIGKILL);
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, a bare hang-up too, which then returns 0 and closes the
            // pipe.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                targets[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& p : fds)
        if (p.fd >= 0)
            close(p.fd);
    int status = 0;
    // Reached after a kill as well, so the child does not stay behind as a zombie.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.exited = WIFEXITED(status);
    run.exitStatus = run.exited ? WEXITSTATUS(status) : -1;
    return run;
}

int runTool(const std::vector<std::string>& args, std::string* out)
{
    RunOptions options;
    options.errors = RunOptions::Errors::inherited;
    ProgramRun run = runProcess(args, options);
    if (!run.started)
        return -1;
    if (out)
        *out = std::move(run.output);
    return run.exitStatus;
}

std::vector<std::string> environmentWith(const std::vector<std::string>& removed,
                                         const std::vector<std::string>& added)
{
    std::vector<std::string> result;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // Whole names are compared: "PATH=/bin" gives "PATH", so removing "PATH" leaves
        // "PATHEXT=x" alone.
        const std::string name = entry.substr(0, entry.find('='));
        bool drop = false;
        for (const std::string& r : removed)
            drop = drop || r == name;
        // An added variable replaces the inherited one instead of appearing twice.
        for (const std::string& a : added)
            drop = drop || a.substr(0, a.find('=')) == name;
        if (!drop)
            result.push_back(entry);
    }
    result.insert(result.end(), added.begin(), added.end());
    return result;
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                      std::vector<std::string> environment, int timeoutSeconds)
{
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    RunOptions options;
    options.environment = std::move(environment);
    options.timeoutSeconds = timeoutSeconds;
    return runProcess(all, options);
}

int endedProcessId()
{
    const pid_t child = fork();
    // _exit skips the exit handlers and the flushing of stdio buffers that the child copied from
    // the test.
    if (child == 0)
        _exit(0);
    int status = 0;
    // After a failed fork child is -1, which waitpid would take as any child of this process.
    if (child > 0)
        waitpid(child, &status, 0);
    return static_cast<int>(child);
}

void capAddressSpace(uint64_t extra)
{
    // The first number in statm is the whole address space in pages: 1000 pages of 4096 bytes with
    // 1000000 extra give a limit of 5096000.
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    const uint64_t limit = pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) + extra;
    // The hard limit comes down too, so without privileges the process cannot raise it again.
    struct rlimit r {limit, limit};
    setrlimit(RLIMIT_AS, &r);
}

} // namespace testsupport
