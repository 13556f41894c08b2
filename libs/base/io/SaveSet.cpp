/*
 * Saves a group of files so that a kill in the middle leaves a state the next opening can sort
 * out. Staging writes new versions next to the real files and lists them in m_files; commit() then
 * writes a record of sizes and checksums, the point from which the save counts, and renames the
 * staged files into place. recover() compares record and disk: staged files the record describes
 * are put in place, the rest are removed. It must run before new staging starts in the folder,
 * since it would remove those files too.
 */
#include "io/SaveSet.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/Log.h"
#include "io/FileStream.h"
#include "io/MemoryStream.h"
#include "io/Stream.h"
#include "text/TextConvert.h"

namespace {

// One hook for the whole process, shared by all sets; null means that nothing is called.
std::atomic<CSaveSet::StopPoint> g_stopPoint{nullptr};

// Reports that the step leading to path is done on disk: a staged file written, the record
// written, a backup made or a file put in place.
void stopPoint(const std::string& path)
{
    // Loaded once, so a setStopPoint() on another thread cannot change the pointer between the
    // test and the call.
    if (CSaveSet::StopPoint stop = g_stopPoint.load())
        stop(path);
}

// The first line of a record, compared in full by parseRecord(). With a changed text, existing
// records would count as unreadable and recover() would move them aside.
constexpr const char* kRecordHead = "orbendal save generation 1";
// A record lists far fewer files than this (one per big segment and a few).
constexpr size_t kMaxRecordFiles = 1u << 16;
// 16 MiB, tested before the text buffer is allocated, so a damaged huge file costs no memory.
constexpr size_t kMaxRecordBytes = 1u << 24;

// Uses lstat, so a symbolic link does not count as a regular file, even one that leads to one. On
// false, size stays as it was.
bool regularFile(const std::string& path, int64_t* size = nullptr)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Set only on success; callers that need just the yes or no pass nothing.
    if (size)
        *size = int64_t(st.st_size);
    return true;
}

// A plain file name: no folder part, not "." or "..", no control bytes.
bool plainName(std::string_view name)
{
    // 255 bytes is the usual longest file name on Linux file systems.
    if (name.empty() || name == "." || name == ".." || name.size() > 255)
        return false;
    for (char c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

// The CRC-32 of a memory block; an empty block gives 0, the value an empty file gets in
// fileMatches() as well.
uint32_t crcOf(const uint8_t* data, int64_t size)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    while (size > 0) {
        // zlib takes the length as a 32-bit uInt, so larger blocks go in steps of 1 GiB: 2.5 GiB
        // makes three calls, of 1, 1 and 0.5 GiB, each continuing the checksum of the one before.
        const uInt chunk = size > (1 << 30) ? uInt(1 << 30) : uInt(size);
        crc = crc32(crc, data, chunk);
        data += chunk;
        size -= chunk;
    }
    return uint32_t(crc);
}

// Whether the file holds exactly the entry's bytes.
bool fileMatches(const std::string& path, const SSaveSetEntry& entry)
{
    // The size is compared first, which settles most differences without reading the content.
    int64_t size = 0;
    if (!regularFile(path, &size) || size != entry.size)
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    uLong crc = crc32(0L, Z_NULL, 0);
    uint8_t buffer[1 << 15];
    int64_t total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        crc = crc32(crc, buffer, uInt(n));
        total += n;
    }
    ::close(fd);
    // The bytes read are counted again, because the file may have grown or shrunk since its size
    // was taken.
    return total == entry.size && uint32_t(crc) == entry.crc;
}

// Renames and links are entries of the folder, so they reach the disk with an fsync of the folder,
// not of the files. An empty name stands for the working folder.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Two names are the same file when device and inode agree, which is how a hard link shows. False
// when either name is missing.
bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Puts the staged version in place of path, keeping two backups. The current
// version is linked as "old1" first, so path is never missing: a reader
// (another program listing the worlds, the next start after a kill) finds
// the old or the new version there. Each step can be repeated after a
// kill: an "old1" that is already the current file keeps the backups as
// they are.
bool rotateIn(const std::string& path)
{
    // With path at v3, old1 at v2, old2 at v1 and v4 staged, the steps give old2 = v2, old1 = v3,
    // path = v4; v1 is gone.
    const std::string staged = path + CSaveSet::kStagedSuffix;
    // A file that is a symbolic link (one that stays in the world's folder:
    // the world refuses the others when it is opened) is backed up as the
    // link, which still leads to the previous version.
    const auto present = [](const std::string& p) {
        struct stat st {};
        return ::lstat(p.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
    };
    // Nothing to back up on a file's first save. The same holds when a kill came after the current
    // file was moved aside: old1 has it already, and the staged version just takes the free name.
    if (present(path)) {
        const std::string old1 = path + "old1", old2 = path + "old2";
        // After a kill between the link and the last rename, path and old1 are one file. Shifting
        // again would push that version into old2 and lose the older backup.
        if (!sameFile(path, old1)) {
            if (present(old1)) {
                ::unlink(old2.c_str());
                if (::rename(old1.c_str(), old2.c_str()) != 0)
                    return false;
            }
            // A file system without links: the current file moves aside,
            // as saves did before.
            if (::link(path.c_str(), old1.c_str()) != 0 && ::rename(path.c_str(), old1.c_str()) != 0)
                return false;
            stopPoint(old1);
        }
    }
    // rename replaces path in one step, so the current version needs no removal first. It fails
    // when there is no staged file.
    if (::rename(staged.c_str(), path.c_str()) != 0)
        return false;
    stopPoint(path);
    return true;
}

// Gives the folder as a UTF-8 prefix to which a file name can be added directly: "worlds/w1"
// becomes "worlds/w1/".
std::string folderWithSlash(const CQelString& folder)
{
    std::string f = toUtf8(folder);
    // The mark is one character but two bytes in UTF-8, so both are tested and both are removed.
    if (!f.empty() && f[0] == '\xC2' && f.size() > 1 && f[1] == '\xA7') // the disk mark
        f.erase(0, 2);
    // An empty folder stays empty and means the working folder; a slash added here would turn it
    // into the root.
    if (!f.empty() && f.back() != '/')
        f += '/';
    return f;
}

// The folder that holds folder (which ends in "/"), with its "/"; empty for
// a folder of the working folder.
std::string parentOf(const std::string& folder)
{
    if (folder.size() < 2)
        return std::string();
    // The search starts before the closing slash: in "a/b/" it starts at index 2, finds the slash
    // at 1 and gives "a/". For "b/" it finds none.
    const size_t slash = folder.rfind('/', folder.size() - 2);
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

// The names of the staged files in the folder.
std::vector<std::string> stagedFilesIn(const std::string& folder)
{
    // The names come back with the suffix still on them. A folder that cannot be opened gives an
    // empty list, like a folder without staged files.
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    const std::string suffix = CSaveSet::kStagedSuffix;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // A name that consists of the suffix alone belongs to no file and is passed over.
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(name);
    }
    ::closedir(dir);
    // readdir gives no fixed order; sorting makes the order of removals and log lines repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// Loads a whole record; false when it is missing, not a regular file, too large or cut short while
// being read. On a short read text may hold partial content, so callers look at it only after
// true.
bool readRecordFile(const std::string& path, std::string& text)
{
    int64_t size = 0;
    if (!regularFile(path, &size) || size < 0 || uint64_t(size) > kMaxRecordBytes)
        return false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    text.assign(size_t(size), '\0');
    const size_t got = size > 0 ? std::fread(text.data(), 1, size_t(size), file) : 0;
    std::fclose(file);
    return got == size_t(size);
}

template <class T>
bool parseNumber(std::string_view text, T& value, int base = 10)
{
    if (text.empty())
        return false;
    // from_chars skips no blanks and takes no "+" or "0x". The test of end also refuses trailing
    // characters, so "12x" fails instead of giving 12.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

// Reads exactly size bytes at offset; false on a short read.
bool readAt(int fd, uint8_t* data, int64_t size, int64_t offset)
{
    while (size > 0) {
        // pread takes the offset with the call, so the descriptor's own position plays no part and
        // the same range can be read again, which diverge() needs after agrees().
        const ssize_t n = ::pread(fd, data, size_t(std::min<int64_t>(size, int64_t(1) << 30)), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // 0 means the file ended before size bytes were there.
        if (n <= 0)
            return false;
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

// The stream stageWritten hands its writer: the bytes go to the staged
// file's temporary in pieces, or, while they agree with the file they are
// compared with, nowhere yet (that file holds them).
class CStagingStream : public CStream {
public:
    // Without a usable file to compare with, m_compareFd stays -1 and the bytes go to the staged
    // file from the first write on.
    CStagingStream(const CQelString& staged, const CQelString& compareWith) : m_staged(staged)
    {
        if (compareWith.isEmpty())
            return;
        const std::string name = toUtf8(compareWith);
        m_compareFd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (m_compareFd >= 0 && (::fstat(m_compareFd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(m_compareFd);
            m_compareFd = -1;
        }
        m_compareSize = m_compareFd >= 0 ? int64_t(st.st_size) : 0;
    }
    ~CStagingStream() override { closeCompare(); }

    int write(const void* buffer, int count) override
    {
        // A failure sticks: later writes return 0 and finish() refuses, so a writer that ignores
        // one bad result still cannot get a file with a gap staged.
        if (m_failed || count < 0 || (count > 0 && !buffer)) {
            m_failed = true;
            return 0;
        }
        if (count == 0)
            return 0;
        const auto* data = static_cast<const uint8_t*>(buffer);
        // Checksum and size cover the bytes whether or not they were written out, so the record's
        // entry needs no second reading of the file.
        m_crc = uint32_t(crc32(m_crc, data, uInt(count)));
        const int64_t before = m_size;
        m_size += count;
        if (m_compareFd >= 0 && agrees(data, count, before))
            return count;
        // If 60 bytes agreed and the next 20 differ, diverge(60) first copies those 60 from the
        // compared file; the 20 are then written below as the 81-byte-or-longer file's old content
        // is left behind.
        if (m_compareFd >= 0 && !diverge(before))
            return 0;
        if (!open() || !m_file->write(data, count)) {
            m_failed = true;
            return 0;
        }
        return count;
    }
    int read(void*, int) override { return 0; }
    // Only where the bytes end: nothing is ever written twice.
    void seek(int offset, int origin) override
    {
        // Origins other than SeekSet count from the end, which is also the current position. A
        // target elsewhere fails the stream, because bytes already passed on are not taken back.
        const int64_t to = origin == SeekSet ? offset : m_size + offset;
        if (to != m_size)
            m_failed = true;
    }
    int64_t tell() override { return m_size; }
    int64_t tellRead() override { return m_size; }
    int64_t tellWrite() override { return m_size; }
    bool eof() override { return true; }
    bool hasError() override { return m_failed; }

    bool failed() const { return m_failed; }
    bool unchanged() const { return m_unchanged; }
    int64_t size() const { return m_size; }
    uint32_t crc() const { return m_crc; }

    // Puts the staged file in place, or finds that the compared file holds
    // the bytes (unchanged); false when the staged file cannot be written.
    bool finish()
    {
        if (m_failed)
            return false;
        if (m_compareFd >= 0) {
            // Still comparing means that the bytes so far agree; equal length then makes the files
            // identical. If 80 bytes agreed but the compared file has 100, the new version is
            // shorter and its 80 bytes are copied to a staged file.
            if (m_size == m_compareSize) {
                m_unchanged = true;
                closeCompare();
                return true;
            }
            if (!diverge(m_size))
                return false;
        }
        // Also creates the staged file when the writer wrote nothing and there was no file to
        // compare with, so an empty file can be saved.
        if (!open() || !m_file->commit()) {
            m_failed = true;
            return false;
        }
        return true;
    }

private:
    // The size of the buffers that agrees() and diverge() put on the stack; longer data is handled
    // in several rounds.
    static constexpr int64_t kPiece = 64 * 1024;

    // Whether the compared file holds these bytes at offset.
    bool agrees(const uint8_t* data, int64_t count, int64_t offset)
    {
        // Bytes beyond the compared file's end cannot agree, so this case needs no reading.
        if (offset + count > m_compareSize)
            return false;
        uint8_t piece[kPiece];
        for (int64_t done = 0; done < count;) {
            const int64_t n = std::min(kPiece, count - done);
            if (!readAt(m_compareFd, piece, n, offset + done) || std::memcmp(piece, data + done, size_t(n)) != 0)
                return false;
            done += n;
        }
        return true;
    }

    // The bytes differ from the compared file from here on: the staged file
    // begins with the agreed ones, copied from it.
    bool diverge(int64_t agreed)
    {
        // Opened before the copy and with the comparison still active, as the copy reads from the
        // compared file.
        bool ok = open();
        uint8_t piece[kPiece];
        for (int64_t done = 0; ok && done < agreed;) {
            const int64_t n = std::min(kPiece, agreed - done);
            ok = readAt(m_compareFd, piece, n, done) && m_file->write(piece, n);
            done += n;
        }
        // Closed on failure too: from here on the stream does not return to comparing.
        closeCompare();
        if (!ok)
            m_failed = true;
        return ok;
    }

    // Creates the file at first need, so a save whose content turns out unchanged makes no
    // temporary. Later calls just tell whether it is open.
    bool open()
    {
        if (!m_file)
            m_file = std::make_unique<CReplacingFile>(m_staged);
        return m_file->isOpen();
    }

    void closeCompare()
    {
        if (m_compareFd >= 0)
            ::close(m_compareFd);
        m_compareFd = -1;
    }

    CQelString m_staged;
    std::unique_ptr<CReplacingFile> m_file;
    // While this is 0 or more, the first m_size bytes equal those of the compared file and,
    // barring a failure, m_file is still null.
    int m_compareFd = -1;
    int64_t m_compareSize = 0;
    // The bytes accepted so far, including those that agreed and were not written anywhere.
    int64_t m_size = 0;
    uint32_t m_crc = uint32_t(crc32(0L, Z_NULL, 0));
    bool m_failed = false;
    bool m_unchanged = false;
};

} // namespace

// Members are initialised in the order of their declaration, so m_folder must be declared before
// m_parent and m_folderText, which are derived from it.
CSaveSet::CSaveSet(const CQelString& folder)
    : m_folder(folderWithSlash(folder)), m_parent(parentOf(m_folder)), m_folderText(fromUtf8(m_folder))
{
}

// Splits a full path into a plain name and the folder it belongs to. For the folder "worlds/w1/",
// "worlds/w1/a.dat" gives "a.dat" inside it and "worlds/w1.idx" gives "w1.idx" beside it;
// "worlds/w2/a.dat" is refused, as "w2/a.dat" is not plain. After false, name may hold a rejected
// rest.
bool CSaveSet::nameOf(const std::string& full, std::string& name, bool& beside) const
{
    // The set's own folder is tried first; its parent's path is a prefix of it and would match
    // too.
    for (const bool outer : {false, true}) {
        const std::string& folder = outer ? m_parent : m_folder;
        // For a folder directly in the working folder the parent is empty, and a path without a
        // slash is a file beside it.
        if (outer && m_parent.empty() && full.find('/') == std::string::npos) {
            name = full;
        } else {
            if (full.size() <= folder.size() || folder.empty() || full.compare(0, folder.size(), folder) != 0)
                continue;
            name = full.substr(folder.size());
        }
        if (!plainName(name))
            continue;
        beside = outer;
        return true;
    }
    return false;
}

// The staged file lies in the same folder as its target, so the final rename stays within one file
// system.
CQelString CSaveSet::stagedPath(const CQelString& path) { return path + fromUtf8(kStagedSuffix); }

void CSaveSet::setStopPoint(StopPoint stop) { g_stopPoint.store(stop); }

int CSaveSet::stage(const CQelString& path, const CMemoryStream& bytes)
{
    const std::string full = toUtf8(path);
    std::string name;
    bool beside = false;
    if (!nameOf(full, name, beside))
        return CMemoryStream::ResultSaveFailed;
    // The checksum is taken from memory, not from the file written, so recover() can tell a staged
    // file that did not reach the disk complete.
    SSaveSetEntry entry{name, bytes.getLength(), crcOf(bytes.getData(), bytes.getLength()), beside};
    // Temporaries that saves of the file itself left behind go too.
    removeStaleTemporaries(path);
    if (!writeFileReplacing(stagedPath(path), bytes.getData(), bytes.getLength()))
        return CMemoryStream::ResultSaveFailed;
    keepStaged(entry, full);
    return CMemoryStream::ResultOk;
}

// Staging a file twice replaces its entry. Two entries for one file would make parseRecord()
// refuse the record.
void CSaveSet::keepEntry(const SSaveSetEntry& entry)
{
    auto it = std::find_if(m_files.begin(), m_files.end(),
                           [&](const SSaveSetEntry& e) { return e.name == entry.name && e.beside == entry.beside; });
    if (it != m_files.end())
        *it = entry;
    else
        m_files.push_back(entry);
}

// Called after the staged file is in place, so m_files lists no file whose staging failed. path is
// the target, without the suffix.
void CSaveSet::keepStaged(const SSaveSetEntry& entry, const std::string& path)
{
    keepEntry(entry);
    stopPoint(path + kStagedSuffix);
}

// Stages what the callback writes. A result other than 0 from it is returned as it is, while
// notWritten marks failures of the path or the staged file, so the caller can tell the two apart.
int CSaveSet::stageWritten(const CQelString& path, const std::function<int(CStream&)>& write,
                           const CQelString& unchangedFrom, bool* unchanged, bool* notWritten)
{
    if (unchanged)
        *unchanged = false;
    if (notWritten)
        *notWritten = false;
    const std::string full = toUtf8(path);
    std::string name;
    bool beside = false;
    if (!nameOf(full, name, beside)) {
        if (notWritten)
            *notWritten = true;
        return CMemoryStream::ResultSaveFailed;
    }
    // Temporaries that saves of the file itself left behind go too.
    removeStaleTemporaries(path);
    qel_refptr<CStagingStream> stream(new CStagingStream(stagedPath(path), unchangedFrom));
    const int written = write(*stream);
    // finish() runs only after the writer succeeded; otherwise the stream is released with its
    // file uncommitted.
    if (stream->failed() || (written == 0 && !stream->finish())) {
        if (notWritten)
            *notWritten = true;
        return CMemoryStream::ResultSaveFailed;
    }
    if (written != 0)
        return written;
    // The compared file has this content already, so no entry is made: commit() leaves the file
    // alone and isStaged() does not report it on account of this call.
    if (stream->unchanged()) {
        if (unchanged)
            *unchanged = true;
        return CMemoryStream::ResultOk;
    }
    SSaveSetEntry entry{name, stream->size(), stream->crc(), beside};
    keepStaged(entry, full);
    return CMemoryStream::ResultOk;
}

bool CSaveSet::isStaged(const CQelString& path) const
{
    std::string name;
    bool beside = false;
    if (!nameOf(toUtf8(path), name, beside))
        return false;
    return std::any_of(m_files.begin(), m_files.end(),
                       [&](const SSaveSetEntry& e) { return e.name == name && e.beside == beside; });
}

// Entries carry a name and the beside mark but no folder, so both sets must be for the same
// folder. The other set keeps its list, and a discard() on it would still unlink the files adopted
// here.
void CSaveSet::adoptStaged(const CSaveSet& other)
{
    for (const SSaveSetEntry& entry : other.m_files)
        keepEntry(entry);
}

// Names without folder, in the order in which they were first staged; files inside and beside the
// folder are not told apart.
std::vector<std::string> CSaveSet::stagedNames() const
{
    std::vector<std::string> names;
    for (const SSaveSetEntry& e : m_files)
        names.push_back(e.name);
    return names;
}

// A file line reads "file 5 0000002a my file": size, checksum, name. The name comes last, so it
// may contain blanks.
std::string CSaveSet::formatRecord(const SSaveSetRecord& record)
{
    std::string text = std::string(kRecordHead) + "\ngeneration " + std::to_string(record.generation) + "\n";
    for (const SSaveSetEntry& e : record.files) {
        char crc[16];
        // Padded to eight digits, the exact width parseRecord() asks for.
        std::snprintf(crc, sizeof crc, "%08x", unsigned(e.crc));
        text += (e.beside ? "beside " : "file ") + std::to_string(e.size) + " " + crc + " " + e.name + "\n";
    }
    text += "end\n";
    return text;
}

// Strict on purpose of use: recover() moves and removes files by this text, so one wrong line
// refuses the whole record. out is changed only on success.
bool CSaveSet::parseRecord(const std::string& text, SSaveSetRecord& out)
{
    SSaveSetRecord record;
    size_t at = 0;
    int line = 0;
    bool ended = false;
    while (at < text.size()) {
        const size_t nl = text.find('\n', at);
        if (nl == std::string::npos || ended)
            return false; // every line ends; nothing follows "end"
        const std::string_view l(text.data() + at, nl - at);
        at = nl + 1;
        // line counts the lines taken so far, so it is 1 after the head and 2 while the generation
        // line is handled.
        if (line++ == 0) {
            if (l != kRecordHead)
                return false;
            continue;
        }
        if (line == 2) {
            if (l.substr(0, 11) != "generation " || !parseNumber(l.substr(11), record.generation) ||
                record.generation <= 0)
                return false;
            continue;
        }
        if (l == "end") {
            ended = true;
            continue;
        }
        // "file": in the record's folder; "beside": in the folder that
        // holds it.
        const bool beside = l.substr(0, 7) == "beside ";
        if ((!beside && l.substr(0, 5) != "file ") || record.files.size() >= kMaxRecordFiles)
            return false;
        const std::string_view rest = l.substr(beside ? 7 : 5);
        const size_t s1 = rest.find(' ');
        if (s1 == std::string_view::npos)
            return false;
        const size_t s2 = rest.find(' ', s1 + 1);
        if (s2 == std::string_view::npos)
            return false;
        SSaveSetEntry e;
        e.beside = beside;
        // In "5 0000002a my file" the blanks are at 1 and 10, so 10 - 1 - 1 = 8 digits lie between
        // them and the name starts at 11.
        if (!parseNumber(rest.substr(0, s1), e.size) || e.size < 0 ||
            s2 - s1 - 1 != 8 || !parseNumber(rest.substr(s1 + 1, 8), e.crc, 16))
            return false;
        e.name = std::string(rest.substr(s2 + 1));
        // The record cannot list itself: rotating a staged file over it would replace the text
        // that describes the save.
        if (!plainName(e.name) || (!beside && e.name == kRecordName))
            return false;
        for (const SSaveSetEntry& other : record.files)
            if (other.name == e.name && other.beside == e.beside)
                return false;
        record.files.push_back(std::move(e));
    }
    // Without "end" the text was cut off between two lines, and the files missing from it would go
    // unnoticed.
    if (!ended || line < 2)
        return false;
    out = std::move(record);
    return true;
}

// Makes the staged files the current ones. Until the record is written the old save stands; after
// that recover() can finish the work from the record and the staged files.
int CSaveSet::commit()
{
    if (m_files.empty())
        return CMemoryStream::ResultOk;
    const std::string recordPath = m_folder + kRecordName;
    SSaveSetRecord previous;
    std::string text;
    // Counting starts at 1 when there is no readable record yet.
    int64_t generation = 1;
    if (readRecordFile(recordPath, text) && parseRecord(text, previous))
        generation = previous.generation + 1;
    SSaveSetRecord record{generation, m_files};
    const std::string recordText = formatRecord(record);
    // The record must come before the first rename. In the other order a kill would leave a mix of
    // old and new files with nothing to tell which belong together.
    if (!writeFileReplacing(fromUtf8(recordPath), recordText.data(), int64_t(recordText.size()))) {
        qelLogLine("The save of generation " + std::to_string(generation) + " in '" + m_folder +
                   "' could not be recorded; its files are dropped and the previous save is kept");
        discard();
        return CMemoryStream::ResultSaveFailed;
    }
    stopPoint(recordPath);
    int result = CMemoryStream::ResultOk;
    // One failure does not stop the loop; the remaining files are still put in place.
    for (const SSaveSetEntry& e : m_files)
        if (!rotateIn((e.beside ? m_parent : m_folder) + e.name)) {
            // The record holds the save: the next opening finishes it.
            qelLogLine("'" + (e.beside ? m_parent : m_folder) + e.name + "' of the save of generation " + std::to_string(generation) +
                       " could not be put in place yet; it is finished when the world is opened again");
            result = CMemoryStream::ResultSaveFailed;
        }
    syncFolder(m_folder);
    if (std::any_of(m_files.begin(), m_files.end(), [](const SSaveSetEntry& e) { return e.beside; }))
        syncFolder(m_parent);
    // Cleared after a failed rotation as well: that staged file stays on disk, and the record
    // describes it for recover().
    m_files.clear();
    return result;
}

// Gives up the staged versions; the files in use and their backups are not touched.
void CSaveSet::discard()
{
    for (const SSaveSetEntry& e : m_files)
        ::unlink(((e.beside ? m_parent : m_folder) + e.name + kStagedSuffix).c_str());
    m_files.clear();
}

SSaveSetReport CSaveSet::recover(const CQelString& folderText, const std::vector<std::string>& besideNames)
{
    SSaveSetReport report;
    const std::string folder = folderWithSlash(folderText);
    const std::string parent = parentOf(folder);
    const std::string recordPath = folder + kRecordName;
    SSaveSetRecord record;
    std::string text;
    bool haveRecord = false;
    // A missing record is no error: the folder may not have been saved this way yet, and just the
    // leftovers below are handled.
    if (regularFile(recordPath)) {
        if (readRecordFile(recordPath, text) && parseRecord(text, record)) {
            haveRecord = true;
        } else {
            report.recordUnreadable = true;
            const std::string aside = recordPath + ".damaged";
            ::rename(recordPath.c_str(), aside.c_str());
            qelLogLine("The save record '" + recordPath + "' cannot be read; it is kept as '" + aside +
                       "' and every file is read as it is");
        }
    }
    // The files beside the folder whose staged versions belong to its saves.
    std::vector<std::string> beside;
    // The caller's names are checked like those in a record, so none can lead out of the parent
    // folder.
    for (const std::string& name : besideNames)
        if (plainName(name))
            beside.push_back(name);
    std::vector<std::string> rotate;
    if (haveRecord) {
        report.generation = record.generation;
        for (const SSaveSetEntry& e : record.files) {
            const std::string path = (e.beside ? parent : folder) + e.name;
            // Beside the folder, only the files its saves hold are touched.
            if (e.beside && std::find(beside.begin(), beside.end(), e.name) == beside.end()) {
                report.damaged.push_back(e.name);
                qelLogLine("The save record '" + recordPath + "' names '" + path +
                           "', which no save of this folder holds; it is left alone");
                continue;
            }
            // The file in place is tested first. After a kill when two of three files were
            // rotated, those two match here and just the third is found under its staged name.
            if (fileMatches(path, e))
                continue;
            if (fileMatches(path + kStagedSuffix, e)) {
                rotate.push_back(path);
                continue;
            }
            report.damaged.push_back(e.name);
            qelLogLine("'" + path + "' no longer holds what the save of generation " +
                       std::to_string(record.generation) + " wrote; it is read as it is");
        }
    }
    // Staged files that still belong to the recorded save; the removal below must spare them so
    // that a later opening can try again.
    std::vector<std::string> kept;
    for (const std::string& path : rotate)
        if (!rotateIn(path)) {
            kept.push_back(path + kStagedSuffix);
            qelLogLine("'" + path + "' of the save of generation " + std::to_string(record.generation) +
                       " could not be put in place; its staged file is kept");
        }
    if (!rotate.empty()) {
        report.completed = true;
        syncFolder(folder);
        if (!beside.empty())
            syncFolder(parent);
        qelLogLine("The save of generation " + std::to_string(record.generation) + " in '" + folder +
                   "' was cut short after it was recorded; its last " + std::to_string(rotate.size()) +
                   " files were put in place");
    }
    // What is staged now belongs to no recorded save: a save cut short
    // before its record, or a session that ended without saving.
    std::vector<std::string> staged;
    for (const std::string& name : stagedFilesIn(folder))
        staged.push_back(folder + name);
    for (const std::string& name : beside)
        staged.push_back(parent + name + kStagedSuffix);
    int dropped = 0;
    // A save killed while it wrote a staged file left that file's
    // temporary (name + ".staged.tmp<pid>_<n>"): that save did not finish
    // either, even when it was the first file it staged.
    std::vector<std::string> temporaries;
    removeStaleTemporariesInFolder(fromUtf8(folder), &temporaries);
    for (const std::string& name : beside)
        removeStaleTemporaries(fromUtf8(parent + name + kStagedSuffix), &temporaries);
    // Temporaries of a staged file show an unfinished save; those left by a direct write of a file
    // do not and are not counted.
    const std::string stagedTemp = std::string(kStagedSuffix) + ".tmp";
    for (const std::string& name : temporaries)
        if (name.find(stagedTemp) != std::string::npos)
            ++dropped;
    for (const std::string& path : staged) {
        // Names from beside were added without a look at the disk, so those with no staged file
        // drop out here, as do links and folders that merely carry the suffix.
        if (!regularFile(path) || std::find(kept.begin(), kept.end(), path) != kept.end())
            continue;
        if (::unlink(path.c_str()) == 0) {
            ++dropped;
            qelLogLine("Removed '" + path + "': it belongs to a save that did not finish");
        }
    }
    if (dropped > 0) {
        report.fellBack = true;
        qelLogLine("A save in '" + folder + "' did not finish; the world is as it was saved before" +
                   (haveRecord ? " (generation " + std::to_string(record.generation) + ")" : std::string()));
    }
    return report;
}
