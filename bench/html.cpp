// HTML benchmarks, each against a reference in the same run:
//   parse    CHtmlParser::parse of a 200 KB page (tree with typed
//            properties) against a plain one-pass tag scanner that finds
//            the same tags (names looked up in the same vocabulary); the
//            two are checked to find the same number of tags first.
//   layout   one measure and one paint pass of a long page on the recording
//            canvas with the fixed test font against summing cached glyph
//            advances of the same text (checked to give the width the canvas
//            measures). allocs = heap allocations of one render (-1 in
//            sanitizer builds).
// Every benchmark reports ours_ns, ref_ns and ratio = ref / ours.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cmath>
#include <string>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "core/AllocationCount.h"
#include "core/RefPtr.h"
#include "font/FixedTestFont.h"
#include "font/QelFont.h"
#include "html/HtmlDocument.h"
#include "html/HtmlRenderer.h"
#include "html/HtmlSystem.h"
#include "text/TextConvert.h"

namespace {

// A help page of about the given size: paragraphs with bold and coloured
// words, lists and a small table.
std::string helpPage(size_t bytes)
{
    std::string page = "<html><body>";
    for (int k = 0; page.size() < bytes; ++k) {
        page += "<p align=\"left\">Paragraph " + std::to_string(k) +
                " tells how to <b>build</b> and <font color=\"#ff8000\" size=\"14px\">dig</font> "
                "through the ground, with <i>tools</i> of the inventory.</p>";
        if (k % 10 == 0)
            page += "<ul><li>first point</li><li>second point</li></ul><hr>";
        if (k % 50 == 0)
            page += "<table><colgroup><col width=\"100\"><col width=\"80\"></colgroup>"
                    "<tr><td>key</td><td>value</td></tr></table>";
    }
    return page + "</body></html>";
}

int countTags(const CHtmlTag* root)
{
    int n = 0;
    std::vector<const CHtmlTag*> pending{root};
    while (!pending.empty()) {
        const CHtmlTag* tag = pending.back();
        pending.pop_back();
        for (const auto& child : tag->children)
            if (auto* inner = dynamic_cast<const CHtmlTag*>(child.get())) {
                ++n;
                pending.push_back(inner);
            }
    }
    return n;
}

// The reference: one pass over the text, counting every "<name" whose name
// is a tag of the vocabulary.
int scanTags(const CQelString& text)
{
    const char16_t* c = text.c_str();
    const int n = text.length();
    int tags = 0;
    CQelString name;
    for (int i = 0; i < n; ++i) {
        if (c[i] != u'<' || i + 1 >= n || c[i + 1] == u'/')
            continue;
        int end = i + 1;
        while (end < n && ((c[end] >= u'a' && c[end] <= u'z') || (c[end] >= u'A' && c[end] <= u'Z') ||
                           (c[end] >= u'0' && c[end] <= u'9')))
            ++end;
        text.copySubstring(name, i + 1, end - i - 1);
        tags += CHtmlSystem::get()->findTag(name, nullptr, nullptr, nullptr) ? 1 : 0;
        i = end - 1;
    }
    return tags;
}

void BM_HtmlParse(benchmark::State& state)
{
    const CQelString text = fromUtf8(helpPage(200 * 1024));
    qel_refptr<CHtmlParser> parser = new CHtmlParser();
    {
        qel_refptr<CHtmlTag> root = parser->parse(text);
        if (countTags(root.get()) != scanTags(text)) {
            state.SkipWithError("the parser and the scanner find different tags");
            return;
        }
    }
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            qel_refptr<CHtmlTag> root = parser->parse(text);
            benchmark::DoNotOptimize(root.get());
        });
        timer.ref += PairTimer::time([&] { benchmark::DoNotOptimize(scanTags(text)); });
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.length() * 2);
    timer.report(state, 1);
}
BENCHMARK(BM_HtmlParse)->Unit(benchmark::kMillisecond);

void BM_HtmlLayout(benchmark::State& state)
{
    testsupport::FixedTestFontInstall font;
    testsupport::RecordingCanvas canvas;
    qel_refptr<CHtmlParser> parser = new CHtmlParser();
    qel_refptr<CHtmlTag> root = parser->parse(fromUtf8(helpPage(64 * 1024)));
    qel_refptr<CHtmlPageRenderer> renderer = new CHtmlPageRenderer();
    auto base = [&] {
        canvas.Font()->setName(CQelString(testsupport::kFixedTestFontName));
        canvas.Font()->setSize(12.0f);
        canvas.Font()->style().fitPixelSize = true;
    };
    // The texts of the page, for the reference.
    std::vector<CQelString> texts;
    std::vector<const CHtmlTag*> pending{root.get()};
    while (!pending.empty()) {
        const CHtmlTag* tag = pending.back();
        pending.pop_back();
        for (const auto& child : tag->children) {
            if (auto* inner = dynamic_cast<const CHtmlTag*>(child.get()))
                pending.push_back(inner);
            else if (auto* run = dynamic_cast<const CHtmlText*>(child.get()))
                texts.push_back(run->text);
        }
    }
    base();
    float advances[128];
    for (int c = 0; c < 128; ++c)
        advances[c] = canvas.charWidth(static_cast<char16_t>(c));
    auto sumAdvances = [&] {
        double sum = 0;
        for (const CQelString& text : texts)
            for (int i = 0; i < text.length(); ++i) {
                const char16_t c = *text.at(i);
                sum += c < 128 ? advances[c] : canvas.charWidth(c);
            }
        return sum;
    };
    double measured = 0;
    for (const CQelString& text : texts)
        measured += canvas.TextWidth(text);
    if (std::abs(measured - sumAdvances()) > 1e-3 * measured) {
        state.SkipWithError("the cached advances do not give the measured width");
        return;
    }
    PairTimer timer;
    long perRender = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            base();
            renderer->setPaint(false);
            benchmark::DoNotOptimize(renderer->renderHeight(&canvas, root.get(), 600.0f, CMatrix(),
                                                            CVector4(1, 1, 1, 1), CVector4(0, 0, 0, 1)));
            base();
            renderer->setPaint(true);
            testsupport::startAllocationCount();
            benchmark::DoNotOptimize(renderer->renderHeight(&canvas, root.get(), 600.0f, CMatrix(),
                                                            CVector4(1, 1, 1, 1), CVector4(0, 0, 0, 1)));
            const long counted = testsupport::stopAllocationCount();
            perRender = testsupport::allocationCountAvailable() ? counted : -1;
        });
        canvas.clearJournal();
        timer.ref += PairTimer::time([&] { benchmark::DoNotOptimize(sumAdvances()); });
    }
    state.counters["allocs"] = double(perRender);
    timer.report(state, 1);
}
BENCHMARK(BM_HtmlLayout)->Unit(benchmark::kMillisecond);

} // namespace
