// Fuzz target: texture records of a material. The first byte chooses the
// version (10 to 18) and whether the owning material stores packed pixels;
// the rest is one texture record, read from memory and through a plain file
// stream that cannot say its size. A texture that reads is written again at
// the newest version and must read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/Engine3D.h"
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
    const int version = (data[0] & 15) % 9 + 10;
    const bool packed = (data[0] & 16) != 0;
    std::vector<uint8_t> body(data + 1, data + size);
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CMaterial* m = engine->createMaterial();
    m->flags = packed ? CMaterial::FlagPackedPixels : 0;

    CMemoryStream in(body.data(), static_cast<int>(body.size()), false);
    CSimpleTexture* t = m->getOrCreateTexture(u"TEXTURE");
    if (t->read(&in, 0, version) == 0) {
        qel_refptr<CMemoryStream> out = new CMemoryStream();
        t->writeRecord(out.get(), 0, CMaterial::kNewestVersion);
        out->seek(0, CStream::SeekSet);
        m->flags = 0; // the writer never packs
        CSimpleTexture back(m);
        if (back.read(out.get(), 0, CMaterial::kNewestVersion) != 0 || out->tellRead() != out->getSize())
            __builtin_trap();
        m->flags = packed ? CMaterial::FlagPackedPixels : 0;
    }

    qel_refptr<CFileStream> plain = fuzzPlainFileStream("texture.bin", body.data(), body.size());
    if (!plain)
        return 0;
    CSimpleTexture fromFile(m);
    fromFile.read(plain.get(), 0, version);
    return 0;
}
