// Crafted and cut material records: every count, length and size is checked
// before anything is allocated, the reader answers an error, and the
// material stays usable.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "EngineTestSupport.h"
#include "engine/Texture.h"
#include "io/Stream.h"

using engine_test::RecordBuilder;
using engine_test::streamOf;

namespace {

// A stream over memory that cannot say its size, as a pipe or a package
// stream: only the caps and short reads protect the reader.
class SizelessStream : public CStream {
public:
    explicit SizelessStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    int read(void* buffer, int count) override
    {
        // The count is cut to what is left, so a read near the end is short and a read at the end
        // gives 0. With 12 bytes left, a request for 64 returns 12. The outer max turns a negative
        // request into 0, so the cast to size_t below can't wrap.
        const int n = std::max(0, std::min(count, static_cast<int>(m_bytes.size()) - m_pos));
        std::memcpy(buffer, m_bytes.data() + m_pos, static_cast<size_t>(n));
        m_pos += n;
        return n;
    }
    int64_t tellRead() override { return m_pos; }
    bool eof() override { return m_pos >= static_cast<int>(m_bytes.size()); }

private:
    std::vector<uint8_t> m_bytes;
    // Stays between 0 and the size of m_bytes, because read() adds no more than the remainder. The
    // remainder worked out there is therefore never negative.
    int m_pos = 0;
};

// One bad record. The text in what is printed when a check fails, version is the number handed to
// CMaterial::read, and build fills an empty builder with the bytes.
struct HostileCase {
    const char* what;
    int version;
    std::function<void(RecordBuilder&)> build;
};

// The head of a version 18 record with the given flags, up to the textures.
RecordBuilder head(int32_t flags) { return std::move(RecordBuilder().materialHead(18, flags, u"bad")); }

// A build function that assigns head() to r replaces everything r held, so the assignment has to
// come before any field is appended.
std::vector<HostileCase> hostileCases()
{
    const int32_t layersFlag = CMaterial::FlagLayers;
    // The build functions run after this function has returned, so those that use layerHead or
    // layersFlag capture them by value. A reference capture would dangle by then.
    auto layerHead = [](RecordBuilder& r) { r.i32(0).i32(0).i32(0).text(u"L").text(u""); };
    return {
        {"negative name length", 18, [](RecordBuilder& r) { r.i32(0).colour().zeros(16).i32(-5); }},
        {"huge name length", 18, [](RecordBuilder& r) { r.i32(0).colour().zeros(16).i32(0x7FFFFFFF); }},
        {"narrow name beyond the data", 11, [](RecordBuilder& r) { r.i32(0).colour().zeros(16).i32(1000000).raw({65, 66}); }},
        {"second text beyond the data", 18, [](RecordBuilder& r) { r.i32(0).colour().zeros(16).text(u"n").i32(40); }},
        {"negative texture count", 18, [](RecordBuilder& r) { r = head(0); r.i32(-1); }},
        {"texture count over the cap", 18, [](RecordBuilder& r) { r = head(0); r.i32(1 << 20); }},
        {"texture count beyond the data", 18, [](RecordBuilder& r) { r = head(0); r.i32(50).zeros(70); }},
        {"texture side over the cap", 18,
         [](RecordBuilder& r) { r = head(0); r.i32(1).texture(18, u"T", 20000, 2, false).zeros(64); }},
        {"negative texture side", 18, [](RecordBuilder& r) { r = head(0); r.i32(1).texture(18, u"T", -4, 2, false); }},
        {"texture pixels beyond the data", 18,
         [](RecordBuilder& r) { r = head(0); r.i32(1).texture(18, u"T", 1000, 1000, false).zeros(12); }},
        {"legacy pixels beyond the data", 9,
         [](RecordBuilder& r) { r.materialHead(9, CMaterial::FlagEmbeddedPixels, u"x").textureHead(4096, 4096).zeros(9); }},
        {"packed length beyond the data", 18,
         [](RecordBuilder& r) {
             r = head(CMaterial::FlagPackedPixels);
             // The packed length claims 0x40000000 bytes, but 8 follow. A buffer sized from that
             // field alone would take 1 GiB.
             r.i32(1).texture(18, u"T", 4, 4, false).i32(0x40000000).zeros(8);
         }},
        {"packed texture area over the cap", 18,
         [](RecordBuilder& r) {
             r = head(CMaterial::FlagPackedPixels);
             // The 4 packed bytes are all present, so comparing the packed length with the data
             // finds nothing wrong. The refusal has to come from the unpacked area, 16384 * 16384
             // = 268435456 texels.
             r.i32(1).texture(18, u"T", 16384, 16384, false).i32(4).zeros(4);
         }},
        {"packed layer area over the cap", 18,
         [=](RecordBuilder& r) {
             r = head(layersFlag | CMaterial::FlagPackedPixels);
             // The first number is the texture count and the third is the layer count, so one
             // layer follows.
             r.i32(0).i32(0).i32(1);
             layerHead(r);
             r.u8(1).i32(16384).i32(16384).i32(4).zeros(4);
         }},
        {"negative packed length", 18,
         [](RecordBuilder& r) { r = head(CMaterial::FlagPackedPixels); r.i32(1).texture(18, u"T", 4, 4, false).i32(-1); }},
        {"layer count beyond the data", 18, [=](RecordBuilder& r) { r = head(layersFlag); r.i32(0).i32(0).i32(9999); }},
        {"negative layer count", 18, [=](RecordBuilder& r) { r = head(layersFlag); r.i32(0).i32(0).i32(-3); }},
        {"stage count beyond the data", 18, [=](RecordBuilder& r) { r = head(layersFlag); r.i32(0).i32(0).i32(0).i32(70000); }},
        {"layer image beyond the data", 18,
         [=](RecordBuilder& r) {
             r = head(layersFlag);
             r.i32(0).i32(0).i32(1);
             layerHead(r);
             // The byte 1 announces an image. 100 by 100 texels are promised and 10 bytes are
             // there.
             r.u8(1).i32(100).i32(100).zeros(10);
         }},
        {"layer mask of negative width", 18,
         [=](RecordBuilder& r) {
             r = head(layersFlag);
             r.i32(0).i32(0).i32(1);
             layerHead(r);
             // The first byte leaves out the image so that the second can announce the mask.
             r.u8(0).u8(1).i32(-1).i32(4).zeros(16);
         }},
        {"layer height field over the cap", 18,
         [=](RecordBuilder& r) {
             r = head(layersFlag);
             r.i32(0).i32(0).i32(1);
             layerHead(r);
             // 16385 by 1 is a small area with one long side, so a cap on the area alone would let
             // it through.
             r.u8(0).u8(0).u8(1).i32(16385).i32(1).f32(1.0f).zeros(64);
         }},
        {"packed layer block beyond the data", 18,
         [=](RecordBuilder& r) {
             r = head(layersFlag | CMaterial::FlagPackedPixels);
             r.i32(0).i32(0).i32(1);
             layerHead(r);
             r.u8(1).i32(8).i32(8).i32(5000).zeros(8);
         }},
        {"point count beyond the data", 18,
         [=](RecordBuilder& r) {
             r = head(layersFlag);
             r.i32(0).i32(0).i32(1);
             layerHead(r);
             r.u8(0).u8(0).u8(0).i32(100000);
         }},
        {"line count beyond the data", 18,
         [=](RecordBuilder& r) {
             r = head(layersFlag);
             r.i32(0).i32(0).i32(1);
             layerHead(r);
             // With image, mask and height field left out, the next numbers are the point count,
             // 0, and the line count, 3.
             r.u8(0).u8(0).u8(0).i32(0).i32(3).zeros(30);
         }},
        {"stage texts beyond the data", 18,
         [=](RecordBuilder& r) {
             r = head(layersFlag);
             r.i32(0).i32(0).i32(1).i32(0).u8(1).u8(1).u8(0).u8(0).value(0).u8(0).i32(0).i32(30000);
             r.zeros(120);
         }},
        {"negative parameter block length", 18,
         [](RecordBuilder& r) { r = head(CMaterial::FlagParameterBlock); r.i32(0).i32(-8).zeros(44); }},
        {"parameter block beyond the data", 18,
         [](RecordBuilder& r) { r = head(CMaterial::FlagParameterBlock); r.i32(0).i32(0x7FFFFFF0).zeros(100); }},
        {"missing alpha test", 18, [](RecordBuilder& r) { r = head(CMaterial::FlagAlphaTest); r.i32(0).u8(1); }},
        {"unknown version", 19, [](RecordBuilder& r) { r = head(0); r.i32(0); }},
    };
}

// Called after a failed read. An ASSERT in here leaves only this helper, and the loop in the
// calling test goes on with its next case.
void expectUsable(CMaterial* m, C3DEngine* engine)
{
    // Every list holds complete objects; the material can be written and renamed.
    for (int i = 0; i < m->getTextureCount(); ++i)
        ASSERT_NE(m->getTexture(i), nullptr);
    qel_refptr<CMemoryStream> out = new CMemoryStream();
    // Writing uses version 18 whatever version the failed read was given, and it walks whatever
    // the read left in the material.
    EXPECT_EQ(m->write(out.get(), 0, 18), 0);
    m->setName(u"after");
    // The lookup goes through the engine, so it also shows that the material is still registered
    // there and found under its new name.
    EXPECT_EQ(findMaterialByName(u"after", engine), m);
}

} // namespace

TEST(HostileRecord, EveryCheckEndsInAnError)
{
    for (const HostileCase& c : hostileCases()) {
        // Each record is read twice, once from a stream that knows its size and once from one that
        // doesn't, so a check that relies on the size can't hide a missing cap.
        for (bool sized : {true, false}) {
            // A new engine for each pass keeps the name "after" unique; otherwise the lookup in
            // expectUsable could find the material of an earlier case.
            qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
            RecordBuilder r;
            c.build(r);
            CMaterial* m = engine->createMaterial();
            // The casts give both branches one pointer type. The temporary from streamOf lives
            // until the end of this statement, so s is built from its pointer before it goes away.
            qel_refptr<CStream> s = sized ? static_cast<CStream*>(streamOf(r.bytes()).get())
                                          : static_cast<CStream*>(new SizelessStream(r.bytes()));
            EXPECT_LT(m->read(s.get(), 0, c.version), 0) << c.what << (sized ? "" : " (sizeless)");
            expectUsable(m, engine.get());
        }
    }
}

TEST(HostileRecord, OldNameLengthByteIsClampedToTwentyCharacters)
{
    RecordBuilder r;
    // The length byte says 255, but only 20 characters follow. A reader that believed it would
    // swallow the fields behind the name.
    r.i32(0).colour().zeros(8).u8(255);
    r.raw(std::vector<uint8_t>(20, 'a'));
    r.i32(808);
    for (int i = 0; i < 4; ++i)
        r.colour();
    r.value(0).zeros(4).textureHead(1, 1);
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CMaterial* m = engine->createMaterial();
    auto s = r.stream();
    ASSERT_EQ(m->read(s.get(), 0, 2), 0);
    EXPECT_EQ(m->getName().length(), 20);
    // Ending exactly at the end of the data shows that the clamp consumed 20 bytes and that the
    // later fields were read from their right places.
    EXPECT_EQ(s->tellRead(), s->getSize());
}

TEST(HostileRecord, EveryCutOfAFullRecordIsAnError)
{
    // A record with every optional part, cut after each of its bytes.
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CMaterial* full = engine->createMaterial();
    full->setName(u"full");
    // The flags are set before write(), so that the record gets the optional parts they select.
    full->flags = 1 | 0x4 | 0x20 | 0x40 | 0x80 | 0x400;
    CSimpleTexture* t = full->getOrCreateTexture(u"TEXTURE");
    // The sides are set first because createTextureBitmap is given no size of its own. They are
    // kept small since the loop below reads the record once for each of its bytes.
    t->widthTexels = t->heightTexels = 2;
    full->createTextureBitmap(t);
    auto* layer = new COneTexture(full);
    layer->allocateImage(2, 2);
    layer->allocateHeightField(2, 1);
    // One entry in each list lets cuts fall inside a point, a line, the layer and the stage, and
    // not only between them.
    layer->points.add(new CEPoint());
    layer->lines.add(new CELine());
    full->layers.add(layer);
    full->stages.add(new COneStage(full));
    qel_refptr<CMemoryStream> out = new CMemoryStream();
    ASSERT_EQ(full->write(out.get(), 0, 18), 0);
    const std::vector<uint8_t> bytes = engine_test::bytesOf(out.get());

    // Runs from the empty record to one byte short of the whole. A record of 300 bytes would be
    // cut at 0 to 299; the full length is left out because it has to succeed.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        // A new material for each cut, so nothing left by an earlier partial read can affect the
        // result.
        CMaterial* m = engine->createMaterial();
        auto s = streamOf(part);
        EXPECT_LT(m->read(s.get(), 0, 18), 0) << "cut at " << cut;
    }
    // The counter-check: without it, a reader that refused every record would pass the loop above.
    CMaterial* whole = engine->createMaterial();
    auto s = streamOf(bytes);
    EXPECT_EQ(whole->read(s.get(), 0, 18), 0);
}
