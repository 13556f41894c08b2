#include "io/ScratchFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <iterator>
#include <vector>

namespace {

// Every byte or the failure: pwrite and pread may move fewer at once.
template <typename Bytes, typename Move>
bool moveAll(Bytes* bytes, int64_t length, int64_t at, Move move)
{
    while (length > 0) {
        const ssize_t n = move(bytes, size_t(length), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        at += n;
        length -= n;
    }
    return true;
}

bool writeAll(int fd, const char* bytes, int64_t length, int64_t at)
{
    return moveAll(bytes, length, at, [fd](const char* b, size_t n, off_t o) { return ::pwrite(fd, b, n, o); });
}

bool readAll(int fd, char* bytes, int64_t length, int64_t at)
{
    return moveAll(bytes, length, at, [fd](char* b, size_t n, off_t o) { return ::pread(fd, b, n, o); });
}

} // namespace

std::shared_ptr<CScratchFile> CScratchFile::create(const std::string& folder, std::string* failure)
{
    const std::string base = folder.empty() ? std::string(".") : folder;
    int fd = -1;
#ifdef O_TMPFILE
    fd = ::open(base.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    if (fd < 0) {
        // A file system without unnamed files: a named one, unlinked at once.
        std::string name = base + (base.back() == '/' ? "" : "/") + "scratch-XXXXXX";
        std::vector<char> path(name.begin(), name.end());
        path.push_back('\0');
        fd = ::mkstemp(path.data());
        if (fd >= 0)
            ::unlink(path.data());
    }
    if (fd < 0) {
        if (failure)
            *failure = std::strerror(errno);
        return nullptr;
    }
    return std::shared_ptr<CScratchFile>(new CScratchFile(fd));
}

CScratchFile::~CScratchFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void CScratchFile::addFree(int64_t at, int64_t size)
{
    m_freeAt[at] = size;
    m_freeByLength[size].insert(at);
}

void CScratchFile::removeFree(int64_t at, int64_t size)
{
    m_freeAt.erase(at);
    auto places = m_freeByLength.find(size);
    places->second.erase(at);
    if (places->second.empty())
        m_freeByLength.erase(places);
}

int64_t CScratchFile::write(const void* bytes, int64_t length)
{
    if (length <= 0 || m_descriptor < 0)
        return -1;
    const int64_t size = rounded(length);
    const auto fit = m_freeByLength.lower_bound(size);
    const bool reused = fit != m_freeByLength.end();
    const int64_t at = reused ? *fit->second.begin() : m_end;
    if (!writeAll(m_descriptor, static_cast<const char*>(bytes), length, at))
        return -1;
    if (reused) {
        const int64_t hole = fit->first;
        removeFree(at, hole);
        if (hole > size)
            addFree(at + size, hole - size);
    } else {
        m_end = at + size;
    }
    m_held += length;
    return at;
}

bool CScratchFile::read(int64_t at, void* bytes, int64_t length) const
{
    if (length <= 0 || at < 0 || at + length > m_end || m_descriptor < 0)
        return false;
    return readAll(m_descriptor, static_cast<char*>(bytes), length, at);
}

void CScratchFile::release(int64_t at, int64_t length)
{
    if (at < 0 || length <= 0)
        return;
    int64_t from = at, size = rounded(length);
    m_held -= length;
    const auto next = m_freeAt.lower_bound(at);
    if (next != m_freeAt.end() && next->first == at + size) {
        size += next->second;
        removeFree(next->first, next->second);
    }
    const auto after = m_freeAt.lower_bound(at);
    if (after != m_freeAt.begin()) {
        const auto before = std::prev(after);
        if (before->first + before->second == at) {
            from = before->first;
            size += before->second;
            removeFree(before->first, before->second);
        }
    }
    addFree(from, size);
    trimEnd();
}

void CScratchFile::trimEnd()
{
    if (m_freeAt.empty())
        return;
    const auto last = std::prev(m_freeAt.end());
    if (last->first + last->second != m_end)
        return;
    m_end = last->first;
    removeFree(last->first, last->second);
    if (::ftruncate(m_descriptor, off_t(m_end)) != 0) {
        // The length stays; the places past m_end are written over later.
    }
}
