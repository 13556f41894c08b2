// Fuzz target: group records with their children (every class of the object
// factory), animation entries, collision objects, skinning data and the
// visibility tree of solid-world groups. The first byte chooses the version
// (low four bits), load flag 0x8 (bit 4), the quantised vertex lists of load
// flag 0x200 (bit 5) and a main group as target (bit 6); the rest is the
// record, read from memory and through a plain file stream that cannot say
// its size. A record that reads is written again and, from the versions
// whose strings are written as they are read, must read back whole.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "FuzzWorld.h"
#include "engine/Engine3D.h"
#include "io/FileStream.h"
#include "io/MemoryStream.h"
#include "scenegraph/Group.h"
#include "scenegraph/World.h"

namespace {

constexpr int kVersions[16] = {2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 15, 16, 17, 18, 18};
// Strings of older versions are read in the code page but written in UTF-16.
constexpr int kRoundTripVersion = 12;

std::unique_ptr<CGroup> make(bool main)
{
    if (main)
        return std::make_unique<CMainGroup>(nullptr, &fuzzWorld());
    return std::make_unique<CGroup>(nullptr, &fuzzWorld());
}

// The world keeps read groups in its registry by number; each input starts
// with an empty registry, and the registry is emptied before its groups go.
struct Registry {
    Registry() { fuzzWorld().clearSharedGroups(); }
    ~Registry() { fuzzWorld().clearSharedGroups(); }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    fuzzWorld();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int version = kVersions[data[0] & 15];
    const int flags = ((data[0] & 0x10) ? 0x8 : 0) | ((data[0] & 0x20) ? 0x200 : 0);
    const bool main = (data[0] & 0x40) != 0;
    std::vector<uint8_t> body(data + 1, data + size);

    {
        Registry registry;
        std::unique_ptr<CGroup> group = make(main);
        CMemoryStream in(body.data(), static_cast<int>(body.size()), false);
        if (group->read(&in, flags, version) == kSceneReadOk && version >= kRoundTripVersion && !(flags & 0x200)) {
            qel_refptr<CMemoryStream> out = new CMemoryStream();
            group->write(out.get(), 0, version);
            out->seek(0, CStream::SeekSet);
            Registry again;
            std::unique_ptr<CGroup> back = make(main);
            if (back->read(out.get(), 0, version) != kSceneReadOk || out->tellRead() != out->getSize())
                __builtin_trap();
        }
    }

    qel_refptr<CFileStream> plain = fuzzPlainFileStream("scene_group.bin", body.data(), body.size());
    if (!plain)
        return 0;
    Registry registry;
    std::unique_ptr<CGroup> fromFile = make(main);
    fromFile->read(plain.get(), flags, version);
    return 0;
}
