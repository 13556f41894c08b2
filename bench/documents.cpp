// Document benchmarks, each against a reference in the same run:
//   XML load        CXMLDocument::loadFromText of a 10 MB XML document
//                   (TinyXML's parse plus our element tree with UTF-16
//                   names) against what one writes for the same result by
//                   hand: TinyXML's parse and a plain tree of structs whose
//                   names are converted to UTF-16. The parse alone is
//                   reported as parse_ns, the share no wrapper can save.
//   binary round trip
//                   one node graph saved to memory as a binary node document
//                   and loaded back (ours) against a hand-written binary
//                   form of the same graph: a plain tree of nodes with typed
//                   properties written field by field into a byte vector
//                   and read back into a new tree. The same graph as XML
//                   text (saved and loaded through CXMLDocument) is reported
//                   as xml_ns and ratio_xml = xml / ours.
// Every benchmark reports ours_ns, ref_ns and ratio = ref / ours (above 1:
// ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <tinyxml.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Endian.h"
#include "core/RefPtr.h"
#include "io/BinaryDocument.h"
#include "io/MemoryStream.h"
#include "io/XmlDocument.h"
#include "text/TextConvert.h"

namespace {

// A graph like an archived object tree: objects with codes, values and
// reference lists, nested four deep. Sink is CXNode or the plain node below.
template <class Sink>
void fillGraph(Sink* node, int depth, int fanout, int& serial)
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
    Sink* list = node->addNode(u"children");
    list->setPropInt(u"qelreserved_count", fanout);
    for (int i = 0; i < fanout; ++i) {
        Sink* child = list->addNode(u"child");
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
        fillGraph<CXNode>(doc->getRoot(), 4, 12, serial);
        std::string t = doc->saveToText();
        while (t.size() < 10u * 1000 * 1000) {
            fillGraph<CXNode>(doc->getRoot()->addNode(u"more"), 3, 12, serial);
            t = doc->saveToText();
        }
        return t;
    }();
    return text;
}

// The hand-written element tree over TinyXML's parse.
struct PlainElement {
    const TiXmlElement* element;
    std::u16string name;
    std::vector<PlainElement> children;
};

void buildPlain(PlainElement& out, const TiXmlElement* e)
{
    out.element = e;
    out.name = utf8ToUtf16(e->Value() ? e->Value() : "");
    for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
        out.children.emplace_back();
        buildPlain(out.children.back(), c);
    }
}

int countElements(const PlainElement& e)
{
    int n = 1;
    for (const PlainElement& c : e.children)
        n += countElements(c);
    return n;
}

int countElements(CXNode* n)
{
    int count = 1;
    for (int i = 0; i < n->getChildCount(); ++i)
        count += countElements(n->getChild(i));
    return count;
}

void BM_XmlLoad(benchmark::State& state)
{
    QuietLog quiet;
    const std::string& text = bigXml();
    {
        // Both must see the same elements.
        qel_refptr<CXMLDocument> doc(new CXMLDocument());
        TiXmlDocument parsed;
        parsed.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
        PlainElement root;
        if (doc->loadFromText(text) != 0 || parsed.Error() || !parsed.RootElement()) {
            state.SkipWithError("the document did not load");
            return;
        }
        buildPlain(root, parsed.RootElement());
        if (countElements(doc->getRoot()) != countElements(root)) {
            state.SkipWithError("the two trees differ");
            return;
        }
    }
    PairTimer t;
    double parse = 0;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            qel_refptr<CXMLDocument> doc(new CXMLDocument());
            if (doc->loadFromText(text) != 0)
                state.SkipWithError("load failed");
            benchmark::DoNotOptimize(doc->getRoot()->getChildCount());
        });
        t.ref += PairTimer::time([&] {
            auto doc = std::make_unique<TiXmlDocument>();
            doc->Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
            if (doc->Error() || !doc->RootElement())
                state.SkipWithError("parse failed");
            PlainElement root;
            buildPlain(root, doc->RootElement());
            benchmark::DoNotOptimize(root.children.size());
        });
        parse += PairTimer::time([&] {
            TiXmlDocument doc;
            doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
            benchmark::DoNotOptimize(doc.RootElement());
        });
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["parse_ns"] = parse / static_cast<double>(state.iterations());
    t.report(state, 1);
}
BENCHMARK(BM_XmlLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- the hand-written binary form: a node is its name, its properties
// (name, type byte, value) and its children, each count a 32-bit word.
struct PlainNode {
    enum Type : uint8_t { Bool, Int, Float, Code, Vector, String };
    struct Prop {
        std::u16string name;
        Type type;
        uint8_t value[16]; // every fixed-size value, little-endian
        std::u16string text;
    };
    std::u16string name;
    std::vector<Prop> props;
    std::vector<std::unique_ptr<PlainNode>> children;

    Prop& add(const char16_t* key, Type type)
    {
        props.push_back(Prop{key, type, {}, {}});
        return props.back();
    }
    void setPropBool(const char16_t* k, bool v) { add(k, Bool).value[0] = v ? 1 : 0; }
    void setPropInt(const char16_t* k, int v) { qel_le::put<int32_t>(add(k, Int).value, v); }
    void setPropFloat(const char16_t* k, float v) { qel_le::put<float>(add(k, Float).value, v); }
    void setPropCode(const char16_t* k, const SCode& c)
    {
        uint8_t* p = add(k, Code).value;
        qel_le::put<int32_t>(p, c.word0);
        qel_le::put<uint16_t>(p + 4, c.word1);
        qel_le::put<uint16_t>(p + 6, c.word2);
        std::memcpy(p + 8, c.bytes, 8);
    }
    void setPropVector(const char16_t* k, const CVector3& v)
    {
        uint8_t* p = add(k, Vector).value;
        qel_le::put<float>(p, v.x);
        qel_le::put<float>(p + 4, v.y);
        qel_le::put<float>(p + 8, v.z);
    }
    void setPropString(const char16_t* k, const char16_t* v) { add(k, String).text = v; }
    PlainNode* addNode(const char16_t* k)
    {
        children.push_back(std::make_unique<PlainNode>());
        children.back()->name = k;
        return children.back().get();
    }
};

constexpr int kValueBytes[] = {1, 4, 4, 16, 12, 0};

class ByteWriter {
public:
    std::vector<uint8_t> bytes;
    void u32(uint32_t v)
    {
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        qel_le::put<uint32_t>(&bytes[at], v);
    }
    void text(const std::u16string& s)
    {
        u32(static_cast<uint32_t>(s.size()));
        const size_t at = bytes.size();
        bytes.resize(at + 2 * s.size());
        for (size_t i = 0; i < s.size(); ++i)
            qel_le::put<uint16_t>(&bytes[at + 2 * i], s[i]);
    }
    void node(const PlainNode& n)
    {
        text(n.name);
        u32(static_cast<uint32_t>(n.props.size()));
        for (const PlainNode::Prop& p : n.props) {
            text(p.name);
            bytes.push_back(p.type);
            if (p.type == PlainNode::String)
                text(p.text);
            else
                bytes.insert(bytes.end(), p.value, p.value + kValueBytes[p.type]);
        }
        u32(static_cast<uint32_t>(n.children.size()));
        for (const auto& c : n.children)
            node(*c);
    }
};

// Reads what ByteWriter wrote, checking every count against the bytes left.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : m_at(data), m_end(data + size) {}
    bool node(PlainNode& n, int depth = 0)
    {
        uint32_t props = 0, children = 0;
        if (depth > 64 || !text(n.name) || !u32(props) || props > left())
            return false;
        n.props.resize(props);
        for (PlainNode::Prop& p : n.props) {
            if (!text(p.name) || left() < 1 || *m_at > PlainNode::String)
                return false;
            p.type = static_cast<PlainNode::Type>(*m_at++);
            if (p.type == PlainNode::String) {
                if (!text(p.text))
                    return false;
            } else {
                const size_t size = static_cast<size_t>(kValueBytes[p.type]);
                if (left() < size)
                    return false;
                std::memcpy(p.value, m_at, size);
                m_at += size;
            }
        }
        if (!u32(children) || children > left())
            return false;
        n.children.reserve(children);
        for (uint32_t i = 0; i < children; ++i) {
            n.children.push_back(std::make_unique<PlainNode>());
            if (!node(*n.children.back(), depth + 1))
                return false;
        }
        return true;
    }

private:
    size_t left() const { return static_cast<size_t>(m_end - m_at); }
    bool u32(uint32_t& v)
    {
        if (left() < 4)
            return false;
        v = qel_le::get<uint32_t>(m_at);
        m_at += 4;
        return true;
    }
    bool text(std::u16string& s)
    {
        uint32_t n = 0;
        if (!u32(n) || left() / 2 < n)
            return false;
        s.resize(n);
        for (uint32_t i = 0; i < n; ++i)
            s[i] = qel_le::get<uint16_t>(m_at + 2 * i);
        m_at += 2 * size_t(n);
        return true;
    }
    const uint8_t* m_at;
    const uint8_t* m_end;
};

void BM_BinaryRoundTrip(benchmark::State& state)
{
    QuietLog quiet;
    const int depth = static_cast<int>(state.range(0));
    qel_refptr<CXQelDocument> binary(new CXQelDocument());
    qel_refptr<CXMLDocument> xml(new CXMLDocument());
    PlainNode plain;
    int serial = 0;
    fillGraph<CXNode>(binary->getRoot(), depth, 10, serial);
    serial = 0;
    fillGraph<CXNode>(xml->getRoot(), depth, 10, serial);
    serial = 0;
    fillGraph(&plain, depth, 10, serial);
    PairTimer t;
    double xmlTime = 0;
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
            ByteWriter writer;
            writer.node(plain);
            PlainNode back;
            ByteReader reader(writer.bytes.data(), writer.bytes.size());
            if (!reader.node(back))
                state.SkipWithError("plain load failed");
            benchmark::DoNotOptimize(back.children.size());
        });
        xmlTime += PairTimer::time([&] {
            const std::string text = xml->saveToText();
            qel_refptr<CXMLDocument> back(new CXMLDocument());
            if (back->loadFromText(text) != 0)
                state.SkipWithError("xml load failed");
            benchmark::DoNotOptimize(back->getRoot()->getChildCount());
        });
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["xml_ns"] = xmlTime / n;
    state.counters["ratio_xml"] = t.ours > 0 ? xmlTime / t.ours : 0;
    t.report(state, serial);
}
BENCHMARK(BM_BinaryRoundTrip)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace
