// The binary material record: round trips, the version table, the id, name
// and transparency rules, the parameter block, packed pixels, material files.
#include <gtest/gtest.h>

#include <cstring>

#include "EngineTestSupport.h"
#include "bitmap/QelBitmap.h"
#include "core/LogCapture.h"
#include "engine/Texture.h"
#include "io/FileSystem.h"
#include "resource/BitmapReference.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

using engine_test::RecordBuilder;
using engine_test::streamOf;

namespace {

// Tests keep the plain pointers that fresh() returns and release nothing themselves. The engine
// lists these materials, which is why the tests can look them up again by id or by name after a
// read.
class MaterialRecord : public ::testing::Test {
protected:
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CMaterial* fresh() { return engine->createMaterial(); }
};

CQelString q(const char16_t* s) { return CQelString(s, false); }

} // namespace

TEST_F(MaterialRecord, ConstructionValues)
{
    CMaterial* m = fresh();
    EXPECT_EQ(m->flags, 1);
    // A new material starts with tag 808. A write at version 18 changes the field to 32 in the
    // material itself, as the round trip below checks.
    EXPECT_EQ(m->recordTag, 808);
    EXPECT_TRUE(m->getName().equals(q(u"UNKNOWN")));
    EXPECT_EQ(m->colour2.x.getValue(), 0.9f);
    EXPECT_EQ(m->colour4.w.getValue(), 1.0f);
    // The value info differs from field to field: 100 on colour2, 0 on colour and 101 on
    // shininess. A constructor change that treats the colours alike fails here.
    EXPECT_EQ(m->colour2.x.getValueInfo(), 100);
    EXPECT_EQ(m->colour.x.getValueInfo(), 0);
    EXPECT_EQ(m->shininess.getValueInfo(), 101);
    EXPECT_TRUE(m->shininess.isAnimated());
    EXPECT_EQ(m->paramFloat(1), 1.0f);
    EXPECT_EQ(m->paramFloat(3), 7.0f);
    EXPECT_EQ(m->paramInt(5), 255);
    EXPECT_EQ(m->paramFloat(8), 1024.0f);
    uint8_t stored[16];
    // Made with the constructor and not through createMaterial(), so the id compared below is the
    // one the constructor itself sets.
    qel_refptr<CMaterial> plain = new CMaterial(engine.get());
    plain->getId().toBytes(stored);
    const uint8_t expected[16] = {0xb1, 0x00, 0xef, 0x8b, 0x6e, 0x83, 0x89, 0x4b,
                                  0xb2, 0xd9, 0x88, 0x2f, 0xe4, 0xe9, 0x10, 0xe1};
    EXPECT_EQ(std::memcmp(stored, expected, 16), 0);
}

// Fills the optional sections of the record with values that differ from each other, writes it,
// reads it into a second material and compares both. A field that is written and read in a
// different order shows up as a wrong value or as bytes left over.
TEST_F(MaterialRecord, WriteThenReadAtNewestVersionKeepsEverything)
{
    CMaterial* a = fresh();
    a->setName(u"Brick");
    // The flags decide which optional sections the record has, so the bits are set for every
    // section the test fills. Without its bit a section would not be part of the round trip.
    a->flags = 1 | CMaterial::FlagEmbeddedPixels | CMaterial::FlagBlendCodes | CMaterial::FlagParameterBlock |
               CMaterial::FlagAlphaTest | CMaterial::FlagLayers;
    // The four components differ, so a reader that swaps two of them cannot pass. The same goes
    // for colour5 on the next line.
    a->colour.setComponents(0.1f, 0.2f, 0.3f, 0.4f);
    a->colour5.setComponents(0.5f, 0.6f, 0.7f, 0.8f);
    a->shininess.setValue(33.0f);
    a->blendSource = 4;
    a->blendDestination = 5;
    a->alphaTestMode = 3;
    a->alphaTestReference = 0.25f;
    a->setParamFloat(7, 99.5f);
    a->secondText = u"second";
    CSimpleTexture* t = a->getOrCreateTexture(u"TEXTURE");
    // Width and height differ on purpose: with a square texture, a swap of the two would go
    // unnoticed.
    t->widthTexels = 3;
    t->heightTexels = 2;
    t->wrapT = false;
    t->height = 4.5f;
    // The size and wrap fields are set before the bitmap is made from the texture. The check that
    // follows stops the test before fill() could be called through a null bitmap.
    a->createTextureBitmap(t);
    ASSERT_NE(t->getBitmap(), nullptr);
    t->getBitmap()->getBitmap()->fill(CVector4(1, 0, 0, 1));
    // A second texture that is marked as coming from a file and gets no bitmap here. It must
    // survive as a record of its own, which is why the reader is expected to find two textures.
    a->getOrCreateTexture(u"NORMAL")->fromFile = true;
    auto* layer = new COneTexture(a);
    layer->name = u"GLOW";
    // The image needs its storage before a byte can be marked. Byte 5 lies inside the image, so
    // finding 77 there again shows that the pixel data was carried over and not just the size.
    layer->allocateImage(2, 2);
    layer->image.data[5] = 77;
    a->layers.add(layer);
    auto* stage = new COneStage(a);
    stage->text2 = u"stage";
    stage->values[9].setValue(2.5f);
    a->stages.add(stage);

    qel_refptr<CMemoryStream> out = new CMemoryStream();
    ASSERT_EQ(a->write(out.get(), 0, 18), 0);
    // Writing is not free of side effects: the source material now has the newer tag as well, so
    // it equals the one read back.
    EXPECT_EQ(a->recordTag, 32);
    // The stream stands at its end after the write, so it is rewound for the reader to start at
    // the first byte.
    out->seek(0, CStream::SeekSet);

    CMaterial* b = fresh();
    ASSERT_EQ(b->read(out.get(), 0, 18), 0);
    // The reader must stop exactly at the end. A section that one side handles with a different
    // length would leave bytes over or run past the end, even if the fields checked below happened
    // to match.
    EXPECT_EQ(out->tellRead(), out->getSize());
    EXPECT_TRUE(b->getName().equals(q(u"Brick")));
    // The id is taken from the record, so two materials of the same engine share one id from here
    // on.
    EXPECT_TRUE(b->getId() == a->getId());
    EXPECT_TRUE(b->secondText.equals(q(u"second")));
    EXPECT_EQ(b->flags, a->flags);
    EXPECT_EQ(b->recordTag, 32);
    EXPECT_EQ(b->colour.getValue().w, 0.4f);
    EXPECT_EQ(b->colour5.getValue().y, 0.6f);
    EXPECT_EQ(b->shininess.getValue(), 33.0f);
    EXPECT_EQ(b->blendSource, 4);
    EXPECT_EQ(b->blendDestination, 5);
    EXPECT_EQ(b->alphaTestMode, 3);
    EXPECT_EQ(b->alphaTestReference, 0.25f);
    // The block is 44 bytes, eleven slots of four bytes each, so this covers slot 7 set above as
    // well as the slots left at their constructed values.
    EXPECT_EQ(std::memcmp(b->parameterBlock, a->parameterBlock, 44), 0);
    ASSERT_EQ(b->getTextureCount(), 2);
    CSimpleTexture* bt = b->findTexture(u"TEXTURE");
    ASSERT_NE(bt, nullptr);
    EXPECT_EQ(bt->widthTexels, 3);
    EXPECT_EQ(bt->heightTexels, 2);
    EXPECT_EQ(bt->height, 4.5f);
    EXPECT_FALSE(bt->wrapT);
    ASSERT_NE(bt->getBitmap(), nullptr);
    CQelBitmap* bb = bt->getBitmap()->getBitmap();
    EXPECT_EQ(bb->getWidth(), 3);
    // wrapT was switched off and comes back as wrap code 3 on the bitmap, while the untouched S
    // direction keeps code 0. The bitmap therefore follows the texture's fields after a read.
    EXPECT_EQ(bb->getWrapT(), 3);
    EXPECT_EQ(bb->getWrapS(), 0);
    ASSERT_EQ(b->layers.getCount(), 1);
    EXPECT_TRUE(b->getLayer(0)->name.equals(q(u"GLOW")));
    EXPECT_EQ(b->getLayer(0)->image.data[5], 77);
    ASSERT_EQ(b->getStageCount(), 1);
    EXPECT_TRUE(b->getStage(0)->text2.equals(q(u"stage")));
    EXPECT_EQ(b->getStage(0)->values[9].getValue(), 2.5f);

    // The same material written again gives the same bytes.
    qel_refptr<CMemoryStream> again = new CMemoryStream();
    ASSERT_EQ(b->write(again.get(), 0, 18), 0);
    // Comparing whole streams also covers the fields that have no expectation of their own above.
    EXPECT_EQ(engine_test::bytesOf(again.get()), engine_test::bytesOf(out.get()));
}

// The writer accepts a narrower range than the reader: 16 to 18 are written, while other tests
// here read records as old as version 1. Version 19 is one past the newest.
TEST_F(MaterialRecord, WriterRefusesVersionsWhoseLayoutItDoesNotProduce)
{
    CMaterial* m = fresh();
    m->setName(u"old");
    for (int version : {1, 9, 12, 15, 19}) {
        qel_refptr<CMemoryStream> out = new CMemoryStream();
        EXPECT_EQ(m->write(out.get(), 0, version), CMaterial::kErrorVersion) << version;
        // A refusal has to come before the first byte goes out, so that the caller's stream is
        // left empty and not with half a record.
        EXPECT_EQ(out->getSize(), 0) << version;
    }
    for (int version : {16, 17, 18}) {
        qel_refptr<CMemoryStream> out = new CMemoryStream();
        ASSERT_EQ(m->write(out.get(), 0, version), 0);
        out->seek(0, CStream::SeekSet);
        CMaterial* back = fresh();
        // The record body does not carry its version. The caller has to pass read() the same
        // number that was given to write(); material files put it in front of the body for this
        // reason.
        ASSERT_EQ(back->read(out.get(), 0, version), 0) << version;
        EXPECT_TRUE(back->getName().equals(q(u"old"))) << version;
        EXPECT_EQ(out->tellRead(), out->getSize()) << version;
    }
}

TEST_F(MaterialRecord, VersionOneFlagsAreOneSignExtendedByte)
{
    // 0x81 spreads to 0xFFFFFF81: alpha test, layers and packed pixels set,
    // embedded pixels, blend codes and parameter block clear.
    RecordBuilder r;
    r.materialHead(1, 0x81, u"flame").textureHead(8, 8);
    r.i32(0).i32(0).i32(0); // layer section: word, no layers, no stages
    // One byte for the mode and four for the reference, read because bit 0x80 is set. They come
    // after the layer section, so that section has to be consumed in full first.
    r.u8(2).f32(0.75f);     // alpha test
    CMaterial* m = fresh();
    auto s = r.stream();
    ASSERT_EQ(m->read(s.get(), 0, 1), 0);
    // 0x81 has its top bit set, so widening it as a signed byte fills the upper 24 bits with ones.
    // Read as an unsigned byte it would stay 0x00000081 and the bits above the first byte would be
    // lost.
    EXPECT_EQ(m->flags, static_cast<int32_t>(0xFFFFFF81u));
    EXPECT_EQ(m->alphaTestMode, 2);
    EXPECT_EQ(m->alphaTestReference, 0.75f);
    EXPECT_TRUE(m->getName().equals(q(u"flame")));
    // The packed pixel bit is set by the sign extension, yet the record holds no packed data.
    // Ending exactly here shows that the reader does not look for any in this layout.
    EXPECT_EQ(s->tellRead(), s->getSize());
}

// These old versions have one texture head straight after the material head and no texture count.
// Records from version 10 on, as built in the next tests, have a count in that place.
TEST_F(MaterialRecord, LegacyLayoutGivesOneTextureNamedTexture)
{
    for (int version : {2, 9}) {
        RecordBuilder r;
        r.materialHead(version, CMaterial::FlagEmbeddedPixels, u"wall").textureHead(2, 2);
        // 2 x 2 pixels with three bytes each make 12 bytes, with no length in front of them.
        r.zeros(2 * 2 * 3);
        CMaterial* m = fresh();
        auto s = r.stream();
        ASSERT_EQ(m->read(s.get(), 0, version), 0) << version;
        ASSERT_EQ(m->getTextureCount(), 1);
        EXPECT_TRUE(m->getTexture(0)->name.equals(q(u"TEXTURE")));
        ASSERT_NE(m->getTexture(0)->getBitmap(), nullptr);
        EXPECT_EQ(s->tellRead(), s->getSize()) << version;
    }
    // Without embedded pixels the legacy texture has no bitmap.
    RecordBuilder r;
    r.materialHead(9, 0, u"wall").textureHead(2, 2);
    CMaterial* m = fresh();
    auto s = r.stream();
    ASSERT_EQ(m->read(s.get(), 0, 9), 0);
    EXPECT_EQ(m->getTexture(0)->getBitmap(), nullptr);
}

// Two changes of layout on neighbouring versions: the id grows from 8 to 16 bytes at version 11,
// and the name becomes wide at version 12. The cases stand on both sides of each step.
TEST_F(MaterialRecord, IdsAndNamesByVersion)
{
    struct Case {
        int version;
        int idBytes;
        bool wideName;
    } cases[] = {{10, 8, false}, {11, 16, false}, {12, 16, true}};
    for (const Case& c : cases) {
        RecordBuilder r;
        r.materialHead(c.version, 0, u"Caf\u00e9").i32(0);
        CMaterial* m = fresh();
        auto s = r.stream();
        ASSERT_EQ(m->read(s.get(), 0, c.version), 0) << c.version;
        EXPECT_EQ(s->tellRead(), s->getSize()) << c.version;
        uint8_t id[16];
        m->getId().toBytes(id);
        // Byte 7 is the last one of the short id and byte 8 the first that only the long form
        // stores. For version 10 the upper half has to be filled with zeros.
        EXPECT_EQ(id[7], 0x47) << c.version;
        EXPECT_EQ(id[8], c.idBytes == 16 ? 0x48 : 0) << c.version;
        // The narrow form is Windows-1252: 0xE9 is U+00E9 either way.
        EXPECT_TRUE(m->getName().equals(q(u"Caf\u00e9"))) << c.version;
    }
}

TEST_F(MaterialRecord, TextureRecordFieldsByVersion)
{
    // Version 15 adds the file name and version 16 the height. A texture from an older record
    // keeps the height 8.0, although the builder was handed 3.5.
    struct Case {
        int version;
        bool hasFileName;
        float height;
    } cases[] = {{14, false, 8.0f}, {15, true, 8.0f}, {16, true, 3.5f}};
    for (const Case& c : cases) {
        RecordBuilder r;
        r.materialHead(c.version, 0, u"m").i32(1).texture(c.version, u"NORMAL", 1, 1, false, u"n.png", 3.5f);
        // The pixels of the 1 x 1 texture, three bytes. They belong to the texture record and are
        // read even though the material's flags are 0.
        r.zeros(3);
        CMaterial* m = fresh();
        auto s = r.stream();
        ASSERT_EQ(m->read(s.get(), 0, c.version), 0) << c.version;
        EXPECT_EQ(s->tellRead(), s->getSize()) << c.version;
        CSimpleTexture* t = m->findTexture(u"NORMAL");
        ASSERT_NE(t, nullptr);
        // Comparing two booleans checks both directions: version 14 must not come up with the
        // name, versions 15 and 16 must.
        EXPECT_EQ(t->fileName.equals(q(u"n.png")), c.hasFileName) << c.version;
        EXPECT_FALSE(t->fromFile);
        EXPECT_EQ(t->height, c.height) << c.version;
    }
}

TEST_F(MaterialRecord, AllZeroIdBecomesTheDefaultId)
{
    RecordBuilder r;
    // Spelled out field by field because materialHead() writes an id that is not zero. The order
    // is flags, first colour, 16 id bytes, two texts and the tag, with the four other colours
    // after it.
    r.i32(0).colour().zeros(16).text(u"z").text(u"").i32(808);
    for (int i = 0; i < 4; ++i)
        r.colour();
    r.value(0).zeros(4).i32(0);
    CMaterial* m = fresh();
    auto s = r.stream();
    ASSERT_EQ(m->read(s.get(), 0, 18), 0);
    EXPECT_TRUE(m->getId() == CMaterial::defaultId());
    // The lookup must go by the id the material has now, not by the one it had when the engine
    // listed it.
    EXPECT_EQ(engine->findMaterialById(CMaterial::defaultId()), m);
}

TEST_F(MaterialRecord, NameFlags)
{
    // A leading brace clears plainNameA and a leading ampersand clears plainNameB. The sky flag
    // does not depend on the prefix: "&sky" and "sky" both set it, "&fog" does not.
    struct Case {
        const char16_t* name;
        bool plainA, plainB, sky;
    } cases[] = {
        {u"{x", false, true, false}, {u"&sky", true, false, true}, {u"sky", true, true, true},
        {u"&fog", true, false, false}, {u"stone", true, true, false},
    };
    for (const Case& c : cases) {
        RecordBuilder r;
        r.materialHead(18, 0, c.name).i32(0);
        CMaterial* m = fresh();
        auto s = r.stream();
        ASSERT_EQ(m->read(s.get(), 0, 18), 0);
        EXPECT_EQ(m->plainNameA, c.plainA) << utf16ToUtf8(c.name);
        EXPECT_EQ(m->plainNameB, c.plainB) << utf16ToUtf8(c.name);
        EXPECT_EQ(m->sky, c.sky) << utf16ToUtf8(c.name);
        // The lookup takes the full name with its prefix. The materials of earlier rounds are
        // still listed, so the names in the table have to stay different for this to find the
        // right one.
        EXPECT_EQ(findMaterialByName(c.name, engine.get()), m);
    }
}

TEST_F(MaterialRecord, LongParameterBlockIsSkippedAndKept)
{
    RecordBuilder r;
    r.materialHead(18, CMaterial::FlagParameterBlock | CMaterial::FlagAlphaTest, u"p").i32(0);
    // The stored length of 100 is larger than the 44 bytes the material holds. The reader has to
    // pass over all 100 bytes, or the alpha test mode after them would come out as 0xEE instead of
    // 1.
    r.i32(100).raw(std::vector<uint8_t>(100, 0xEE)).u8(1).f32(0.5f);
    CMaterial* m = fresh();
    uint8_t before[44];
    std::memcpy(before, m->parameterBlock, 44);
    auto s = r.stream();
    ASSERT_EQ(m->read(s.get(), 0, 18), 0);
    EXPECT_EQ(std::memcmp(before, m->parameterBlock, 44), 0);
    EXPECT_EQ(m->alphaTestMode, 1);
    EXPECT_EQ(m->alphaTestReference, 0.5f);

    // A short block fills its first bytes.
    RecordBuilder shortBlock;
    shortBlock.materialHead(18, CMaterial::FlagParameterBlock, u"p").i32(0).i32(4).f32(2.0f);
    auto s2 = shortBlock.stream();
    // Read into the same material on purpose. The long block changed nothing, so slot 0 becomes
    // 2.0 while slot 1 still has its constructed 1.0.
    ASSERT_EQ(m->read(s2.get(), 0, 18), 0);
    EXPECT_EQ(m->paramFloat(0), 2.0f);
    EXPECT_EQ(m->paramFloat(1), 1.0f);
}

TEST_F(MaterialRecord, Transparency)
{
    // With flag 0x20 the blend codes decide and alpha is ignored: codes 1 and 0 stay opaque at
    // alpha 0.5, codes 2 and 0 are transparent at alpha 1. Without flags an alpha below 1 decides,
    // unless opaqueOverride is set.
    struct Case {
        int32_t flags;
        int source, destination;
        float alpha;
        bool opaqueOverride;
        bool transparent;
    } cases[] = {
        {0x20, 1, 0, 0.5f, false, false}, {0x20, 2, 0, 1.0f, false, true}, {0x2, 1, 0, 0.5f, false, false},
        {0x0, 1, 0, 0.5f, false, true},   {0x0, 1, 0, 1.0f, false, false}, {0x0, 1, 0, 0.5f, true, false},
    };
    for (const Case& c : cases) {
        CMaterial* m = fresh();
        m->flags = c.flags;
        m->blendSource = c.source;
        m->blendDestination = c.destination;
        m->colour.setComponents(1, 1, 1, c.alpha);
        m->opaqueOverride = c.opaqueOverride;
        // The inputs are written straight into the fields, so the result has to be computed again
        // before it is looked at.
        m->updateTransparency();
        EXPECT_EQ(m->transparent, c.transparent) << c.flags << " " << c.alpha;
    }
    // Embedded pixels with an alpha channel make the material transparent.
    CMaterial* m = fresh();
    m->flags = CMaterial::FlagEmbeddedPixels;
    // Setting the texture's format is enough. The test fills no pixels, so the decision rests on
    // the format and not on the alpha values in the image.
    m->getOrCreateTexture(u"TEXTURE")->format = 5;
    m->updateTransparency();
    EXPECT_TRUE(m->transparent);
}

TEST_F(MaterialRecord, PackedPixelsAreConsumedAndShowTheCheckerboard)
{
    RecordBuilder r;
    r.materialHead(18, CMaterial::FlagPackedPixels, u"packed").i32(1);
    // A length of 5 and as many arbitrary bytes. The reader has to use the length to get past
    // them, since they do not form an image of 32 x 32 pixels.
    r.texture(18, u"TEXTURE", 32, 32, false).i32(5).raw({1, 2, 3, 4, 5});
    CMaterial* m = fresh();
    auto s = r.stream();
    ASSERT_EQ(m->read(s.get(), 0, 18), 0);
    EXPECT_EQ(s->tellRead(), s->getSize());
    CQelBitmap* b = m->getTexture(0)->getBitmap()->getBitmap();
    // Squares of 16: (0, 0) dark, (16, 0) bright.
    CBitmapLock lock;
    b->lock(lock);
    ASSERT_NE(lock.data, nullptr);
    EXPECT_EQ(lock.data[0], 0);
    // Three bytes per pixel put pixel 16 of the first row at byte 48. The texture is 32 wide so
    // that a second square exists in that row.
    EXPECT_EQ(lock.data[16 * 3], 255);
    b->unlock(lock);

    // Written back: the flag is gone and the pixels are raw.
    qel_refptr<CMemoryStream> out = new CMemoryStream();
    ASSERT_EQ(m->write(out.get(), 0, 18), 0);
    // The write clears the flag in the material itself as well as in the record. From then on the
    // checkerboard is ordinary pixel data, and the material read back below shows it without any
    // packed data.
    EXPECT_EQ(m->flags & CMaterial::FlagPackedPixels, 0);
    out->seek(0, CStream::SeekSet);
    CMaterial* back = fresh();
    ASSERT_EQ(back->read(out.get(), 0, 18), 0);
    EXPECT_EQ(out->tellRead(), out->getSize());
    CQelBitmap* bb = back->getTexture(0)->getBitmap()->getBitmap();
    bb->lock(lock);
    EXPECT_EQ(lock.data[16 * 3], 255);
    bb->unlock(lock);
}

TEST_F(MaterialRecord, MaterialFiles)
{
    testsupport::TempFolder tmp;
    CMaterial* source = fresh();
    source->setName(u"cached");
    qel_refptr<CMemoryStream> body = new CMemoryStream();
    ASSERT_EQ(source->write(body.get(), 0, 18), 0);
    // Builds a material file: a four-byte version with the low byte first, then the record body.
    // The body is the version 18 one whatever number is passed, so file(19) differs from a good
    // file in its version alone.
    auto file = [&](int version) {
        std::vector<uint8_t> bytes(4);
        bytes[0] = static_cast<uint8_t>(version);
        const std::vector<uint8_t> b = engine_test::bytesOf(body.get());
        bytes.insert(bytes.end(), b.begin(), b.end());
        return bytes;
    };
    testsupport::writeBytes(tmp.file("0123456789abcdef.qelmat"), file(18));
    testsupport::writeBytes(tmp.file("fedcba9876543210.qelmat"), file(19));
    // Two bytes are not enough for the version word, so this file counts as damaged and not as one
    // of a wrong version.
    testsupport::writeBytes(tmp.file("0000000000000000.qelmat"), {18, 0});
    const CQelString mount = fromUtf8(tmp.path() + "/");
    ASSERT_NE(CFileSystem::getInstance()->addArchive(mount, u"filesystem"), nullptr);

    CMaterial* m = fresh();
    EXPECT_EQ(m->loadFromFile(u"0123456789ABCDEF.qelmat"), 0); // case-insensitive fallback
    EXPECT_TRUE(m->getName().equals(q(u"cached")));
    CMaterial* n = fresh();
    // Every refusal names its file in one log line.
    testsupport::LogCapture log;
    EXPECT_EQ(n->loadFromFile(u"fedcba9876543210.qelmat"), CMaterial::kErrorVersion);
    // A refused file leaves the material as it was constructed. The same object can therefore be
    // used for the refusals that follow.
    EXPECT_TRUE(n->getName().equals(q(u"UNKNOWN")));
    EXPECT_EQ(log.countContaining("fedcba9876543210.qelmat"), 1);
    EXPECT_EQ(n->loadFromFile(u"0000000000000000.qelmat"), CMaterial::kErrorDamaged);
    EXPECT_EQ(log.countContaining("0000000000000000.qelmat"), 1);
    EXPECT_EQ(n->loadFromFile(u"missing.qelmat"), CMaterial::kErrorMissing);
    EXPECT_EQ(log.countContaining("missing.qelmat"), 1);
    // A body that breaks off after the version names the file too.
    std::vector<uint8_t> cut = file(18);
    // Half the file is still longer than the four version bytes, so the version is accepted and
    // the failure happens inside the body.
    cut.resize(cut.size() / 2);
    testsupport::writeBytes(tmp.file("cut.qelmat"), cut);
    EXPECT_EQ(n->loadFromFile(u"cut.qelmat"), CMaterial::kErrorDamaged);
    EXPECT_EQ(log.countContaining("cut.qelmat"), 1);
    // The file system is shared by the whole process. The mount is taken out before the temporary
    // folder goes out of scope, so that later tests do not search it.
    CFileSystem::getInstance()->removeArchive(mount);
}
