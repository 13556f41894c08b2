// The mounted file system: one CFileSystem per process asks its archives, in
// the order in which they were mounted, for files by relative name. An
// archive is a folder on disk (CFileSystemArchiv, creator name "filesystem"),
// the package file (CQelArchiv, "pak", io/PackageArchive.h) or a tree held
// in memory (CMemorySystemArchiv). Archive kinds are made by name through the
// file system's object factory.
//
// Names that reach the file system from content, packages, saves or players
// are relative: "\" separators become "/", "." components and repeated
// separators are dropped, and names with ".." components, a leading
// separator, a colon, a 0 unit or the disk-path mark U+00A7 are refused. A
// name that does not match exactly is looked up again per component without
// regard to ASCII case, because content names were written on a
// case-insensitive system. Disk files outside the archives are reached only
// through the separate, trusted disk calls (openDiskFile and friends).
//
// Also here: the file copy and the neighbouring disk services that the file
// layer offers to the rest of the program.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/QelOB.h"
#include "io/FileStream.h"
#include "system/Lock.h"
#include "text/QelString.h"

class CStream;

// One entry of a listing: the size (0 for folders and package entries) and
// whether the entry is a folder.
struct SFileInfo {
    int64_t size = 0;
    bool folder = false;
};
// Listing result keyed by entry name, ordered by code units.
using CFileInfoMap = std::map<CQelString, SFileInfo>;

// Where one archive keeps a folder: the archive's place in mount order and
// an identity that two names of the same folder share (device and inode on
// disk, the directory object of a memory tree). Walks over the mounted tree
// use it so that links do not lead them into a folder twice.
struct SFolderIdentity {
    int archive = 0;
    uint64_t device = 0;
    uint64_t node = 0;
    bool operator<(const SFolderIdentity& o) const
    {
        return archive != o.archive ? archive < o.archive : device != o.device ? device < o.device : node < o.node;
    }
    bool operator==(const SFolderIdentity& o) const
    {
        return archive == o.archive && device == o.device && node == o.node;
    }
};

// The disk-path mark: a path that starts with it names a disk file directly
// (only the trusted disk calls accept it).
inline constexpr char16_t kDiskPathMark = u'\u00A7';

// Normalises a name given by content: "\" becomes "/", empty and "." parts
// are dropped. False (out empty) for a name that is empty after that, or that
// starts with a separator or the disk-path mark, or holds a ".." part, a
// colon or a 0 unit.
bool normaliseContentName(const CQelString& name, CQelString& out);
// The same for a folder argument: the empty folder (the top level) is valid.
bool normaliseContentFolder(const CQelString& folder, CQelString& out);
// Splits a normalised name at "/".
std::vector<CQelString> splitContentName(const CQelString& name);
// True when an entry name matches a listing's extension argument: an empty
// argument matches everything, else "." + the text after the name's last dot
// must equal it.
bool matchesExtension(const CQelString& name, const CQelString& extension);

// ---------------------------------------------------------------------------
// Creators by name.

class CClassCreator : public CQelOB {
public:
    // A new object, or null.
    virtual CQelOB* create() { return nullptr; }
};

template <class T>
class CDefaultCreator : public CClassCreator {
public:
    CQelOB* create() override { return new T(); }
};

class CObjectFactory : public CQelOB {
public:
    CObjectFactory() = default;
    ~CObjectFactory() override; // deletes the creators
    CObjectFactory(const CObjectFactory&) = delete;
    CObjectFactory& operator=(const CObjectFactory&) = delete;

    // Takes ownership of the creator and enters it under the name (compared
    // case-sensitively). A name that is present keeps its first creator; the
    // second one is then deleted (unless it is that same creator) and the
    // result is false.
    bool addCreator(const CQelString& name, CClassCreator* creator);
    // The named creator's new object; null when no creator has the name.
    CQelOB* create(const CQelString& name);
    bool hasCreator(const CQelString& name) const;
    std::vector<CQelString> getNames() const;

private:
    std::map<CQelString, CClassCreator*> m_creators;
};

// ---------------------------------------------------------------------------
// Archives.

class CBaseArchiv : public CQelOB {
public:
    CBaseArchiv() = default;
    ~CBaseArchiv() override = default;

    // Called once, right after creation: stores the location.
    virtual void open(const CQelString& path) { m_path = path; }
    virtual CQelString getPath() { return m_path; }
    virtual void update() {}
    virtual bool fileExists(const CQelString& name) { return false; }
    // Size in bytes; -1 when the archive does not hold the name.
    virtual int64_t getFileSize(const CQelString& name) { return -1; }
    // A new stream (reference count 0: the caller takes it into a
    // qel_refptr) in the open mode (otRead, otWrite, otTruncate), or null.
    virtual CStream* openFile(const CQelString& name, int mode) { return nullptr; }
    // Adds the entries of folder that match extension (see matchesExtension)
    // and are not in result yet: files, or folders when folders is set.
    // inArchive: the folder is relative to the archive; otherwise it is a disk
    // folder, which only folder archives list.
    virtual void findFiles(const CQelString& folder, const CQelString& extension, CFileInfoMap& result,
                           bool inArchive, bool folders)
    {
    }
    // The identity of a folder of the archive (see SFolderIdentity; the
    // archive index is left to the caller); false when the archive holds no
    // such folder or keeps no identities (packages).
    virtual bool getFolderIdentity(const CQelString& folder, uint64_t& device, uint64_t& node) { return false; }

protected:
    CQelString m_path;
};

// A folder on disk. Its path is a folder prefix ("./", or the user data
// folder); a missing trailing separator is supplied. Names resolve below it
// and may not leave it, through ".." or through symbolic links.
//
// A look-up walks the normalised name one component at a time with lstat
// (one system call per component; a name that is refused never reaches the
// disk). Only a component that is a link is resolved, and it must lead to a
// place inside the folder. A component that does not exist is matched
// without regard to ASCII case in the listing of its folder; listings are
// kept and read again when the folder's identity or modification time
// changes, or when that time was too recent to tell later changes apart.
// Like every archive it serves one call at a time (the file system's lock).
class CFileSystemArchiv : public CBaseArchiv {
public:
    CFileSystemArchiv();
    ~CFileSystemArchiv() override;
    void open(const CQelString& path) override;
    bool fileExists(const CQelString& name) override;
    int64_t getFileSize(const CQelString& name) override;
    // The existing file in the mode; null for a missing file (nothing is ever
    // created through an archive) and for an unknown mode.
    CStream* openFile(const CQelString& name, int mode) override;
    void findFiles(const CQelString& folder, const CQelString& extension, CFileInfoMap& result, bool inArchive,
                   bool folders) override;
    // Device and inode of the folder the name resolves to (after links).
    bool getFolderIdentity(const CQelString& folder, uint64_t& device, uint64_t& node) override;

    // The disk path of a name that resolves to an existing entry inside the
    // folder (exactly, or per component without regard to ASCII case);
    // false when it does not.
    bool resolve(const CQelString& name, std::string& diskPath);

private:
    struct SListings;
    // resolve, also giving whether the entry is a folder and its size.
    bool resolveEntry(const CQelString& name, std::string& diskPath, bool& folder, int64_t& size);
    // True when the link at path leads to a place inside the folder.
    bool linkStaysInside(const std::string& path) const;
    // The smallest name in folder (a disk prefix: "" or ending with "/")
    // that equals part without regard to ASCII case; empty when none.
    std::string matchWithoutCase(const std::string& folder, const std::string& part);

    std::string m_root; // the folder prefix as UTF-8, ending with "/"
    std::unique_ptr<SListings> m_listings;
};

// The bytes of one file of a memory tree.
class CMemoryFileSource {
public:
    virtual ~CMemoryFileSource() = default;
    virtual int getSize() = 0;
    virtual uint8_t* getData() = 0;
    virtual CQelString getName() = 0;
};

// A source that holds its bytes itself.
class CMemoryBlockSource : public CMemoryFileSource {
public:
    CMemoryBlockSource(const CQelString& name, std::vector<uint8_t> bytes)
        : m_name(name), m_bytes(std::move(bytes))
    {
    }
    int getSize() override { return static_cast<int>(m_bytes.size()); }
    uint8_t* getData() override { return m_bytes.data(); }
    CQelString getName() override { return m_name; }

private:
    CQelString m_name;
    std::vector<uint8_t> m_bytes;
};

class CMemoryDirectory;

class CMemoryFile : public CQelOB {
public:
    virtual CQelString getName() = 0;
    virtual bool isDirectory() = 0;
};

class CMemoryDataFile : public CMemoryFile {
public:
    // The source is not owned.
    explicit CMemoryDataFile(CMemoryFileSource* source) : m_source(source) {}
    CQelString getName() override { return m_source ? m_source->getName() : CQelString(); }
    bool isDirectory() override { return false; }
    CMemoryFileSource* getSource() const { return m_source; }

private:
    CMemoryFileSource* m_source;
};

// A folder of a memory tree. It does not own its children.
class CMemoryDirectory : public CMemoryFile {
public:
    explicit CMemoryDirectory(const CQelString& name) : m_name(name) {}
    CQelString getName() override { return m_name; }
    bool isDirectory() override { return true; }

    // Appends the child; its name finds it unless an earlier child has it.
    void addChild(CMemoryFile* child);
    // The child of that name and kind (exactly, else without regard to ASCII
    // case); null when there is none.
    CMemoryDataFile* findFile(const CQelString& name);
    CMemoryDirectory* findDirectory(const CQelString& name);

    int getChildCount() const { return static_cast<int>(m_children.size()); }
    CMemoryFile* getChild(int index) const { return m_children[static_cast<size_t>(index)]; }

private:
    CMemoryFile* findChild(const CQelString& name, bool directory);

    CQelString m_name;
    std::vector<CMemoryFile*> m_children;
    std::map<CQelString, CMemoryFile*> m_childrenByName;
};

// A memory tree served as an archive; the tree is not owned.
class CMemorySystemArchiv : public CBaseArchiv {
public:
    explicit CMemorySystemArchiv(CMemoryDirectory* root = nullptr) : m_root(root) {}
    void setRoot(CMemoryDirectory* root) { m_root = root; }
    CMemoryDirectory* getRoot() const { return m_root; }

    bool fileExists(const CQelString& name) override;
    int64_t getFileSize(const CQelString& name) override;
    // A memory stream that wraps the file's bytes, whatever the mode.
    CStream* openFile(const CQelString& name, int mode) override;
    void findFiles(const CQelString& folder, const CQelString& extension, CFileInfoMap& result, bool inArchive,
                   bool folders) override;
    // The directory object's address as the node.
    bool getFolderIdentity(const CQelString& folder, uint64_t& device, uint64_t& node) override;

    CMemoryDirectory* findDirectory(const CQelString& path);
    CMemoryDataFile* findFile(const CQelString& path);

private:
    CMemoryDirectory* m_root;
};

// ---------------------------------------------------------------------------

class CFileSystem : public CQelOB {
public:
    // A file system of its own (the program uses getInstance; tests and tools
    // may make private ones).
    CFileSystem();
    ~CFileSystem() override; // deletes the factory, then the archives
    CFileSystem(const CFileSystem&) = delete;
    CFileSystem& operator=(const CFileSystem&) = delete;

    // The one instance of the process, made on first use.
    static CFileSystem* getInstance();

    // Takes ownership of the creator (see CObjectFactory::addCreator). The
    // creators "filesystem" and "pak" are entered by every new file system.
    bool registerArchiveCreator(const CQelString& name, CClassCreator* creator);
    // Makes an archive by creator name, opens it at path and appends it;
    // null (nothing mounted) for an unknown name or an object that is no
    // archive.
    CBaseArchiv* addArchive(const CQelString& path, const CQelString& creatorName);
    // Appends an archive over the memory tree (not owned).
    CBaseArchiv* mountMemoryArchive(CMemoryDirectory* root);
    // Removes and deletes the first archive whose path equals path.
    void removeArchive(const CQelString& path);

    // Content route: the first archive in mount order that holds the name
    // answers. Refused names answer false silently.
    bool fileExists(const CQelString& path);
    // The size from the first archive that holds the name; 0 with the report
    // "Could not find file '<path>'" when none does.
    int64_t getFileSize(const CQelString& path);
    // A new stream from the first archive that holds the name (the caller
    // takes it into a qel_refptr). Null with the report "Could not find file
    // '<path>'" when no archive holds it, or "Could not open file '<path>'"
    // when that archive gives no stream (a write-mode open of a package
    // entry).
    CStream* openFile(const CQelString& path, int mode);
    // Every archive adds its entries in mount order, so a name is listed once
    // with the information of the first archive that has it.
    void findFiles(const CQelString& folder, const CQelString& extension, CFileInfoMap& result, bool inArchive,
                   bool folders);
    // The identities of the content folder in every archive that keeps one
    // for it, in mount order; empty for a refused name.
    std::vector<SFolderIdentity> getFolderIdentities(const CQelString& folder);
    // The disk path of the content name in the first folder archive that
    // holds it with exactly this case, else in the first that holds it
    // without regard to case; false (nothing set) when no folder archive
    // holds it (packages and memory trees have no disk path) or the name is
    // refused.
    bool findDiskPath(const CQelString& path, std::string& diskPath);

    // Trusted disk route for the program's own paths (never for names that
    // come from content): the path is a disk path, with or without the
    // leading U+00A7 mark. Only existing files are opened, in any mode.
    CStream* openDiskFile(const CQelString& path, int mode);
    bool diskFileExists(const CQelString& path);
    // -1 when the file does not exist.
    int64_t getDiskFileSize(const CQelString& path);

    // Takes and releases the lock.
    void barrier();

    int getArchiveCount();
    CBaseArchiv* getArchive(int index);
    CObjectFactory* getFactory() { return m_factory.get(); }

private:
    // Under the lock: the first archive that holds the normalised name.
    CBaseArchiv* findArchive(const CQelString& name);

    CCriticalSection m_lock;
    std::vector<std::unique_ptr<CBaseArchiv>> m_archives;
    std::unique_ptr<CObjectFactory> m_factory;
};

// What the rest of the program calls: the instance's content route.
bool fileExists(const CQelString& path);
int64_t getFileSize(const CQelString& path);
CStream* openFile(const CQelString& path, int mode);

class CXDocument;
// Loads a node document (XML or binary, by the document's kind) from a
// content name through the file system (by default the process's): the
// first mount that holds the name serves it. A name that is absolute,
// leaves its folder or is otherwise refused by normaliseContentName gives a
// log line; it and a missing file give 1001 without a report of the file
// system. Otherwise the document's own load result (0 when it was read).
int loadContentDocument(const CQelString& name, CXDocument& document, CFileSystem* files = nullptr);

// Copies the disk file from to the disk file to (truncating). With verbose,
// logs "Copy <from> to <to>", then a progress line (a blank opens every 16
// MiB, a "*" stands for each MiB) that ends with the total and " Bytes
// kopiert". When a file cannot be opened or a read or write fails, logs
// "Kopieren nicht möglich" and returns false.
bool copyFile(const CQelString& from, const CQelString& to, bool verbose);
