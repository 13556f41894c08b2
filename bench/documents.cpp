// Document benchmarks, each against a reference in the same run:
//   XML load        CXMLDocument::loadFromText of a 10 MB XML document
//                   (parse plus our node tree with UTF-16 names) against
//                   TinyXML's parse of the same text alone
//   binary vs XML   one node graph saved to and loaded from memory as a
//                   binary node document (ours) against the same graph as
//                   XML text (reference)
// Every benchmark reports ours_ns, ref_ns and ratio = ref / ours.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <tinyxml.h>

#include <string>

#include "core/RefPtr.h"
#include "io/BinaryDocument.h"
#include "io/MemoryStream.h"
#include "io/XmlDocument.h"

namespace {

// A graph like an archived object tree: objects with codes, values and
// reference lists, nested four deep.
void fillGraph(CXNode* node, int depth, int fanout, int& serial)
{
    const uint8_t tail[8] = {'b', 'e', 'n', 'c', 'h', 0, 0, 1};
    node->setPropCode(u"qelreserved_typecode", SCode(4711, 0, 0, tail));
    node->setPropCode(u"qelreserved_objectcode", SCode(++serial, 0, 0, tail));
    node->setPropInt(u"value", serial * 7);
    node->setPropFloat(u"weight", static_cast<float>(serial) * 0.25f);
    node->setPropString(u"name", u"Entit\u00e4t mit Namen");
    node->setPropVector(u"position", CVector3(1.5f, -2.0f, static_cast<float>(serial)));
    if (depth == 0)
        return;
    CXNode* list = node->addNode(u"children");
    list->setPropInt(u"qelreserved_count", fanout);
    for (int i = 0; i < fanout; ++i) {
        CXNode* child = list->addNode(u"child");
        child->setPropBool(u"qelreserved_isreference", false);
        fillGraph(child, depth - 1, fanout, serial);
    }
}

const std::string& bigXml()
{
    static const std::string text = [] {
        qel_refptr<CXMLDocument> doc(new CXMLDocument());
        int serial = 0;
        // 1 + 12 + 144 + 1728 + 20736 objects: about 10 MB of XML.
        fillGraph(doc->getRoot(), 4, 12, serial);
        std::string t = doc->saveToText();
        while (t.size() < 10u * 1000 * 1000) {
            fillGraph(doc->getRoot()->addNode(u"more"), 3, 12, serial);
            t = doc->saveToText();
        }
        return t;
    }();
    return text;
}

void BM_XmlLoadAgainstTinyXmlParse(benchmark::State& state)
{
    QuietLog quiet;
    const std::string& text = bigXml();
    PairTimer t;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            qel_refptr<CXMLDocument> doc(new CXMLDocument());
            if (doc->loadFromText(text) != 0)
                state.SkipWithError("load failed");
            benchmark::DoNotOptimize(doc->getRoot()->getChildCount());
        });
        t.ref += PairTimer::time([&] {
            TiXmlDocument doc;
            doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
            if (doc.Error())
                state.SkipWithError("parse failed");
            benchmark::DoNotOptimize(doc.RootElement());
        });
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    t.report(state, 1);
}
BENCHMARK(BM_XmlLoadAgainstTinyXmlParse)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BinaryAgainstXmlSameGraph(benchmark::State& state)
{
    QuietLog quiet;
    const int depth = static_cast<int>(state.range(0));
    qel_refptr<CXQelDocument> binary(new CXQelDocument());
    qel_refptr<CXMLDocument> xml(new CXMLDocument());
    int serial = 0;
    fillGraph(binary->getRoot(), depth, 10, serial);
    serial = 0;
    fillGraph(xml->getRoot(), depth, 10, serial);
    PairTimer t;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            qel_refptr<CMemoryStream> stream(new CMemoryStream);
            binary->saveToStream(stream.get());
            stream->seek(0, CStream::SeekSet);
            qel_refptr<CXQelDocument> back(new CXQelDocument());
            if (back->loadFromStream(stream.get()) != 0)
                state.SkipWithError("binary load failed");
            benchmark::DoNotOptimize(back->getRoot()->getChildCount());
        });
        t.ref += PairTimer::time([&] {
            const std::string text = xml->saveToText();
            qel_refptr<CXMLDocument> back(new CXMLDocument());
            if (back->loadFromText(text) != 0)
                state.SkipWithError("xml load failed");
            benchmark::DoNotOptimize(back->getRoot()->getChildCount());
        });
    }
    t.report(state, serial);
}
BENCHMARK(BM_BinaryAgainstXmlSameGraph)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace
