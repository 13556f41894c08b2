// String benchmarks, each against a reference in the same run:
//   copies      sharing a string's text (copy, assignment, release) against
//               copies of a std::shared_ptr<std::u16string>, the standard
//               shared text with an atomic count
//   literals    making strings from literals against std::u16string
//   editing     building a path-like name by appends and a lower-case copy
//               against std::u16string
//   append char a text built one character at a time against
//               std::u16string::push_back
// Every benchmark times both sides per iteration and reports the counters
// ours_ns, ref_ns and ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <memory>
#include <string>
#include <vector>

#include "text/QelString.h"

namespace {

constexpr int kNames = 256;

// Copies every name of a list into a second list and back, then releases
// the copies: the traffic of names handed through queues and look-ups.
void BM_StringCopies_vs_shared_ptr(benchmark::State& state)
{
    std::vector<CQelString> names;
    std::vector<std::shared_ptr<std::u16string>> refNames;
    for (int i = 0; i < kNames; ++i) {
        const std::u16string text = u"textures/name" + std::u16string(static_cast<size_t>(i % 17), u'x');
        names.emplace_back(text.c_str());
        refNames.push_back(std::make_shared<std::u16string>(text));
    }
    std::vector<CQelString> copies(kNames);
    std::vector<std::shared_ptr<std::u16string>> refCopies(kNames);
    PairTimer t;
    int64_t sink = 0;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            for (int i = 0; i < kNames; ++i) {
                CQelString copy(names[static_cast<size_t>(i)]);
                copies[static_cast<size_t>(i)] = copy;
                sink += copy.length();
            }
            for (CQelString& c : copies)
                c = CQelString();
        });
        t.ref += PairTimer::time([&] {
            for (int i = 0; i < kNames; ++i) {
                std::shared_ptr<std::u16string> copy(refNames[static_cast<size_t>(i)]);
                refCopies[static_cast<size_t>(i)] = copy;
                sink += static_cast<int64_t>(copy->size());
            }
            for (auto& c : refCopies)
                c = std::make_shared<std::u16string>();
        });
    }
    benchmark::DoNotOptimize(sink);
    t.report(state, kNames);
}
BENCHMARK(BM_StringCopies_vs_shared_ptr);

void BM_StringLiterals_vs_u16string(benchmark::State& state)
{
    PairTimer t;
    int64_t sink = 0;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            for (int i = 0; i < kNames; ++i) {
                CQelString a(u"CEntityModulDescOperator");
                CQelString b = u"x";
                sink += a.length() + b.length();
            }
        });
        t.ref += PairTimer::time([&] {
            for (int i = 0; i < kNames; ++i) {
                std::u16string a(u"CEntityModulDescOperator");
                std::u16string b = u"x";
                sink += static_cast<int64_t>(a.size() + b.size());
            }
        });
    }
    benchmark::DoNotOptimize(sink);
    t.report(state, kNames);
}
BENCHMARK(BM_StringLiterals_vs_u16string);

void BM_StringEditing_vs_u16string(benchmark::State& state)
{
    PairTimer t;
    int64_t sink = 0;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            for (int i = 0; i < kNames; ++i) {
                CQelString path(u"Data");
                path.append(u'/');
                path.append(u"Textures");
                path.append(u'/');
                path.append(u"Stone_Wall.PNG");
                CQelString lower = path.lowerCaseCopy();
                sink += lower.length() + lower.c_str()[5];
            }
        });
        t.ref += PairTimer::time([&] {
            for (int i = 0; i < kNames; ++i) {
                std::u16string path(u"Data");
                path += u'/';
                path += u"Textures";
                path += u'/';
                path += u"Stone_Wall.PNG";
                std::u16string lower = path;
                for (char16_t& c : lower)
                    c = qelToLower(c);
                sink += static_cast<int64_t>(lower.size()) + lower[5];
            }
        });
    }
    benchmark::DoNotOptimize(sink);
    t.report(state, kNames);
}
BENCHMARK(BM_StringEditing_vs_u16string);

// A text built one character at a time (the argument is its length) against
// std::u16string::push_back. Every new buffer of a string has room for the
// needed length and 33 units more, so this costs a copy every 33 characters:
// quadratic in the length, where push_back doubles. Both texts must be equal.
void BM_StringAppendChar_vs_u16string_push_back(benchmark::State& state)
{
    const int length = static_cast<int>(state.range(0));
    auto unit = [](int i) { return static_cast<char16_t>(u'a' + i % 26); };
    {
        CQelString ours;
        std::u16string ref;
        for (int i = 0; i < length; ++i) {
            ours.append(unit(i));
            ref.push_back(unit(i));
        }
        if (ours.length() != length || std::u16string(ours.c_str(), static_cast<size_t>(length)) != ref) {
            state.SkipWithError("the appended text and the pushed text differ");
            return;
        }
    }
    PairTimer t;
    int64_t sink = 0;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            CQelString text;
            for (int i = 0; i < length; ++i)
                text.append(unit(i));
            sink += text.length();
        });
        t.ref += PairTimer::time([&] {
            std::u16string text;
            for (int i = 0; i < length; ++i)
                text.push_back(unit(i));
            sink += static_cast<int64_t>(text.size());
        });
    }
    benchmark::DoNotOptimize(sink);
    t.report(state, length);
}
BENCHMARK(BM_StringAppendChar_vs_u16string_push_back)->Arg(256)->Arg(4096)->Arg(65536);

} // namespace
