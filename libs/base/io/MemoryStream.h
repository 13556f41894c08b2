// CMemoryStream: a stream over a growable byte buffer in memory, either owned
// or wrapping a caller's buffer, with whole-file load and save.
#pragma once

#include <cstdint>

#include "io/Stream.h"

class CQelString;

class CMemoryStream : public CStream {
public:
    // Empty, owned, capacity 0.
    CMemoryStream();
    // Empty (size 0) with an owned buffer of capacity bytes.
    CMemoryStream(bool userFlag, int capacity);
    // Wraps the caller's buffer without owning it: size and capacity are the
    // given size, so the whole buffer is readable. Writes may overwrite those
    // bytes but never grow a wrapped buffer.
    CMemoryStream(void* data, int size, bool userFlag);
    ~CMemoryStream() override;

    CMemoryStream(const CMemoryStream&) = delete;
    CMemoryStream& operator=(const CMemoryStream&) = delete;

    int read(void* buffer, int count) override;
    int write(const void* buffer, int count) override;
    // Origin 0 sets, 1 adds, 2 goes to size - offset; clamped to 0..size.
    void seek(int offset, int origin) override;
    int64_t tell() override { return m_position; }
    int64_t tellRead() override { return m_position; }
    int64_t tellWrite() override { return m_position; }
    bool eof() override { return m_position >= m_size; }
    bool hasError() override { return m_error; }
    int getSize() override { return m_size; }

    uint8_t* getData() const { return m_data; }
    int getLength() const { return m_size; }
    int getCapacity() const { return m_capacity; }
    bool ownsData() const { return m_owned; }
    int getPosition() const { return m_position; }

    void setUserFlag(bool value) { m_userFlag = value; }
    bool getUserFlag() const { return m_userFlag; }

    // When the capacity differs from the size, moves the content into an owned
    // buffer of exactly the size and returns it; null when nothing changed.
    uint8_t* shrinkToFit();

    // Replaces the content with a record of another stream: 32-bit length n,
    // then n bytes. Position 0, user flag cleared. A length beyond what the
    // source holds reads as far as the source goes and sets the error flag;
    // the announced size is never allocated up front.
    void readFromStream(CStream* stream);
    // Writes the size as 32-bit value, then the bytes.
    void writeToStream(CStream* stream);

    // The whole file becomes the content, position 0: 0; 1001 when the file is
    // missing or cannot be read (the content then stays as it was).
    int loadFromFile(const CQelString& path);
    // Replaces the file with all bytes of the stream through a temporary file
    // in the same folder, flushed to disk and renamed over the target: 0; 1004
    // when it cannot be written (a previous file then stays as it was).
    int saveToFile(const CQelString& path);
    // The whole file found by relative name through the mounted file system
    // (CFileSystem) becomes the content, position 0: 0; 1001 when no archive
    // serves it (the content then stays as it was).
    int loadFromFileSystem(const CQelString& path);
    // Whether the disk file at path holds exactly the stream's bytes (a
    // missing or unreadable file does not); read a piece at a time.
    bool isContentOf(const CQelString& path) const;
    // Saves keeping the two previous versions: the bytes go to path + "new"
    // first; then path + "old1" becomes path + "old2", path becomes
    // path + "old1" and path + "new" becomes path. Every step is checked; on
    // any failure the steps already made are undone, the previous file and
    // its backups stay as they were and the result is 1004. Without a
    // previous file the bytes go straight to path. A file that already holds
    // exactly these bytes is left as it is, and so are its backups: saving
    // it again would only push its older versions out.
    int saveToFileWithBackup(const CQelString& path);
    // Loads the newest version of a file saved with saveToFileWithBackup
    // that accept takes: path, then a leftover path + "new" (a save cut
    // short), then path + "old1" and path + "old2". Each existing version's
    // bytes become the content (position 0) and accept(bytes) answers 0 when
    // it took them; a version that cannot be read or is refused is logged
    // and the next one is tried. No file is changed. 0; else the last
    // failure (1001 when no version exists). used (optional) names the
    // version taken.
    template <class Accept>
    int loadFromFileWithBackup(const CQelString& path, Accept accept, CQelString* used = nullptr)
    {
        return loadVersions(
            path, [](void* a, CMemoryStream& bytes) { return (*static_cast<Accept*>(a))(bytes); }, &accept, used);
    }
    // Whether path or a version that loadFromFileWithBackup would try exists.
    static bool existsWithBackup(const CQelString& path);

    enum : int { ResultOk = 0, ResultLoadFailed = 1001, ResultSaveFailed = 1004 };

private:
    int loadVersions(const CQelString& path, int (*accept)(void*, CMemoryStream&), void* context, CQelString* used);
    // Makes room for at least needed bytes (owned buffers only).
    bool grow(int64_t needed);
    // Replaces the buffer by an owned one of exactly n bytes (none for 0).
    void replaceBuffer(int n);
    // Reads up to wanted bytes from the stream into a fresh owned buffer in
    // bounded steps; the size becomes what arrived. False when fewer came.
    bool readBlock(CStream* stream, int wanted);
    void freeBuffer();

    uint8_t* m_data = nullptr;
    int m_capacity = 0;
    bool m_owned = true;
    int m_size = 0;
    int m_position = 0;
    bool m_error = false;
    bool m_userFlag = false;
};
