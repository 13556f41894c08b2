// Fuzz target: the world controller's column records (16 height segments
// with their saved entities, the four heights, the packed generation and
// object tables) and single saved entities, read from memory the way a
// big-segment stream hands them over. A refused record must leave the record
// as it was; an accepted one must write and read back to the same bytes
// (reading turns meshed and unknown build states into 3 once), opening its
// packed tables, or the copies the jobs take of them, must never read beyond
// them, and appending placed objects must keep an intact object list and drop
// a damaged one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "io/MemoryStream.h"
#include "voxel/storage/ColumnCopy.h"
#include "voxel/world/SavedEntity.h"
#include "voxel/world/SegmentData.h"

namespace {

std::string written(COstrelSegmentData128* record)
{
    qel_refptr<CMemoryStream> out(new CMemoryStream(true, 4096));
    if (record->write(out.get(), 21) != 0)
        __builtin_trap();
    return std::string(reinterpret_cast<const char*>(out->getData()), static_cast<size_t>(out->getLength()));
}

void checkColumn(const uint8_t* data, size_t size)
{
    qel_refptr<COstrelSegmentData128> record(new COstrelSegmentData128(nullptr));
    record->getSegment(3)->setState(2);
    const std::string before = written(record.get());
    qel_refptr<CMemoryStream> in(new CMemoryStream(const_cast<uint8_t*>(data), static_cast<int>(size), false));
    if (record->read(in.get(), 21) != 0) {
        if (written(record.get()) != before)
            __builtin_trap();
        return;
    }
    const std::string first = written(record.get());
    qel_refptr<COstrelSegmentData128> again(new COstrelSegmentData128(nullptr));
    qel_refptr<CMemoryStream> back(
        new CMemoryStream(const_cast<char*>(first.data()), static_cast<int>(first.size()), false));
    if (again->read(back.get(), 21) != 0 || written(again.get()) != first)
        __builtin_trap();
    // The packed tables open to their sizes (zeros when damaged).
    record->generationInfo().beginRead();
    (void)record->generationInfo().get(127, 127);
    record->generationInfo().end();
    if (record->getObjectCount() > 0 && record->getObjectCount() < 4096) {
        record->objectInfo().beginRead();
        (void)record->objectInfo().get(record->getObjectCount() - 1);
        record->objectInfo().end();
    }
    // The copies the jobs take unpack to exactly the record's sizes, or
    // refuse.
    SFarColumnCopy copy;
    copy.copyCells(record->generationInfo());
    std::vector<TGenerationInfo> cells;
    copy.unpack(cells);
    if (cells.size() != size_t(128 * 128))
        __builtin_trap();
    if (record->getObjectCount() < 4096) {
        copy.copyObjects(record->objectInfo());
        std::vector<TObjectGenInfo> objects;
        if (copy.unpackObjects(objects) ? objects.size() != size_t(record->getObjectCount()) : !objects.empty())
            __builtin_trap();
    }
    // The placing job's append: an intact list keeps its objects, a damaged
    // one counts as empty; the appended object comes last either way.
    std::vector<TObjectGenInfo> stored;
    const bool intact = readObjectList(record->objectInfo(), stored);
    TObjectGenInfo added;
    added.word = 7u | (300u << 16);
    added.y = 99;
    if (record->appendObjects({added}) != intact)
        __builtin_trap();
    std::vector<TObjectGenInfo> after;
    const size_t expected = std::min<size_t>((intact ? stored.size() : 0) + 1, kColumnObjectCap);
    if (!readObjectList(record->objectInfo(), after) || after.size() != expected)
        __builtin_trap();
    if (expected == (intact ? stored.size() : 0) + 1 && std::memcmp(&after.back(), &added, sizeof(added)) != 0)
        __builtin_trap();
}

void checkEntity(const uint8_t* data, size_t size)
{
    qel_refptr<COzeSavedEntity> entity(new COzeSavedEntity());
    qel_refptr<CMemoryStream> in(new CMemoryStream(const_cast<uint8_t*>(data), static_cast<int>(size), false));
    if (entity->read(in.get(), 0, 21) != 0) {
        if (entity->getDescription()->getLength() != 0)
            __builtin_trap();
        return;
    }
    qel_refptr<CMemoryStream> out(new CMemoryStream(true, 256));
    entity->write(out.get(), 0, 21);
    if (out->getLength() > static_cast<int>(size) ||
        std::string(reinterpret_cast<const char*>(out->getData()), size_t(out->getLength())) !=
            std::string(reinterpret_cast<const char*>(data), size_t(out->getLength())))
        __builtin_trap();
    // Restoring without a controller makes nothing and must not crash.
    if (entity->restore(nullptr))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    rememberMainThread();
    checkColumn(data, size);
    checkEntity(data, size);
    return 0;
}
