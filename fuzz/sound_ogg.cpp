// Fuzz target: Ogg Vorbis files, written as a real file of a mounted folder
// and decoded by the Ogg source through the file system's stream: the whole
// sound in buffer-sized pieces as a stream plays it, a read that seeks back,
// and a read after a rewind. Reads past the data are silence.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "audio/SoundSources.h"
#include "io/FileSystem.h"
#include "text/TextConvert.h"

// What the Vorbis libraries leak on damaged input, which this code cannot
// free (libvorbisfile 1.3.7, libvorbis 1.3.7):
// - libvorbisfile keeps its list of stream serial numbers (8 bytes a stream)
//   when ov_open_callbacks fails on a bad header after the first page
//   (corpus: chain_damaged_second_setup.ogg, two streams, the second one's
//   set-up header damaged);
// - on a chained file of three or more streams whose later stream has a
//   damaged set-up header, the walk over the streams inside
//   ov_open_callbacks drops the stream before it with its whole codec set-up
//   (vorbis_info_init, the codebooks, floors and residues: 18,577 bytes in
//   61 blocks for chain_damaged_third_setup.ogg, three oggenc streams).
// Neither library keeps frame pointers, so the default fast unwinder stops
// in the library's own frame (vorbis_info_init <- the allocator, nothing of
// ours): the rules name the libraries, which are the only frames such a short
// stack has, rather than our callers. With fast_unwind_on_malloc=0 the same
// stacks reach COggSoundSource::openDecoder through ov_open_callbacks.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbisfile.so\n"
           "leak:libvorbis.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    CFileSystem::getInstance()->addArchive(fromUtf8(fuzzScratchFolder()), CQelString(u"filesystem"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string name = "fuzz.ogg";
    if (!fuzzWriteFile(fuzzScratchFolder() + name, data, size))
        return 0;
    COggSoundSource source(fromUtf8(name));
    const WaveFormat* format = source.getFormat();
    const int64_t total = source.getDataSize();
    if (total < 0 || total % 2 != 0 || format->channels != 1 || format->bitsPerSample != 16 ||
        format->samplesPerSec == 0 || format->avgBytesPerSec != format->samplesPerSec * 2)
        __builtin_trap();
    // What the Vorbis libraries made of it: the length's size and the rate.
    fuzzLibraryFeature(static_cast<unsigned>(64 - __builtin_clzll(static_cast<uint64_t>(total) | 1)));
    fuzzLibraryFeature(64 + static_cast<unsigned>(format->samplesPerSec / 1000 % 64));
    // A file may claim any length; a few buffers of it are decoded.
    constexpr int64_t Piece = 65536;
    const int64_t played = std::min<int64_t>(total, 4 * Piece);
    for (int64_t at = 0; at < played; at += Piece)
        source.releaseBuffer(source.read(at, std::min(at + Piece, played)));
    source.releaseBuffer(source.read(played / 3 & ~int64_t(1), played / 3 + 1000));
    source.rewind();
    source.releaseBuffer(source.read(0, 512));
    uint8_t* past = source.read(total, total + 64);
    for (int i = 0; i < 64; ++i)
        if (past[i] != 0)
            __builtin_trap();
    source.releaseBuffer(past);
    return 0;
}
