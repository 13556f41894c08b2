#include "io/FolderLock.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <map>
#include <mutex>

#include "core/Log.h"
#include "io/FileStream.h"
#include "text/TextConvert.h"

namespace {

constexpr const char* kLockHead = "orbendal world lock 1";
// More than any lock holds (the head and two numbers).
constexpr size_t kMaxLockBytes = 256;

std::mutex g_lock;
// The locks this process holds, by path, with their count.
std::map<std::string, int>& heldHere()
{
    static std::map<std::string, int> held;
    return held;
}

// The start time of the process (clock ticks after boot, field 22 of its
// stat record); 0 when it cannot be read.
unsigned long long startTimeOf(long pid)
{
    FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "rb");
    if (!file)
        return 0;
    char buffer[1024];
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    const std::string text(buffer, n);
    // The name (field 2) is in brackets and may hold spaces: count after
    // the last ')'.
    size_t at = text.rfind(')');
    if (at == std::string::npos)
        return 0;
    int field = 2;
    while (field < 22 && at < text.size()) {
        at = text.find(' ', at + 1);
        if (at == std::string::npos)
            return 0;
        ++field;
    }
    unsigned long long value = 0;
    const char* begin = text.data() + at + 1;
    std::from_chars(begin, text.data() + text.size(), value);
    return value;
}

// Whether the process that wrote the lock still runs.
bool holderRuns(long pid, unsigned long long started)
{
    if (pid <= 0 || pid > 0x7fffffffL)
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return false;
    const unsigned long long now = startTimeOf(pid);
    return now == 0 || started == 0 || now == started;
}

// The whole lock file; a file longer than any lock is read as far as one
// byte past that, so that it never reads as a lock.
bool readText(const std::string& path, std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[kMaxLockBytes + 1];
    const size_t n = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);
    text.assign(buffer, n);
    return true;
}

} // namespace

std::string CFolderLock::formatLock(long pid, unsigned long long started)
{
    return std::string(kLockHead) + "\npid " + std::to_string(pid) + "\nstarted " + std::to_string(started) + "\n";
}

bool CFolderLock::parseLock(const std::string& text, long& pid, unsigned long long& started)
{
    if (text.size() > kMaxLockBytes)
        return false;
    const std::string head = std::string(kLockHead) + "\npid ";
    if (text.compare(0, head.size(), head) != 0)
        return false;
    const char* at = text.data() + head.size();
    const char* end = text.data() + text.size();
    long p = 0;
    auto r = std::from_chars(at, end, p);
    if (r.ec != std::errc() || r.ptr == at || p <= 0)
        return false;
    const std::string middle = "\nstarted ";
    if (size_t(end - r.ptr) < middle.size() || std::string(r.ptr, middle.size()) != middle)
        return false;
    at = r.ptr + middle.size();
    unsigned long long s = 0;
    r = std::from_chars(at, end, s);
    if (r.ec != std::errc() || r.ptr == at || end - r.ptr != 1 || *r.ptr != '\n')
        return false;
    pid = p;
    started = s;
    return true;
}

std::unique_ptr<CFolderLock> CFolderLock::acquire(const CQelString& folderText, int* result, std::string* holder)
{
    std::string folder = toUtf8(folderText);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const std::string path = folder + kLockName;
    auto refuse = [&](int why) {
        if (result)
            *result = why;
        return std::unique_ptr<CFolderLock>();
    };
    std::lock_guard<std::mutex> guard(g_lock);
    auto here = heldHere().find(path);
    if (here != heldHere().end()) {
        ++here->second;
        if (result)
            *result = Taken;
        return std::unique_ptr<CFolderLock>(new CFolderLock(path));
    }
    const long self = long(::getpid());
    const std::string mine = formatLock(self, startTimeOf(self));
    // The lock is written whole beside its name, then linked to it: the
    // link fails when a lock is there, so two programs never both take it.
    const std::string temp = path + "." + std::to_string(self);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!writeFileReplacing(fromUtf8(temp), mine.data(), int64_t(mine.size())))
            return refuse(CannotWrite);
        const int linked = ::link(temp.c_str(), path.c_str());
        const int error = errno;
        ::unlink(temp.c_str());
        if (linked == 0) {
            heldHere()[path] = 1;
            if (result)
                *result = Taken;
            return std::unique_ptr<CFolderLock>(new CFolderLock(path));
        }
        if (error != EEXIST)
            return refuse(CannotWrite);
        std::string text;
        long pid = 0;
        unsigned long long started = 0;
        if (!readText(path, text))
            continue; // it went meanwhile
        const bool readable = parseLock(text, pid, started);
        if (readable && pid != self && holderRuns(pid, started)) {
            if (holder)
                *holder = std::to_string(pid);
            return refuse(HeldByOther);
        }
        // Its program is gone: the lock is moved aside (only one taker can
        // move it) and taken.
        const std::string aside = path + ".gone" + std::to_string(self);
        if (::rename(path.c_str(), aside.c_str()) == 0) {
            std::string moved;
            if (readText(aside, moved) && moved != text) {
                // Another program took the lock between the read and the
                // move: it is put back.
                if (::link(aside.c_str(), path.c_str()) != 0)
                    qelLogLine("The world lock '" + path + "' could not be put back");
                ::unlink(aside.c_str());
                continue;
            }
            ::unlink(aside.c_str());
            qelLogLine("The world lock '" + path + "' was left by " +
                       (readable ? "process " + std::to_string(pid) + ", which is no longer running"
                                 : std::string("a program whose lock cannot be read")) +
                       "; it is taken over");
        }
    }
    return refuse(HeldByOther);
}

CFolderLock::~CFolderLock()
{
    std::lock_guard<std::mutex> guard(g_lock);
    auto here = heldHere().find(m_path);
    if (here == heldHere().end())
        return;
    if (--here->second > 0)
        return;
    heldHere().erase(here);
    ::unlink(m_path.c_str());
}
