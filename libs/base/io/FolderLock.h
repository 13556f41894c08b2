// CFolderLock: one running program at a time in a folder (a world's terrain
// folder). The lock is a small file in the folder naming the process that
// holds it (its id and its start time, so that a reused id is not taken
// for the holder); it is written like every file (a temporary, synced),
// then linked in place, which fails when a lock is already there. A lock
// whose process is gone (killed) is taken over with a log line. Locks of
// this process are shared: a second lock of the same folder in the same
// program is granted and the file goes with the last one.
#pragma once

#include <memory>
#include <string>

#include "text/QelString.h"

class CFolderLock {
public:
    enum Result : int {
        Taken = 0,
        // A running program holds the folder.
        HeldByOther = 1,
        // The lock file cannot be written (the folder is missing or not
        // writable).
        CannotWrite = 2,
    };
    static constexpr const char* kLockName = "world.lock";

    // Takes the lock of the folder (a disk folder, with or without the
    // trailing "/"; it must exist). Null with the result in *result when it
    // is not taken; *holder names the holding process (its id) when another
    // program holds it.
    static std::unique_ptr<CFolderLock> acquire(const CQelString& folder, int* result, std::string* holder = nullptr);
    ~CFolderLock();

    CFolderLock(const CFolderLock&) = delete;
    CFolderLock& operator=(const CFolderLock&) = delete;

    const std::string& getPath() const { return m_path; }

    // The lock file's text for a process, and its reader (false for
    // anything that is not a whole lock).
    static std::string formatLock(long pid, unsigned long long started);
    static bool parseLock(const std::string& text, long& pid, unsigned long long& started);

private:
    explicit CFolderLock(std::string path) : m_path(std::move(path)) {}
    std::string m_path;
};
