// Fuzz target: big-segment streams (magic, version, column records, wire
// circuits, breadth-first octree with packed sub-trees) read by the voxel
// storage from memory and through the inflating stream that segment files
// come through. A refused stream must leave the big segment readable as it
// was; an accepted one must write and read back to the same bytes.
//
// The column records are the world controller's (made by the stand-in
// controller without a controller behind them, so no live entities are
// captured); reading turns meshed height segments into state 3, so an
// accepted stream is compared from its first rewrite on. An edit after that
// writes the cell it reached from the live tree and the rest (its leaf and
// cube too) from the stored section the read kept, and must read back with
// both.
//
// The storage (its root, grid, far-data entries and walkers) is made once per
// process: making it per input cost more than most inputs. Each input starts
// from a big segment made anew at (0, 0), after the previous one (its tree,
// column records, circuits and packed sub-trees) has been removed and
// released (at the end of the input before), and the storage's other grid
// cells stay empty throughout; so an input meets what a new storage gives it,
// and a crash reproduces from that input alone.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "FuzzVoxelStorage.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "io/MemoryStream.h"
#include "io/ZipMemoryStream.h"

namespace {

const CIVector2 kSegment(0, 0);

std::string written(COzeVoxelStorage* storage)
{
    qel_refptr<CMemoryStream> out(new CMemoryStream(true, 4096));
    if (storage->writeSegment(kSegment, out.get()) != 0)
        __builtin_trap();
    return std::string(reinterpret_cast<const char*>(out->getData()), static_cast<size_t>(out->getLength()));
}

void check(COzeVoxelStorage* storage, CStream* stream)
{
    const TOstrelData before = storage->getData(CIVector3(5, 5, 5));
    const int result = storage->readSegment(kSegment, stream);
    if (result != 0) {
        // Refused: the big segment is as it was.
        if (!storage->hasBigSegment(kSegment) || !(storage->getData(CIVector3(5, 5, 5)) == before))
            __builtin_trap();
        return;
    }
    (void)storage->getData(CIVector3(1023, 1023, 1023));
    const std::string first = written(storage);
    qel_refptr<CMemoryStream> in(new CMemoryStream(const_cast<char*>(first.data()), static_cast<int>(first.size()), false));
    if (storage->readSegment(kSegment, in.get()) != 0 || written(storage) != first)
        __builtin_trap();
    // An edit: the big segment is written with the edited cube as it is now
    // and the rest as it was read (the stored section split where they
    // meet), and reads back with both.
    const CIVector3 at(300, 70, 300), away(700, 700, 700);
    const TOstrelData kept = storage->getData(away);
    storage->setData(at, TOstrelData(3, 0, 0), false, true);
    const std::string edited = written(storage);
    qel_refptr<CMemoryStream> back(
        new CMemoryStream(const_cast<char*>(edited.data()), static_cast<int>(edited.size()), false));
    if (storage->readSegment(kSegment, back.get()) != 0 || storage->getData(at).getType() != 3 ||
        !(storage->getData(away) == kept))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    (void)fuzzVoxelSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qel_refptr<COzeVoxelStorage> storage(fuzzVoxelSetUp());
    storage->removeBigSegment(kSegment);
    storage->createBigSegment(kSegment);
    {
        qel_refptr<CMemoryStream> in(new CMemoryStream(const_cast<uint8_t*>(data), static_cast<int>(size), false));
        check(storage.get(), in.get());
    }
    // The same bytes as a segment file delivers them: deflated, then inflated
    // while the reader consumes them.
    qel_refptr<CMemoryStream> packed(new CMemoryStream(true, 256));
    {
        qel_refptr<CZipMemoryStream> zip = CZipMemoryStream::createDeflateStream(packed.get());
        zip->write(data, static_cast<int>(size));
        zip->endDeflate();
    }
    qel_refptr<CZipMemoryStream> inflating = CZipMemoryStream::createInflateStream(packed.get());
    check(storage.get(), inflating.get());
    inflating->endInflate();
    // Nothing of the input outlives it: libFuzzer takes more allocations
    // than releases in a run for a leak and runs the input again with a
    // check of the whole heap.
    storage->removeBigSegment(kSegment);
    return 0;
}
