// A material record and a layer record written byte by byte by an independent
// script (material_layout.py) from the stored layouts: the readers take every
// field from them, and the writers reproduce them byte for byte.
#include <gtest/gtest.h>

#include <cstring>

#include "EngineTestSupport.h"
#include "bitmap/PixelFormat.h"
#include "bitmap/QelBitmap.h"
#include "engine/Texture.h"
#include "resource/BitmapReference.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"

using namespace testsupport;

namespace {

// Feeds records built outside this code base through the engine's own readers and writers. SetUp
// has a Python script produce a material record and a layer record, and each test reads one of
// them, checks its fields, writes the object out again and compares the bytes. Both tests check
// the layer through expectLayer, since the material record contains the same layer. A mistake made
// alike in reader and writer still shows, because the script shares no code with either.
class EngineByteLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string script = std::string(ORB_SOURCE_ROOT) + "/libs/graphics/tests/engine/material_layout.py";
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on records that
        // were not produced.
        ASSERT_EQ(runTool({"python3", script, tmp.file("material.bin"), tmp.file("layer.bin")}), 0);
        materialBytes = readBytes(tmp.file("material.bin"));
        layerBytes = readBytes(tmp.file("layer.bin"));
        // With empty input the closing byte comparisons could hold without proving anything.
        ASSERT_FALSE(materialBytes.empty());
        ASSERT_FALSE(layerBytes.empty());
    }

    TempFolder tmp;
    std::vector<uint8_t> materialBytes, layerBytes;
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
};

// An ASSERT here returns from this helper only and the caller carries on, though the test is still
// marked as failed.
void expectLayer(const COneTexture* l)
{
    // The two words differ by one, so a reader or accessor that swaps them is caught.
    EXPECT_EQ(l->secondWord, 21);
    EXPECT_EQ(l->firstWord, 22);
    EXPECT_TRUE(l->name.equals(CQelString(u"GLOW")));
    EXPECT_TRUE(l->description.equals(CQelString(u"Amount:5")));
    EXPECT_EQ(l->getProcTexture(), nullptr);
    ASSERT_EQ(l->image.width, 2);
    ASSERT_EQ(l->image.height, 1);
    // Two texels in one row at four bytes each give the 8 bytes, numbered 1 to 8.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(l->image.data[static_cast<size_t>(i)], i + 1);
    EXPECT_FALSE(l->mask.present());
    ASSERT_EQ(l->heightField.width, 2);
    EXPECT_EQ(l->heightScale, 3.0f);
    EXPECT_EQ(l->heightField.data[3], 255);
    ASSERT_EQ(l->getPointCount(), 1);
    const CEPoint* p = l->getPoint(0);
    // The negative values fail if a field is widened without its sign. In the other direction, 200
    // in value would come back as -56 from a signed byte.
    EXPECT_EQ(p->x, -3);
    EXPECT_EQ(p->a, 4);
    EXPECT_EQ(p->y, 5);
    EXPECT_EQ(p->b, -6);
    EXPECT_EQ(p->spreadX, -1);
    EXPECT_EQ(p->spreadY, 2);
    EXPECT_EQ(p->value, 200);
    EXPECT_EQ(p->kind, 40);
    ASSERT_EQ(l->getLineCount(), 1);
    const CELine* line = l->getLine(0);
    EXPECT_EQ(line->words[1], -2);
    EXPECT_EQ(line->words[3], -4);
    EXPECT_EQ(line->bytes[0], 9);
    EXPECT_EQ(line->bytes[3], 6);
}

} // namespace

TEST_F(EngineByteLayout, MaterialRecordReadsEveryFieldAndWritesTheSameBytes)
{
    CMaterial* m = engine->createMaterial();
    auto in = engine_test::streamOf(materialBytes);
    ASSERT_EQ(m->read(in.get(), 0, 18), 0);
    // The reader must stop exactly at the end; a trailing field left unread would pass the field
    // checks but fail here.
    EXPECT_EQ(in->tellRead(), in->getSize());

    EXPECT_EQ(m->flags, 0x4E4);
    EXPECT_EQ(m->colour.getValue().z, 0.75f);
    uint8_t id[16];
    m->getId().toBytes(id);
    // The bytes 1 to 16 all differ, so a wrong byte order inside any part of the id shows up.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(id[i], i + 1);
    EXPECT_TRUE(m->getName().equals(CQelString(u"Brick")));
    EXPECT_TRUE(m->secondText.equals(CQelString(u"note")));
    EXPECT_EQ(m->recordTag, 32);
    EXPECT_EQ(m->colour2.getValue().w, 0.4f);
    EXPECT_EQ(m->colour3.getValue().x, 0.5f);
    EXPECT_EQ(m->colour4.getValue().y, 1.0f);
    EXPECT_EQ(m->colour5.getValue().z, 0.375f);
    EXPECT_EQ(m->shininess.getValue(), 12.5f);
    EXPECT_EQ(m->storedWord[0], 0xDE);
    EXPECT_EQ(m->storedWord[3], 0xEF);
    EXPECT_EQ(m->blendSource, 6);
    EXPECT_EQ(m->blendDestination, 7);
    EXPECT_TRUE(m->transparent);
    // The expected values run from 0 to 15 in steps of 1.5, all exact in a float, so plain
    // equality is enough.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(m->paramFloat(i), i * 1.5f) << i;
    EXPECT_EQ(m->alphaTestMode, 2);
    EXPECT_EQ(m->alphaTestReference, 0.5f);
    // Embedded pixels keep the axis.
    EXPECT_EQ(m->axis[1], 1.0f);

    ASSERT_EQ(m->getTextureCount(), 1);
    CSimpleTexture* t = m->getTexture(0);
    EXPECT_EQ(t->widthTexels, 2);
    EXPECT_EQ(t->heightTexels, 2);
    EXPECT_EQ(t->word1, 7);
    EXPECT_TRUE(t->flag1);
    EXPECT_EQ(t->byteCode1, 3);
    EXPECT_TRUE(t->wrapS);
    EXPECT_FALSE(t->wrapT);
    EXPECT_EQ(t->word2, 11);
    EXPECT_EQ(t->word3, 13);
    EXPECT_EQ(t->byteCode2, 5);
    EXPECT_EQ(t->format, 4);
    EXPECT_TRUE(t->flag2);
    EXPECT_EQ(t->colour.getValue().x, 1.0f);
    EXPECT_TRUE(t->name.equals(CQelString(u"TEXTURE")));
    EXPECT_FALSE(t->fromFile);
    EXPECT_EQ(t->height, 2.5f);
    ASSERT_NE(t->getBitmap(), nullptr);
    CBitmapLock lock;
    CQelBitmap* b = t->getBitmap()->getBitmap();
    b->lock(lock);
    ASSERT_NE(lock.data, nullptr);
    // Stepping by rowSize instead of the texel width stays right if the rows are padded.
    EXPECT_EQ(lock.data[lock.rowSize + 3], 90); // second row, second texel, first byte
    b->unlock(lock);

    ASSERT_EQ(m->layers.getCount(), 1);
    expectLayer(m->getLayer(0));
    ASSERT_EQ(m->getStageCount(), 1);
    const COneStage* s = m->getStage(0);
    EXPECT_EQ(s->code1, 1);
    EXPECT_EQ(s->code2, 2);
    EXPECT_EQ(s->code3, 3);
    EXPECT_EQ(s->code4, 4);
    EXPECT_EQ(s->code5, 5);
    EXPECT_EQ(s->word, 99);
    EXPECT_EQ(s->values[0].getValue(), 1.5f);
    EXPECT_EQ(s->values[9].getValue(), 5.0f);
    EXPECT_TRUE(s->text1.equals(CQelString(u"t1")));

    qel_refptr<CMemoryStream> out = new CMemoryStream();
    ASSERT_EQ(m->write(out.get(), 0, 18), 0);
    // The comparison also covers fields without a check of their own above, as a lost value would
    // change the output.
    EXPECT_EQ(engine_test::bytesOf(out.get()), materialBytes);
}

TEST_F(EngineByteLayout, LayerRecordReadsEveryFieldAndWritesTheSameBytes)
{
    CMaterial* m = engine->createMaterial();
    // The layer refers to the material but is not added to its layers, so it is destroyed with
    // this scope.
    COneTexture layer(m);
    auto in = engine_test::streamOf(layerBytes);
    ASSERT_EQ(layer.read(in.get(), 0, 18), 0);
    EXPECT_EQ(in->tellRead(), in->getSize());
    expectLayer(&layer);
    qel_refptr<CMemoryStream> out = new CMemoryStream();
    // The second argument is 7 where the read passed 0, and the bytes must still match.
    layer.write(out.get(), 7, 18);
    EXPECT_EQ(engine_test::bytesOf(out.get()), layerBytes);
}
