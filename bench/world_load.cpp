// World file reading: a map of 2,000 materials loaded through
// CWorld::loadFile (materials matched by linear searches over the engine's
// list, as the file format's merging rules are written) against the same
// records read and matched through a hashed code index; and the chunk loop
// over a map of many chunks against one raw read of the same bytes.
// The chunk loop's reference (one raw read) decodes nothing: a cost unit, not
// a competitor, hence "CostUnit" in its name.
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchSupport.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "io/MemoryStream.h"
#include "scenegraph/Group.h"
#include "scenegraph/World.h"
#include "text/TextConvert.h"

namespace {

// Appends one chunk to out: a 16-byte head of tag, two zero bytes and body length, then the body.
// The tag may have at most 10 characters, since strlen(tag) bytes go into a 10-byte field with no
// check.
void chunk(std::vector<uint8_t>& out, const char* tag, const std::vector<uint8_t>& body)
{
    char t[10];
    // Shorter tags are padded with spaces and no terminator is stored, so "MATERIAL" takes two
    // spaces and "GAMEHDRQEL" fills the field.
    std::memset(t, ' ', 10);
    std::memcpy(t, tag, std::strlen(tag));
    out.insert(out.end(), t, t + 10);
    out.push_back(0);
    out.push_back(0);
    const auto n = static_cast<uint32_t>(body.size());
    // The length goes out low byte first whatever the host's byte order; a body of 1024 bytes
    // gives 00 04 00 00. It leaves out the 16 bytes of the head.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
}

// Always 196 bytes long, 16 of chunk head and 180 of block; hashedLoad's fixed seek depends on
// that size.
std::vector<uint8_t> header()
{
    std::vector<uint8_t> out, block(180, 0);
    block[50] = 1;
    block[51] = 17;
    chunk(out, "GAMEHDRQEL", block);
    return out;
}

// Builds the file in memory through the engine's own CMaterial::write, so that both loaders parse
// real records. The names m0, m1 and so on are distinct.
std::vector<uint8_t> materialMap(int count)
{
    qel_refptr<C3DEngine> source = new C3DEngine(nullptr);
    qel_refptr<CMemoryStream> s = new CMemoryStream();
    s->writeInt(count);
    const uint8_t zeros[12] = {};
    s->write(zeros, 12);
    for (int i = 0; i < count; ++i) {
        CMaterial* m = source->createMaterial();
        m->setName(CQelString(u"m") + fromUtf8(std::to_string(i)));
        // The arguments 0 and 18 must match those of the read in hashedLoad, or the records would
        // be parsed differently from how they were written.
        m->write(s.get(), 0, 18);
    }
    std::vector<uint8_t> file = header();
    chunk(file, "MATERIAL", std::vector<uint8_t>(s->getData(), s->getData() + s->getSize()));
    return file;
}

struct CodeHash {
    size_t operator()(const SCode& c) const
    {
        uint8_t b[16];
        c.toBytes(b);
        uint64_t lo, hi;
        std::memcpy(&lo, b, 8);
        std::memcpy(&hi, b + 8, 8);
        // The product is taken before the xor, so both 8-byte halves of the code enter the hash.
        return static_cast<size_t>(lo * 0x9E3779B97F4A7C15ull ^ hi);
    }
};
struct CodeEqual {
    bool operator()(const SCode& a, const SCode& b) const { return a == b; }
};

// The same records read and matched through a hashed index of codes and names.
void hashedLoad(const std::vector<uint8_t>& file, C3DEngine* engine)
{
    CMemoryStream in(const_cast<uint8_t*>(file.data()), static_cast<int>(file.size()), false);
    // Skips the 196-byte header and the material chunk's 16-byte head, landing on the count at
    // offset 212; after the 12 bytes skipped below, the records start at 228.
    in.seek(196 + 16, CStream::SeekSet);
    int32_t count = 0;
    in.read(&count, 4);
    in.seek(12, CStream::SeekCur);
    std::unordered_map<SCode, CMaterial*, CodeHash, CodeEqual> byCode;
    std::unordered_map<std::u16string, CMaterial*> byName;
    for (int i = 0; i < count; ++i) {
        CMaterial* m = engine->createMaterial();
        m->read(&in, 0, 18);
        auto [it, fresh] = byCode.emplace(m->getId(), m);
        // A repeated code whose name is already indexed adds nothing to the maps; with a new name
        // the material gets a fresh code and is indexed by that name.
        if (!fresh) {
            auto named = byName.find(std::u16string(m->getName().c_str()));
            if (named != byName.end())
                continue;
            m->setId(createCode());
        }
        byName.emplace(std::u16string(m->getName().c_str()), m);
    }
}

void BM_World_2000Materials_LinearVsHashed(benchmark::State& state)
{
    QuietLog quiet;
    const std::vector<uint8_t> file = materialMap(2000);
    PairTimer t;
    for (auto _ : state) {
        // Loading fills the engine's material list, so each pass and each side gets a new engine,
        // made outside the timed calls; a reused one would make the searches longer every time.
        qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
        CWorld world(engine.get(), nullptr);
        qel_refptr<CMemoryStream> in = new CMemoryStream(const_cast<uint8_t*>(file.data()), static_cast<int>(file.size()), false);
        t.ours += PairTimer::time([&] { world.loadFile(in.get(), nullptr, 0x2); });
        qel_refptr<C3DEngine> other = new C3DEngine(nullptr);
        t.ref += PairTimer::time([&] { hashedLoad(file, other.get()); });
        benchmark::DoNotOptimize(engine->getMaterialCount());
    }
    t.report(state, 2000);
}
BENCHMARK(BM_World_2000Materials_LinearVsHashed)->Unit(benchmark::kMillisecond);

void BM_World_ChunkLoop_CostUnitRawRead(benchmark::State& state)
{
    QuietLog quiet;
    std::vector<uint8_t> file = header();
    // Each chunk takes 1040 bytes with its head, so the file has 196 + 4000 * 1040 = 4,160,196
    // bytes, under two alternating tags.
    for (int i = 0; i < 4000; ++i)
        chunk(file, i % 2 ? "SOUNDDATA" : "OTHERDATA", std::vector<uint8_t>(1024, static_cast<uint8_t>(i)));
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    // Declared after the engine it points to, so it is destroyed first. Both serve every pass;
    // only the streams are made anew, to start reading at offset 0.
    CWorld world(engine.get(), nullptr);
    std::vector<uint8_t> sink(file.size());
    PairTimer t;
    for (auto _ : state) {
        qel_refptr<CMemoryStream> in = new CMemoryStream(file.data(), static_cast<int>(file.size()), false);
        t.ours += PairTimer::time([&] { world.loadFile(in.get(), nullptr, 0); });
        qel_refptr<CMemoryStream> raw = new CMemoryStream(file.data(), static_cast<int>(file.size()), false);
        t.ref += PairTimer::time([&] { raw->read(sink.data(), static_cast<int>(sink.size())); });
        benchmark::DoNotOptimize(sink.data());
    }
    // The count here is bytes, not chunks, unlike the material benchmark, which counts records.
    t.report(state, static_cast<double>(file.size()));
}
BENCHMARK(BM_World_ChunkLoop_CostUnitRawRead)->Unit(benchmark::kMicrosecond);

} // namespace
