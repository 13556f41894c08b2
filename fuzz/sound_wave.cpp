// Fuzz target: RIFF wave files. The input is parsed from memory and, written
// as a real file, through a plain file stream and as a sound file of a
// mounted folder (the wave source, which opens the file again for every
// read). All three must find the same layout; a layout must lie inside the
// file in whole frames, and the source's reads must give the file's bytes
// with silence past the data.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "audio/SoundSources.h"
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

bool sameLayout(const WaveLayout& a, const WaveLayout& b)
{
    if (a.valid != b.valid)
        return false;
    if (!a.valid)
        return true;
    return a.dataOffset == b.dataOffset && a.dataSize == b.dataSize && a.format.channels == b.format.channels &&
           a.format.bitsPerSample == b.format.bitsPerSample && a.format.samplesPerSec == b.format.samplesPerSec;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    CMemoryStream memory(const_cast<uint8_t*>(data), static_cast<int>(size), false);
    CQelString why;
    const WaveLayout layout = parseWave(&memory, &why);
    if (layout.valid) {
        const int frame = layout.format.frameBytes();
        if (layout.dataOffset < 12 || layout.dataSize < 0 || layout.dataOffset + layout.dataSize > static_cast<int64_t>(size) ||
            layout.dataSize % frame != 0 || (layout.format.bitsPerSample != 8 && layout.format.bitsPerSample != 16) ||
            layout.format.channels < 1 || layout.format.channels > 2 || layout.format.samplesPerSec == 0 ||
            layout.format.blockAlign != frame)
            __builtin_trap();
    }

    const std::string name = "fuzz.wav";
    if (!fuzzWriteFile(fuzzScratchFolder() + name, data, size))
        return 0;
    {
        qel_refptr<CFileStream> plain = new CFileStream(fromUtf8(fuzzScratchFolder() + name), false, false);
        if (!sameLayout(layout, parseWave(plain.get(), nullptr)))
            __builtin_trap();
    }

    CWaveSoundSource source(fromUtf8(name));
    if (source.getDataSize() != (layout.valid ? layout.dataSize : 0) ||
        (layout.valid && source.getDataOffset() != layout.dataOffset))
        __builtin_trap();
    // The start, a piece across the end, and a piece wholly past it.
    const int64_t n = source.getDataSize();
    const int64_t ranges[][2] = {{0, std::min<int64_t>(n, 4096)}, {std::max<int64_t>(n - 7, 0), n + 9}, {n + 3, n + 40}};
    const uint8_t silence = source.getFormat()->silenceByte();
    for (const auto& r : ranges) {
        uint8_t* got = source.read(r[0], r[1]);
        for (int64_t i = r[0]; i < r[1]; ++i) {
            const uint8_t expected = i < n ? data[source.getDataOffset() + i] : silence;
            if (got[i - r[0]] != expected)
                __builtin_trap();
        }
        source.releaseBuffer(got);
    }
    return 0;
}
