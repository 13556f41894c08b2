// Fuzz target: the binary record of a named animation entry (reserved word,
// name, code, length in milliseconds, flags; versions 3 and below with the
// old count byte and 20 narrow characters). The first byte chooses the
// version; the rest is the record, read from memory and through a plain file
// stream. A record read at version 12 or later is written again and must
// read back to the same name, code, length and flags.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "animation/AniPoint.h"
#include "animation/AnimationManager.h"
#include "io/FileStream.h"
#include "io/MemoryStream.h"

namespace {

constexpr int kVersions[8] = {1, 3, 4, 10, 11, 12, 17, 18};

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
    std::vector<uint8_t> body(data + 1, data + size);
    {
        CAnimationManager entry(nullptr, nullptr, 0);
        CMemoryStream in(body.data(), static_cast<int>(body.size()), false);
        entry.read(&in, 0, version);
        if (version >= 12) {
            qel_refptr<CMemoryStream> out = new CMemoryStream();
            entry.write(out.get(), 0, version);
            out->seek(0, CStream::SeekSet);
            CAnimationManager back(nullptr, nullptr, 0);
            back.read(out.get(), 0, version);
            if (!back.getName().equals(entry.getName()) || !(back.getAnimationCode() == entry.getAnimationCode()) ||
                qel_anim::secondsToMs(back.getLength()) != qel_anim::secondsToMs(entry.getLength()) ||
                back.getAnimationFlags() != entry.getAnimationFlags() || out->tellRead() != out->getSize())
                __builtin_trap();
        }
    }
    qel_refptr<CFileStream> plain = fuzzPlainFileStream("animation_entry.bin", body.data(), body.size());
    if (!plain)
        return 0;
    CAnimationManager fromFile(nullptr, nullptr, 0);
    fromFile.read(plain.get(), 0, version);
    return 0;
}
