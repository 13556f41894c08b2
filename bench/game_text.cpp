// Text source benchmarks, each against a reference in the same run:
//   compose  a string creator of "HP: ", an int and " %" asked for its text,
//            against a plain creator of the same pieces that reads the int
//            from the same value source and returns an owned UTF-16 string
//            (std::u16string, std::to_chars for the digits); checked in the
//            set-up to give the same text. ratio_bare (a cost unit, not an
//            aim): std::to_chars of the int between the two fixed pieces in
//            a char buffer, handing out no string, against ours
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

// The plain creator: fixed pieces and an int source, joined into a string
// the caller owns.
struct PlainCreator {
    std::u16string head, tail;
    IValue<int>* value;

    std::u16string text() const
    {
        char digits[16];
        const char* end = std::to_chars(digits, digits + sizeof digits, value->getValue(nullptr)).ptr;
        std::u16string out;
        out.reserve(head.size() + static_cast<size_t>(end - digits) + tail.size());
        out += head;
        for (const char* d = digits; d != end; ++d)
            out += char16_t(*d);
        out += tail;
        return out;
    }
};

void BM_StringCreator_vs_to_chars(benchmark::State& state)
{
    constexpr int kTexts = 1000;
    Counter hp;
    qel_refptr<StringCreator> creator(new StringCreator(nullptr));
    creator->addText(CQelString(u"HP: "));
    creator->addInt(&hp);
    creator->addText(CQelString(u" %"));
    IValue<int>* source = &hp;
    benchmark::DoNotOptimize(source);
    const PlainCreator plain{u"HP: ", u" %", source};
    char buffer[32];
    for (int v : {0, 42, -7, 2147483647, -2147483647 - 1}) {
        hp.value = v;
        const CQelString ours = creator->getValue(nullptr);
        if (toUtf8(ours) != std::string(buffer, reference(buffer, sizeof buffer, v)) ||
            std::u16string(ours.c_str(), static_cast<size_t>(ours.length())) != plain.text()) {
            state.SkipWithError("the creator's text differs from the reference");
            return;
        }
    }

    PairTimer timer;
    double bare = 0;
    size_t total = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (int i = 0; i < kTexts; ++i) {
                hp.value = i * 37 - 5000;
                total += static_cast<size_t>(creator->getValue(nullptr).length());
            }
        });
        timer.ref += PairTimer::time([&] {
            for (int i = 0; i < kTexts; ++i) {
                hp.value = i * 37 - 5000;
                total += plain.text().length();
            }
        });
        bare += PairTimer::time([&] {
            for (int i = 0; i < kTexts; ++i)
                total += reference(buffer, sizeof buffer, i * 37 - 5000);
        });
    }
    benchmark::DoNotOptimize(total);
    timer.report(state, kTexts);
    state.counters["ratio_bare"] = timer.ours > 0 ? bare / timer.ours : 0;
}
BENCHMARK(BM_StringCreator_vs_to_chars)->Unit(benchmark::kMicrosecond);

} // namespace
