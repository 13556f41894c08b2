// Memory managers: CMemManager, a memory block with a random identity under
// which it can be swapped to a file and brought back; CMemoryManager, a pool
// of up to 256 reusable objects; CMemController, the standard deleter of the
// owning object lists.
//
// Swap files live in a private folder of the process (mode 0700, created with
// an unguessable name under $TMPDIR or /tmp on first use); inside it a block
// with identity i uses the file "Memory%x.tmp".
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "text/QelString.h"

class CMemController : public CQelOB {
public:
    // Deletes the object through its virtual destructor; nothing for null.
    virtual void deleteObject(CQelOB* object) { delete object; }
};

class CMemManager : public CQelOB {
public:
    // No block, size 0, resident, identity 0.
    CMemManager() = default;
    // An empty block (size 0), resident, with a drawn identity.
    explicit CMemManager(int unused);
    ~CMemManager() override;
    CMemManager(const CMemManager&) = delete;
    CMemManager& operator=(const CMemManager&) = delete;

    // Releases, then a new block of size bytes with a new identity, resident.
    void allocate(int size);
    // Frees the block (size 0, resident) and removes its swap file. A block
    // without identity is freed too, so it never leaks.
    void release();
    // Writes the block to its swap file, frees the memory and marks the block
    // not resident. False (block unchanged) without identity, when another
    // block of the same identity is swapped out already, or on a write failure.
    bool swapOut();
    // For a block that is not resident: allocates size bytes and reads them
    // from the swap file; bytes the file does not hold (or all of them, when
    // it cannot be opened) are zero. The swap file is removed afterwards.
    void loadFromSwapFile();
    // Writes "Memory%x.tmp" (at most 256 units including the terminator) and
    // returns the formatted length.
    int getSwapFileName(char16_t buffer[256]) const;
    // The full path of the swap file in the private folder; empty when the
    // folder cannot be made.
    CQelString getSwapFilePath() const;

    bool isResident() const { return m_resident; }
    uint8_t* getBlock() const { return m_block; }
    int32_t getSize() const { return m_size; }
    int32_t getIdentity() const { return m_identity; }

    // The private swap folder (created on first call); empty on failure.
    static CQelString getSwapFolder();

protected:
    // identity = (second draw mod 65535) * (first draw mod 65535).
    void drawIdentity();

    bool m_resident = true;
    uint8_t* m_block = nullptr;
    int32_t m_size = 0;
    int32_t m_identity = 0;
};

class CMemoryManager : public CQelOB {
public:
    static constexpr int PoolSize = 256;

    CMemoryManager();
    ~CMemoryManager() override;
    CMemoryManager(const CMemoryManager&) = delete;
    CMemoryManager& operator=(const CMemoryManager&) = delete;

    // Makes a new object when the pool is empty; default null.
    virtual CQelOB* createObject() { return nullptr; }
    virtual void onPut(CQelOB* object) {}
    virtual void onGet(CQelOB* object) {}

    // The object of the lowest filled entry (onGet is called), or
    // createObject when the pool is empty.
    CQelOB* get();
    // Into the lowest empty entry (onPut is called); deleted when the pool is full.
    void put(CQelOB* object);

private:
    CQelOB* m_pool[PoolSize];
};
