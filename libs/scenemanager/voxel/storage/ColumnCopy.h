// A copy of what one column record holds for the jobs that read it on a
// worker: the packed surface records of its 128 x 128 voxel columns and its
// packed object list, taken on the main thread when the job is made. The
// main thread may refresh and repack the record meanwhile; the worker
// unpacks only the copy.
//
// Also the column arithmetic of those jobs: a voxel coordinate v lies in
// column record floor(v / 128) at offset v - 128 * record (0..127).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "containers/ZipArray.h"
#include "math/Vector.h"
#include "voxel/storage/VoxelWorldSeams.h"

// The column record holding voxel coordinate v, and v's offset inside it.
inline int columnRecordOf(int v) { return floorDiv(v, 128); }
inline int columnOffsetOf(int v) { return v - 128 * columnRecordOf(v); }

// The cache of unpacked surface records that unpack reads and fills: the
// bytes it holds, and its drops for the memory watch (the entries no job
// used since the last drop, or all); each answers the bytes freed. Any
// thread.
int64_t unpackedColumnCacheBytes();
int64_t dropIdleUnpackedColumns();
int64_t dropUnpackedColumns();
// The streaming budget's share of the cache: trim drops the entries used
// longest ago until it holds at most `bytes`; with a room set (-1: none) the
// cache grows only within it, a new record replacing an old one at it.
int64_t trimUnpackedColumns(int64_t bytes);
void setUnpackedColumnCacheRoom(int64_t bytes);

struct SFarColumnCopy {
    // Packed bytes (state 3), or the open block's bytes (state 0 with a
    // block, 1 or 2).
    std::vector<uint8_t> bytes;
    int state = 0;
    bool present = false;
    // The record was busy: nothing of this column is written.
    bool busy = false;
    CIVector2 place; // the far view: local column (0..7, 0..7); else global

    // The object list: objectCount records, packed (objectState 3) or raw.
    std::vector<uint8_t> objectBytes;
    int objectState = 0;
    int objectCount = 0;

    // Takes the record's surface records (a grid of another size counts as
    // absent).
    void copyCells(const ZipArray2D<TGenerationInfo>& grid);
    // Unpacks into 128 x 128 records (get(x, z) = x * 128 + z); zeros for a
    // column never filled or damaged bytes. False for damaged bytes. Packed
    // records are looked up in the cache of unpacked records first and kept
    // there for the next reader.
    bool unpack(std::vector<TGenerationInfo>& cells) const;
    // Frees the copied bytes once they are unpacked (place, present and busy
    // stay).
    void releaseBytes();

    template <class T>
    void copyObjects(const ZipArray<T>& list)
    {
        copyObjectBytes(list, list.getCount(), sizeof(T), reinterpret_cast<const uint8_t*>(list.getData()));
    }
    // The object records; false (and none) when the copied bytes do not
    // give exactly objectCount records.
    template <class T>
    bool unpackObjects(std::vector<T>& out) const
    {
        out.assign(size_t(objectCount), T{});
        if (unpackObjectBytes(out.data(), sizeof(T)))
            return true;
        out.clear();
        return false;
    }

private:
    void copyObjectBytes(const ZipArrayStore& list, int count, size_t recordSize, const uint8_t* block);
    bool unpackObjectBytes(void* out, size_t recordSize) const;
};
