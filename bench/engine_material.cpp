// Material records: reading 10,000 records of version 18 from memory (name,
// colours, a 4 x 4 embedded texture, parameter block, alpha test) against a
// plain copy of the same bytes. The copy is a cost unit, not a competitor: it
// decodes nothing (hence "CostUnit" in the name). Before timing, a record read
// must write back the same bytes. Reported are ours_ns, ref_ns and
// ratio = ref / ours; the ratio is the price of decoding field by field with
// every check, per byte moved.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cstring>
#include <vector>

#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "engine/Texture.h"
#include "io/MemoryStream.h"

namespace {

constexpr int kRecords = 10000;

std::vector<uint8_t> makeRecords(C3DEngine* engine)
{
    CMaterial* m = engine->createMaterial();
    m->setName(u"Cobblestone");
    m->flags = 1 | CMaterial::FlagEmbeddedPixels | CMaterial::FlagParameterBlock | CMaterial::FlagAlphaTest;
    CSimpleTexture* t = m->getOrCreateTexture(u"TEXTURE");
    t->widthTexels = t->heightTexels = 4;
    m->createTextureBitmap(t);
    qel_refptr<CMemoryStream> out = new CMemoryStream();
    for (int i = 0; i < kRecords; ++i)
        m->write(out.get(), 0, CMaterial::kNewestVersion);
    return std::vector<uint8_t>(out->getData(), out->getData() + out->getSize());
}

void BM_MaterialRecordRead_CostUnitMemcpy(benchmark::State& state)
{
    QuietLog quiet;
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    std::vector<uint8_t> bytes = makeRecords(engine.get());
    std::vector<uint8_t> copy(bytes.size());
    CMaterial* target = engine->createMaterial();
    // The read material writes back the record it was read from.
    {
        CMemoryStream in(bytes.data(), static_cast<int>(bytes.size()), false);
        const bool read = target->read(&in, 0, CMaterial::kNewestVersion) == 0;
        qel_refptr<CMemoryStream> again = new CMemoryStream();
        target->write(again.get(), 0, CMaterial::kNewestVersion);
        const size_t size = static_cast<size_t>(again->getSize());
        if (!read || size * kRecords != bytes.size() || std::memcmp(again->getData(), bytes.data(), size) != 0) {
            state.SkipWithError("the material read does not write back the record it came from");
            return;
        }
    }
    PairTimer t;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            CMemoryStream in(bytes.data(), static_cast<int>(bytes.size()), false);
            for (int i = 0; i < kRecords; ++i)
                if (target->read(&in, 0, CMaterial::kNewestVersion) != 0) {
                    state.SkipWithError("a record did not read");
                    return;
                }
            benchmark::DoNotOptimize(target->flags);
        });
        t.ref += PairTimer::time([&] {
            std::memcpy(copy.data(), bytes.data(), bytes.size());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        });
    }
    t.report(state, kRecords);
    state.counters["record_bytes"] = static_cast<double>(bytes.size()) / kRecords;
}

} // namespace

BENCHMARK(BM_MaterialRecordRead_CostUnitMemcpy)->Unit(benchmark::kMillisecond);
