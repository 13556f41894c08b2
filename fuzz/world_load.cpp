// Fuzz target: world and model chunk files through CWorld::loadFile, and
// text-object bodies through CText::parse. The first byte chooses: even
// values write the rest to a scratch file and load it through a file stream
// (of unknown size, as maps arrive) into the main group of a world on an
// engine without render back end, with the flags of the byte's upper bits;
// odd values take the rest as a text body (Windows-1252 bytes widened) and
// parse it. Every load must end, with the header, chunk, material, external
// material and compressed paths bounded by the data.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/Engine3D.h"
#include "io/FileStream.h"
#include "scenegraph/Group.h"
#include "scenegraph/Text.h"
#include "scenegraph/World.h"
#include "text/TextConvert.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    if (mode & 1) {
        CQelString body;
        for (size_t i = 1; i < size; ++i)
            body.append(static_cast<char16_t>(data[i]));
        qel_refptr<CText> text = new CText(nullptr, nullptr);
        text->setBody(body);
        text->parse();
        return 0;
    }
    qel_refptr<CFileStream> in = fuzzPlainFileStream("input.map", data + 1, size - 1);
    if (!in)
        return 0;
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CWorld world(engine.get(), nullptr);
    world.addSearchPath(fromUtf8(fuzzScratchFolder()));
    world.addRootSearchPath();
    // Bits 1..3 of the byte: skip materials, keep materials, no lights.
    const int flags = (mode >> 1) & 0x0B;
    world.loadFile(in.get(), nullptr, flags);
    return 0;
}
