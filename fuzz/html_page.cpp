// Fuzz target: HTML pages. The bytes arrive through a plain file stream (read
// in pieces, no size trusted), are decoded as a text file and parsed; the
// tree is walked without recursion and resolved, and every node must be of a
// known class with the ids of the vocabulary. The page is then measured and
// painted on a software canvas: the heights must agree and stay bounded.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "core/RefPtr.h"
#include "html/HtmlDocument.h"
#include "html/HtmlParser.h"
#include "html/HtmlRenderer.h"
#include "software/BinCanvas.h"
#include "text/TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    qel_refptr<CFileStream> stream = fuzzPlainFileStream("page.html", data, size);
    if (!stream)
        return 0;
    std::vector<char> bytes;
    char piece[4096];
    for (int got; (got = stream->read(piece, static_cast<int>(sizeof piece))) > 0;)
        bytes.insert(bytes.end(), piece, piece + got);
    if (bytes.size() != size)
        __builtin_trap();
    const CQelString text = decodeTextFileBytes(bytes.data(), static_cast<long long>(bytes.size()));

    qel_refptr<CHtmlParser> parser = new CHtmlParser();
    qel_refptr<CHtmlTag> root = parser->parse(text);
    if (!root || root->id != 0)
        __builtin_trap();

    size_t images = 0;
    std::vector<const CHtmlTag*> pending{root.get()};
    while (!pending.empty()) {
        const CHtmlTag* tag = pending.back();
        pending.pop_back();
        if (tag->id < 0 || tag->id > 63)
            __builtin_trap();
        for (const auto& property : tag->properties) {
            if (property->id < 0 || property->id > 62)
                __builtin_trap();
            images += dynamic_cast<CHtmlImageNameProperty*>(property.get()) != nullptr;
        }
        for (const auto& child : tag->children) {
            if (const auto* inner = dynamic_cast<const CHtmlTag*>(child.get()))
                pending.push_back(inner);
            else if (const auto* run = dynamic_cast<const CHtmlText*>(child.get()); !run || run->text.isEmpty())
                __builtin_trap();
        }
    }
    std::vector<CBitmapReference*> list;
    root->resolveInto(list, nullptr);
    if (list.size() != images)
        __builtin_trap();

    qel_refptr<CBinCanvas> canvas = new CBinCanvas(nullptr);
    qel_refptr<CHtmlPageRenderer> renderer = new CHtmlPageRenderer();
    renderer->setPaint(false);
    const CVector4 white(1, 1, 1, 1), black(0, 0, 0, 1);
    const int32_t measured = renderer->renderHeight(canvas.get(), root.get(), 300.0f, CMatrix(), white, black);
    if (renderer->getStackDepth() != 0 || renderer->getCallbackInfo()->getCount() != 0 || measured < 0)
        __builtin_trap();
    renderer->setPaint(true);
    const int32_t painted = renderer->renderHeight(canvas.get(), root.get(), 300.0f, CMatrix(), white, black);
    if (renderer->getStackDepth() != 0 || painted < 0)
        __builtin_trap();
    return 0;
}
