// Lets files of this process grow to a few bytes only while it lives
// (RLIMIT_FSIZE, with SIGXFSZ ignored so that a write past the limit fails
// instead of ending the process), then restores both. A write that a
// permission would stop does not stop root; this does.
//
//   testsupport::FileSizeLimit small(16);
//   EXPECT_FALSE(store.save(path));
#pragma once

#include <sys/resource.h>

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

} // namespace testsupport
