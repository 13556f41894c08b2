// CFileStream: a file on disk, opened for reading, for writing with the
// content kept, or for writing with truncation. Positions and sizes are 64-bit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "io/Stream.h"
#include "text/QelString.h"

// Open modes of the file layer: read; write keeping the content (writing
// starts at the end, a seek may go back to overwrite); write truncating.
enum OpenType : int { otRead = 0, otWrite = 1, otTruncate = 2 };

class CFileStream : public CStream {
public:
    // Opens at once (see open). Failure does not throw: hasError reports it.
    CFileStream(const CQelString& path, bool write, bool truncate);
    // The same by open mode (otRead, otWrite, otTruncate); any other mode
    // opens nothing and reports hasError.
    CFileStream(const CQelString& path, OpenType mode);
    ~CFileStream() override;

    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    // Opens the file for raw byte access: for reading when write is false
    // (truncate is then ignored); for writing with truncation when both are
    // true; for writing with the content kept (position at the end, a missing
    // file is created) when write is true and truncate false. Closes a file
    // that was open and clears the size pass.
    bool open(const CQelString& path, bool write, bool truncate);

    // Bytes actually read; a short read at the end sets eof, not hasError.
    int read(void* buffer, int count) override;
    // Bytes written; 0 in a size pass (the counter grows instead) and on a
    // stream opened for reading.
    int write(const void* buffer, int count) override;
    // Origin 0 from the start, 2 from the end (offset 0 or negative), anything
    // else from the current position. Clears the end-of-file state.
    void seek(int offset, int origin) override;
    // The same with a 64-bit offset.
    void seek64(int64_t offset, int origin);
    int64_t tell() override;
    int64_t tellRead() override;
    int64_t tellWrite() override;
    bool eof() override;
    bool hasError() override;

    // Size of the open file in bytes (64-bit); -1 when no file is open.
    int64_t getFileSize();
    // Writes buffered bytes to the system; false on failure.
    bool flush();
    // Flushes and asks the system to put the bytes on the disk; false on failure.
    bool sync();
    // Flushes and closes; false when a write or the close failed. hasError
    // reports it afterwards.
    bool close();
    // Cuts (or extends) the open file to size bytes; false on failure.
    bool setLength(int64_t size);

    const CQelString& getPath() const { return m_path; }
    bool isWriting() const { return m_writing; }
    bool isOpen() const { return m_file != nullptr; }

private:
    CQelString m_path;
    std::FILE* m_file = nullptr;
    bool m_writing = false;
    bool m_failed = false;
};

// A file stream restricted to the window [windowStart, windowEnd) of a larger
// file: every position it reports or accepts is relative to windowStart, and
// neither reading nor writing ever leaves the window. The package hands one
// out for every entry it opens.
class CMinMaxFileStream : public CFileStream {
public:
    // Opens like CFileStream, then moves to windowStart. A window that ends
    // before it starts is empty.
    CMinMaxFileStream(const CQelString& path, bool write, bool truncate, int64_t windowStart, int64_t windowEnd);

    // At most the bytes left in the window.
    int read(void* buffer, int count) override;
    int write(const void* buffer, int count) override;
    // Origin 0: windowStart + offset; 1: by offset; 2: windowEnd - offset;
    // any other origin keeps the position. The result stays in the window.
    void seek(int offset, int origin) override;
    int64_t tell() override;
    int64_t tellRead() override;
    int64_t tellWrite() override;
    // The file's end, or the position at or past the window's end.
    bool eof() override;

    int64_t getWindowStart() const { return m_windowStart; }
    int64_t getWindowEnd() const { return m_windowEnd; }
    int64_t getWindowLength() const { return m_windowEnd - m_windowStart; }

private:
    int64_t filePosition() { return CFileStream::tellRead(); }

    int64_t m_windowStart;
    int64_t m_windowEnd;
};

// Replaces the file at path with size bytes of data: the bytes go to a new
// temporary file in the same folder, are flushed and synced to disk, and the
// temporary file is then renamed over the target. On any failure the
// temporary file is removed, the previous file stays as it was and the
// result is false.
// The temporary file is named path + ".tmp<process id>_<n>". A save cut
// short (the process killed) leaves it behind; the next save of the same
// file removes it (removeStaleTemporaries).
bool writeFileReplacing(const CQelString& path, const void* data, int64_t size);

// writeFileReplacing in pieces: the bytes go to the same temporary file as
// they are written, so a large file never has to be held in memory whole.
// commit syncs the temporary and renames it over the target; a writer that
// is not committed (a failed write, a throw, an early return) removes its
// temporary when it goes, and the target stays as it was.
class CReplacingFile {
public:
    // Creates the temporary beside path; isOpen tells whether that worked.
    explicit CReplacingFile(const CQelString& path);
    ~CReplacingFile();

    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    bool isOpen() const;
    // Appends the bytes; false when they could not all be written (and from
    // then on: a writer that failed once stays failed).
    bool write(const void* data, int64_t size);
    // The bytes written so far.
    int64_t size() const;
    // Syncs, closes and renames the temporary over the target: true when
    // the target now holds every byte written. On false the temporary is
    // gone and the target is as it was.
    bool commit();
    // Removes the temporary; the target is as it was.
    void abandon();

    // A seam for tests: called after each write with the temporary's path
    // and the bytes written so far; false fails the write (a full disk).
    using WriteCheck = bool (*)(const std::string& temporary, int64_t written);
    static void setWriteCheck(WriteCheck check);

private:
    struct SState;
    SState* m_state;
};

// Removes the temporaries of writeFileReplacing that no running save owns:
// those of a process that has ended, and those of this process that none of
// its saves is writing. A temporary of another running process is left
// alone. Each removal is logged. The number of files removed; removed
// (optional) gets the names of the files removed.
// ...of the file at path:
int removeStaleTemporaries(const CQelString& path, std::vector<std::string>* removed = nullptr);
// ...of every file in the folder (a disk folder, with or without the
// trailing "/"):
int removeStaleTemporariesInFolder(const CQelString& folder, std::vector<std::string>* removed = nullptr);
