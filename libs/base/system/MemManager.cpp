/*
 * Blocks of bytes move between memory and files named after their identity, and a fixed pool keeps
 * objects for reuse. swapOut writes the block, frees it and keeps only size and identity;
 * loadFromSwapFile needs both to bring it back, and in between the block pointer is null. The
 * resident flag decides which of the two steps may run. All blocks share one folder, whose path is
 * settled once for the process.
 */
#include "system/MemManager.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Random.h"
#include "text/TextConvert.h"

namespace {

struct SwapFolder {
    std::string path;
    ~SwapFolder()
    {
        // Only an empty folder goes; blocks still swapped out keep theirs.
        if (!path.empty())
            ::rmdir(path.c_str());
    }
};

const std::string& swapFolderPath()
{
    static SwapFolder folder;
    static std::once_flag once;
    // The choice is made once, so a failed mkdtemp leaves the path empty and every later swapOut
    // returns false. With TMPDIR=/var/tmp the pattern is /var/tmp/orbendal-swap-XXXXXX; a relative
    // value falls back to /tmp.
    std::call_once(once, [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = (base && base[0] == '/') ? base : "/tmp";
        if (pattern.back() != '/')
            pattern += '/';
        pattern += "orbendal-swap-XXXXXX";
        // mkdtemp draws an unguessable name and creates the folder with 0700.
        if (char* made = ::mkdtemp(pattern.data()))
            folder.path = made;
    });
    return folder.path;
}

std::string swapPathOf(int32_t identity)
{
    const std::string& folder = swapFolderPath();
    if (folder.empty() || identity == 0)
        return std::string();
    char name[64];
    // The cast prints a negative identity by its unsigned bits: 255 gives /Memoryff.tmp, -1 gives
    // /Memoryffffffff.tmp.
    std::snprintf(name, sizeof name, "/Memory%x.tmp", static_cast<unsigned>(identity));
    return folder + name;
}

bool writeAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write may accept only part of the data, so the loop moves on by what was taken.
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

// --- CMemManager

CMemManager::CMemManager(int)
{
    m_block = new uint8_t[0];
    drawIdentity();
}

CMemManager::~CMemManager() { release(); }

void CMemManager::drawIdentity()
{
    const int first = qelRand();
    const int second = qelRand();
    // Zero when either remainder is zero; swapOut refuses such a block.
    m_identity = (second % 65535) * (first % 65535);
}

void CMemManager::allocate(int size)
{
    // Must come before drawIdentity, because the old identity names the swap file to remove.
    release();
    if (size < 0)
        size = 0;
    m_block = new uint8_t[static_cast<size_t>(size)];
    m_size = size;
    drawIdentity();
    m_resident = true;
}

void CMemManager::release()
{
    // Only a swapped-out block owns its file; for a resident one the same name may belong to
    // another block with an equal identity.
    if (!m_resident) {
        std::string path = swapPathOf(m_identity);
        if (!path.empty())
            ::unlink(path.c_str());
    }
    delete[] m_block;
    m_block = nullptr;
    m_size = 0;
    m_resident = true;
}

bool CMemManager::swapOut()
{
    if (!m_resident || m_identity == 0)
        return false;
    std::string path = swapPathOf(m_identity);
    if (path.empty())
        return false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, m_block, static_cast<size_t>(m_size));
    // close can report a delayed write error, so the memory is freed only after it succeeds.
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        ::unlink(path.c_str());
        return false;
    }
    delete[] m_block;
    m_block = nullptr;
    m_resident = false;
    return true;
}

void CMemManager::loadFromSwapFile()
{
    if (m_resident || m_identity == 0)
        return;
    m_resident = true;
    delete[] m_block;
    // m_size survived swapOut and gives the length; the trailing () zeroes the bytes that a short
    // file leaves unread.
    m_block = new uint8_t[static_cast<size_t>(m_size)]();
    std::string path = swapPathOf(m_identity);
    int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    size_t done = 0;
    while (done < static_cast<size_t>(m_size)) {
        ssize_t n = ::read(fd, m_block + done, static_cast<size_t>(m_size) - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    ::unlink(path.c_str());
}

int CMemManager::getSwapFileName(char16_t buffer[256]) const
{
    char name[64];
    int n = std::snprintf(name, sizeof name, "Memory%x.tmp", static_cast<unsigned>(m_identity));
    int i = 0;
    for (; name[i] != 0 && i < 255; ++i)
        buffer[i] = static_cast<char16_t>(name[i]);
    buffer[i] = 0;
    return n;
}

CQelString CMemManager::getSwapFilePath() const
{
    std::string path = swapPathOf(m_identity);
    return fromUtf8(path);
}

CQelString CMemManager::getSwapFolder() { return fromUtf8(swapFolderPath()); }

// --- CMemoryManager

CMemoryManager::CMemoryManager()
{
    for (CQelOB*& entry : m_pool)
        entry = nullptr;
}

CMemoryManager::~CMemoryManager()
{
    for (CQelOB*& entry : m_pool) {
        delete entry;
        entry = nullptr;
    }
}

CQelOB* CMemoryManager::get()
{
    for (CQelOB*& entry : m_pool) {
        if (entry) {
            CQelOB* object = entry;
            // Cleared before onGet, so the pool no longer owns the object it hands out and its
            // destructor cannot delete it.
            entry = nullptr;
            onGet(object);
            return object;
        }
    }
    return createObject();
}

void CMemoryManager::put(CQelOB* object)
{
    for (CQelOB*& entry : m_pool) {
        if (!entry) {
            entry = object;
            onPut(object);
            return;
        }
    }
    delete object;
}
