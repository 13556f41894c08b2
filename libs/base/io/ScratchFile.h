// A file of byte blocks that only this run of the program reads: a block is
// written at a free place, read back as often as asked and given back when
// its owner no longer needs it. The file has no name (nothing is left in
// the folder, even when the program is killed), its blocks keep no order
// and it is never read by a later run. What lies in it is not memory of
// the process: the system keeps the pages it wants in its file cache and
// writes the rest out.
//
// A block takes its length rounded up to kGrain bytes. Given-back places
// join their free neighbours; a block goes to the smallest free place it
// fits in (the rest stays free), else at the end, and the file is cut back
// when its last places are free. One thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

class CScratchFile {
public:
    static constexpr int64_t kGrain = 512;

    // An empty file in the folder (UTF-8 path); null, with the reason in
    // *failure when given, where none can be made there.
    static std::shared_ptr<CScratchFile> create(const std::string& folder, std::string* failure = nullptr);
    ~CScratchFile();
    CScratchFile(const CScratchFile&) = delete;
    CScratchFile& operator=(const CScratchFile&) = delete;

    // Where the block was written; -1 when the write failed (nothing is
    // then held).
    int64_t write(const void* bytes, int64_t length);
    // The block of that length written at the place; false when the file
    // could not give it back.
    bool read(int64_t at, void* bytes, int64_t length) const;
    // The place and length a write answered go back to the free places.
    void release(int64_t at, int64_t length);

    // The lengths of the blocks held, and the file's length.
    int64_t heldBytes() const { return m_held; }
    int64_t fileBytes() const { return m_end; }

private:
    explicit CScratchFile(int descriptor) : m_descriptor(descriptor) {}
    static int64_t rounded(int64_t length) { return (length + kGrain - 1) / kGrain * kGrain; }
    void addFree(int64_t at, int64_t size);
    void removeFree(int64_t at, int64_t size);
    // Gives the file's free end back while the last place before it is free.
    void trimEnd();

    int m_descriptor = -1;
    int64_t m_end = 0;
    int64_t m_held = 0;
    // The free places by length, and their lengths by place (no two free
    // places touch).
    std::map<int64_t, std::set<int64_t>> m_freeByLength;
    std::map<int64_t, int64_t> m_freeAt;
};
