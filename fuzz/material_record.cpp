// Fuzz target: binary material records. The first input byte chooses the
// record version (1 to 18), the rest is the record; it is read from memory
// and, with the version in front, as a material cache file from a mounted
// folder and through a plain file stream that cannot say its size. Whatever
// was read is written at the newest version, and that record must read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "engine/Texture.h"
#include "io/FileStream.h"
#include "io/FileSystem.h"
#include "text/TextConvert.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    CFileSystem::getInstance()->addArchive(fromUtf8(fuzzScratchFolder()), CQelString(u"filesystem"));
    return 0;
}

namespace {

void writeBackAndReread(C3DEngine* engine, CMaterial* m)
{
    qel_refptr<CMemoryStream> out = new CMemoryStream();
    if (m->write(out.get(), 0, CMaterial::kNewestVersion) != 0)
        __builtin_trap();
    out->seek(0, CStream::SeekSet);
    CMaterial* back = engine->createMaterial();
    if (back->read(out.get(), 0, CMaterial::kNewestVersion) != 0 || out->tellRead() != out->getSize())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int version = data[0] % CMaterial::kNewestVersion + 1;
    std::vector<uint8_t> body(data + 1, data + size);
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);

    {
        CMemoryStream in(body.data(), static_cast<int>(body.size()), false);
        CMaterial* m = engine->createMaterial();
        if (m->read(&in, 0, version) == 0)
            writeBackAndReread(engine.get(), m);
    }

    std::vector<uint8_t> file(4, 0);
    file[0] = static_cast<uint8_t>(version);
    file.insert(file.end(), body.begin(), body.end());
    const std::string name = "fuzz.qelmat";
    if (!fuzzWriteFile(fuzzScratchFolder() + name, file.data(), file.size()))
        return 0;
    CMaterial* cached = engine->createMaterial();
    if (cached->loadFromFile(fromUtf8(name)) == 0)
        writeBackAndReread(engine.get(), cached);

    qel_refptr<CFileStream> plain = new CFileStream(fromUtf8(fuzzScratchFolder() + name), false, false);
    plain->getInt();
    engine->createMaterial()->read(plain.get(), 0, version);
    return 0;
}
