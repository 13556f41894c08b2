#include "io/FileStream.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/Log.h"
#include "text/TextConvert.h"

CFileStream::CFileStream(const CQelString& path, bool write, bool truncate)
{
    open(path, write, truncate);
}

CFileStream::CFileStream(const CQelString& path, OpenType mode)
{
    if (mode == otRead || mode == otWrite || mode == otTruncate) {
        open(path, mode != otRead, mode == otTruncate);
    } else {
        m_path = path;
        m_failed = true;
    }
}

CFileStream::~CFileStream() { close(); }

bool CFileStream::open(const CQelString& path, bool write, bool truncate)
{
    close();
    m_path = path;
    m_writing = write;
    m_failed = false;
    m_countOnly = false;
    m_byteCount = 0;

    std::string name = toUtf8(path);
    if (name.empty() || name.find('\0') != std::string::npos) {
        m_failed = true;
        return false;
    }
    if (!write) {
        m_file = std::fopen(name.c_str(), "rb");
    } else if (truncate) {
        m_file = std::fopen(name.c_str(), "wb");
    } else {
        // Keep the content: open read/write without truncation, creating the
        // file when it is missing, and start writing at its end.
        int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_file = ::fdopen(fd, "r+b");
            if (!m_file)
                ::close(fd);
        }
        if (m_file && fseeko(m_file, 0, SEEK_END) != 0) {
            std::fclose(m_file);
            m_file = nullptr;
        }
    }
    if (m_file) {
        // A folder opens for reading on Linux but reads nothing; it is no file.
        struct stat st {};
        if (fstat(fileno(m_file), &st) != 0 || S_ISDIR(st.st_mode)) {
            std::fclose(m_file);
            m_file = nullptr;
        }
    }
    if (!m_file)
        m_failed = true;
    return m_file != nullptr;
}

int CFileStream::read(void* buffer, int count)
{
    if (!m_file || count <= 0 || !buffer)
        return 0;
    size_t got = std::fread(buffer, 1, static_cast<size_t>(count), m_file);
    return static_cast<int>(got);
}

int CFileStream::write(const void* buffer, int count)
{
    if (m_countOnly) {
        if (count > 0)
            m_byteCount += count;
        return 0;
    }
    if (!m_file || !m_writing || count <= 0 || !buffer)
        return 0;
    size_t put = std::fwrite(buffer, 1, static_cast<size_t>(count), m_file);
    return static_cast<int>(put);
}

void CFileStream::seek(int offset, int origin) { seek64(offset, origin); }

void CFileStream::seek64(int64_t offset, int origin)
{
    if (!m_file)
        return;
    int whence = origin == 0 ? SEEK_SET : origin == 2 ? SEEK_END : SEEK_CUR;
    if (!m_writing)
        std::clearerr(m_file); // a seek after the end makes the stream readable again
    fseeko(m_file, static_cast<off_t>(offset), whence);
}

int64_t CFileStream::tell() { return m_writing ? tellWrite() : tellRead(); }

int64_t CFileStream::tellRead()
{
    if (!m_file)
        return 0;
    off_t p = ftello(m_file);
    return p < 0 ? 0 : static_cast<int64_t>(p);
}

int64_t CFileStream::tellWrite() { return tellRead(); }

bool CFileStream::eof() { return !m_file || std::feof(m_file) != 0; }

bool CFileStream::hasError() { return m_failed || (m_file && std::ferror(m_file) != 0); }

int64_t CFileStream::getFileSize()
{
    if (!m_file)
        return -1;
    std::fflush(m_file);
    struct stat st {};
    if (fstat(fileno(m_file), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

bool CFileStream::flush()
{
    if (!m_file)
        return false;
    if (std::fflush(m_file) != 0) {
        m_failed = true;
        return false;
    }
    return true;
}

bool CFileStream::sync()
{
    if (!flush())
        return false;
    if (fsync(fileno(m_file)) != 0) {
        m_failed = true;
        return false;
    }
    return true;
}

bool CFileStream::close()
{
    if (!m_file)
        return !m_failed;
    bool ok = std::ferror(m_file) == 0;
    if (std::fclose(m_file) != 0)
        ok = false;
    m_file = nullptr;
    if (!ok)
        m_failed = true;
    return ok;
}

bool CFileStream::setLength(int64_t size)
{
    if (!m_file || !m_writing || size < 0 || !flush())
        return false;
    if (ftruncate(fileno(m_file), static_cast<off_t>(size)) != 0) {
        m_failed = true;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// CMinMaxFileStream

CMinMaxFileStream::CMinMaxFileStream(const CQelString& path, bool write, bool truncate, int64_t windowStart,
                                     int64_t windowEnd)
    : CFileStream(path, write, truncate), m_windowStart(std::max<int64_t>(windowStart, 0)),
      m_windowEnd(std::max(windowEnd, m_windowStart))
{
    CFileStream::seek64(m_windowStart, 0);
}

int CMinMaxFileStream::read(void* buffer, int count)
{
    int64_t left = m_windowEnd - filePosition();
    if (count <= 0 || left <= 0)
        return 0;
    if (count > left)
        count = static_cast<int>(left);
    return CFileStream::read(buffer, count);
}

int CMinMaxFileStream::write(const void* buffer, int count)
{
    if (isCountOnly())
        return CFileStream::write(buffer, count);
    int64_t left = m_windowEnd - filePosition();
    if (count <= 0 || left <= 0)
        return 0;
    if (count > left)
        count = static_cast<int>(left);
    return CFileStream::write(buffer, count);
}

void CMinMaxFileStream::seek(int offset, int origin)
{
    int64_t target;
    switch (origin) {
    case 0: target = m_windowStart + offset; break;
    case 1: target = filePosition() + offset; break;
    case 2: target = m_windowEnd - offset; break;
    default: return;
    }
    CFileStream::seek64(std::clamp(target, m_windowStart, m_windowEnd), 0);
}

// Reading and writing share the file's one position.
int64_t CMinMaxFileStream::tell() { return filePosition() - m_windowStart; }
int64_t CMinMaxFileStream::tellRead() { return filePosition() - m_windowStart; }
int64_t CMinMaxFileStream::tellWrite() { return filePosition() - m_windowStart; }

bool CMinMaxFileStream::eof() { return CFileStream::eof() || filePosition() >= m_windowEnd; }

// ---------------------------------------------------------------------------

namespace {

std::atomic<unsigned> g_tempCounter{0};

// The names (without folder) of the temporary files this process's saves are
// writing now. A name holds the process id and a counter that never repeats,
// so the name alone tells them apart. Guarded by g_tempLock, which a sweep
// also holds while it checks and removes one name.
std::mutex g_tempLock;
std::set<std::string>& tempsInFlight()
{
    static std::set<std::string> names;
    return names;
}

// Enters a temporary name for as long as it lives.
class CTempInFlight {
public:
    void enter(const std::string& name)
    {
        leave();
        std::lock_guard<std::mutex> lock(g_tempLock);
        tempsInFlight().insert(name);
        m_name = name;
    }
    void leave()
    {
        if (m_name.empty())
            return;
        std::lock_guard<std::mutex> lock(g_tempLock);
        tempsInFlight().erase(m_name);
        m_name.clear();
    }
    ~CTempInFlight() { leave(); }

private:
    std::string m_name;
};

// "<digits>_<digits>" after ".tmp": the process id of the save into pid
// (LONG_MAX when it has too many digits to be one).
bool parseTempSuffix(std::string_view rest, long& pid)
{
    const size_t underscore = rest.find('_');
    if (underscore == 0 || underscore == std::string_view::npos || underscore + 1 == rest.size())
        return false;
    for (size_t i = 0; i < rest.size(); ++i)
        if (i != underscore && (rest[i] < '0' || rest[i] > '9'))
            return false;
    pid = 0;
    for (size_t i = 0; i < underscore; ++i) {
        if (pid > (LONG_MAX - 9) / 10) {
            pid = LONG_MAX;
            return true;
        }
        pid = pid * 10 + (rest[i] - '0');
    }
    return true;
}

// Whether the entry name is a temporary of writeFileReplacing: of the file
// named base, or of any file when base is empty.
bool isTempName(const std::string& name, const std::string& base, long& pid)
{
    if (!base.empty()) {
        if (name.size() <= base.size() + 4 || name.compare(0, base.size(), base) != 0 ||
            name.compare(base.size(), 4, ".tmp") != 0)
            return false;
        return parseTempSuffix(std::string_view(name).substr(base.size() + 4), pid);
    }
    const size_t mark = name.rfind(".tmp");
    return mark != std::string::npos && mark > 0 && parseTempSuffix(std::string_view(name).substr(mark + 4), pid);
}

// A temporary no running save owns: its process has ended (or the id cannot
// be one), or it is this process's and none of its saves writes it now.
// Called under g_tempLock.
bool tempIsStale(const std::string& name, long pid)
{
    if (pid <= 0 || pid > INT_MAX)
        return true;
    if (pid == static_cast<long>(getpid()))
        return tempsInFlight().count(name) == 0;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes the stale temporaries in folder (a disk path, "" for the working
// folder) of the file named base, or of every file when base is empty.
int sweepTemporaries(const std::string& folder, const std::string& base, std::vector<std::string>* removedNames = nullptr)
{
    const std::string prefix = folder.empty() ? std::string() : (folder.back() == '/' ? folder : folder + "/");
    DIR* dir = ::opendir(prefix.empty() ? "." : prefix.c_str());
    if (!dir)
        return 0;
    std::vector<std::pair<std::string, long>> found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        long pid = 0;
        if (isTempName(name, base, pid))
            found.emplace_back(name, pid);
    }
    ::closedir(dir);
    int removed = 0;
    for (const auto& [name, pid] : found) {
        const std::string path = prefix + name;
        std::lock_guard<std::mutex> lock(g_tempLock);
        struct stat info {};
        if (!tempIsStale(name, pid) || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (::unlink(path.c_str()) == 0) {
            ++removed;
            if (removedNames)
                removedNames->push_back(name);
            qelLogLine("Removed '" + path + "', left behind by a save that did not finish");
        }
    }
    return removed;
}

bool writeAll(int fd, const uint8_t* data, int64_t size)
{
    while (size > 0) {
        size_t chunk = size > (1 << 30) ? (1u << 30) : static_cast<size_t>(size);
        ssize_t n = ::write(fd, data, chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// The folder part of a path ("." for a bare name).
std::string folderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

} // namespace

namespace {
std::atomic<CReplacingFile::WriteCheck> g_writeCheck{nullptr};
} // namespace

struct CReplacingFile::SState {
    std::string target;
    std::string temp;
    CTempInFlight inFlight;
    int fd = -1;
    int64_t written = 0;
    bool failed = false;
};

CReplacingFile::CReplacingFile(const CQelString& path) : m_state(new SState)
{
    SState& s = *m_state;
    s.target = toUtf8(path);
    if (s.target.empty() || s.target.find('\0') != std::string::npos || s.target.back() == '/') {
        s.failed = true;
        return;
    }
    // Temporaries that earlier saves of this file left behind go first.
    const size_t slash = s.target.find_last_of('/');
    const std::string base = slash == std::string::npos ? s.target : s.target.substr(slash + 1);
    sweepTemporaries(s.target.substr(0, s.target.size() - base.size()), base);

    // A new file beside the target, so the rename stays in one file system.
    // O_EXCL makes a stale or foreign file of the same name fail the attempt.
    for (int attempt = 0; attempt < 100 && s.fd < 0; ++attempt) {
        const std::string suffix = ".tmp" + std::to_string(static_cast<long>(getpid())) + "_" +
                                   std::to_string(g_tempCounter.fetch_add(1));
        s.temp = s.target + suffix;
        s.inFlight.enter(base + suffix);
        s.fd = ::open(s.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (s.fd < 0 && errno != EEXIST)
            break;
    }
    if (s.fd < 0) {
        s.failed = true;
        return;
    }
    // Keep the permissions of the file being replaced.
    struct stat old {};
    if (::stat(s.target.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode)) {
            abandon();
            return;
        }
        fchmod(s.fd, old.st_mode & 07777);
    }
}

CReplacingFile::~CReplacingFile()
{
    abandon();
    delete m_state;
}

bool CReplacingFile::isOpen() const { return m_state->fd >= 0; }

int64_t CReplacingFile::size() const { return m_state->written; }

void CReplacingFile::setWriteCheck(WriteCheck check) { g_writeCheck.store(check); }

bool CReplacingFile::write(const void* data, int64_t size)
{
    SState& s = *m_state;
    if (s.fd < 0 || s.failed || size < 0 || (size > 0 && !data)) {
        s.failed = true;
        return false;
    }
    if (!writeAll(s.fd, static_cast<const uint8_t*>(data), size)) {
        s.failed = true;
        return false;
    }
    s.written += size;
    if (WriteCheck check = g_writeCheck.load(); check && !check(s.temp, s.written)) {
        s.failed = true;
        return false;
    }
    return true;
}

bool CReplacingFile::commit()
{
    SState& s = *m_state;
    if (s.fd < 0 || s.failed) {
        abandon();
        return false;
    }
    bool ok = fsync(s.fd) == 0;
    if (::close(s.fd) != 0)
        ok = false;
    s.fd = -1;
    if (ok && ::rename(s.temp.c_str(), s.target.c_str()) != 0)
        ok = false;
    if (!ok) {
        ::unlink(s.temp.c_str());
        s.inFlight.leave();
        s.failed = true;
        return false;
    }
    s.inFlight.leave();
    // Make the rename itself durable.
    int dir = ::open(folderOf(s.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        ::close(dir);
    }
    // Done: nothing is left to remove.
    s.failed = true;
    return true;
}

void CReplacingFile::abandon()
{
    SState& s = *m_state;
    if (s.fd >= 0) {
        ::close(s.fd);
        s.fd = -1;
        ::unlink(s.temp.c_str());
    }
    s.inFlight.leave();
    s.failed = true;
}

bool writeFileReplacing(const CQelString& path, const void* data, int64_t size)
{
    if (size < 0 || (size > 0 && !data))
        return false;
    CReplacingFile file(path);
    return file.isOpen() && file.write(data, size) && file.commit();
}

int removeStaleTemporaries(const CQelString& path, std::vector<std::string>* removed)
{
    const std::string target = toUtf8(path);
    if (target.empty() || target.back() == '/' || target.find('\0') != std::string::npos)
        return 0;
    const size_t slash = target.find_last_of('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    return sweepTemporaries(target.substr(0, target.size() - base.size()), base, removed);
}

int removeStaleTemporariesInFolder(const CQelString& folder, std::vector<std::string>* removed)
{
    const std::string name = toUtf8(folder);
    if (name.find('\0') != std::string::npos)
        return 0;
    return sweepTemporaries(name, std::string(), removed);
}
