/*
 * Reads, builds and unpacks a single-file package: a 24-byte header followed by 168-byte records,
 * with each file record followed directly by its bytes. readDirectory walks the records once,
 * checks them, links entries to their parents and fills the lookup tables that findFile and
 * findDirectory use; openFile and extractEntry then go back to the package file at the recorded
 * positions. The add methods all pass through appendRecord, which changes the file first and the
 * counts and lists in memory only after that succeeded. A package that failed a check keeps its
 * reason in m_lastError, and nothing can be added to it until open, readDirectory or reset clears
 * that text.
 */
#include "io/PackageArchive.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Endian.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/Report.h"
#include "text/TextConvert.h"

namespace {

// With an offset of 40 and 64 units of two bytes, 40 + 128 = 168, so the name field ends exactly
// where the record ends and the loops over it stay inside the record.
static_assert(CQelAEntry::kNameOffset + 2 * CQelAEntry::kNameUnits == CQelAEntry::kRecordSize,
              "a package record is 168 bytes");

constexpr int kCopyBlock = 65536;
// Folders nested deeper than this are refused when reading and not followed
// when adding a disk tree.
constexpr int kMaxDepth = 256;

// Folds unit by unit, so the length never changes. Table keys and looked-up names must both go
// through here, otherwise a match without regard to case would miss.
std::u16string foldCase(const CQelString& text)
{
    std::u16string s(text.c_str(), static_cast<size_t>(text.length()));
    for (char16_t& c : s)
        c = qelToLower(c);
    return s;
}

// Has the same signature as foldCase, so findDirectory can hand either one to its search as the
// key function.
std::u16string units(const CQelString& text) { return std::u16string(text.c_str(), static_cast<size_t>(text.length())); }

// A name that a record may carry: 1..63 units, no separator or 0, and
// neither "." nor "..", so that extraction never leaves its folder. Names
// read from a package may hold a colon; names added to one may not (such an
// entry could not be found by path).
bool isValidEntryName(const CQelString& name, bool colonAllowed = false)
{
    int n = name.length();
    // Of the 64 units one is kept for the terminator, so a name of 63 units passes and one of 64
    // does not.
    if (n < 1 || n >= CQelAEntry::kNameUnits)
        return false;
    const char16_t* t = name.c_str();
    for (int i = 0; i < n; ++i)
        if (t[i] == 0 || t[i] == u'/' || t[i] == u'\\' || (t[i] == u':' && !colonAllowed))
            return false;
    if (name == CQelString(u".") || name == CQelString(u".."))
        return false;
    // A path that begins with the disk mark is not a content name: the entry
    // could never be found by its own path.
    if (t[0] == kDiskPathMark)
        return false;
    return true;
}

// The name field: up to 64 units, zero-terminated; false when no terminator.
bool decodeName(const uint8_t* record, CQelString& name)
{
    // The text is gathered apart, so name stays untouched when the field has no terminator. A
    // field that starts with 0 succeeds with an empty name; readDirectory relies on
    // isValidEntryName to turn that away.
    std::u16string text;
    for (int i = 0; i < CQelAEntry::kNameUnits; ++i) {
        char16_t c = qel_le::get<uint16_t>(record + CQelAEntry::kNameOffset + 2 * i);
        if (c == 0) {
            name = CQelString();
            name.assign(text.c_str(), static_cast<int>(text.size()));
            return true;
        }
        text.push_back(c);
    }
    return false;
}

void encodeRecord(uint8_t* record, int32_t type, int64_t dataSize, int64_t sizeOrId, int64_t parentId,
                  const CQelString& name)
{
    // Clearing the whole record first sets the reserved bytes at 4 and every name unit after the
    // text to 0, which also supplies the terminator decodeName looks for.
    std::fill(record, record + CQelAEntry::kRecordSize, 0);
    qel_le::put<int32_t>(record + 0, type);
    qel_le::put<int64_t>(record + 8, dataSize);
    // This field has two meanings: the file size for a file, the id for a directory.
    qel_le::put<int64_t>(record + 16, sizeOrId);
    qel_le::put<int64_t>(record + 24, parentId);
    qel_le::put<int64_t>(record + 32, 0);
    // Stops after 63 units at the latest, so the last unit stays 0 even for a longer name.
    for (int i = 0; i < name.length() && i < CQelAEntry::kNameUnits - 1; ++i)
        qel_le::put<uint16_t>(record + CQelAEntry::kNameOffset + 2 * i, name.c_str()[i]);
}

bool writeAllFd(int fd, const uint8_t* data, size_t size)
{
    // write may take fewer bytes than asked or be interrupted by a signal, so the loop moves on by
    // what was really written and tries again on EINTR.
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Entries

int32_t CQelAEntry::getType() const { return qel_le::get<int32_t>(m_record + 0); }
int64_t CQelAEntry::getDataSize() const { return qel_le::get<int64_t>(m_record + 8); }
// For a directory the same eight bytes hold its id, which is why getId simply calls this.
int64_t CQelAEntry::getFileSize() const { return qel_le::get<int64_t>(m_record + 16); }
int64_t CQelAEntry::getParentId() const { return qel_le::get<int64_t>(m_record + 24); }
// Gives the count as stored in the record. Which entries belong to a directory is decided by their
// parent ids, not by this number.
int64_t CQelAEntry::getChildCount() const { return qel_le::get<int64_t>(m_record + 32); }
// Changes only the copy in memory; appendRecord writes the matching bytes to the package file
// itself.
void CQelAEntry::setChildCount(int64_t n) { qel_le::put<int64_t>(m_record + 32, n); }
CQelOB* CQelAEntry::getParent() { return m_parent; }
void CQelADirectory::setId(int64_t id) { qel_le::put<int64_t>(m_record + 16, id); }

// ---------------------------------------------------------------------------

CQelArchiv::~CQelArchiv() = default;

std::string CQelArchiv::diskPath() const { return toUtf8(m_path); }

// Drops the raw pointers before the two lists that own the entries. Every entry pointer handed out
// earlier is invalid after this call, and a leftover m_lastFound would make findFile read a
// deleted entry.
void CQelArchiv::clearLists()
{
    m_lastFound = nullptr;
    m_fileByPath.clear();
    m_fileByFoldedPath.clear();
    m_directoriesByName.clear();
    m_directoriesByFoldedName.clear();
    m_directoryById.clear();
    m_files.clear();
    m_directories.clear();
}

// Returns false in every case, so a failed check can end with "return refuse(...)". The text it
// leaves in m_lastError also blocks addDirectory and addFile.
bool CQelArchiv::refuse(const std::string& reason)
{
    clearLists();
    m_fileCount = m_directoryCount = 0;
    m_lastError = fromUtf8(reason);
    qelLogLine(CQelString(u"Package '") + m_path + u"' refused: " + m_lastError);
    return false;
}

void CQelArchiv::open(const CQelString& path)
{
    // diskPath below works from m_path, which this class never assigns itself, so the base call
    // has to come first.
    CBaseArchiv::open(path);
    clearLists();
    m_fileCount = m_directoryCount = 0;
    m_lastError = CQelString();
    struct stat st {};
    std::string disk = diskPath();
    if (!disk.empty() && ::stat(disk.c_str(), &st) == 0)
        readDirectory();
}

// The caller owns the stream. Each call opens a new one, so readers do not share a file position.
CFileStream* CQelArchiv::openForReading()
{
    auto* stream = new CFileStream(m_path, otRead);
    if (stream->hasError()) {
        delete stream;
        return nullptr;
    }
    return stream;
}

void CQelArchiv::encodeHeader(uint8_t out[kHeaderSize]) const
{
    // The fill leaves the reserved fields at 8 and 20 zero. The counts come from the members, so
    // callers that want other counts either set the members first, as reset does, or overwrite the
    // bytes, as appendRecord does.
    std::fill(out, out + kHeaderSize, 0);
    qel_le::put<uint32_t>(out + 0, kMagic);
    qel_le::put<uint16_t>(out + 4, 1);
    qel_le::put<uint16_t>(out + 6, 0);
    qel_le::put<uint32_t>(out + 12, m_fileCount);
    qel_le::put<uint32_t>(out + 16, m_directoryCount);
}

CFileStream* CQelArchiv::openForWriting()
{
    struct stat st {};
    std::string disk = diskPath();
    if (disk.empty())
        return nullptr;
    // A missing package is created here, on the first write, and not in open.
    if (::stat(disk.c_str(), &st) != 0) {
        uint8_t header[kHeaderSize];
        encodeHeader(header);
        if (!writeFileReplacing(m_path, header, kHeaderSize))
            return nullptr;
    }
    auto* stream = new CFileStream(m_path, otWrite);
    if (stream->hasError()) {
        delete stream;
        return nullptr;
    }
    return stream;
}

bool CQelArchiv::readDirectory()
{
    // Starts from empty lists even when called on a loaded package, so a refusal can never leave
    // entries of an earlier reading behind.
    clearLists();
    m_fileCount = m_directoryCount = 0;
    m_lastError = CQelString();

    std::unique_ptr<CFileStream> in(openForReading());
    if (!in)
        return refuse("the file cannot be opened");
    const int64_t size = in->getFileSize();
    uint8_t header[kHeaderSize];
    if (size < kHeaderSize || in->read(header, kHeaderSize) != kHeaderSize)
        return refuse("the file is shorter than the package header");
    if (qel_le::get<uint32_t>(header) != kMagic)
        return refuse("the file does not start with the package magic");
    const uint32_t fileCount = qel_le::get<uint32_t>(header + 12);
    const uint32_t directoryCount = qel_le::get<uint32_t>(header + 16);
    // Both counts are 32 bits wide, so the sum is formed in 64 bits. The limit on total is tested
    // before the multiplication, which therefore cannot overflow. For example, 2 files and 1
    // directory need at least 24 + 3 * 168 = 528 bytes, before any file data.
    const uint64_t total = static_cast<uint64_t>(fileCount) + directoryCount;
    if (total > kMaxRecords ||
        static_cast<uint64_t>(kHeaderSize) + total * kRecordSize > static_cast<uint64_t>(size))
        return refuse("the record counts exceed the file");

    // Entries are collected in local lists and moved to the members only after the last check, so
    // a refusal halfway simply discards them.
    std::vector<std::unique_ptr<CQelADirectory>> directories;
    std::vector<std::unique_ptr<CQelAFile>> files;
    int64_t position = kHeaderSize;
    for (uint64_t i = 0; i < total; ++i) {
        uint8_t record[kRecordSize];
        // Needed besides the count check above, because that one did not include the files' data,
        // which pushes later records further back.
        if (position > size - kRecordSize)
            return refuse("a record lies past the end of the file");
        in->seek64(position, 0);
        if (in->read(record, kRecordSize) != kRecordSize)
            return refuse("a record could not be read");
        const int32_t type = qel_le::get<int32_t>(record);
        const int64_t dataSize = qel_le::get<int64_t>(record + 8);
        const int64_t afterRecord = position + kRecordSize;
        if (type == CQelAEntry::TypeFile || type == CQelAEntry::TypeRemovedFile) {
            // Compares by subtracting from the known size; adding the untrusted 64-bit value to
            // the position could overflow.
            if (dataSize < 0 || dataSize > size - afterRecord)
                return refuse("a file's data size runs past the end of the file");
            // openFile takes its window from the data size while getFileSize reports the other
            // field, so the two must agree for a live file. For a removed file they are not
            // compared.
            if (type == CQelAEntry::TypeFile && qel_le::get<int64_t>(record + 16) != dataSize)
                return refuse("a file's size differs from its data size");
        } else if (type == CQelAEntry::TypeDirectory || type == CQelAEntry::TypeRemovedDirectory) {
            if (dataSize != 0)
                return refuse("a directory record carries data");
        } else {
            return refuse("a record has the unknown type " + std::to_string(type));
        }
        // Removed entries get no object and no name check, but they still count in the header's
        // numbers. getFileCount can therefore be larger than getFileEntryCount.
        if (type == CQelAEntry::TypeFile || type == CQelAEntry::TypeDirectory) {
            CQelString name;
            if (!decodeName(record, name) || !isValidEntryName(name, true))
                return refuse("an entry name is empty, too long or leaves its folder");
            CQelAEntry* entry;
            if (type == CQelAEntry::TypeFile) {
                files.emplace_back(new CQelAFile);
                entry = files.back().get();
            } else {
                directories.emplace_back(new CQelADirectory);
                entry = directories.back().get();
            }
            std::copy(record, record + kRecordSize, entry->m_record);
            entry->m_name = name;
            entry->m_recordPosition = position;
        }
        // A removed file's bytes are still in the package and must be stepped over too. A file
        // record at 24 with 100 data bytes puts the next record at 24 + 168 + 100 = 292.
        position = afterRecord + (type == CQelAEntry::TypeFile || type == CQelAEntry::TypeRemovedFile ? dataSize : 0);
    }
    in.reset();

    // Parents: the first directory in file order with the id. An id that no
    // directory has (-1 among them) puts the entry at the top level.
    std::unordered_map<int64_t, CQelADirectory*> byId;
    // emplace does not replace an existing key, so of several directories with one id the first
    // keeps it.
    for (auto& dir : directories)
        byId.emplace(dir->getId(), dir.get());
    auto link = [&](CQelAEntry* entry) {
        auto found = byId.find(entry->getParentId());
        entry->m_parent = found == byId.end() ? nullptr : found->second;
    };
    for (auto& dir : directories)
        link(dir.get());
    // Linking waits until all records are read, because a record may name a parent that comes
    // later in the file.
    for (auto& file : files)
        link(file.get());

    // Every chain of parents must end at the top level within the depth limit.
    std::unordered_map<const CQelADirectory*, int> depth;
    // Climbs from each directory until the top or a directory of known depth, then numbers the
    // chain from the top down. If c in b in a is met first, the chain is c, b, a and the depths
    // become a = 1, b = 2, c = 3; a later d in c stops at c at once and gets 4.
    for (auto& dir : directories) {
        std::vector<const CQelADirectory*> chain;
        const CQelADirectory* d = dir.get();
        int base = 0;
        while (d) {
            auto known = depth.find(d);
            if (known != depth.end()) {
                base = known->second;
                break;
            }
            chain.push_back(d);
            // In a cycle no member ever gets a depth and the climb would not end, so the chain's
            // length is what stops it.
            if (chain.size() > static_cast<size_t>(kMaxDepth))
                return refuse("the directories' parents form a cycle or nest too deep");
            d = d->m_parent;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            depth[*it] = ++base;
        // A short chain can sit on top of a known deep one: a known depth of 200 plus a chain of
        // 100 gives 300, which the test inside the loop does not see.
        if (base > kMaxDepth)
            return refuse("the directories' parents form a cycle or nest too deep");
    }

    m_fileCount = fileCount;
    m_directoryCount = directoryCount;
    // Moving the lists moves only the owning pointers. The entries stay where they are, so the
    // parent links and the keys of depth remain valid below.
    m_directories = std::move(directories);
    m_files = std::move(files);
    // Parents come first in this order, so their paths are known in time.
    std::vector<CQelADirectory*> byDepth;
    for (auto& dir : m_directories)
        byDepth.push_back(dir.get());
    // pathOf uses the parent's finished path, and a child may stand before its parent in the file,
    // so list order would not do here.
    std::stable_sort(byDepth.begin(), byDepth.end(),
                     [&](const CQelADirectory* a, const CQelADirectory* b) { return depth[a] < depth[b]; });
    for (CQelADirectory* dir : byDepth)
        dir->m_fullPath = pathOf(dir);
    // Indexing goes in list order, not by depth, because the tables let the first entry win among
    // equals.
    for (auto& dir : m_directories)
        indexEntry(dir.get());
    for (auto& file : m_files) {
        file->m_fullPath = pathOf(file.get());
        indexEntry(file.get());
    }
    return true;
}

CQelString CQelArchiv::pathOf(const CQelAEntry* entry) const
{
    if (!entry->m_parent)
        return entry->m_name;
    return entry->m_parent->m_fullPath + u"/" + entry->m_name;
}

// Expects the full path of a file, and the name and id of a directory, to be set already. Files
// and ids use emplace, so the first entry with a key stays; directories of one name are all kept,
// since their ancestors decide between them.
void CQelArchiv::indexEntry(CQelAEntry* entry)
{
    if (auto* file = dynamic_cast<CQelAFile*>(entry)) {
        m_fileByPath.emplace(units(file->m_fullPath), file);
        m_fileByFoldedPath.emplace(foldCase(file->m_fullPath), file);
    } else if (auto* dir = dynamic_cast<CQelADirectory*>(entry)) {
        m_directoriesByName[units(dir->m_name)].push_back(dir);
        m_directoriesByFoldedName[foldCase(dir->m_name)].push_back(dir);
        m_directoryById.emplace(dir->getId(), dir);
    }
}

CQelAFile* CQelArchiv::findFile(const CQelString& path)
{
    CQelString name;
    if (!normaliseContentName(path, name))
        return nullptr;
    // Remembers the last hit, so repeated queries for one file skip the tables. The comparison is
    // exact; a path in other case goes through the look-up again.
    if (m_lastFound && m_lastFound->m_fullPath == name)
        return m_lastFound;
    // The table accepts a view, so the exact look-up builds no string. The folded one below has
    // to.
    auto found = m_fileByPath.find(std::u16string_view(name.c_str(), static_cast<size_t>(name.length())));
    if (found != m_fileByPath.end()) {
        m_lastFound = found->second;
        return m_lastFound;
    }
    auto folded = m_fileByFoldedPath.find(foldCase(name));
    if (folded == m_fileByFoldedPath.end())
        return nullptr;
    m_lastFound = folded->second;
    return m_lastFound;
}

CQelADirectory* CQelArchiv::findDirectory(const CQelString& path)
{
    CQelString name;
    if (!normaliseContentName(path, name))
        return nullptr;
    const std::vector<CQelString> parts = splitContentName(name);
    // Candidates carry the last name; their ancestors must carry the names
    // before it, from the nearest up. Names above the path's first one are
    // not looked at.
    auto search = [&](const auto& index, auto key) -> CQelADirectory* {
        auto candidates = index.find(key(parts.back()));
        if (candidates == index.end())
            return nullptr;
        for (CQelADirectory* dir : candidates->second) {
            const CQelADirectory* up = dir->m_parent;
            size_t k = parts.size() - 1;
            // For "b/c", k starts at 1 for each directory named c; if its parent is b, k drops to
            // 0 and the candidate is taken. If the ancestors run out or a name differs first, k
            // stays above 0 and the next candidate is tried.
            while (k > 0 && up && key(up->m_name) == key(parts[k - 1])) {
                up = up->m_parent;
                --k;
            }
            if (k == 0)
                return dir;
        }
        return nullptr;
    };
    // Exact names are tried over all candidates first, so an exact match late in the list beats a
    // folded one at its start.
    if (CQelADirectory* exact = search(m_directoriesByName, units))
        return exact;
    return search(m_directoriesByFoldedName, foldCase);
}

CQelADirectory* CQelArchiv::findDirectoryById(int64_t id)
{
    // -1 marks the top level in parent ids, so it never names a directory here, even if a record
    // carries it as its id.
    if (id == -1)
        return nullptr;
    auto found = m_directoryById.find(id);
    return found == m_directoryById.end() ? nullptr : found->second;
}

// Covers the listed files only; the bytes of removed files still occupy the package but are not
// included.
int64_t CQelArchiv::getTotalFileSize() const
{
    int64_t total = 0;
    for (const auto& file : m_files)
        total += file->getFileSize();
    return total;
}

bool CQelArchiv::fileExists(const CQelString& name) { return name.length() > 0 && findFile(name) != nullptr; }

int64_t CQelArchiv::getFileSize(const CQelString& name)
{
    CQelAFile* file = findFile(name);
    return file ? file->getFileSize() : 0;
}

CStream* CQelArchiv::openFile(const CQelString& name, int mode)
{
    if (mode != otRead) {
        assertFailedMessage(u"ot == otRead", __FILE__, __LINE__, __DATE__,
                            CQelString(u"A file in an archiv can only be opened: ") + name);
        return nullptr;
    }
    CQelAFile* file = findFile(name);
    if (!file)
        return nullptr;
    // The data starts right behind the record. An entry at 24 with 100 bytes gets a window from
    // 192 to 292.
    int64_t start = file->m_recordPosition + kRecordSize;
    auto* stream = new CMinMaxFileStream(m_path, false, false, start, start + file->getDataSize());
    if (stream->hasError()) {
        delete stream;
        return nullptr;
    }
    return stream;
}

void CQelArchiv::findFiles(const CQelString& folder, const CQelString& extension, CFileInfoMap& result,
                           bool inArchive, bool folders)
{
    if (!inArchive)
        return;
    CQelString normal;
    if (!normaliseContentFolder(folder, normal))
        return;
    CQelADirectory* parent = nullptr;
    if (normal.length() > 0) {
        // An unknown folder must end the call here, since a null parent would otherwise list the
        // top level.
        parent = findDirectory(normal);
        if (!parent)
            return;
    }
    auto add = [&](const CQelAEntry* entry) {
        // A name already in result is left alone, so entries found before this call, or earlier in
        // the list, take precedence.
        if (entry->m_parent != parent || result.count(entry->m_name) || !matchesExtension(entry->m_name, extension))
            return;
        SFileInfo info;
        info.folder = folders;
        result.emplace(entry->m_name, info);
    };
    if (folders) {
        for (auto& dir : m_directories)
            add(dir.get());
    } else {
        for (auto& file : m_files)
            add(file.get());
    }
}

// ---------------------------------------------------------------------------
// Building

bool CQelArchiv::ownsDirectory(const CQelADirectory* dir) const
{
    // Compares addresses only, so a pointer that no longer belongs to this package is recognised
    // without being read.
    for (const auto& d : m_directories)
        if (d.get() == dir)
            return true;
    return false;
}

int64_t CQelArchiv::newDirectoryId()
{
    for (;;) {
        int64_t r1 = qelRand() % 65536;
        int64_t r2 = qelRand() % 65536;
        int64_t r3 = qelRand() % 65536;
        // Joins three 16-bit parts into one id: draws of 1, 2 and 3 give 1 + 131072 + 12884901888
        // = 12885032961. Ids in use and the top-level mark -1 are drawn again.
        int64_t id = r1 + r2 * 65536 + r3 * 4294967296LL;
        if (id != -1 && !m_directoryById.count(id))
            return id;
    }
}

bool CQelArchiv::appendRecord(CQelAEntry* entry, CQelADirectory* parent, CStream* source, int64_t dataSize)
{
    std::unique_ptr<CFileStream> out(openForWriting());
    if (!out)
        return false;
    // This length serves twice: as the position of the new record and as the length to cut the
    // file back to after a failure.
    const int64_t end = out->getFileSize();
    if (end < kHeaderSize)
        return false;
    const bool isFile = entry->getType() == CQelAEntry::TypeFile;

    uint8_t oldHeader[kHeaderSize];
    encodeHeader(oldHeader);
    uint32_t newFileCount = m_fileCount + (isFile ? 1 : 0);
    uint32_t newDirectoryCount = m_directoryCount + (isFile ? 0 : 1);
    // An unsigned sum that wraps to 0 is smaller than before, so a full 32-bit count is caught
    // here, before anything is written.
    if (newFileCount < m_fileCount || newDirectoryCount < m_directoryCount)
        return false;
    uint8_t newHeader[kHeaderSize];
    std::copy(oldHeader, oldHeader + kHeaderSize, newHeader);
    qel_le::put<uint32_t>(newHeader + 12, newFileCount);
    qel_le::put<uint32_t>(newHeader + 16, newDirectoryCount);
    // The raised child count goes into a copy; parent->m_record must keep the old bytes, as the
    // restoring branch writes them back.
    uint8_t parentRecord[kRecordSize];
    if (parent) {
        std::copy(parent->m_record, parent->m_record + kRecordSize, parentRecord);
        qel_le::put<int64_t>(parentRecord + 32, parent->getChildCount() + 1);
    }

    // Record and data go first, the header after them. Until the header changes, its old counts
    // still describe the old content, and readDirectory ignores whatever follows the last counted
    // record.
    out->seek64(end, 0);
    bool ok = out->write(entry->m_record, kRecordSize) == kRecordSize;
    if (ok && source) {
        std::vector<uint8_t> buffer(kCopyBlock);
        int64_t copied = 0;
        while (ok && copied < dataSize) {
            int want = static_cast<int>(std::min<int64_t>(kCopyBlock, dataSize - copied));
            int got = source->read(buffer.data(), want);
            if (got <= 0)
                break;
            ok = out->write(buffer.data(), got) == got;
            copied += got;
        }
        // The record already states dataSize, so the source must supply exactly that many bytes:
        // fewer fail the count, and one more readable byte fails the last test.
        ok = ok && copied == dataSize && source->read(buffer.data(), 1) == 0; // the source did not change size
    }
    if (ok) {
        out->seek64(0, 0);
        ok = out->write(newHeader, kHeaderSize) == kHeaderSize;
    }
    if (ok && parent) {
        out->seek64(parent->m_recordPosition, 0);
        ok = out->write(parentRecord, kRecordSize) == kRecordSize;
    }
    // Flushing and closing count as part of the write, since an error may only appear then. The
    // members below are touched only once both succeeded.
    ok = ok && out->flush() && out->close();
    if (!ok) {
        // Put the file back as it was: its old length, header and parent record.
        out.reset(new CFileStream(m_path, otWrite));
        bool restored = !out->hasError() && out->setLength(end);
        out->seek64(0, 0);
        restored = restored && out->write(oldHeader, kHeaderSize) == kHeaderSize;
        if (parent) {
            out->seek64(parent->m_recordPosition, 0);
            restored = restored && out->write(parent->m_record, kRecordSize) == kRecordSize;
        }
        restored = out->close() && restored;
        qelLogLine(CQelString(u"Package '") + m_path + u"': adding '" + entry->m_name +
                   (restored ? CQelString(u"' failed; the package is unchanged") : CQelString(u"' failed and the package could not be restored")));
        return false;
    }

    m_fileCount = newFileCount;
    m_directoryCount = newDirectoryCount;
    if (parent)
        parent->setChildCount(parent->getChildCount() + 1);
    entry->m_recordPosition = end;
    // pathOf reads m_parent, so the link has to be set before the path is built.
    entry->m_parent = parent;
    entry->m_fullPath = pathOf(entry);
    return true;
}

CQelADirectory* CQelArchiv::addDirectory(CQelADirectory* parent, const CQelString& name)
{
    // After a refusal the counts in memory are 0, and appending would write them over the header
    // of the existing file. Hence a package with an error text takes no entries until reset or a
    // successful reading.
    if (m_lastError.length() > 0 || !isValidEntryName(name) || (parent && !ownsDirectory(parent))) {
        qelLogLine(CQelString(u"Package '") + m_path + u"': cannot add the directory '" + name + u"'");
        return nullptr;
    }
    std::unique_ptr<CQelADirectory> dir(new CQelADirectory);
    encodeRecord(dir->m_record, CQelAEntry::TypeDirectory, 0, newDirectoryId(), parent ? parent->getId() : -1, name);
    dir->m_name = name;
    // On failure the unique_ptr deletes the new entry. On success the list takes it over, and the
    // returned pointer stays valid while the list grows, because only the owning pointers move.
    if (!appendRecord(dir.get(), parent, nullptr, 0))
        return nullptr;
    CQelADirectory* result = dir.get();
    m_directories.push_back(std::move(dir));
    indexEntry(result);
    return result;
}

// An existing name is not refused. The new file joins the list, but findFile keeps giving the
// earlier one, as the tables do not replace a path.
CQelAFile* CQelArchiv::addFile(const CQelString& sourcePath, const CQelString& name, CQelADirectory* parent)
{
    struct stat st {};
    std::string source = toUtf8(sourcePath);
    if (source.empty() || ::stat(source.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return nullptr;
    if (m_lastError.length() > 0 || !isValidEntryName(name) || (parent && !ownsDirectory(parent))) {
        qelLogLine(CQelString(u"Package '") + m_path + u"': cannot add the file '" + name + u"'");
        return nullptr;
    }
    CFileStream in(sourcePath, otRead);
    if (in.hasError())
        return nullptr;
    // The size is taken from the open stream and written into the record before copying;
    // appendRecord then checks that the stream really holds that many bytes.
    const int64_t size = in.getFileSize();
    std::unique_ptr<CQelAFile> file(new CQelAFile);
    encodeRecord(file->m_record, CQelAEntry::TypeFile, size, size, parent ? parent->getId() : -1, name);
    file->m_name = name;
    if (!appendRecord(file.get(), parent, &in, size))
        return nullptr;
    CQelAFile* result = file.get();
    m_files.push_back(std::move(file));
    indexEntry(result);
    return result;
}

bool CQelArchiv::addFolderLevel(const std::string& folder, const std::string& relative, const std::string& suffix,
                                CQelADirectory* parent, bool recursive, int depth)
{
    // folder is used as given and so must end with a separator. With folder "/data/" and relative
    // "a/b" the prefix becomes "/data/a/b/".
    std::string prefix = relative.empty() ? folder : folder + relative + "/";
    std::string listed = prefix + suffix;
    DIR* dir = ::opendir(listed.empty() ? "." : listed.c_str());
    if (!dir)
        return false;
    // The names are collected and the handle closed before descending, so a deep tree does not
    // hold one open handle per level. Sorting makes the order of entries independent of readdir.
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());

    bool ok = true;
    for (const std::string& name : names) {
        std::string full = prefix + name;
        struct stat link {};
        struct stat target {};
        // Links with no target, and entries that vanished since the listing, are passed over
        // without turning the result false.
        if (::lstat(full.c_str(), &link) != 0 || ::stat(full.c_str(), &target) != 0)
            continue;
        // stat follows links, so a link to a regular file is added with the target's content.
        // lstat shows the link itself, which keeps linked folders out.
        if (S_ISREG(target.st_mode)) {
            if (!addFile(fromUtf8(full), fromUtf8(name), parent))
                ok = false;
        } else if (S_ISDIR(target.st_mode) && !S_ISLNK(link.st_mode) && recursive) {
            // Level 0 adds directories of depth 1, so level 255 adds the last ones, of depth 256.
            // That is exactly the deepest nesting readDirectory accepts.
            if (depth >= kMaxDepth) {
                ok = false;
                continue;
            }
            CQelADirectory* sub = addDirectory(parent, fromUtf8(name));
            if (!sub) {
                // A failed entry is remembered in ok, but its siblings are still added; false thus
                // means incomplete, not that nothing was added.
                ok = false;
                continue;
            }
            std::string next = relative.empty() ? name : relative + "/" + name;
            if (!addFolderLevel(folder, next, suffix, sub, true, depth + 1))
                ok = false;
        }
    }
    return ok;
}

bool CQelArchiv::addFolder(const CQelString& folder, const CQelString& suffix, bool recursive)
{
    return addFolderLevel(toUtf8(folder), std::string(), toUtf8(suffix), nullptr, recursive, 0);
}

bool CQelArchiv::extract(const CQelString& path, const CQelString& targetFolder)
{
    CQelAFile* file = findFile(path);
    return file && extractEntry(file, targetFolder);
}

bool CQelArchiv::extractEntry(CQelAFile* entry, const CQelString& targetFolder)
{
    bool owned = false;
    // The pointer comes from outside, so it is looked for among the listed files before anything
    // is read through it.
    for (const auto& f : m_files)
        owned = owned || f.get() == entry;
    if (!owned)
        return false;
    std::string current = toUtf8(targetFolder);
    if (current.empty())
        return false;
    // Strips trailing separators but leaves a lone "/" standing, which would otherwise become an
    // empty path.
    while (current.size() > 1 && current.back() == '/')
        current.pop_back();
    std::vector<CQelString> parts = splitContentName(entry->m_fullPath);
    auto refuseExtract = [&](const char* why) {
        qelLogLine(CQelString(u"Package '") + m_path + u"': not extracting '" + entry->m_fullPath + u"': " +
                   fromUtf8(why));
        return false;
    };
    {
        // The target folder itself is the caller's choice; only the folders
        // below it come from the package.
        std::error_code ec;
        std::filesystem::create_directories(current, ec);
        if (!std::filesystem::is_directory(current, ec))
            return refuseExtract("the target folder cannot be created");
    }
    // Runs over the folders only: for "a/b/c.txt" it handles a and b and leaves the last part to
    // the code below.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        std::string name = toUtf8(parts[i]);
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
            return refuseExtract("a folder name leaves the target folder");
        current += "/" + name;
        struct stat st {};
        // lstat does not follow the last component, so a link to a folder shows up as a link; stat
        // would report the folder behind it.
        if (::lstat(current.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))
                return refuseExtract("a folder on the way is a link or no folder");
        } else if (::mkdir(current.c_str(), 0777) != 0) {
            return refuseExtract("a folder cannot be created");
        }
    }
    std::string leaf = toUtf8(parts.back());
    if (leaf.empty() || leaf == "." || leaf == ".." || leaf.find('/') != std::string::npos)
        return refuseExtract("the file name leaves the target folder");
    std::string target = current + "/" + leaf;

    std::unique_ptr<CFileStream> in(openForReading());
    if (!in)
        return refuseExtract("the package cannot be read");
    in->seek64(entry->m_recordPosition + kRecordSize, 0);
    // O_NOFOLLOW concerns only the last component of the path, which is why the folders above were
    // tested one by one. O_TRUNC removes the rest of a longer old file.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return refuseExtract("the target file cannot be written (or is a link)");
    std::vector<uint8_t> buffer(kCopyBlock);
    int64_t left = entry->getDataSize();
    bool ok = true;
    while (ok && left > 0) {
        int want = static_cast<int>(std::min<int64_t>(kCopyBlock, left));
        int got = in->read(buffer.data(), want);
        // The package ended before the entry's bytes did, which counts as a failure and not as a
        // short file.
        if (got <= 0) {
            ok = false;
            break;
        }
        ok = writeAllFd(fd, buffer.data(), static_cast<size_t>(got));
        left -= got;
    }
    // Some write errors are reported only by close, so its result counts as well.
    if (::close(fd) != 0)
        ok = false;
    return ok || refuseExtract("the bytes could not be copied");
}

bool CQelArchiv::reset()
{
    // encodeHeader reads the members, so they must be 0 before the call. The old values are kept
    // to put back if the file cannot be replaced, and the lists are cleared only after it was.
    uint32_t files = m_fileCount, directories = m_directoryCount;
    m_fileCount = m_directoryCount = 0;
    uint8_t header[kHeaderSize];
    encodeHeader(header);
    if (!writeFileReplacing(m_path, header, kHeaderSize)) {
        m_fileCount = files;
        m_directoryCount = directories;
        return false;
    }
    clearLists();
    // Clearing the error text lets a package that was refused before take new entries again.
    m_lastError = CQelString();
    return true;
}
