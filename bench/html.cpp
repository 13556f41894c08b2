// HTML benchmarks, each against a plain reference doing the same work in
// the same run (ratio = ref / ours), checked to give the same result first:
//   parse    CHtmlParser::parse of a 200 KB page and the release of its tree
//            against a plain parser of the same dialect building a flat tree
//            (nodes in document order with parent links, texts, typed
//            attribute values; names looked up in the same vocabulary),
//            checked to hold the same nodes, texts and values. ratio_scan:
//            a one-pass tag scanner as a cost unit (it builds nothing).
//            allocs, ref_allocs = heap allocations of one parse (-1 in
//            sanitizer builds).
//   layout   one measure and one paint pass of a long page on the recording
//            canvas with the fixed test font against a plain line layout of
//            the plain tree (two passes, wrapping with cached advances,
//            blocks, list markers, rules, table columns, every piece painted
//            through the same canvas), checked to paint the same pieces in
//            the same order. ratio_sum: summing cached advances of the texts
//            as a cost unit. allocs = heap allocations of one painting
//            render (-1 in sanitizer builds).
// Every benchmark reports ours_ns, ref_ns and ratio.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <charconv>
#include <cmath>
#include <cstdint>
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

// A cost unit (ratio_scan): one pass over the text, counting every "<name"
// whose name is a tag of the vocabulary. It builds no tree, so it is no
// rival of the parser.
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

// The reference: a plain parser of the same dialect doing the same work, the
// tree in flat arrays. Nodes in document order with their parent's index
// (tag -1: a text, trimmed like the lexer's), the typed values of every
// known attribute (integers, colours, sizes with their unit, enumerated ids,
// texts) in one array; names looked up in the same vocabulary.
struct PlainProperty {
    int32_t id = 0, kind = 0, number = 0, unit = 0;
    float size = 0, r = 0, g = 0, b = 0;
    std::u16string text;
};
struct PlainNode {
    int32_t tag = -1, parent = -1;
    uint32_t firstProperty = 0, propertyCount = 0;
    std::u16string text;
};
struct PlainTree {
    std::vector<PlainNode> nodes;
    std::vector<PlainProperty> properties;
};

bool plainSpace(char16_t c) { return c == 32 || c == 13 || c == 10 || c == 7; }
bool plainNameStart(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; }
bool plainNamePart(char16_t c) { return plainNameStart(c) || (c >= u'0' && c <= u'9'); }

float plainNumber(const char16_t* c, int n)
{
    char digits[64];
    int k = 0;
    while (k < n && k < 63 && c[k] < 128) {
        digits[k] = static_cast<char>(c[k]);
        ++k;
    }
    double value = 0;
    std::from_chars(digits, digits + k, value);
    return static_cast<float>(value);
}

float plainHex(char16_t c)
{
    c = c >= u'A' && c <= u'F' ? static_cast<char16_t>(c + 32) : c;
    return c >= u'0' && c <= u'9' ? float(c - u'0') : c >= u'a' && c <= u'f' ? float(c - u'a' + 10) : 0.0f;
}

void plainValue(PlainProperty& p, const char16_t* c, int n)
{
    switch (p.kind) {
    case HtmlKindInteger: {
        int64_t v = 0;
        int i = c && n > 0 && c[0] == u'-' ? 1 : 0;
        for (; i < n && c[i] >= u'0' && c[i] <= u'9'; ++i)
            v = std::min<int64_t>(v * 10 + (c[i] - u'0'), INT32_MAX);
        p.number = static_cast<int32_t>(n > 0 && c[0] == u'-' ? -v : v);
        break;
    }
    case HtmlKindColour:
        if (n == 7 && c[0] == u'#') {
            p.r = (plainHex(c[1]) * 16 + plainHex(c[2])) / 255.0f;
            p.g = (plainHex(c[3]) * 16 + plainHex(c[4])) / 255.0f;
            p.b = (plainHex(c[5]) * 16 + plainHex(c[6])) / 255.0f;
        } else {
            const CVector3 colour = parseHtmlColor(c, n); // the rare forms through the string
            p.r = colour.x, p.g = colour.y, p.b = colour.z;
        }
        break;
    case HtmlKindSize: {
        static const struct {
            char16_t first, second;
            int32_t unit;
            double factor;
        } units[] = {
            {u'%', 0, HtmlUnitPercent, 0.01},
            {u'p', u't', HtmlUnitCentimetre, 2.54 / 72.0}, {u'p', u'c', HtmlUnitCentimetre, 12.0 * 2.54 / 72.0},
            {u'i', u'n', HtmlUnitCentimetre, 2.54},        {u'm', u'm', HtmlUnitCentimetre, 0.1},
            {u'c', u'm', HtmlUnitCentimetre, 1.0},         {u'p', u'x', HtmlUnitPixel, 1.0},
            {u'e', u'm', HtmlUnitEm, 1.0},                 {u'e', u'x', HtmlUnitEx, 1.0},
        };
        p.unit = HtmlUnitPixel;
        p.size = plainNumber(c, n);
        for (const auto& u : units) {
            int at = -1;
            for (int i = 0; i + (u.second ? 1 : 0) < n && at < 0; ++i)
                if (c[i] == u.first && (!u.second || c[i + 1] == u.second))
                    at = i;
            if (at >= 0) {
                p.unit = u.unit;
                p.size = u.unit == HtmlUnitPercent ? plainNumber(c, at) / 100.0f
                                                   : static_cast<float>(plainNumber(c, at) * u.factor);
                break;
            }
        }
        break;
    }
    case HtmlKindEnumerated:
        if (n > 0)
            p.text.assign(c, static_cast<size_t>(n));
        p.number = CHtmlSystem::get()->findValue(c, n);
        break;
    default:
        if (n > 0)
            p.text.assign(c, static_cast<size_t>(n));
        break;
    }
}

PlainTree plainParse(const CQelString& text)
{
    const char16_t* c = text.c_str();
    const int n = text.length();
    PlainTree tree;
    tree.nodes.push_back({0, -1, 0, 0, {}});
    std::vector<int32_t> open{0};
    int i = 0;
    auto skip = [&] {
        while (i < n && plainSpace(c[i]))
            ++i;
    };
    // Inside a tag: the next name, "=", quoted string or ">"; false at the
    // end or at an error (which ends the document).
    enum { Name, Equals, String, Close, Stop };
    int tokenStart = 0, tokenLength = 0;
    auto tagToken = [&]() -> int {
        skip();
        if (i >= n)
            return Stop;
        if (c[i] == u'=')
            return ++i, Equals;
        if (c[i] == u'>')
            return ++i, Close;
        if (c[i] == u'"') {
            if (i + 1 >= n)
                return Stop;
            int end = i + 1;
            while (end < n && c[end] != u'"')
                if (c[end++] <= 29)
                    return Stop;
            tokenStart = i + 1, tokenLength = end - i - 1;
            i = end < n ? end + 1 : n;
            return String;
        }
        if (plainNameStart(c[i])) {
            tokenStart = i++;
            while (i < n && plainNamePart(c[i]))
                ++i;
            tokenLength = i - tokenStart;
            return Name;
        }
        return Stop;
    };
    bool stopped = false;
    while (!open.empty() && !stopped) {
        skip();
        if (i >= n)
            break;
        if (c[i] != u'<') {
            const int start = i;
            while (i < n && c[i] != u'<')
                ++i;
            int end = i;
            while (end > start && plainSpace(c[end - 1]))
                --end;
            tree.nodes.push_back({-1, open.back(), 0, 0, std::u16string(c + start, static_cast<size_t>(end - start))});
            continue;
        }
        // The rest of a tag that is not read: its tokens up to ">".
        auto dropRest = [&](int t) {
            while (t != Close && t != Stop)
                t = tagToken();
            stopped = t == Stop;
        };
        if (i + 1 < n && c[i + 1] == u'/') {
            i += 2;
            int t = tagToken();
            if (t == Name)
                t = tagToken(); // whatever its name, the innermost element ends
            open.pop_back();
            dropRest(t);
            continue;
        }
        ++i;
        int t = tagToken();
        int32_t id = 0;
        bool hasContent = false;
        if (t != Name || !CHtmlSystem::get()->findTag(c + tokenStart, tokenLength, &id, &hasContent)) {
            dropRest(t == Name ? tagToken() : t);
            continue;
        }
        if ((t = tagToken()) == Stop) {
            stopped = true;
            continue;
        }
        const int32_t index = static_cast<int32_t>(tree.nodes.size());
        tree.nodes.push_back({id, open.back(), static_cast<uint32_t>(tree.properties.size()), 0, {}});
        for (;;) {
            if (t == Close) {
                if (hasContent)
                    open.push_back(index);
                break;
            }
            if (t == Stop) {
                stopped = true;
                break;
            }
            if (t != Name) {
                t = tagToken();
                continue;
            }
            int32_t kind = 0, attribute = 0;
            const bool known = CHtmlSystem::get()->findAttribute(c + tokenStart, tokenLength, &kind, &attribute);
            if ((t = tagToken()) == Stop)
                continue;
            const char16_t* value = nullptr;
            int valueLength = 0;
            const bool quoted = t == Equals;
            if (quoted) {
                if ((t = tagToken()) != String)
                    continue; // the attribute is dropped; the token is read again
                value = c + tokenStart, valueLength = tokenLength;
            }
            if (known && kind != HtmlKindStyleSheet) {
                PlainProperty& p = tree.properties.emplace_back();
                p.id = attribute, p.kind = kind;
                plainValue(p, value, valueLength);
                ++tree.nodes[static_cast<size_t>(index)].propertyCount;
            }
            if (quoted)
                t = tagToken();
        }
    }
    return tree;
}

std::u16string view(const CQelString& text) { return std::u16string(text.c_str(), static_cast<size_t>(text.length())); }

bool sameProperty(const CHtmlProperty* ours, const PlainProperty& p)
{
    if (ours->id != p.id)
        return false;
    if (auto* v = dynamic_cast<const CHtmlIntProperty*>(ours))
        return v->value == p.number;
    if (auto* v = dynamic_cast<const CHtmlColorProperty*>(ours))
        return v->colour.x == p.r && v->colour.y == p.g && v->colour.z == p.b;
    if (auto* v = dynamic_cast<const CHtmlSizeProperty*>(ours))
        return v->value == p.size && v->unit == p.unit;
    if (auto* v = dynamic_cast<const CHtmlEnumProperty*>(ours))
        return v->value == p.number && view(v->text) == p.text;
    if (auto* v = dynamic_cast<const CHtmlStringProperty*>(ours))
        return view(v->text) == p.text;
    return false;
}

// Whether the plain tree holds what ours holds below tag (plain node index):
// the same nodes in document order under the same parents, the same
// properties with the same values. next walks the plain nodes.
bool sameTree(const CHtmlTag* tag, int32_t index, const PlainTree& plain, size_t& next)
{
    for (const auto& child : tag->children) {
        if (next >= plain.nodes.size())
            return false;
        const PlainNode& node = plain.nodes[next];
        const int32_t at = static_cast<int32_t>(next++);
        if (node.parent != index)
            return false;
        if (const CHtmlText* run = child->asText()) {
            if (node.tag != -1 || node.text != view(run->text))
                return false;
            continue;
        }
        const CHtmlTag* inner = child->asTag();
        if (!inner || node.tag != inner->id || node.propertyCount != inner->properties.size())
            return false;
        for (uint32_t k = 0; k < node.propertyCount; ++k)
            if (!sameProperty(inner->properties[k].get(), plain.properties[node.firstProperty + k]))
                return false;
        if (!sameTree(inner, at, plain, next))
            return false;
    }
    return true;
}

void BM_HtmlParse(benchmark::State& state)
{
    const CQelString text = fromUtf8(helpPage(200 * 1024));
    qel_refptr<CHtmlParser> parser = new CHtmlParser();
    {
        qel_refptr<CHtmlTag> root = parser->parse(text);
        const PlainTree plain = plainParse(text);
        size_t next = 1;
        if (!sameTree(root.get(), 0, plain, next) || next != plain.nodes.size()) {
            state.SkipWithError("the parser and the plain parser build different trees");
            return;
        }
        if (countTags(root.get()) != scanTags(text)) {
            state.SkipWithError("the parser and the scanner find different tags");
            return;
        }
    }
    PairTimer timer;
    double scan = 0;
    long perParse = 0, refPerParse = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            testsupport::startAllocationCount();
            qel_refptr<CHtmlTag> root = parser->parse(text);
            const long counted = testsupport::stopAllocationCount();
            perParse = testsupport::allocationCountAvailable() ? counted : -1;
            benchmark::DoNotOptimize(root.get());
        });
        timer.ref += PairTimer::time([&] {
            testsupport::startAllocationCount();
            PlainTree tree = plainParse(text);
            const long counted = testsupport::stopAllocationCount();
            refPerParse = testsupport::allocationCountAvailable() ? counted : -1;
            benchmark::DoNotOptimize(tree.nodes.data());
        });
        scan += PairTimer::time([&] { benchmark::DoNotOptimize(scanTags(text)); });
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.length() * 2);
    timer.report(state, 1);
    state.counters["ratio_scan"] = timer.ours > 0 ? scan / timer.ours : 0;
    state.counters["allocs"] = double(perParse);
    state.counters["ref_allocs"] = double(refPerParse);
}
BENCHMARK(BM_HtmlParse)->Unit(benchmark::kMillisecond);

// The layout reference: a plain line layout of the plain tree doing the
// same work on the same canvas: a measuring pass and a painting pass, each
// text cut after every space and wrapped to the width with cached advances
// of the font in force (bold, italic, size of "font"), lines ended by the
// blocks (paragraphs, list items, rules, rows, cells, breaks), list items
// indented with their disc painted, rules painted as lines, table cells laid
// out in their column widths; each piece painted through the canvas with the
// font's size, weight, slant and colour set. It is checked to paint the same
// pieces in the same order as ours.
struct PlainLayout {
    testsupport::RecordingCanvas* canvas;
    // Advances of the first 128 code units by font (size, bold, italic).
    struct Advances {
        float size;
        bool bold, italic;
        float width[128];
    };
    std::vector<Advances> fonts;
    struct Style {
        float size = 12.0f;
        bool bold = false, italic = false;
        CVector3 colour{0, 0, 0};
    };

    const Advances& advancesOf(const Style& style)
    {
        for (const Advances& a : fonts)
            if (a.size == style.size && a.bold == style.bold && a.italic == style.italic)
                return a;
        Advances& a = fonts.emplace_back();
        a.size = style.size, a.bold = style.bold, a.italic = style.italic;
        CQelFont* font = canvas->Font();
        font->setSize(style.size);
        font->setBold(style.bold);
        font->setItalic(style.italic);
        for (int c = 0; c < 128; ++c)
            a.width[c] = canvas->charWidth(static_cast<char16_t>(c));
        return a;
    }

    float run(const PlainTree& tree, float width, bool paint)
    {
        // Children lists of the flat tree (first child, next sibling).
        const size_t n = tree.nodes.size();
        std::vector<int32_t> first(n, -1), next(n, -1), last(n, -1);
        for (size_t k = 1; k < n; ++k) {
            const int32_t parent = tree.nodes[k].parent;
            if (last[static_cast<size_t>(parent)] < 0)
                first[static_cast<size_t>(parent)] = static_cast<int32_t>(k);
            else
                next[static_cast<size_t>(last[static_cast<size_t>(parent)])] = static_cast<int32_t>(k);
            last[static_cast<size_t>(parent)] = static_cast<int32_t>(k);
        }
        const float lineHeight = canvas->TextHeight();
        float y = 0;
        layoutBlock(tree, first, next, 0, Style{}, 0.0f, width, y, lineHeight, paint);
        return y;
    }

    void layoutBlock(const PlainTree& tree, const std::vector<int32_t>& first, const std::vector<int32_t>& next,
                     int32_t node, Style style, float left, float right, float& y, float lineHeight, bool paint)
    {
        float x = left;
        bool content = false;
        auto endLine = [&] {
            if (content)
                y += lineHeight;
            x = left;
            content = false;
        };
        struct Frame {
            int32_t child;
            Style style;
        };
        std::vector<Frame> frames{{first[static_cast<size_t>(node)], style}};
        while (!frames.empty()) {
            const int32_t k = frames.back().child;
            if (k < 0) {
                frames.pop_back();
                continue;
            }
            const Style current = frames.back().style;
            frames.back().child = next[static_cast<size_t>(k)];
            const PlainNode& item = tree.nodes[static_cast<size_t>(k)];
            if (item.tag == -1) {
                const Advances& a = advancesOf(current);
                if (paint) {
                    CQelFont* font = canvas->Font();
                    font->setSize(current.size);
                    font->setBold(current.bold);
                    font->setItalic(current.italic);
                    font->setColor(current.colour);
                }
                const char16_t* c = item.text.data();
                const int count = static_cast<int>(item.text.size());
                int start = 0;
                float pending = 0;
                for (int i = 0; i <= count; ++i) {
                    if (i < count && c[i] != u' ') {
                        pending += c[i] < 128 ? a.width[c[i]] : canvas->charWidth(c[i]);
                        continue;
                    }
                    const int end = i < count ? i + 1 : count;
                    if (end == start)
                        break;
                    if (x + pending >= right && x > left)
                        endLine();
                    if (paint)
                        canvas->textOutChars(x, y, c + start, end - start);
                    x += pending + (i < count ? a.width[u' '] : 0.0f);
                    content = true;
                    pending = 0;
                    start = i + 1;
                }
                continue;
            }
            Style inner = current;
            switch (item.tag) {
            case 10: inner.bold = true; break;   // b
            case 11: inner.italic = true; break; // i
            case 4:                              // font
                for (uint32_t p = 0; p < item.propertyCount; ++p) {
                    const PlainProperty& property = tree.properties[item.firstProperty + p];
                    if (property.kind == HtmlKindSize && property.id == 4)
                        inner.size = property.size;
                    else if (property.kind == HtmlKindColour && property.id == 5)
                        inner.colour = CVector3(property.r, property.g, property.b);
                }
                break;
            case 3: endLine(); break; // br
            case 7:                   // hr: a rule, then its content
                endLine();
                if (paint)
                    canvas->Line(left, y + lineHeight / 2, right, y + lineHeight / 2);
                y += lineHeight;
                break;
            case 17: // li: its marker, then its content indented
                endLine();
                if (paint)
                    canvas->EllipseFill(left + 1, y + lineHeight / 4, left + 1 + lineHeight / 2, y + lineHeight * 3 / 4,
                                        DrawInfo());
                layoutBlock(tree, first, next, k, inner, left + 20, right, y, lineHeight, paint);
                continue;
            case 52: // table: rows of cells in the column widths
                endLine();
                layoutTable(tree, first, next, k, inner, left, y, lineHeight, paint);
                continue;
            case 18: // p
            case 16: // ul
                endLine();
                layoutBlock(tree, first, next, k, inner, left, right, y, lineHeight, paint);
                continue;
            default: break;
            }
            frames.push_back({first[static_cast<size_t>(k)], inner});
        }
        endLine();
    }

    void layoutTable(const PlainTree& tree, const std::vector<int32_t>& first, const std::vector<int32_t>& next,
                     int32_t table, const Style& style, float left, float& y, float lineHeight, bool paint)
    {
        std::vector<float> widths;
        for (int32_t k = first[static_cast<size_t>(table)]; k >= 0; k = next[static_cast<size_t>(k)])
            if (tree.nodes[static_cast<size_t>(k)].tag == 56) // colgroup
                for (int32_t col = first[static_cast<size_t>(k)]; col >= 0; col = next[static_cast<size_t>(col)])
                    for (uint32_t p = 0; p < tree.nodes[static_cast<size_t>(col)].propertyCount; ++p)
                        if (tree.properties[tree.nodes[static_cast<size_t>(col)].firstProperty + p].id == 8)
                            widths.push_back(tree.properties[tree.nodes[static_cast<size_t>(col)].firstProperty + p].size);
        for (int32_t row = first[static_cast<size_t>(table)]; row >= 0; row = next[static_cast<size_t>(row)]) {
            if (tree.nodes[static_cast<size_t>(row)].tag != 53) // tr
                continue;
            float x = left, bottom = y;
            size_t column = 0;
            for (int32_t cell = first[static_cast<size_t>(row)]; cell >= 0 && column < widths.size();
                 cell = next[static_cast<size_t>(cell)]) {
                if (tree.nodes[static_cast<size_t>(cell)].tag != 55) // td
                    continue;
                float cellY = y;
                layoutBlock(tree, first, next, cell, style, x, x + widths[column], cellY, lineHeight, paint);
                bottom = std::max(bottom, cellY);
                x += widths[column++];
            }
            y = bottom;
        }
    }
};

void BM_HtmlLayout(benchmark::State& state)
{
    testsupport::FixedTestFontInstall font;
    testsupport::RecordingCanvas canvas;
    qel_refptr<CHtmlParser> parser = new CHtmlParser();
    const CQelString page = fromUtf8(helpPage(64 * 1024));
    qel_refptr<CHtmlTag> root = parser->parse(page);
    const PlainTree plain = plainParse(page);
    qel_refptr<CHtmlPageRenderer> renderer = new CHtmlPageRenderer();
    auto base = [&] {
        canvas.Font()->setName(CQelString(testsupport::kFixedTestFontName));
        canvas.Font()->setSize(12.0f);
        canvas.Font()->setBold(false);
        canvas.Font()->setItalic(false);
        canvas.Font()->setColor(CVector3(0, 0, 0));
        canvas.Font()->style().fitPixelSize = true;
    };
    // The measuring pass and the painting pass; the allocations of the
    // painting one in *allocations when it is given.
    auto ours = [&](long* allocations = nullptr) {
        base();
        renderer->setPaint(false);
        benchmark::DoNotOptimize(renderer->renderHeight(&canvas, root.get(), 600.0f, CMatrix(), CVector4(1, 1, 1, 1),
                                                        CVector4(0, 0, 0, 1)));
        base();
        renderer->setPaint(true);
        if (allocations)
            testsupport::startAllocationCount();
        const int32_t height = renderer->renderHeight(&canvas, root.get(), 600.0f, CMatrix(), CVector4(1, 1, 1, 1),
                                                      CVector4(0, 0, 0, 1));
        if (allocations) {
            const long counted = testsupport::stopAllocationCount();
            *allocations = testsupport::allocationCountAvailable() ? counted : -1;
        }
        return height;
    };
    PlainLayout reference{&canvas, {}};
    auto plainRender = [&] {
        base();
        benchmark::DoNotOptimize(reference.run(plain, 600.0f, false));
        base();
        return reference.run(plain, 600.0f, true);
    };
    // Both paint the same pieces in the same order.
    auto pieces = [&] {
        std::vector<std::string> out;
        for (const testsupport::Record& r : canvas.journal().all(testsupport::Record::Text))
            out.push_back(r.text);
        canvas.clearJournal();
        return out;
    };
    canvas.clearJournal();
    ours();
    const std::vector<std::string> ourPieces = pieces();
    plainRender();
    if (ourPieces.empty() || pieces() != ourPieces) {
        state.SkipWithError("the renderer and the plain layout paint different pieces");
        return;
    }

    // The cost unit of before (ratio_sum): summing cached advances of the
    // page's texts, no lines, nothing painted.
    base();
    float advances[128];
    for (int c = 0; c < 128; ++c)
        advances[c] = canvas.charWidth(static_cast<char16_t>(c));
    auto sumAdvances = [&] {
        double sum = 0;
        for (const PlainNode& node : plain.nodes)
            for (char16_t c : node.text)
                sum += c < 128 ? advances[c] : canvas.charWidth(c);
        return sum;
    };

    PairTimer timer;
    double sum = 0;
    long perRender = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { benchmark::DoNotOptimize(ours(&perRender)); });
        canvas.clearJournal();
        timer.ref += PairTimer::time([&] { benchmark::DoNotOptimize(plainRender()); });
        canvas.clearJournal();
        sum += PairTimer::time([&] { benchmark::DoNotOptimize(sumAdvances()); });
    }
    state.counters["allocs"] = double(perRender);
    timer.report(state, 1);
    state.counters["ratio_sum"] = timer.ours > 0 ? sum / timer.ours : 0;
}
BENCHMARK(BM_HtmlLayout)->Unit(benchmark::kMillisecond);

} // namespace
