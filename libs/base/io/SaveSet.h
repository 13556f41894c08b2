// CSaveSet: a save of several files of one folder as one step. Every file of
// the save is first written beside its current version (name + ".staged",
// written and synced like every file); then one small record names the
// save's generation with the size and checksum of each file; only then are
// the staged files rotated in (the current file becomes "old1", "old1"
// becomes "old2", as CMemoryStream::saveToFileWithBackup does). A process
// killed at any point leaves either the previous save (no record of the new
// generation yet: its staged files are dropped when the folder is opened
// again) or the new one (the record is there: opening the folder finishes
// its rotation). Folders without a record (saved before records existed)
// open as they are.
//
// A save may also hold files beside its folder (in the folder that holds
// it: a world's document and material ids lie beside its terrain folder);
// the record lists them as "beside" files, plain names in that folder. A
// file put in place is never missing meanwhile: its current version is
// linked as "old1" before the new one is renamed over it, so a reader that
// looks while a save runs, or after a kill, finds one whole version.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "text/QelString.h"

class CMemoryStream;
class CStream;

// One file of a save: its name in the folder (beside: in the folder that
// holds it), its size and CRC-32.
struct SSaveSetEntry {
    std::string name;
    int64_t size = 0;
    uint32_t crc = 0;
    bool beside = false;
};

// The record of a committed save.
struct SSaveSetRecord {
    int64_t generation = 0;
    std::vector<SSaveSetEntry> files;
};

// What opening a folder found.
struct SSaveSetReport {
    // The generation the files hold now (0 without a record).
    int64_t generation = 0;
    // A save that was cut short after its record was written: its files were
    // rotated in now.
    bool completed = false;
    // A save that was cut short before its record was written: its staged
    // files were removed, the folder holds the previous save.
    bool fellBack = false;
    // The record exists but cannot be read (it is kept, renamed aside).
    bool recordUnreadable = false;
    // Names of files the record lists whose bytes are neither the staged nor
    // the current version it names (damaged after the save).
    std::vector<std::string> damaged;
};

class CSaveSet {
public:
    // folder: a disk folder, with or without the trailing "/".
    explicit CSaveSet(const CQelString& folder);

    // The record's file name in the folder.
    static constexpr const char* kRecordName = "save.generation";
    // The suffix of a staged file.
    static constexpr const char* kStagedSuffix = ".staged";

    // Writes the bytes to path + ".staged" (path lies in the folder, or
    // beside it in the folder that holds it); 0, or 1004 when it cannot be
    // written (nothing else changed). Staging the same path again replaces
    // the staged bytes.
    int stage(const CQelString& path, const CMemoryStream& bytes);
    // The same for bytes that write puts into the stream it is handed, for
    // files too large to hold whole: they go to the staged file in pieces
    // as they are written (a seek anywhere but the end fails the stream),
    // their size and checksum taken as they pass. unchangedFrom (unless
    // empty) is a file the bytes are compared with a piece at a time as
    // they are written; when they turn out to be exactly its bytes nothing
    // is staged and *unchanged is set. The staged file is begun only at the
    // first difference, with the bytes that agreed copied from that file.
    // Returns 0; write's result when it is not 0 (nothing staged); 1004 when
    // the staged file cannot be written (*notWritten is set). Whatever ends
    // the writing early (a failure, a throw) leaves the files as they were:
    // a previous staging of path stays staged.
    int stageWritten(const CQelString& path, const std::function<int(CStream&)>& write,
                     const CQelString& unchangedFrom, bool* unchanged = nullptr, bool* notWritten = nullptr);
    bool isStaged(const CQelString& path) const;
    // The staged version's path of path.
    static CQelString stagedPath(const CQelString& path);
    bool empty() const { return m_files.empty(); }
    const CQelString& getFolder() const { return m_folderText; }
    // Names of the staged files (in the folder, or beside it), in staging
    // order.
    std::vector<std::string> stagedNames() const;
    // Takes over the files another set of the same folder staged (its
    // entries replace those of the same names here; other stays as it is):
    // a save staged on another thread joins the step of this set.
    void adoptStaged(const CSaveSet& other);

    // Writes the record of the next generation and rotates every staged file
    // in: 0; 1004 when the record cannot be written (the staged files are
    // then removed and the folder keeps the previous save). The set is
    // empty afterwards.
    int commit();
    // Removes the staged files; the folder keeps the previous save.
    void discard();

    // Brings a folder to one whole save before anything of it is read (see
    // the class comment); every step is logged. besideNames: the files
    // beside the folder that its saves hold (plain names); their staged
    // versions that no record finishes are dropped like those in the folder,
    // and a record that names another file beside the folder leaves it
    // alone (it counts as damaged).
    static SSaveSetReport recover(const CQelString& folder, const std::vector<std::string>& besideNames = {});

    // The record's text and its reader (false for anything that is not a
    // whole record; names are plain file names in the folder).
    static std::string formatRecord(const SSaveSetRecord& record);
    static bool parseRecord(const std::string& text, SSaveSetRecord& out);

    // A stop point for tests: called after each file a save writes or
    // renames (the staged files, the record, each backup and each file put
    // in place) with its path.
    using StopPoint = void (*)(const std::string& path);
    static void setStopPoint(StopPoint stop);

private:
    // Where a path lies: in the folder (false), beside it (true), or
    // neither (no name).
    bool nameOf(const std::string& path, std::string& name, bool& beside) const;
    // Keeps the entry of a file just staged at path (replacing one of the
    // same name).
    void keepStaged(const SSaveSetEntry& entry, const std::string& path);
    // Keeps the entry (replacing one of the same name).
    void keepEntry(const SSaveSetEntry& entry);

    std::string m_folder; // with the trailing "/"
    std::string m_parent; // the folder that holds it, with "/" (or empty)
    CQelString m_folderText;
    std::vector<SSaveSetEntry> m_files;
};
