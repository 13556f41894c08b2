// Fuzz target: the binary records of the leaf objects of the object tree:
// lights, cameras, sounds and texts. The first byte chooses the version
// (low three bits) and the kind (next two bits); the rest is the record,
// read from memory and through a plain file stream that cannot say its
// size. The objects live in a world with a light controller, so a light's
// read also runs its update. A record that reads is written again and, from
// the versions whose strings are written as they are read, must read back
// whole.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "FuzzWorld.h"
#include "engine/Engine3D.h"
#include "io/FileStream.h"
#include "scenegraph/Camera.h"
#include "scenegraph/Light.h"
#include "scenegraph/Sound.h"
#include "scenegraph/Text.h"
#include "scenegraph/World.h"

namespace {

constexpr int kVersions[8] = {2, 3, 9, 10, 11, 13, 14, 18};
// Strings of older versions are read in the code page but written in UTF-16.
constexpr int kRoundTripVersion = 12;

std::unique_ptr<C3DObject> make(int kind)
{
    switch (kind) {
    case 0:
        return std::make_unique<CLight>(nullptr, &fuzzWorld());
    case 1:
        return std::make_unique<CCamera>(nullptr, &fuzzWorld());
    case 2:
        return std::make_unique<CSound>(nullptr, &fuzzWorld());
    default:
        return std::make_unique<CText>(nullptr, &fuzzWorld());
    }
}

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
    const int version = kVersions[data[0] & 7];
    const int kind = (data[0] >> 3) & 3;
    std::vector<uint8_t> body(data + 1, data + size);

    {
        std::unique_ptr<C3DObject> object = make(kind);
        CMemoryStream in(body.data(), static_cast<int>(body.size()), false);
        if (object->read(&in, 0, version) == kSceneReadOk && version >= kRoundTripVersion) {
            qel_refptr<CMemoryStream> out = new CMemoryStream();
            object->write(out.get(), 0, version);
            out->seek(0, CStream::SeekSet);
            std::unique_ptr<C3DObject> back = make(kind);
            if (back->read(out.get(), 0, version) != kSceneReadOk || out->tellRead() != out->getSize())
                __builtin_trap();
        }
    }

    qel_refptr<CFileStream> plain = fuzzPlainFileStream("scene_leaves.bin", body.data(), body.size());
    if (!plain)
        return 0;
    std::unique_ptr<C3DObject> fromFile = make(kind);
    fromFile->read(plain.get(), 0, version);
    return 0;
}
