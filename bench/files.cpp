// File layer benchmarks, each against a reference in the same run:
//   compressed stream   CZipMemoryStream deflating / inflating in small
//                       values against one-shot zlib compress / uncompress
//                       of the same bytes
//   package lookup      CQelArchiv::findFile among 10,000 entries against a
//                       std::unordered_map from path to entry
// Every benchmark times both sides per iteration and reports the counters
// ours_ns, ref_ns and ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Endian.h"
#include "core/RefPtr.h"
#include "io/MemoryStream.h"
#include "io/PackageArchive.h"
#include "io/ZipMemoryStream.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

namespace {

// Voxel-like data: runs of repeated 4-byte values with some noise.
std::vector<uint8_t> sampleData(size_t bytes)
{
    // Zero-filled, so when the length is not a multiple of four the last one to three bytes stay
    // 0, as the loop writes whole values only.
    std::vector<uint8_t> data(bytes);
    // The fixed start value makes the sequence, and so the bytes to be packed, the same in every
    // run.
    uint32_t x = 99;
    uint32_t value = 0;
    for (size_t i = 0; i + 4 <= bytes; i += 4) {
        // Unsigned arithmetic wraps modulo 2^32, which this generator relies on. About one step in
        // sixteen passes the test below and draws a new value; the other steps repeat the last
        // one. Passing means bits 16 to 19 of x are 0, and these are the top four of the twelve
        // bits kept, so a value stays below 256: x = 0x12305600 gives 0x56, stored as 56 00 00 00.
        x = x * 1103515245u + 12345u;
        if ((x >> 16) % 16 == 0)
            value = (x >> 8) & 0xFFF;
        qel_le::put<uint32_t>(&data[i], value);
    }
    return data;
}

void BM_ZipStreamDeflate(benchmark::State& state)
{
    const int chunk = static_cast<int>(state.range(0));
    const std::vector<uint8_t> data = sampleData(1 << 20);
    // Room for the worst case, so compress cannot run out of space even on data that does not
    // shrink.
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(data.size())));
    PairTimer t;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            qel_refptr<CMemoryStream> target(new CMemoryStream);
            qel_refptr<CZipMemoryStream> z(CZipMemoryStream::createDeflateStream(target.get()));
            // The chunk size has to divide the 1 MiB of data, since each pass hands over a full
            // chunk and a shorter rest would be read past the end. Chunks of 4 make 262,144
            // writes, chunks of 4096 make 256.
            for (size_t at = 0; at < data.size(); at += static_cast<size_t>(chunk))
                z->write(&data[at], chunk);
            // Ending the stream is timed too, because compress also finishes its stream within the
            // call.
            z->endDeflate();
            benchmark::DoNotOptimize(target->getLength());
        });
        t.ref += PairTimer::time([&] {
            // In: the space available; out: the packed size. It is therefore set anew for each
            // call.
            uLongf length = static_cast<uLongf>(packed.size());
            compress(packed.data(), &length, data.data(), static_cast<uLong>(data.size()));
            benchmark::DoNotOptimize(length);
        });
    }
    t.report(state, static_cast<double>(data.size()));
}
BENCHMARK(BM_ZipStreamDeflate)->Arg(4)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_ZipStreamInflate(benchmark::State& state)
{
    const int chunk = static_cast<int>(state.range(0));
    const std::vector<uint8_t> data = sampleData(1 << 20);
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(data.size())));
    uLongf packedLength = static_cast<uLongf>(packed.size());
    // Packed once, outside the timing, so that both sides inflate identical bytes. The vector
    // keeps its worst-case size; only the first packedLength bytes are valid.
    compress(packed.data(), &packedLength, data.data(), static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(data.size());
    PairTimer t;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            qel_refptr<CMemoryStream> source(new CMemoryStream(packed.data(), static_cast<int>(packedLength), false));
            qel_refptr<CZipMemoryStream> z(CZipMemoryStream::createInflateStream(source.get()));
            for (size_t at = 0; at < out.size(); at += static_cast<size_t>(chunk))
                z->read(&out[at], chunk);
            z->endInflate();
            benchmark::DoNotOptimize(out[out.size() - 1]);
        });
        t.ref += PairTimer::time([&] {
            // Holds the capacity of out before the call and the number of bytes unpacked after it.
            uLongf length = static_cast<uLongf>(out.size());
            uncompress(out.data(), &length, packed.data(), packedLength);
            benchmark::DoNotOptimize(length);
        });
    }
    t.report(state, static_cast<double>(data.size()));
}
BENCHMARK(BM_ZipStreamInflate)->Arg(4)->Arg(4096)->Unit(benchmark::kMillisecond);

// A package of 100 folders with 100 files of 16 bytes each, written straight
// in the package layout into the caller's private folder (a fixed name under
// the shared temporary folder would be rewritten under another run's reader).
std::string writeLargePackage(const testsupport::TempFolder& folder, std::vector<std::u16string>& paths)
{
    std::string file = folder.file("orb_bench_files.qpk");
    // The header takes 24 bytes; those not set below stay 0.
    std::vector<uint8_t> bytes(24, 0);
    qel_le::put<uint32_t>(&bytes[0], CQelArchiv::kMagic);
    qel_le::put<uint16_t>(&bytes[4], 1);
    // The counts of files and of folders must agree with the two loops below: 100 folders of 100
    // files give 10,000.
    qel_le::put<uint32_t>(&bytes[12], 10000);
    qel_le::put<uint32_t>(&bytes[16], 100);
    // Appends one record of 168 bytes; type 1 is a file, whose content follows its record
    // directly, and type 2 a folder.
    auto record = [&](int32_t type, int64_t size, int64_t id, int64_t parent, const std::u16string& name) {
        size_t at = bytes.size();
        // Growing may move the buffer, so the record is addressed by offset and not by a kept
        // pointer. The zero fill also supplies the file's content and the end of the name.
        bytes.resize(at + 168 + static_cast<size_t>(type == 1 ? size : 0), 0);
        qel_le::put<int32_t>(&bytes[at], type);
        qel_le::put<int64_t>(&bytes[at + 8], type == 1 ? size : 0);
        // This field depends on the type: a folder stores its id, a file its size again, so the id
        // passed for a file is ignored.
        qel_le::put<int64_t>(&bytes[at + 16], type == 1 ? size : id);
        qel_le::put<int64_t>(&bytes[at + 24], parent);
        // From offset 40 the record has 128 bytes left, room for 64 UTF-16 units; a longer name
        // would overrun it.
        for (size_t i = 0; i < name.size(); ++i)
            qel_le::put<uint16_t>(&bytes[at + 40 + 2 * i], name[i]);
    };
    for (int d = 0; d < 100; ++d) {
        // The tens digit becomes a letter: d = 37 gives folderD7.
        std::u16string folder = u"folder" + std::u16string(1, static_cast<char16_t>(u'A' + d / 10)) +
                                std::u16string(1, static_cast<char16_t>(u'0' + d % 10));
        // Files refer to their folder by this id; the parent -1 puts the folder at the top level.
        record(2, 0, 1000 + d, -1, folder);
        for (int f = 0; f < 100; ++f) {
            std::u16string name = u"model_" + std::u16string(1, static_cast<char16_t>(u'0' + f / 10)) +
                                  std::u16string(1, static_cast<char16_t>(u'0' + f % 10)) + u".xml";
            record(1, 16, 0, 1000 + d, name);
            paths.push_back(folder + u"/" + name);
        }
    }
    // The temporary stream is closed at the end of this statement, so the data is written out
    // before the caller opens the package.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return file;
}

void BM_PackageLookup(benchmark::State& state)
{
    std::vector<std::u16string> paths;
    // Declared before the archive and so destroyed after it.
    testsupport::TempFolder folder;
    if (folder.path().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string file = writeLargePackage(folder, paths);
    CQelArchiv pak;
    pak.open(fromUtf8(file));
    std::unordered_map<std::u16string, int> reference;
    for (size_t i = 0; i < paths.size(); ++i)
        reference.emplace(paths[i], static_cast<int>(i));
    // Visit the names in a scattered order so that no lookup repeats the last.
    std::vector<CQelString> names;
    // 7919 shares no factor with 10,000, so each path is taken exactly once: i = 1 gives entry
    // 7919, i = 2 gives 15838 % 10000 = 5838.
    for (size_t i = 0; i < paths.size(); ++i)
        names.emplace_back(paths[(i * 7919) % paths.size()].c_str(), false);
    PairTimer t;
    int64_t found = 0;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            for (const CQelString& name : names)
                found += pak.findFile(name) != nullptr;
        });
        t.ref += PairTimer::time([&] {
            // The reference's time includes building a std::u16string key for each look-up.
            for (const CQelString& name : names)
                found += reference.count(std::u16string(name.c_str(), static_cast<size_t>(name.length())));
        });
    }
    benchmark::DoNotOptimize(found);
    t.report(state, static_cast<double>(names.size()));
}
BENCHMARK(BM_PackageLookup)->Unit(benchmark::kMillisecond);

} // namespace
