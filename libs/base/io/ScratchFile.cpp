/*
 * Hands out places in one nameless disk file and keeps the bookkeeping in memory. A write puts its
 * bytes at a place and only then books the block under a key; read and release find the place
 * through that key, which lets compact move blocks unnoticed. Held blocks and free places together
 * cover the file from 0 to m_end without gaps or overlaps, in multiples of kGrain. Places given
 * back pass through freePlace, which joins free neighbours and leaves no free end; compact relies
 * on both.
 */
#include "io/ScratchFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Every byte or the failure: pwrite and pread may move fewer at once.
template <typename Bytes, typename Move>
bool moveAll(Bytes* bytes, int64_t length, int64_t at, Move move)
{
    // An interrupted call is tried again; a result of 0 is a failure, which for reading means the
    // file ends before the block does.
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
        // mkstemp writes the chosen name into its argument, so it needs a writable,
        // null-terminated copy.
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

// Both maps hold the same places, so they must change together.
void CScratchFile::addFree(int64_t at, int64_t size)
{
    m_freeAt[at] = size;
    m_freeByLength[size].insert(at);
}

// The arguments come by value because callers take them from the very map entries erased here. The
// place must be free with exactly this size, as the lookup is not checked.
void CScratchFile::removeFree(int64_t at, int64_t size)
{
    m_freeAt.erase(at);
    auto places = m_freeByLength.find(size);
    places->second.erase(at);
    if (places->second.empty())
        m_freeByLength.erase(places);
}

void CScratchFile::takeFrom(int64_t at, int64_t hole, int64_t size)
{
    removeFree(at, hole);
    if (hole > size)
        addFree(at + size, hole - size);
}

int64_t CScratchFile::write(const void* bytes, int64_t length)
{
    if (length <= 0 || m_descriptor < 0)
        return -1;
    // 700 bytes take 1024; from a free place of 2048 the second 1024 stay free. Only growth is
    // held against the limit, so a full file still takes blocks that fit a free place.
    const int64_t size = rounded(length);
    const auto fit = m_freeByLength.lower_bound(size);
    const bool reused = fit != m_freeByLength.end();
    if (!reused && m_end + size > m_limit) {
        ++m_refused;
        return -1;
    }
    const int64_t at = reused ? *fit->second.begin() : m_end;
    // No record has changed yet, so a failed write leaves the maps, m_end and the keys as they
    // were.
    if (!writeAll(m_descriptor, static_cast<const char*>(bytes), length, at))
        return -1;
    if (reused)
        takeFrom(at, fit->first, size);
    else
        m_end = at + size;
    int64_t key;
    if (!m_freeKeys.empty()) {
        key = m_freeKeys.back();
        m_freeKeys.pop_back();
    } else {
        key = int64_t(m_blocks.size());
        m_blocks.emplace_back();
    }
    m_blocks[size_t(key)] = Block{at, length};
    m_keyAt[at] = key;
    m_held += length;
    m_heldRounded += size;
    return key;
}

int64_t CScratchFile::placeOf(int64_t key) const
{
    if (key < 0 || key >= int64_t(m_blocks.size()) || m_blocks[size_t(key)].length <= 0)
        return -1;
    return m_blocks[size_t(key)].at;
}

bool CScratchFile::read(int64_t key, void* bytes, int64_t length) const
{
    const int64_t at = placeOf(key);
    if (at < 0 || length <= 0 || length > m_blocks[size_t(key)].length || m_descriptor < 0)
        return false;
    return readAll(m_descriptor, static_cast<char*>(bytes), length, at);
}

void CScratchFile::release(int64_t key, int64_t /*length*/)
{
    const int64_t at = placeOf(key);
    if (at < 0)
        return;
    Block& block = m_blocks[size_t(key)];
    // The size to free comes from the block's own record, not from the caller's length.
    const int64_t size = rounded(block.length);
    m_held -= block.length;
    m_heldRounded -= size;
    m_keyAt.erase(at);
    block = Block{};
    m_freeKeys.push_back(key);
    freePlace(at, size);
}

void CScratchFile::freePlace(int64_t at, int64_t size)
{
    // With 512 bytes free at 0 and at 1024, giving back 512 at 512 first grows to 1024, then
    // starts at 0 with 1536. One look to each side is enough, since free places never touch each
    // other.
    int64_t from = at;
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

// The key reads the old place until the new one holds every byte. The old place is freed last,
// when no block names it any more, and that may lower m_end.
bool CScratchFile::moveTo(int64_t key, int64_t to)
{
    Block& block = m_blocks[size_t(key)];
    std::vector<char> bytes(static_cast<size_t>(block.length));
    if (!readAll(m_descriptor, bytes.data(), block.length, block.at) ||
        !writeAll(m_descriptor, bytes.data(), block.length, to)) {
        freePlace(to, rounded(block.length));
        return false;
    }
    const int64_t from = block.at;
    m_keyAt.erase(from);
    m_keyAt[to] = key;
    block.at = to;
    freePlace(from, rounded(block.length));
    return true;
}

int64_t CScratchFile::compact(int64_t maxBytes)
{
    // Separate start and stop shares keep compact from switching on and off around one value: with
    // 64 MiB held it starts above 4 MiB free and stops at 2 MiB.
    if (!m_compacting && freeBytes() > std::max(m_compactFrom, m_heldRounded / 16))
        m_compacting = true;
    int64_t moved = 0;
    while (m_compacting && moved < maxBytes) {
        if (freeBytes() <= m_heldRounded / 32 || m_keyAt.empty() || m_freeAt.empty()) {
            m_compacting = false;
            break;
        }
        // The file's last place holds a block (its free end is cut back).
        const int64_t last = std::prev(m_keyAt.end())->second;
        const int64_t size = rounded(m_blocks[size_t(last)].length);
        const auto fit = m_freeByLength.lower_bound(size);
        if (fit != m_freeByLength.end()) {
            const int64_t to = *fit->second.begin();
            // The place must leave the free maps before moveTo, which gives it back itself on
            // failure.
            takeFrom(to, fit->first, size);
            if (!moveTo(last, to)) {
                m_compacting = false;
                break;
            }
            moved += size;
            continue;
        }
        // No free place takes the last block: the block after the largest
        // free place goes to the end, so that its place joins the free one
        // and the next step moves it (or the block then last) down.
        const auto largest = std::prev(m_freeByLength.end());
        // Say 1024 bytes are free at 0, block A (1024) follows and B (2048) ends the file at 4096.
        // A moves to 4096, which leaves 2048 free at 0; the next step moves A, now last, down to
        // 0.
        const int64_t hole = *largest->second.begin();
        const auto after = m_keyAt.find(hole + largest->first);
        if (after == m_keyAt.end())
            break;
        const int64_t key = after->second;
        const int64_t nextSize = rounded(m_blocks[size_t(key)].length);
        if (m_end + nextSize > m_limit) {
            m_compacting = false;
            break;
        }
        const int64_t to = m_end;
        m_end += nextSize;
        if (!moveTo(key, to)) {
            m_compacting = false;
            break;
        }
        moved += nextSize;
    }
    return moved;
}
