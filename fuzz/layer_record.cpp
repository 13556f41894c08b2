// Fuzz target: image layer records of a material (with "FIREEFFECT" layers,
// the fire they make). The first byte chooses the version and whether the
// owning material stores packed pixel blocks; the rest is one layer record,
// read from memory and through a plain file stream that cannot say its size.
// A layer that reads runs its procedural texture for a few steps, is written
// again and must read back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/Random.h"
#include "engine/Engine3D.h"
#include "engine/Fire.h"
#include "engine/Material.h"
#include "engine/Texture.h"
#include "io/FileStream.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int version = (data[0] & 1) ? 18 : 11;
    const bool packed = (data[0] & 2) != 0;
    std::vector<uint8_t> body(data + 1, data + size);
    qelSrand(1);
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CMaterial* m = engine->createMaterial();
    m->flags = packed ? CMaterial::FlagPackedPixels : 0;

    {
        CMemoryStream in(body.data(), static_cast<int>(body.size()), false);
        COneTexture layer(m);
        if (layer.read(&in, 0, version) == 0) {
            if (CProcTexture* p = layer.getProcTexture())
                for (int i = 0; i < 3; ++i)
                    p->update(0.25f);
            m->flags = 0;
            qel_refptr<CMemoryStream> out = new CMemoryStream();
            layer.write(out.get(), 0, CMaterial::kNewestVersion);
            out->seek(0, CStream::SeekSet);
            COneTexture back(m);
            if (back.read(out.get(), 0, CMaterial::kNewestVersion) != 0 || out->tellRead() != out->getSize())
                __builtin_trap();
            qel_refptr<CMemoryStream> again = new CMemoryStream();
            back.write(again.get(), 0, CMaterial::kNewestVersion);
            // A fire clears the image it is made on: compare only without one.
            if (!back.getProcTexture() &&
                (again->getSize() != out->getSize() ||
                 std::memcmp(again->getData(), out->getData(), static_cast<size_t>(out->getSize())) != 0))
                __builtin_trap();
            m->flags = packed ? CMaterial::FlagPackedPixels : 0;
        }
    }

    qel_refptr<CFileStream> plain = fuzzPlainFileStream("layer.bin", body.data(), body.size());
    if (!plain)
        return 0;
    COneTexture fromFile(m);
    fromFile.read(plain.get(), 0, version);
    return 0;
}
