// Fuzz target: binary records of scene objects, animated objects (one member
// of every kind), coordinate systems and L-system entries. The first byte
// chooses the version and the kind; the rest is the record, read from memory
// and through a plain file stream that cannot say its size. A record that
// reads is written again at its version and must read back whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "io/FileStream.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Object3D.h"

namespace {

constexpr int kVersions[8] = {4, 5, 6, 7, 9, 10, 11, 18};

// One object of the chosen kind with its members in place.
struct Subject {
    explicit Subject(int kind) : kind(kind)
    {
        switch (kind) {
        case 0:
            object = new C3DObject(nullptr, nullptr);
            break;
        case 1: {
            auto* a = new CQelOBAnimated(nullptr);
            a->addFloat();
            a->addTriple();
            a->addVector4();
            a->addCoordinateSystem();
            object = a;
            break;
        }
        case 2:
            object = new CCSystem(nullptr);
            break;
        default:
            entry = new CLMatPos();
            break;
        }
        if (object)
            object->incRef();
    }
    ~Subject()
    {
        if (object)
            object->decRef();
        delete entry;
    }
    CQelOB* get() const { return object ? static_cast<CQelOB*>(object) : static_cast<CQelOB*>(entry); }

    int kind;
    ReferenceQelOB* object = nullptr;
    CLMatPos* entry = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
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
        Subject s(kind);
        CMemoryStream in(body.data(), static_cast<int>(body.size()), false);
        if (s.get()->read(&in, 0, version) == kSceneReadOk) {
            qel_refptr<CMemoryStream> out = new CMemoryStream();
            s.get()->write(out.get(), 0, version);
            out->seek(0, CStream::SeekSet);
            Subject back(kind);
            if (back.get()->read(out.get(), 0, version) != kSceneReadOk || out->tellRead() != out->getSize())
                __builtin_trap();
        }
    }

    qel_refptr<CFileStream> plain = fuzzPlainFileStream("scene_object.bin", body.data(), body.size());
    if (!plain)
        return 0;
    Subject fromFile(kind);
    fromFile.get()->read(plain.get(), 0, version);
    return 0;
}
