// Fuzz target: the wire circuits of one big segment (block records, part
// records with their elements' records) read into a network that already
// holds wires and a part in the neighbouring big segment. A refused stream
// files nothing; an accepted one writes and reads back to the same bytes,
// and releasing it leaves the neighbour's wires as they were.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/RefPtr.h"
#include "io/MemoryStream.h"
#include "voxel/electronics/VoxelElectronics.h"

namespace {

std::string written(CVoxelLocalElectronics* local)
{
    qel_refptr<CMemoryStream> out(new CMemoryStream(true, 256));
    local->write(out.get(), 21);
    return std::string(reinterpret_cast<const char*>(out->getData()), static_cast<size_t>(out->getLength()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qel_refptr<CGlobalVoxelElectronic> network(new CGlobalVoxelElectronic);
    qel_refptr<CVoxelLocalElectronics> neighbour = network->createLocal(CIVector2(-1, 0));
    network->addWire(CIntBox(-8, 0, 0, 0, 1, 1), CIVector3(0, -1, 0), 0, 0);
    network->addNode(CIVector3(-9, 0, 0), 5);
    const int neighbourBlocks = network->getBlockCount();

    qel_refptr<CVoxelLocalElectronics> local = network->createLocal(CIVector2(0, 0));
    qel_refptr<CMemoryStream> in(new CMemoryStream(const_cast<uint8_t*>(data), static_cast<int>(size), false));
    const int result = local->read(in.get(), 21);
    if (result != 0) {
        if (network->getBlockCount() != neighbourBlocks)
            __builtin_trap();
    } else {
        const std::string first = written(local.get());
        qel_refptr<CVoxelLocalElectronics> again = network->createLocal(CIVector2(0, 0));
        local->detach();
        qel_refptr<CMemoryStream> back(
            new CMemoryStream(const_cast<char*>(first.data()), static_cast<int>(first.size()), false));
        if (again->read(back.get(), 21) != 0 || written(again.get()) != first)
            __builtin_trap();
        again->detach();
    }
    local->detach();
    if (network->getBlockCount() != neighbourBlocks)
        __builtin_trap();
    neighbour->detach();
    return 0;
}
