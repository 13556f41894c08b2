// A file of byte blocks that only this run of the program reads: a block is
// written at a free place, read back as often as asked and given back when
// its owner no longer needs it. The file has no name (nothing is left in
// the folder, even when the program is killed), its blocks keep no order
// and it is never read by a later run. What lies in it is not memory of
// the process: the system keeps the pages it wants in its file cache and
// writes the rest out.
//
// A write answers a key, not a place: the file may move the block (compact)
// and the key still reads it. A block takes its length rounded up to kGrain
// bytes. Given-back places join their free neighbours; a block goes to the
// smallest free place it fits in (the rest stays free), else at the end, and
// the file is cut back when its last places are free. The file's length has
// a bound (setLimit): a write that would pass it is refused, and the owner
// keeps its bytes. One thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CScratchFile {
public:
    static constexpr int64_t kGrain = 512;
    // The bound a new file has.
    static constexpr int64_t kDefaultLimit = int64_t(512) << 20;

    // An empty file in the folder (UTF-8 path); null, with the reason in
    // *failure when given, where none can be made there.
    static std::shared_ptr<CScratchFile> create(const std::string& folder, std::string* failure = nullptr);
    ~CScratchFile();
    CScratchFile(const CScratchFile&) = delete;
    CScratchFile& operator=(const CScratchFile&) = delete;

    // The key that reads the block; -1 when the write failed or the file
    // would pass its bound (nothing is then held).
    int64_t write(const void* bytes, int64_t length);
    // The block of that length the key names; false when the key holds no
    // block of that length or the file could not give it back.
    bool read(int64_t key, void* bytes, int64_t length) const;
    // The block of the key (and the length its write was given) goes back
    // to the free places; the key may be answered again by a later write.
    void release(int64_t key, int64_t length);
    // Where the key's block lies now; -1 for a key that holds none.
    int64_t placeOf(int64_t key) const;

    // Moves blocks from the file's end into free places lower down, at most
    // about maxBytes of them, when the free places inside the file come to
    // more than a sixteenth of what it holds (and at least compactFrom);
    // once begun it goes on over later calls until they are a 32nd. The
    // bytes moved; a block whose move fails stays where it was.
    int64_t compact(int64_t maxBytes);
    static constexpr int64_t kCompactFrom = int64_t(1) << 20;
    // The free bytes below which compact never begins (kCompactFrom unless
    // set).
    void setCompactFrom(int64_t bytes) { m_compactFrom = bytes; }

    void setLimit(int64_t bytes) { m_limit = bytes; }
    int64_t limit() const { return m_limit; }
    // The writes the bound refused.
    int64_t refusedWrites() const { return m_refused; }

    // The lengths of the blocks held, and the file's length.
    int64_t heldBytes() const { return m_held; }
    int64_t fileBytes() const { return m_end; }
    // The file's free places inside it: its length less the rounded blocks.
    int64_t freeBytes() const { return m_end - m_heldRounded; }

private:
    explicit CScratchFile(int descriptor) : m_descriptor(descriptor) {}
    static int64_t rounded(int64_t length) { return (length + kGrain - 1) / kGrain * kGrain; }
    void addFree(int64_t at, int64_t size);
    void removeFree(int64_t at, int64_t size);
    // Takes size bytes from the start of the free place at (of length hole);
    // the rest stays free.
    void takeFrom(int64_t at, int64_t hole, int64_t size);
    // Gives a place back, joined with its free neighbours, and cuts the end.
    void freePlace(int64_t at, int64_t size);
    // Gives the file's free end back while the last place before it is free.
    void trimEnd();
    // Writes the key's block at the place (taken from the free places by the
    // caller beforehand) and frees its old one; false (nothing changed but
    // the place given back) when the file could not move it.
    bool moveTo(int64_t key, int64_t to);

    struct Block {
        int64_t at = -1;
        int64_t length = 0;
    };

    int m_descriptor = -1;
    int64_t m_end = 0;
    int64_t m_held = 0;
    int64_t m_heldRounded = 0;
    int64_t m_limit = kDefaultLimit;
    int64_t m_compactFrom = kCompactFrom;
    int64_t m_refused = 0;
    bool m_compacting = false;
    // The blocks by key (length 0: a key free to answer again), and the keys
    // of the held blocks by place.
    std::vector<Block> m_blocks;
    std::vector<int64_t> m_freeKeys;
    std::map<int64_t, int64_t> m_keyAt;
    // The free places by length, and their lengths by place (no two free
    // places touch).
    std::map<int64_t, std::set<int64_t>> m_freeByLength;
    std::map<int64_t, int64_t> m_freeAt;
};
