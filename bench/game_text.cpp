// Text source benchmarks, each against a reference in the same run:
//   compose  a string creator of "HP: ", an int and " %" asked for its text,
//            against std::to_chars of the int between the two fixed pieces in
//            a char buffer (checked in the set-up to give the same text)
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <charconv>
#include <cstring>
#include <string>

#include "core/RefPtr.h"
#include "modul/Value.h"
#include "text/StringCreator.h"
#include "text/TextConvert.h"

namespace {

using namespace QelGame;

struct Counter : IValue<int> {
    int getValue(Entity*) override { return value; }
    int value = 0;
};

// "HP: <value> %" into buffer; the length.
size_t reference(char* buffer, size_t size, int value)
{
    static constexpr char head[] = "HP: ";
    std::memcpy(buffer, head, 4);
    char* end = std::to_chars(buffer + 4, buffer + size - 2, value).ptr;
    end[0] = ' ';
    end[1] = '%';
    return static_cast<size_t>(end + 2 - buffer);
}

void BM_StringCreator_vs_to_chars(benchmark::State& state)
{
    constexpr int kTexts = 1000;
    Counter hp;
    qel_refptr<StringCreator> creator(new StringCreator(nullptr));
    creator->addText(CQelString(u"HP: "));
    creator->addInt(&hp);
    creator->addText(CQelString(u" %"));
    char buffer[32];
    for (int v : {0, 42, -7, 2147483647, -2147483647 - 1}) {
        hp.value = v;
        if (toUtf8(creator->getValue(nullptr)) != std::string(buffer, reference(buffer, sizeof buffer, v))) {
            state.SkipWithError("the creator's text differs from the reference");
            return;
        }
    }

    PairTimer timer;
    size_t total = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (int i = 0; i < kTexts; ++i) {
                hp.value = i * 37 - 5000;
                total += static_cast<size_t>(creator->getValue(nullptr).length());
            }
        });
        timer.ref += PairTimer::time([&] {
            for (int i = 0; i < kTexts; ++i)
                total += reference(buffer, sizeof buffer, i * 37 - 5000);
        });
    }
    benchmark::DoNotOptimize(total);
    timer.report(state, kTexts);
}
BENCHMARK(BM_StringCreator_vs_to_chars)->Unit(benchmark::kMicrosecond);

} // namespace
