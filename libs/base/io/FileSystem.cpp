/*
 * Finds, opens and lists files by content name across a series of mounted archives, and saves,
 * recovers and copies files on disk. CFileSystem normalises a name, takes m_lock, and asks its
 * archives in mount order, so the first one that holds the name answers. Folder archives walk the
 * name component by component on disk, while memory archives walk a tree of nodes. Disk calls
 * bypass the archives and take plain paths. The save and copy code writes a complete new file
 * first and then renames it into place, so an interrupted run leaves a version that can still be
 * loaded.
 */
#include "io/FileSystem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <typeinfo>
#include <unordered_map>

#include "core/Log.h"
#include "core/RefPtr.h"
#include "core/Report.h"
#include "io/ClassRegistry.h"
#include "io/MemoryStream.h"
#include "io/PackageArchive.h"
#include "io/XNode.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"
#include "text/Translation.h"

namespace {

void reportMissing(const CQelString& path)
{
    assertFailedMessage(u"false", __FILE__, __LINE__, __DATE__, CQelString(u"Could not find file '") + path + u"'");
}

void logRefused(const CQelString& path)
{
    qelLogLine(CQelString(u"Refused file name '") + path +
               u"': names from content are relative and stay inside their folder");
}

// Folds A to Z and leaves other bytes alone. The bytes of a multi-byte UTF-8 character are all
// above 0x7F, so they pass through intact, and accented letters match in their exact spelling
// alone.
std::string asciiLower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return s;
}

// True for whatever stat reaches that is not a folder. stat follows links, so a link to a file
// counts and a dangling link does not. size is written on success alone, so a caller can preset
// its failure value.
bool isRegularFile(const std::string& path, int64_t* size = nullptr)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    if (size)
        *size = static_cast<int64_t>(st.st_size);
    return true;
}

// A folder counts here too, unlike in isRegularFile. saveToFileWithBackup uses both to tell a
// missing target from a folder of that name.
bool exists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// A disk path given to the trusted calls: the U+00A7 mark is optional.
std::string diskPathOf(const CQelString& path)
{
    if (path.length() > 0 && path.c_str()[0] == kDiskPathMark)
        return toUtf8(CQelString(path, 1, -1));
    return toUtf8(path);
}

CStream* newFileStream(const std::string& diskPath, int mode)
{
    // The mode arrives as a plain int, so it is checked before the cast to OpenType.
    if (mode != otRead && mode != otWrite && mode != otTruncate)
        return nullptr;
    auto* stream = new CFileStream(fromUtf8(diskPath), static_cast<OpenType>(mode));
    // The stream's constructor reports failure through hasError. Turning that into nullptr here
    // means a caller that gets a stream has an open file, which it then owns.
    if (stream->hasError()) {
        delete stream;
        return nullptr;
    }
    return stream;
}

// Puts the folder's entry for a rename or a new file on the disk.
void syncFolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    // "a.txt" gives ".", "/a.txt" gives "/" and "d/a.txt" gives "d".
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure is ignored: the rename has already taken effect and there is nothing to undo.
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Names

bool normaliseContentFolder(const CQelString& folder, CQelString& out)
{
    // Cleared first, so a refused name leaves out empty. An empty folder name is accepted and
    // stands for the root.
    out = CQelString();
    int n = folder.length();
    const char16_t* text = folder.c_str();
    if (n == 0)
        return true;
    // A leading separator or disk mark would make the name absolute, which content may not use.
    if (text[0] == u'/' || text[0] == u'\\' || text[0] == kDiskPathMark)
        return false;
    CQelString result;
    int start = 0;
    for (int i = 0; i <= n; ++i) {
        // One round past the end acts as a closing separator, so the last component is handled by
        // the same code as the others. For "a\.//b" the rounds keep "a", drop "." and the empty
        // part, keep "b", and give "a/b".
        char16_t c = i < n ? text[i] : u'/';
        // A zero character would cut the name short once it reaches the C file calls, and a colon
        // would allow drive-style names.
        if (c == 0 || c == u':')
            return false;
        if (c != u'/' && c != u'\\')
            continue;
        int len = i - start;
        // ".." is refused outright and not folded, so "a/../b" fails although it would stay
        // inside.
        if (len == 2 && text[start] == u'.' && text[start + 1] == u'.')
            return false;
        if (len > 0 && !(len == 1 && text[start] == u'.')) {
            if (result.length() > 0)
                result.append(u'/');
            result.append(text + start, len);
        }
        start = i + 1;
    }
    out = result;
    return true;
}

bool normaliseContentName(const CQelString& name, CQelString& out)
{
    // A file name needs at least one real component. "" and "./" both normalise to nothing, which
    // is fine for a folder but not for a file.
    if (!normaliseContentFolder(name, out) || out.length() == 0) {
        out = CQelString();
        return false;
    }
    return true;
}

// Expects a normalised name, as it splits at "/" alone and keeps empty parts. "a/b.txt" gives "a"
// (start 0, length 1) and "b.txt" (start 2, length 5). An empty name gives one empty part, so
// findDirectory handles that case before calling.
std::vector<CQelString> splitContentName(const CQelString& name)
{
    std::vector<CQelString> parts;
    const char16_t* text = name.c_str();
    int n = name.length();
    int start = 0;
    for (int i = 0; i <= n; ++i) {
        if (i == n || text[i] == u'/') {
            parts.emplace_back(name, start, i - start);
            start = i + 1;
        }
    }
    return parts;
}

bool matchesExtension(const CQelString& name, const CQelString& extension)
{
    if (extension.length() == 0)
        return true;
    // The comparison starts at the last dot and includes it, so extension must be given as ".gz",
    // which matches "a.tar.gz". A name without a dot matches just the empty extension.
    int dot = lastIndexOfChar(name.c_str(), name.length(), u'.');
    if (dot < 0)
        return false;
    return CQelString(name, dot, -1) == extension;
}

// ---------------------------------------------------------------------------
// CObjectFactory

CObjectFactory::~CObjectFactory()
{
    // The factory owns the creators it accepted.
    for (auto& entry : m_creators)
        delete entry.second;
    m_creators.clear();
}

namespace {

// The creator's class as the source writes it, for reports.
std::string creatorTypeName(const CClassCreator& creator)
{
    const char* mangled = typeid(creator).name();
    int status = 0;
    // The demangled text is allocated with malloc and must be freed here. On failure the pointer
    // is null, the mangled name is used, and free accepts the null.
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : mangled;
    std::free(readable);
    return name;
}

} // namespace

// Takes over the creator whatever the result. The first registration of a name wins, and a
// different creator for the same name is deleted, so the caller must not touch its pointer after
// false.
bool CObjectFactory::addCreator(const CQelString& name, CClassCreator* creator)
{
    if (!creator)
        return false;
    auto found = m_creators.find(name);
    if (found != m_creators.end()) {
        // Registering the very same object again must not delete it, because the map still points
        // to it.
        if (found->second != creator) {
            if (reportsDuplicateRegistrations())
                reportDuplicateRegistration("creator name", "\"" + toUtf8(name) + "\"",
                                            creatorTypeName(*found->second), creatorTypeName(*creator));
            delete creator;
        }
        return false;
    }
    m_creators.emplace(name, creator);
    return true;
}

// An unknown name gives nullptr. The new object belongs to the caller, as addArchive shows by
// deleting one of the wrong class.
CQelOB* CObjectFactory::create(const CQelString& name)
{
    auto found = m_creators.find(name);
    return found == m_creators.end() ? nullptr : found->second->create();
}

bool CObjectFactory::hasCreator(const CQelString& name) const { return m_creators.count(name) != 0; }

std::vector<CQelString> CObjectFactory::getNames() const
{
    std::vector<CQelString> names;
    for (const auto& entry : m_creators)
        names.push_back(entry.first);
    return names;
}

// ---------------------------------------------------------------------------
// CFileSystemArchiv

// Folder listings for the look-up without regard to case, by disk path of
// the folder.
struct CFileSystemArchiv::SListings {
    // One folder as it was read. Device, inode and modification time together tell whether the
    // folder on disk is still the one listed; matchWithoutCase compares all three with a new stat.
    struct Listing {
        dev_t device = 0;
        ino_t inode = 0;
        struct timespec modified {};
        // The folder's time was older than the listing by more than the
        // coarsest time stamp step of a file system, so a later change of
        // the folder shows as a new time.
        bool settled = false;
        // Lower-case name -> the smallest name that folds to it.
        std::unordered_map<std::string, std::string> names;
    };
    // Folders beyond this count empty the cache before another is listed.
    static constexpr size_t kMaxFolders = 64;
    // Compared with ">" on whole seconds, so a listing settles when the folder's time is at least
    // 3 seconds older.
    static constexpr time_t kSettleSeconds = 2;
    std::unordered_map<std::string, Listing> folders;
};

CFileSystemArchiv::CFileSystemArchiv() : m_listings(new SListings) {}
CFileSystemArchiv::~CFileSystemArchiv() = default;

// Sets up m_root so that a component can be appended directly: separators become "/" and one is
// added at the end. An empty path keeps m_root empty, which the other methods read as the working
// folder.
void CFileSystemArchiv::open(const CQelString& path)
{
    CBaseArchiv::open(path);
    m_root = diskPathOf(path);
    std::replace(m_root.begin(), m_root.end(), '\\', '/');
    if (!m_root.empty() && m_root.back() != '/')
        m_root += '/';
    // The cached listings belong to the previous root.
    m_listings->folders.clear();
}

bool CFileSystemArchiv::linkStaysInside(const std::string& path) const
{
    char rootReal[PATH_MAX];
    char linkReal[PATH_MAX];
    // Both sides are resolved completely, so links within the root's own path do not spoil the
    // comparison. If either cannot be resolved, the link counts as leading outside.
    if (!::realpath(m_root.empty() ? "." : m_root.c_str(), rootReal) || !::realpath(path.c_str(), linkReal))
        return false;
    std::string root = rootReal;
    std::string resolved = linkReal;
    if (resolved == root)
        return true;
    // The separator makes the prefix end at a component. Without it, root "/data/pak" would also
    // accept "/data/pak2/x".
    if (root != "/")
        root += '/';
    return resolved.compare(0, root.size(), root) == 0;
}

// Finds how the disk spells part within folder, or returns an empty string. folder is a prefix as
// resolveEntry builds it: empty, or ending in "/". The listing is cached, since reading a folder
// again for each look-up would be slow.
std::string CFileSystemArchiv::matchWithoutCase(const std::string& folder, const std::string& part)
{
    const std::string listed = folder.empty() ? std::string(".") : folder;
    struct stat st {};
    if (::stat(listed.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        m_listings->folders.erase(listed);
        return std::string();
    }
    auto& folders = m_listings->folders;
    auto cached = folders.find(listed);
    // An unsettled listing is read again at the next call even if the times agree, because a
    // change within the same time stamp step would not show.
    const bool current = cached != folders.end() && cached->second.settled &&
                         cached->second.device == st.st_dev && cached->second.inode == st.st_ino &&
                         cached->second.modified.tv_sec == st.st_mtim.tv_sec &&
                         cached->second.modified.tv_nsec == st.st_mtim.tv_nsec;
    if (!current) {
        // Listing a known folder again replaces its entry and needs no room. After the clear,
        // cached is invalid and is not used until it is set again below.
        if (cached == folders.end() && folders.size() >= SListings::kMaxFolders)
            folders.clear();
        // The clock is read before the folder, and the folder's time was taken earlier still. A
        // change made while the names are being read therefore gets a newer time than the one
        // stored with them.
        struct timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        DIR* dir = ::opendir(listed.c_str());
        if (!dir) {
            folders.erase(listed);
            return std::string();
        }
        SListings::Listing listing;
        listing.device = st.st_dev;
        listing.inode = st.st_ino;
        listing.modified = st.st_mtim;
        // With a folder changed at second 100, a listing at 102 gives 2 and is not kept as
        // current, while one at 103 gives 3 and is.
        listing.settled = now.tv_sec - st.st_mtim.tv_sec > SListings::kSettleSeconds;
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            // Names that differ in case alone share a slot. "README" and "Readme" both fold to
            // "readme", and "README" stays because it compares smaller, so the answer does not
            // depend on the order readdir delivers.
            auto [slot, added] = listing.names.emplace(asciiLower(name), name);
            if (!added && name < slot->second)
                slot->second = name;
        }
        ::closedir(dir);
        cached = folders.insert_or_assign(listed, std::move(listing)).first;
    }
    auto found = cached->second.names.find(asciiLower(part));
    return found == cached->second.names.end() ? std::string() : found->second;
}

// Turns a content name into the path of an existing entry, with its kind and size. The outputs are
// written on success alone. For root "data/" and name "Maps/One.txt" it looks at "data/Maps",
// falls back to the listing of "data/" if that spelling is missing, and continues from whatever
// spelling it found.
bool CFileSystemArchiv::resolveEntry(const CQelString& name, std::string& diskPath, bool& folder, int64_t& size)
{
    CQelString normal;
    if (!normaliseContentFolder(name, normal))
        return false;
    const std::string relative = toUtf8(normal);
    struct stat st {};
    std::string current;
    if (relative.empty()) {
        // The empty name means the root itself. stat follows a link here, since the root was
        // chosen by whoever mounted the archive and not by the name.
        current = m_root.empty() ? std::string(".") : m_root;
        if (::stat(current.c_str(), &st) != 0)
            return false;
    } else {
        // The name holds no "..", no leading separator and no empty part, so
        // only links can lead elsewhere: each component is looked at without
        // following it, and a link is resolved and checked where it stands.
        std::string prefix = m_root;
        size_t start = 0;
        for (;;) {
            size_t slash = relative.find('/', start);
            const bool last = slash == std::string::npos;
            if (last)
                slash = relative.size();
            const std::string part = relative.substr(start, slash - start);
            current = prefix + part;
            if (::lstat(current.c_str(), &st) != 0) {
                // Just a missing entry starts the search without case. Another error, such as
                // denied access, would not be cured by a different spelling.
                if (errno != ENOENT)
                    return false;
                const std::string match = matchWithoutCase(prefix, part);
                if (match.empty())
                    return false;
                current = prefix + match;
                // The match may come from a cached listing, so the entry is looked at again before
                // it is relied on.
                if (::lstat(current.c_str(), &st) != 0)
                    return false;
            }
            if (S_ISLNK(st.st_mode)) {
                // This overwrites st with the link's target, so the folder test and the size below
                // describe the target and not the link.
                if (::stat(current.c_str(), &st) != 0)
                    return false; // a dangling link: nothing there
                if (!linkStaysInside(current)) {
                    logRefused(name);
                    return false;
                }
            }
            if (last)
                break;
            // A file in the middle of a name cannot have anything below it.
            if (!S_ISDIR(st.st_mode))
                return false;
            // Built from the spelling found on disk, so the next component is sought in the folder
            // that really exists.
            prefix = current + '/';
            start = slash + 1;
        }
    }
    diskPath = current;
    folder = S_ISDIR(st.st_mode);
    size = static_cast<int64_t>(st.st_size);
    return true;
}

bool CFileSystemArchiv::resolve(const CQelString& name, std::string& diskPath)
{
    bool folder = false;
    int64_t size = 0;
    return resolveEntry(name, diskPath, folder, size);
}

bool CFileSystemArchiv::fileExists(const CQelString& name)
{
    std::string disk;
    bool folder = false;
    int64_t size = 0;
    // The empty name would resolve to the root folder, so it is ruled out before the walk.
    return name.length() > 0 && resolveEntry(name, disk, folder, size) && !folder;
}

int64_t CFileSystemArchiv::getFileSize(const CQelString& name)
{
    std::string disk;
    bool folder = false;
    int64_t size = 0;
    if (name.length() > 0 && resolveEntry(name, disk, folder, size) && !folder)
        return size;
    return -1;
}

CStream* CFileSystemArchiv::openFile(const CQelString& name, int mode)
{
    std::string disk;
    bool folder = false;
    int64_t size = 0;
    // The entry must already exist for every mode, so opening for writing through an archive
    // overwrites or extends a file but does not create one.
    if (name.length() == 0 || !resolveEntry(name, disk, folder, size) || folder)
        return nullptr;
    return newFileStream(disk, mode);
}

void CFileSystemArchiv::findFiles(const CQelString& folder, const CQelString& extension, CFileInfoMap& result,
                                  bool inArchive, bool folders)
{
    std::string listed;
    // Inside the archive, folder is a content name and goes through the same checks as a file.
    // Otherwise it is a disk path and the archive's root plays no part.
    if (inArchive) {
        if (!resolve(folder, listed))
            return;
    } else {
        listed = diskPathOf(folder);
    }
    SysFindData data;
    if (!sysFindFirst(fromUtf8(listed), data))
        return;
    do {
        if (data.isFolder != folders || !matchesExtension(data.name, extension))
            continue;
        // An entry from an archive asked earlier stays, which agrees with the mount order used
        // when opening files.
        if (result.count(data.name))
            continue;
        SFileInfo info;
        info.size = data.isFolder ? 0 : static_cast<int64_t>(data.size);
        info.folder = data.isFolder;
        result.emplace(data.name, info);
    } while (sysFindNext(data));
    sysFindClose(data);
}

bool CFileSystemArchiv::getFolderIdentity(const CQelString& folder, uint64_t& device, uint64_t& node)
{
    std::string disk;
    bool isFolder = false;
    int64_t size = 0;
    struct stat st {};
    // resolveEntry does not hand out device and inode, so the resolved path is looked at once
    // more. Two archives that reach the same folder by different paths get equal numbers.
    if (!resolveEntry(folder, disk, isFolder, size) || ::stat(disk.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    device = static_cast<uint64_t>(st.st_dev);
    node = static_cast<uint64_t>(st.st_ino);
    return true;
}

// ---------------------------------------------------------------------------
// Memory tree

void CMemoryDirectory::addChild(CMemoryFile* child)
{
    if (!child)
        return;
    // The child is entered twice: by name for the direct look-up, and in the list that findChild
    // scans without regard to case.
    m_childrenByName.emplace(child->getName(), child);
    m_children.push_back(child);
}

CMemoryFile* CMemoryDirectory::findChild(const CQelString& name, bool directory)
{
    auto found = m_childrenByName.find(name);
    // An exact name settles the search even when the kind is wrong: with a file "Data" present,
    // looking for a directory "Data" gives nullptr without trying "data".
    if (found != m_childrenByName.end())
        return found->second->isDirectory() == directory ? found->second : nullptr;
    for (CMemoryFile* child : m_children) {
        CQelString childName = child->getName();
        // The lengths must agree first, because the comparison covers just the given number of
        // characters and "map" would otherwise match "mapping".
        if (child->isDirectory() == directory && childName.length() == name.length() &&
            equalsIgnoreCaseN(childName.c_str(), name.c_str(), name.length()))
            return child;
    }
    return nullptr;
}

CMemoryDataFile* CMemoryDirectory::findFile(const CQelString& name)
{
    // The cast relies on isDirectory telling the class of a node: false for data files, true for
    // directories.
    return static_cast<CMemoryDataFile*>(findChild(name, false));
}

CMemoryDirectory* CMemoryDirectory::findDirectory(const CQelString& name)
{
    return static_cast<CMemoryDirectory*>(findChild(name, true));
}

bool CMemorySystemArchiv::getFolderIdentity(const CQelString& folder, uint64_t& device, uint64_t& node)
{
    CMemoryDirectory* dir = findDirectory(folder);
    if (!dir)
        return false;
    // The node's address serves as its number, so two archives over the same tree agree. It is
    // meaningful while the tree lives.
    device = 0;
    node = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(dir));
    return true;
}

CMemoryDirectory* CMemorySystemArchiv::findDirectory(const CQelString& path)
{
    CQelString normal;
    if (!m_root || !normaliseContentFolder(path, normal))
        return nullptr;
    // An empty name splits into one empty part, which no look-up should be asked for, so the root
    // is returned directly.
    if (normal.length() == 0)
        return m_root;
    CMemoryDirectory* dir = m_root;
    for (const CQelString& part : splitContentName(normal)) {
        dir = dir->findDirectory(part);
        if (!dir)
            return nullptr;
    }
    return dir;
}

CMemoryDataFile* CMemorySystemArchiv::findFile(const CQelString& path)
{
    CQelString normal;
    if (!m_root || !normaliseContentName(path, normal))
        return nullptr;
    std::vector<CQelString> parts = splitContentName(normal);
    CMemoryDirectory* dir = m_root;
    // All parts but the last are directories. The normalised name is not empty, so parts has at
    // least one element and back() is valid.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        dir = dir->findDirectory(parts[i]);
        if (!dir)
            return nullptr;
    }
    return dir->findFile(parts.back());
}

bool CMemorySystemArchiv::fileExists(const CQelString& name) { return findFile(name) != nullptr; }

int64_t CMemorySystemArchiv::getFileSize(const CQelString& name)
{
    CMemoryDataFile* file = findFile(name);
    // A node without a source exists for fileExists but has no size and cannot be opened.
    return file && file->getSource() ? file->getSource()->getSize() : -1;
}

CStream* CMemorySystemArchiv::openFile(const CQelString& name, int mode)
{
    CMemoryDataFile* file = findFile(name);
    if (!file || !file->getSource())
        return nullptr;
    CMemoryFileSource* source = file->getSource();
    // mode is not consulted: each successful call builds a new stream from the source's data.
    return new CMemoryStream(source->getData(), source->getSize(), false);
}

void CMemorySystemArchiv::findFiles(const CQelString& folder, const CQelString& extension, CFileInfoMap& result,
                                    bool inArchive, bool folders)
{
    // A disk search has no meaning for a tree in memory; the folder archives answer it.
    if (!inArchive)
        return;
    CMemoryDirectory* dir = findDirectory(folder);
    if (!dir)
        return;
    for (int i = 0; i < dir->getChildCount(); ++i) {
        CMemoryFile* child = dir->getChild(i);
        if (child->isDirectory() != folders)
            continue;
        CQelString name = child->getName();
        if (!matchesExtension(name, extension) || result.count(name))
            continue;
        SFileInfo info;
        info.folder = folders;
        if (!folders) {
            // The child is known not to be a directory at this point, which the cast needs.
            CMemoryFileSource* source = static_cast<CMemoryDataFile*>(child)->getSource();
            info.size = source ? source->getSize() : 0;
        }
        result.emplace(name, info);
    }
}

// ---------------------------------------------------------------------------
// CFileSystem

CFileSystem::CFileSystem() : m_factory(new CObjectFactory)
{
    m_factory->addCreator(u"filesystem", new CDefaultCreator<CFileSystemArchiv>);
    m_factory->addCreator(u"pak", new CDefaultCreator<CQelArchiv>);
}

CFileSystem::~CFileSystem()
{
    CSectionGuard guard(m_lock);
    m_factory.reset();
    m_archives.clear();
}

CFileSystem* CFileSystem::getInstance()
{
    // Built at the first call; the language makes that initialisation run once even if several
    // threads arrive together.
    static CFileSystem instance;
    return &instance;
}

bool CFileSystem::registerArchiveCreator(const CQelString& name, CClassCreator* creator)
{
    CSectionGuard guard(m_lock);
    return m_factory->addCreator(name, creator);
}

// Creates, opens and mounts an archive at the end of the search order, so files of earlier
// archives hide its files of the same name. The file system keeps ownership of the returned
// pointer.
CBaseArchiv* CFileSystem::addArchive(const CQelString& path, const CQelString& creatorName)
{
    CSectionGuard guard(m_lock);
    CQelOB* object = m_factory->create(creatorName);
    if (!object)
        return nullptr;
    // A registered creator can make any object of the common base class, so one that is no archive
    // is deleted and reported as nullptr.
    auto* archive = dynamic_cast<CBaseArchiv*>(object);
    if (!archive) {
        delete object;
        return nullptr;
    }
    // open returns nothing, so the archive is mounted whatever it found at the path.
    archive->open(path);
    m_archives.emplace_back(archive);
    return archive;
}

CBaseArchiv* CFileSystem::mountMemoryArchive(CMemoryDirectory* root)
{
    CSectionGuard guard(m_lock);
    auto* archive = new CMemorySystemArchiv(root);
    m_archives.emplace_back(archive);
    return archive;
}

void CFileSystem::removeArchive(const CQelString& path)
{
    CSectionGuard guard(m_lock);
    for (auto it = m_archives.begin(); it != m_archives.end(); ++it) {
        // The path is compared as text, and the first match alone is removed. Pointers to that
        // archive which callers still hold must not be used afterwards.
        if ((*it)->getPath() == path) {
            m_archives.erase(it);
            return;
        }
    }
}

// Expects a normalised name and m_lock held by the caller. The order of m_archives decides between
// archives that hold the same name.
CBaseArchiv* CFileSystem::findArchive(const CQelString& name)
{
    for (auto& archive : m_archives)
        if (archive->fileExists(name))
            return archive.get();
    return nullptr;
}

bool CFileSystem::fileExists(const CQelString& path)
{
    CSectionGuard guard(m_lock);
    CQelString name;
    if (!normaliseContentName(path, name)) {
        // An empty name is simply absent; a malformed one is worth a log line.
        if (path.length() > 0)
            logRefused(path);
        return false;
    }
    return findArchive(name) != nullptr;
}

// Looks through the folder archives for the file's place on disk and prefers an exact spelling.
// For "a/B.txt", a first archive giving "x/a/b.txt" loses to a later one giving "y/a/B.txt";
// without such a hit, the first match of any spelling is used. Nothing is logged or reported.
bool CFileSystem::findDiskPath(const CQelString& path, std::string& diskPath)
{
    CSectionGuard guard(m_lock);
    CQelString name;
    if (!normaliseContentName(path, name))
        return false;
    // The leading separator makes the comparison begin at a component, so "b.txt" does not match
    // the end of "ab.txt".
    const std::string exact = "/" + toUtf8(name);
    std::string first;
    for (auto& archive : m_archives) {
        auto* folder = dynamic_cast<CFileSystemArchiv*>(archive.get());
        std::string found;
        if (!folder || !folder->resolve(name, found))
            continue;
        if (found.size() >= exact.size() && found.compare(found.size() - exact.size(), exact.size(), exact) == 0) {
            diskPath = found;
            return true;
        }
        if (first.empty())
            first = found;
    }
    if (first.empty())
        return false;
    diskPath = first;
    return true;
}

int64_t CFileSystem::getFileSize(const CQelString& path)
{
    // A missing or refused name is reported and gives 0 here, while the archives and
    // getDiskFileSize answer -1.
    CSectionGuard guard(m_lock);
    CQelString name;
    if (!normaliseContentName(path, name)) {
        logRefused(path);
        reportMissing(path);
        return 0;
    }
    CBaseArchiv* archive = findArchive(name);
    if (!archive) {
        reportMissing(path);
        return 0;
    }
    return archive->getFileSize(name);
}

CStream* CFileSystem::openFile(const CQelString& path, int mode)
{
    CSectionGuard guard(m_lock);
    CQelString name;
    if (!normaliseContentName(path, name)) {
        logRefused(path);
        reportMissing(path);
        return nullptr;
    }
    CBaseArchiv* archive = findArchive(name);
    if (!archive) {
        reportMissing(path);
        return nullptr;
    }
    // The archive had the file a moment ago, so a null stream means it could not be opened. That
    // is reported separately from a missing file. On success the caller owns the stream.
    CStream* stream = archive->openFile(name, mode);
    if (!stream) {
        assertFailedMessage(u"s != NULL", __FILE__, __LINE__, __DATE__,
                            CQelString(u"Could not open file '") + path + u"'");
        return nullptr;
    }
    return stream;
}

void CFileSystem::findFiles(const CQelString& folder, const CQelString& extension, CFileInfoMap& result,
                            bool inArchive, bool folders)
{
    CSectionGuard guard(m_lock);
    // The check is for refusing and logging once; the archives receive the folder as it was given.
    if (inArchive) {
        CQelString normal;
        if (!normaliseContentFolder(folder, normal)) {
            logRefused(folder);
            return;
        }
    }
    for (auto& archive : m_archives)
        archive->findFiles(folder, extension, result, inArchive, folders);
}

std::vector<SFolderIdentity> CFileSystem::getFolderIdentities(const CQelString& folder)
{
    CSectionGuard guard(m_lock);
    std::vector<SFolderIdentity> identities;
    CQelString normal;
    if (!normaliseContentFolder(folder, normal))
        return identities;
    for (size_t i = 0; i < m_archives.size(); ++i) {
        SFolderIdentity identity;
        // The index is the place in the search order and shifts when an archive before it is
        // removed.
        identity.archive = static_cast<int>(i);
        if (m_archives[i]->getFolderIdentity(normal, identity.device, identity.node))
            identities.push_back(identity);
    }
    return identities;
}

CStream* CFileSystem::openDiskFile(const CQelString& path, int mode)
{
    CSectionGuard guard(m_lock);
    std::string disk = diskPathOf(path);
    // The file must exist even for writing, so a write mode does not create one here.
    if (!isRegularFile(disk))
        return nullptr;
    return newFileStream(disk, mode);
}

bool CFileSystem::diskFileExists(const CQelString& path)
{
    CSectionGuard guard(m_lock);
    // A folder also counts as existing, while getDiskFileSize answers -1 for it.
    return exists(diskPathOf(path));
}

int64_t CFileSystem::getDiskFileSize(const CQelString& path)
{
    CSectionGuard guard(m_lock);
    int64_t size = -1;
    return isRegularFile(diskPathOf(path), &size) ? size : -1;
}

void CFileSystem::barrier()
{
    // Taking the lock waits for whichever thread holds it. Once this returns, a call that was
    // inside the lock beforehand has finished.
    m_lock.lock();
    m_lock.unlock();
}

int CFileSystem::getArchiveCount()
{
    CSectionGuard guard(m_lock);
    return static_cast<int>(m_archives.size());
}

CBaseArchiv* CFileSystem::getArchive(int index)
{
    CSectionGuard guard(m_lock);
    if (index < 0 || index >= static_cast<int>(m_archives.size()))
        return nullptr;
    // The pointer is used after the lock is released, so it holds good just until the archive is
    // removed.
    return m_archives[static_cast<size_t>(index)].get();
}

bool fileExists(const CQelString& path) { return CFileSystem::getInstance()->fileExists(path); }
int64_t getFileSize(const CQelString& path) { return CFileSystem::getInstance()->getFileSize(path); }
CStream* openFile(const CQelString& path, int mode) { return CFileSystem::getInstance()->openFile(path, mode); }

// Loads an XML document by content name, from files or, when that is null, from the shared
// instance.
int loadContentDocument(const CQelString& name, CXDocument& document, CFileSystem* files)
{
    CQelString checked;
    if (!normaliseContentName(name, checked)) {
        qelLogLine(u"The document '" + name +
                   u"' is refused: a content name is relative and does not leave its folder");
        return XDOC_CANNOT_LOAD;
    }
    if (!files)
        files = CFileSystem::getInstance();
    // Asking first lets an absent document end with a plain result code, without the missing-file
    // report that openFile would make.
    if (!files->fileExists(checked))
        return XDOC_CANNOT_LOAD;
    qel_refptr<CStream> stream(files->openFile(checked, otRead));
    // The lock is free between the two calls, so the file may have gone in the meantime.
    if (!stream)
        return XDOC_CANNOT_LOAD;
    return document.loadFromStream(stream.get());
}

// ---------------------------------------------------------------------------
// Safe save with backups

bool CMemoryStream::isContentOf(const CQelString& path) const
{
    // Compared a piece at a time: a big segment's file is tens of MiB, and a
    // copy of it beside the bytes would only add to a save's peak.
    CFileStream file(path, false, false);
    // The size is compared first, so most changed files are told apart without reading them.
    if (file.hasError() || file.getFileSize() != getLength())
        return false;
    constexpr int kPiece = 1 << 20;
    // At most 1 MiB, and at least one byte so that the piece is valid for empty content. Content
    // of 10 bytes gets a piece of 10.
    std::vector<uint8_t> piece(size_t(std::min<int64_t>(kPiece, std::max<int64_t>(getLength(), 1))));
    const uint8_t* data = static_cast<const uint8_t*>(getData());
    for (int64_t at = 0; at < getLength();) {
        const int want = int(std::min<int64_t>(int64_t(piece.size()), getLength() - at));
        // A short read means the file shrank after its size was taken, so it no longer matches.
        if (file.read(piece.data(), want) != want || file.hasError())
            return false;
        if (std::memcmp(piece.data(), data + at, size_t(want)) != 0)
            return false;
        at += want;
    }
    // Nothing beyond the bytes (a file that grew meanwhile).
    uint8_t more = 0;
    return file.read(&more, 1) == 0;
}

int CMemoryStream::saveToFileWithBackup(const CQelString& path)
{
    // Saves so that the previous two versions survive: the target becomes old1 and the former old1
    // becomes old2. The new content is written out under its own name before anything is renamed,
    // and each rename is recorded so that a failure can undo them.
    std::string target = toUtf8(path);
    if (target.empty())
        return ResultSaveFailed;
    // With no target there is no version to keep, so this is a plain save.
    if (!exists(target))
        return saveToFile(path);
    if (!isRegularFile(target))
        return ResultSaveFailed;
    // Unchanged content ends here. Otherwise saving twice without a change would push a real older
    // version out of the backups.
    if (isContentOf(path))
        return ResultOk;

    // For "a.cfg" the names are "a.cfgnew", "a.cfgold1", "a.cfgold2" and "a.cfgold2~".
    const CQelString fresh = path + u"new";
    const CQelString old1 = path + u"old1";
    const CQelString old2 = path + u"old2";
    // The previous old2 is only moved aside until everything else succeeded,
    // so a failure at any step can put every version back.
    const CQelString aside = path + u"old2~";

    // Nothing has been renamed yet, so a failure here leaves the target and both backups alone.
    if (saveToFile(fresh) != ResultOk)
        return ResultSaveFailed;

    struct Move {
        CQelString from, to;
    };
    std::vector<Move> done;
    auto rollBack = [&]() {
        // Undone from the last move to the first, because each move used a name that the one
        // before it had freed: the target must leave old1 before old2 can return there. A step
        // that fails is logged and the rest still run.
        for (auto it = done.rbegin(); it != done.rend(); ++it)
            if (!sysRenameFile(it->to, it->from))
                qelLogLine(CQelString(u"Could not restore '") + it->from + u"' from '" + it->to + u"'");
        sysDeleteFile(fresh);
        return ResultSaveFailed;
    };
    auto move = [&](const CQelString& from, const CQelString& to) {
        if (!sysRenameFile(from, to))
            return false;
        done.push_back({from, to});
        return true;
    };

    // Remembered now, because old2 may exist again once old1 has moved there, and the final
    // deletion concerns the version set aside.
    bool hadOld2 = exists(toUtf8(old2));
    if (hadOld2 && !move(old2, aside))
        return rollBack();
    if (exists(toUtf8(old1)) && !move(old1, old2))
        return rollBack();
    // From here until the next move there is no file at path. If the process ends in between,
    // loadVersions finds the finished content under "new".
    if (!move(path, old1))
        return rollBack();
    if (!move(fresh, path))
        return rollBack();
    // The save is complete by now, so a leftover file is logged and does not change the result.
    if (hadOld2 && !sysDeleteFile(aside))
        qelLogLine(CQelString(u"Could not delete the old backup '") + aside + u"'");
    syncFolderOf(target);
    return ResultOk;
}

namespace {

CQelString backupVersion(const CQelString& path, int i)
{
    // The order is the order of loading: the file itself, then the finished but not yet renamed
    // content, then the newer and the older backup. i must be 0 to 3.
    static const char16_t* const kSuffix[] = {u"", u"new", u"old1", u"old2"};
    return path + kSuffix[i];
}

} // namespace

bool CMemoryStream::existsWithBackup(const CQelString& path)
{
    if (toUtf8(path).empty())
        return false;
    // Covers the same four names as loadVersions, so a file whose main version is lost still
    // counts. It does not tell whether the content is readable.
    for (int i = 0; i < 4; ++i)
        if (isRegularFile(toUtf8(backupVersion(path, i))))
            return true;
    return false;
}

int CMemoryStream::loadVersions(const CQelString& path, int (*accept)(void*, CMemoryStream&), void* context,
                                CQelString* used)
{
    // Tries the versions in order until one both loads and passes accept. If none exists the
    // result stays ResultLoadFailed; otherwise it is that of the last version that failed.
    int result = ResultLoadFailed;
    for (int i = 0; i < 4; ++i) {
        const CQelString version = backupVersion(path, i);
        if (!isRegularFile(toUtf8(version)))
            continue;
        int r = loadFromFile(version);
        if (r == ResultOk) {
            // accept reads from the beginning, and its refusal counts like a failed load, so the
            // next version gets a turn.
            seek(0, 0);
            r = accept(context, *this);
        }
        if (r == ResultOk) {
            if (i != 0)
                qelLogLine(CQelString(u"Recovered '") + path + u"' from '" + version + u"'");
            // Written on success alone, so the caller can tell which version is now in memory.
            if (used)
                *used = version;
            return ResultOk;
        }
        qelLogLine("Could not read '" + toUtf8(version) + "' (result " + std::to_string(r) +
                   "); it is left as it is");
        result = r;
    }
    return result;
}

// ---------------------------------------------------------------------------
// File copy

namespace {

// Together with the process id it keeps the temporary names of copies apart, between threads as
// well as between processes.
std::atomic<unsigned> g_copyCounter{0};

} // namespace

bool copyFile(const CQelString& from, const CQelString& to, bool verbose)
{
    if (verbose)
        qelLogLine(CQelString(u"Copy ") + from + u" to " + to);
    // Closes what is open and logs the failure. A valid out means that this copy created the
    // temporary, so it is deleted; with -1 the file of that name may belong to someone else and is
    // left alone.
    auto fail = [](int in, int out, const std::string& temp) {
        if (in >= 0)
            ::close(in);
        if (out >= 0) {
            ::close(out);
            ::unlink(temp.c_str());
        }
        qelLogLine(translated(u"Kopieren nicht möglich"));
        return false;
    };

    std::string source = toUtf8(from);
    std::string target = toUtf8(to);
    if (source.empty() || target.empty())
        return fail(-1, -1, "");
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // A folder can be opened for reading on Linux, so the kind is checked on the open descriptor.
    if (in < 0 || fstat(in, &st) != 0 || S_ISDIR(st.st_mode))
        return fail(in, -1, "");
    // The copy goes to a new file beside the target and replaces it only when
    // complete, so a failed copy leaves an existing target as it was.
    std::string temp = target + ".copy" + std::to_string(static_cast<long>(getpid())) + "_" +
                       std::to_string(g_copyCounter.fetch_add(1));
    // O_EXCL makes the open fail if the name is taken, so no existing file is overwritten.
    int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0)
        return fail(in, -1, "");
    // The copy gets the source's permission bits. fchmod is not limited by the process's file mode
    // mask, as the creation mode above is.
    fchmod(out, st.st_mode & 07777);

    constexpr int kBlock = 65536;
    std::vector<char> buffer(kBlock);
    std::string progress;
    int64_t total = 0;
    for (int64_t block = 0;; ++block) {
        int got = 0;
        // A read may deliver less than asked before the end of the file, so the block is filled up
        // first. A block that stays short then proves the end: 100000 bytes give 65536 and 34464,
        // and exactly 65536 bytes give a full block and an empty one.
        while (got < kBlock) {
            ssize_t n = ::read(in, buffer.data() + got, static_cast<size_t>(kBlock - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(in, out, temp);
            if (n == 0)
                break;
            got += static_cast<int>(n);
        }
        int put = 0;
        while (put < got) {
            // A write may take part of the bytes, so the rest is offered again from where it
            // stopped.
            ssize_t n = ::write(out, buffer.data() + put, static_cast<size_t>(got - put));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return fail(in, out, temp);
            put += static_cast<int>(n);
        }
        total += got;
        if (verbose) {
            // With blocks of 64 KiB this adds a star for each MiB begun and a blank before each
            // group of 16.
            if (block % 256 == 0)
                progress += ' ';
            if (block % 16 == 0)
                progress += '*';
        }
        if (got < kBlock)
            break;
    }
    ::close(in);
    // The bytes must be on the disk before the rename, or a power failure could leave the target's
    // name on incomplete content. in is already closed, hence the -1.
    if (fsync(out) != 0) {
        return fail(-1, out, temp);
    }
    // The descriptor is used up by close even when it fails, so this path does not go through
    // fail, which would close it a second time.
    if (::close(out) != 0 || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        qelLogLine(translated(u"Kopieren nicht möglich"));
        return false;
    }
    syncFolderOf(target);
    if (verbose)
        qelLogLine(progress + std::to_string(total) + " Bytes kopiert");
    return true;
}

// Replaces the stream's content with a file found through the mounted archives. The earlier
// content stays until the new one has been read.
int CMemoryStream::loadFromFileSystem(const CQelString& path)
{
    CFileSystem* fs = CFileSystem::getInstance();
    qel_refptr<CStream> file = fs->openFile(path, otRead);
    if (!file)
        return ResultLoadFailed;
    int64_t size = fs->getFileSize(path);
    // Positions and counts passed to readBlock are int, so a larger file is refused before the
    // cast could cut its size.
    if (size < 0 || size > INT_MAX)
        return ResultLoadFailed;
    // The announced size is a hint: the content is what the stream delivers.
    CMemoryStream loaded;
    loaded.readBlock(file.get(), static_cast<int>(size));
    // The old buffer goes before its pointer is overwritten, after which this stream takes over
    // the buffer of loaded without copying.
    freeBuffer();
    m_data = loaded.m_data;
    m_capacity = loaded.m_capacity;
    m_owned = true;
    m_size = loaded.m_size;
    // loaded gives up the buffer, so its end does not take the memory away from this stream.
    loaded.m_data = nullptr;
    loaded.m_capacity = 0;
    m_position = 0;
    m_userFlag = false;
    return ResultOk;
}
