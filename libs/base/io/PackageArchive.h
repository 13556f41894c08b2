// CQelArchiv: the package file, a single file holding a tree of folders and
// files, mounted as an archive of the file system under the creator name
// "pak". Entries are served as read-only windows over the package file, so
// their bytes are never copied. The class also builds packages (folders,
// files, whole disk trees) and extracts entries back to disk.
//
// Layout, little-endian throughout: a 24-byte header
//   0 magic 0xA046B476 (bytes 76 B4 46 A0) | 4 major 1 (16 bit) | 6 minor 0
//   (16 bit) | 8 reserved 0 | 12 file count (32 bit) | 16 directory count
//   (32 bit) | 20 reserved 0
// followed by 168-byte records in the order they were appended, each file
// record followed by the file's bytes:
//   0 type (1 file, 2 directory, 3 removed file, 4 removed directory) |
//   4 reserved | 8 data size (64 bit) | 16 file size, or the directory's id |
//   24 parent id (-1 at the top level) | 32 child count | 40 name: 64 UTF-16
//   code units, zero-terminated.
//
// Reading checks everything it is given: the magic, the counts against the
// file's size, every record's type and sizes, names (no separators, "." or
// "..", at most 63 units) and the parent chains (no cycles). A package that
// fails a check serves nothing and its reason is logged. Two unusual kinds of
// record are kept: an entry whose parent id names no directory stands at the
// top level, and a name may hold a colon (such an entry is listed but, as no
// content path may hold a colon, never looked up by path).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "io/FileSystem.h"

class CQelADirectory;

// One entry of the package: a copy of its record and where it lies.
class CQelAEntry : public CQelOB {
public:
    static constexpr int kRecordSize = 168;
    static constexpr int kNameUnits = 64;
    static constexpr int kNameOffset = 40;

    enum : int32_t { TypeFile = 1, TypeDirectory = 2, TypeRemovedFile = 3, TypeRemovedDirectory = 4 };

    int32_t getType() const;
    int64_t getDataSize() const;
    int64_t getFileSize() const;
    int64_t getParentId() const;
    int64_t getChildCount() const;
    void setChildCount(int64_t n);

    const CQelString& getName() const { return m_name; }
    int64_t getRecordPosition() const { return m_recordPosition; }
    // The directory that holds the entry; null at the top level.
    CQelADirectory* getParentDirectory() const { return m_parent; }
    CQelOB* getParent() override;
    // The names of the ancestors from the top down, each followed by "/",
    // then the entry's own name.
    const CQelString& getFullPath() const { return m_fullPath; }
    const uint8_t* getRecord() const { return m_record; }

protected:
    friend class CQelArchiv;
    uint8_t m_record[kRecordSize] = {};
    CQelString m_name;
    CQelString m_fullPath;
    int64_t m_recordPosition = 0;
    CQelADirectory* m_parent = nullptr;
};

class CQelADirectory : public CQelAEntry {
public:
    int64_t getId() const { return getFileSize(); }
    void setId(int64_t id);
};

class CQelAFile : public CQelAEntry {
};

class CQelArchiv : public CBaseArchiv {
public:
    static constexpr uint32_t kMagic = 0xA046B476u;
    static constexpr int kHeaderSize = 24;
    static constexpr int kRecordSize = CQelAEntry::kRecordSize;
    // Records beyond this count are refused whatever the file's size.
    static constexpr uint64_t kMaxRecords = 16u * 1024u * 1024u;

    CQelArchiv() = default;
    ~CQelArchiv() override;

    // Stores the path and reads the directory when the file exists. A
    // missing package serves nothing and nothing is created.
    void open(const CQelString& path) override;
    bool fileExists(const CQelString& name) override;
    // The entry's file size; 0 when there is none.
    int64_t getFileSize(const CQelString& name) override;
    // A read-only window stream over the entry. Only otRead is served: a
    // writing mode shows the report "A file in an archiv can only be opened:
    // <name>" and gives null.
    CStream* openFile(const CQelString& name, int mode) override;
    // Only when inArchive: the entries directly inside folder (empty: the top
    // level; otherwise the directory that findDirectory gives), with size 0.
    void findFiles(const CQelString& folder, const CQelString& extension, CFileInfoMap& result, bool inArchive,
                   bool folders) override;

    // Replaces both lists by the entries of the file. False, with empty lists
    // and a logged reason (see getLastError), when the file fails a check.
    bool readDirectory();
    const CQelString& getLastError() const { return m_lastError; }

    // The file with exactly this full path ("\" counts as "/"), else the
    // first whose path matches without regard to ASCII case; null when none.
    CQelAFile* findFile(const CQelString& path);
    // The first directory in list order whose trailing names are the path's
    // names: "b/c" names the directory c in b wherever b lies (also a/b/c),
    // and a single name any directory of that name. Exact names are tried
    // before a match without regard to ASCII case. Null for the empty path
    // (the top level) and when none matches.
    CQelADirectory* findDirectory(const CQelString& path);
    // The first directory with the id; null for -1 or when none has it.
    CQelADirectory* findDirectoryById(int64_t id);

    uint32_t getFileCount() const { return m_fileCount; }
    uint32_t getDirectoryCount() const { return m_directoryCount; }
    // Sum of the file sizes of all file entries.
    int64_t getTotalFileSize() const;
    int getFileEntryCount() const { return static_cast<int>(m_files.size()); }
    int getDirectoryEntryCount() const { return static_cast<int>(m_directories.size()); }
    CQelAFile* getFileEntry(int i) const { return m_files[static_cast<size_t>(i)].get(); }
    CQelADirectory* getDirectoryEntry(int i) const { return m_directories[static_cast<size_t>(i)].get(); }

    // --- building. Each operation appends at the end of the file, then
    // rewrites the header and the parent's record. On any failed write the
    // file is put back to its previous length and content, the lists stay
    // as they were and the result is null / false.

    // A new directory (parent null: the top level) with a fresh id that no
    // directory of the package has. Names must be 1..63 units without
    // separators, colons, "." or "..".
    CQelADirectory* addDirectory(CQelADirectory* parent, const CQelString& name);
    // A new file entry with the bytes of the disk file sourcePath; null when
    // that file does not exist.
    CQelAFile* addFile(const CQelString& sourcePath, const CQelString& name, CQelADirectory* parent);
    // Adds the disk folder folder + suffix: its files at the top level and,
    // when recursive, its subfolders as directories with their whole
    // content. folder ends with a separator. Symbolic links to folders are
    // not followed. False when an entry could not be added.
    bool addFolder(const CQelString& folder, const CQelString& suffix, bool recursive);

    // Writes the entry's bytes to targetFolder + "/" + its full path,
    // creating the missing folders. Nothing is ever written outside
    // targetFolder: a folder on the way that is a symbolic link, or a target
    // file that is one, is refused. False when the entry is missing or a step
    // fails.
    bool extract(const CQelString& path, const CQelString& targetFolder);
    bool extractEntry(CQelAFile* entry, const CQelString& targetFolder);

    // Empties the lists and rewrites the file as a bare header.
    bool reset();

    // The package file for writing (content kept; created with an empty
    // header when missing) or for reading; null when it cannot be opened.
    CFileStream* openForWriting();
    CFileStream* openForReading();

private:
    void clearLists();
    bool refuse(const std::string& reason);
    std::string diskPath() const;
    void encodeHeader(uint8_t out[kHeaderSize]) const;
    // Full paths and the lookup tables, after the parents are linked.
    void indexEntry(CQelAEntry* entry);
    CQelString pathOf(const CQelAEntry* entry) const;
    bool ownsDirectory(const CQelADirectory* dir) const;
    int64_t newDirectoryId();
    // Appends one record (and, for a file, the bytes of source) and rewrites
    // header and parent; the entry is filled in on success.
    bool appendRecord(CQelAEntry* entry, CQelADirectory* parent, CStream* source, int64_t dataSize);
    bool addFolderLevel(const std::string& folder, const std::string& relative, const std::string& suffix,
                        CQelADirectory* parent, bool recursive, int depth);

    uint32_t m_fileCount = 0;
    uint32_t m_directoryCount = 0;
    std::vector<std::unique_ptr<CQelADirectory>> m_directories;
    std::vector<std::unique_ptr<CQelAFile>> m_files;
    // Hashes stored names and looked-up views alike, so a look-up needs no copy of the name.
    struct SPathHash {
        using is_transparent = void;
        size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>()(text); }
    };
    std::unordered_map<std::u16string, CQelAFile*, SPathHash, std::equal_to<>> m_fileByPath;
    std::unordered_map<std::u16string, CQelAFile*> m_fileByFoldedPath;
    // Directories by their own name (exact and folded), in list order.
    std::unordered_map<std::u16string, std::vector<CQelADirectory*>> m_directoriesByName;
    std::unordered_map<std::u16string, std::vector<CQelADirectory*>> m_directoriesByFoldedName;
    std::unordered_map<int64_t, CQelADirectory*> m_directoryById;
    CQelAFile* m_lastFound = nullptr;
    CQelString m_lastError;
};
