// Lets files of this process grow to a few bytes only while it lives
// (RLIMIT_FSIZE, with SIGXFSZ ignored so that a write past the limit fails
// instead of ending the process), then restores both. A write that a
// permission would stop does not stop root; this does.
//
//   testsupport::FileSizeLimit small(16);
//   EXPECT_FALSE(store.save(path));
//
// ProcessFileSizeLimit does the same to another process of this user (a
// program the test started), which must ignore SIGXFSZ: a program started
// while an IgnoredFileSizeSignal lives inherits that. Such a program's log
// must not be a file (BackgroundProgram's piped log), or it stops too.
//
//   testsupport::IgnoredFileSizeSignal ignored;
//   BackgroundProgram program(args, environment, folder, log, BackgroundProgram::Log::piped);
//   {
//       testsupport::ProcessFileSizeLimit full(program.pid(), 16);
//       ... every file the program writes stops at 16 bytes ...
//   }
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <csignal>

namespace testsupport {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit small {bytes, m_old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit m_old {};
    void (*m_oldSignal)(int) = SIG_DFL;
};

class IgnoredFileSizeSignal {
public:
    IgnoredFileSizeSignal() : m_old(std::signal(SIGXFSZ, SIG_IGN)) {}
    ~IgnoredFileSizeSignal() { std::signal(SIGXFSZ, m_old); }
    IgnoredFileSizeSignal(const IgnoredFileSizeSignal&) = delete;
    IgnoredFileSizeSignal& operator=(const IgnoredFileSizeSignal&) = delete;

private:
    void (*m_old)(int);
};

class ProcessFileSizeLimit {
public:
    ProcessFileSizeLimit(pid_t pid, rlim_t bytes) : m_pid(pid)
    {
        if (prlimit(m_pid, RLIMIT_FSIZE, nullptr, &m_old) != 0)
            return;
        const struct rlimit small {bytes, m_old.rlim_max};
        m_set = prlimit(m_pid, RLIMIT_FSIZE, &small, nullptr) == 0;
    }
    ~ProcessFileSizeLimit() { restore(); }
    // The limit the process had before; true when it is back.
    bool restore()
    {
        if (m_set)
            m_set = prlimit(m_pid, RLIMIT_FSIZE, &m_old, nullptr) != 0;
        return !m_set;
    }
    // The small limit holds now.
    bool isSet() const { return m_set; }
    ProcessFileSizeLimit(const ProcessFileSizeLimit&) = delete;
    ProcessFileSizeLimit& operator=(const ProcessFileSizeLimit&) = delete;

private:
    pid_t m_pid;
    struct rlimit m_old {};
    bool m_set = false;
};

} // namespace testsupport
