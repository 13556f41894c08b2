// Texture lookup through the world's search folders with PNG and JPEG files
// made by ImageMagick and loaded through FreeImage.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "engine/Texture.h"
#include "engine/WorldInterface.h"
#include "bitmap/QelBitmap.h"
#include "io/FileSystem.h"
#include "io/MemoryStream.h"
#include "io/XmlDocument.h"
#include "resource/BitmapReference.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

using namespace testsupport;

namespace {

// Gives each test a temporary folder with generated images, of which only "tex" is mounted. The
// members are destroyed in reverse order, so the engine goes before the world it points to, and
// the temporary folder goes last.
class TextureLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(tmp.path().empty());
        std::filesystem::create_directories(tmp.file("tex/sub"));
        std::filesystem::create_directories(tmp.file("outside"));
        // The PNG24 prefix makes ImageMagick write plain 24-bit RGB, so the colour file carries no
        // alpha of its own. Its upper-case extension differs from that of the alpha file on
        // purpose.
        convert({"-size", "20x10", "xc:red", "PNG24:" + tmp.file("tex/Wall.PNG")});
        convert({"-size", "20x10", "xc:gray50", "PNG24:" + tmp.file("tex/Wall_alpha.png")});
        convert({"-size", "12x6", "xc:blue", "PNG24:" + tmp.file("tex/Plain.png")});
        convert({"-size", "16x8", "gradient:red-blue", "-quality", "90", tmp.file("tex/sub/Rock.jpg")});
        // Lies beside the mounted folder. Because the file really exists, a lookup that finds
        // nothing shows that the name was refused, not that the file was absent.
        convert({"-size", "4x4", "xc:green", "PNG24:" + tmp.file("outside/secret.png")});
        mountPath = fromUtf8(tmp.path() + "/tex/");
        ASSERT_NE(CFileSystem::getInstance()->addArchive(mountPath, u"filesystem"), nullptr);
        // The order is the search order: "sub" is tried before the second entry.
        world.folders = {CQelString(u"sub"), CQelString(u"")};
        engine->setWorld(&world);
        material = engine->createMaterial();
    }
    // The file system is one shared instance, so a mount left behind would still be there for the
    // next test.
    void TearDown() override { CFileSystem::getInstance()->removeArchive(mountPath); }

    // Returns void because the ASSERT macros need it; the arguments are taken by value since the
    // program name is put in front. The last argument is the output file, which the failure
    // message names.
    void convert(std::vector<std::string> args)
    {
        args.insert(args.begin(), "convert");
        ASSERT_EQ(runTool(args), 0) << "ImageMagick failed: " << args.back();
    }

    // A texture read from the document form.
    CSimpleTexture* fromDocument(const std::string& attributes)
    {
        // The document lives only for this call, so xread must take all it needs from the element
        // before returning. The texture belongs to the material and must not be deleted by the
        // caller.
        CXMLDocument doc;
        EXPECT_EQ(doc.loadFromText("<simpletexture " + attributes + "/>"), 0);
        CSimpleTexture* t = material->getOrCreateTexture(u"TEXTURE");
        t->xread(doc.getRoot(), nullptr);
        return t;
    }

    TempFolder tmp;
    CQelString mountPath;
    CSearchFolderWorld world;
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CMaterial* material = nullptr;
};

// The checker is the image a texture gets when its file cannot be used, and it is recognised by
// the name of its bitmap. A texture without a bitmap counts as no checker.
bool isChecker(CSimpleTexture* t)
{
    return t->getBitmap() && t->getBitmap()->getName().equals(CQelString(u"checker"));
}

} // namespace

TEST_F(TextureLookup, SearchFoldersResolveInOrder)
{
    EXPECT_TRUE(world.findInSearchFolders(u"Rock.jpg").equals(CQelString(u"sub/Rock.jpg")));
    // Results are relative to the mounted folder and use forward slashes, even when the name came
    // with a backslash.
    EXPECT_TRUE(world.findInSearchFolders(u"sub\\Rock.jpg").equals(CQelString(u"sub/Rock.jpg")));
    EXPECT_TRUE(world.findInSearchFolders(u"Plain.png").equals(CQelString(u"Plain.png")));
    EXPECT_TRUE(world.findInSearchFolders(u"none.png").isEmpty());
}

TEST_F(TextureLookup, NamesLeavingTheFoldersResolveToNothing)
{
    // Covers a parent step at the start, parent steps hidden behind a valid folder, an absolute
    // path, a leading backslash and a drive letter.
    for (const char16_t* name : {u"../outside/secret.png", u"sub/../../outside/secret.png", u"/etc/passwd",
                                 u"\\outside\\secret.png", u"c:/outside/secret.png"}) {
        EXPECT_TRUE(world.findInSearchFolders(name).isEmpty()) << toUtf8(CQelString(name));
    }
    CSimpleTexture* t = fromDocument("filename=\"../outside/secret.png\"");
    EXPECT_TRUE(isChecker(t));
    EXPECT_EQ(t->format, 4);
}

TEST_F(TextureLookup, MissingOrEmptyFileGivesTheChecker)
{
    // The first row asks for alpha as well, yet ends with format 4 like the others: without a
    // usable file the request for alpha has no effect.
    for (const char* attributes : {"filename=\"nothere.png\" hasalpha=\"1\"", "", "filename=\"\""}) {
        CSimpleTexture* t = fromDocument(attributes);
        EXPECT_TRUE(isChecker(t)) << attributes;
        EXPECT_EQ(t->format, 4) << attributes;
    }
}

TEST_F(TextureLookup, AlphaCompanionWithLowerCaseExtension)
{
    CSimpleTexture* t = fromDocument("filename=\"Wall.PNG\" hasalpha=\"1\" name=\"TEXTURE\"");
    EXPECT_EQ(t->format, 5);
    ASSERT_NE(t->getBitmap(), nullptr);
    EXPECT_EQ(t->getBitmap()->getLoadMode(), 2);
    // The companion's name is the stem of the colour file plus "_alpha.png", in lower case even
    // though the colour file ends in ".PNG".
    EXPECT_TRUE(t->getBitmap()->getSecondName().equals(CQelString(u"Wall_alpha.png")));
    EXPECT_EQ(t->bitmapFormat(), 3);

    // Only the colour file: the texture ends without alpha.
    std::filesystem::remove(tmp.file("tex/Wall_alpha.png"));
    // The request is the same as before, so the presence of the companion decides the format, not
    // hasalpha alone. The two-file bitmap loaded earlier must not be handed out again.
    CSimpleTexture* u = fromDocument("filename=\"Wall.PNG\" hasalpha=\"1\"");
    EXPECT_EQ(u->format, 4);
    EXPECT_EQ(u->getBitmap()->getLoadMode(), 1);
    EXPECT_EQ(u->bitmapFormat(), 1);
}

TEST_F(TextureLookup, SizeComesFromTheBitmapAndWrapFromTheFlags)
{
    // The wrap columns hold the bitmap's own values: 0 when the attribute is absent, 3 when it is
    // "0". Each axis is switched off in a row of its own, so a mix-up of S and T would show.
    struct Case {
        const char* attributes;
        int width, height, wrapS, wrapT;
    } cases[] = {
        {"filename=\"Plain.png\"", 12, 6, 0, 0},
        {"filename=\"sub/Rock.jpg\" WrapS=\"0\"", 16, 8, 3, 0},
        {"filename=\"Rock.JPG\" WrapT=\"0\"", 16, 8, 0, 3}, // case-insensitive fallback
    };
    for (const Case& c : cases) {
        CSimpleTexture* t = fromDocument(c.attributes);
        ASSERT_NE(t->getBitmap(), nullptr) << c.attributes;
        EXPECT_FALSE(isChecker(t)) << c.attributes;
        EXPECT_EQ(t->widthTexels, c.width) << c.attributes;
        EXPECT_EQ(t->heightTexels, c.height) << c.attributes;
        CQelBitmap* b = t->getBitmap()->getBitmap();
        EXPECT_EQ(b->getWrapS(), c.wrapS) << c.attributes;
        EXPECT_EQ(b->getWrapT(), c.wrapT) << c.attributes;
    }
}

TEST_F(TextureLookup, RecordWithFileNameTakesTheBitmapsSize)
{
    // A version 16 texture record that names its file and claims 64 x 64.
    qel_refptr<CMemoryStream> s = new CMemoryStream();
    // The writes follow the field order that read expects, so a field added, dropped or moved here
    // shifts everything after it.
    s->writeInt(0);
    s->writeInt(64);
    s->writeInt(64);
    s->writeInt(1);
    for (uint8_t b : {0, 1, 1, 1})
        s->writeUChar(b);
    s->writeInt(0);
    s->writeInt(0);
    s->writeInt(2);
    for (uint8_t b : {0, 4, 0, 0})
        s->writeUChar(b);
    s->writeUChar(0);
    for (int i = 0; i < 4; ++i)
        s->writeFloat(1.0f);
    writeStringVersioned(s.get(), u"TEXTURE", 16);
    writeStringVersioned(s.get(), u"Plain.png", 16);
    s->writeUChar(1);
    s->writeFloat(8.0f);
    s->seek(0, CStream::SeekSet);
    CSimpleTexture t(material);
    ASSERT_EQ(t.read(s.get(), 0, 16), 0);
    EXPECT_EQ(t.widthTexels, 12);
    EXPECT_EQ(t.heightTexels, 6);
    // All bytes must be used up, or whatever follows a texture in a longer stream would be read
    // from the wrong place.
    EXPECT_EQ(s->tellRead(), s->getSize());
}

TEST_F(TextureLookup, MaterialDocumentReadsItsTextures)
{
    CXMLDocument doc;
    ASSERT_EQ(doc.loadFromText("<material name=\"wall\" color=\"1, 0.5, 0.25, 1\" shininess=\"8\">"
                               "<simpletexture name=\"TEXTURE\" filename=\"Plain.png\" height=\"2\"/>"
                               "<other/><simpletexture name=\"NORMAL\"/></material>"),
              0);
    material->xread(doc.getRoot(), nullptr);
    // Reading the document sets the name, and the engine's lookup must find the material under it
    // at once.
    EXPECT_EQ(findMaterialByName(u"wall", engine.get()), material);
    ASSERT_EQ(material->getTextureCount(), 2);
    // height is a value from the document, separate from the bitmap's size; Plain.png is 6 texels
    // high.
    EXPECT_EQ(material->findTexture(u"TEXTURE")->height, 2.0f);
    EXPECT_EQ(material->colour.getValue().y, 0.5f);
    EXPECT_EQ(material->shininess.getValue(), 8.0f);
    // Without "diffuse" every further colour takes its own default.
    EXPECT_FLOAT_EQ(material->colour2.getValue().x, 0.8f);
    EXPECT_FLOAT_EQ(material->colour3.getValue().x, 0.2f);
    EXPECT_EQ(material->axis[2], 1.0f);
    EXPECT_TRUE(isChecker(material->findTexture(u"NORMAL")));
}

// The document form written and read back keeps every colour apart (colours
// 3 to 5 have keys of their own), the shininess and the textures; Python's
// XML parser reads the written keys.
TEST_F(TextureLookup, MaterialDocumentRoundTripKeepsEveryColourAndTexture)
{
    CXMLDocument in;
    ASSERT_EQ(in.loadFromText("<material name=\"wall\" shininess=\"8\">"
                              "<simpletexture name=\"TEXTURE\" filename=\"Plain.png\" height=\"2\" WrapS=\"false\"/>"
                              "<simpletexture name=\"NORMAL\" filename=\"Rock.jpg\"/></material>"),
              0);
    material->xread(in.getRoot(), nullptr);
    // Every component is a multiple of 1/16, which a float holds exactly and a short decimal can
    // express, so the text form loses nothing and exact comparison is fair. The five x values all
    // differ, which exposes swapped colours.
    const CVector4 colours[5] = {{1, 0.5f, 0.25f, 1}, {0.75f, 0.5f, 0.25f, 1}, {0.125f, 0.25f, 0.375f, 0.5f},
                                 {0.5f, 0.625f, 0.75f, 1}, {0.0625f, 0.125f, 0.1875f, 1}};
    CVector4Class* members[5] = {&material->colour, &material->colour2, &material->colour3, &material->colour4, &material->colour5};
    for (int i = 0; i < 5; ++i)
        members[i]->setValue(colours[i]);

    CXMLDocument out;
    material->xwrite(out.getRoot(), nullptr);
    const std::string text = out.saveToText();
    CXMLDocument back;
    ASSERT_EQ(back.loadFromText(text), 0) << text;
    // The original stays alive in the same engine, so afterwards two materials carry the same name
    // and id.
    CMaterial* copy = engine->createMaterial();
    copy->xread(back.getRoot(), nullptr);
    CVector4Class* read[5] = {&copy->colour, &copy->colour2, &copy->colour3, &copy->colour4, &copy->colour5};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("colour " + std::to_string(i + 1));
        const CVector4 v = read[i]->getValue();
        EXPECT_EQ(v.x, colours[i].x);
        EXPECT_EQ(v.y, colours[i].y);
        EXPECT_EQ(v.z, colours[i].z);
        EXPECT_EQ(v.w, colours[i].w);
    }
    EXPECT_TRUE(copy->getName().equals(CQelString(u"wall")));
    // The id is part of the document: the copy was created separately and takes over the id of the
    // original when it is read.
    EXPECT_EQ(std::memcmp(&copy->getId(), &material->getId(), sizeof(SCode)), 0);
    EXPECT_EQ(copy->shininess.getValue(), 8.0f);
    ASSERT_EQ(copy->getTextureCount(), 2);
    CSimpleTexture* texture = copy->findTexture(u"TEXTURE");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->height, 2.0f);
    // WrapS was written as "false" and WrapT was left out, so one flag has to survive the trip and
    // the other has to keep its default of true.
    EXPECT_FALSE(texture->wrapS);
    EXPECT_TRUE(texture->wrapT);
    EXPECT_TRUE(texture->fileName.equals(CQelString(u"Plain.png")));
    EXPECT_FALSE(isChecker(texture));
    ASSERT_NE(copy->findTexture(u"NORMAL"), nullptr);
    EXPECT_FALSE(isChecker(copy->findTexture(u"NORMAL")));

    const std::string file = tmp.file("material.xml");
    {
        testsupport::writeFile(file, text);
    }
    std::string keys;
    // A second parser guards against a writer and reader that share the same mistake. Colour2 is
    // stored under "diffuse". Converting each number to float first makes "1" and "1.000" both
    // print as 1.0, so the check does not depend on the number of decimals.
    ASSERT_EQ(runTool({"/usr/bin/python3", "-c",
                       "import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
                       "v = lambda k: ' '.join(str(float(x)) for x in r.get(k).split(',')); "
                       "print(v('diffuse'), v('color3'), v('color5'), len(r.findall('simpletexture')), sep='|')",
                       file},
                      &keys),
              0);
    EXPECT_EQ(keys, "0.75 0.5 0.25 1.0|0.125 0.25 0.375 0.5|0.0625 0.125 0.1875 1.0|2\n");
}

// Documents of before colours 3 to 5 had keys: "diffuse" stands for all four
// further colours, a key of its own wins, and none gives the defaults.
TEST_F(TextureLookup, OlderMaterialDocumentsReadTheirColoursAsBefore)
{
    struct Case {
        const char* attributes;
        float colour2, colour3, colour4, colour5; // the x of each
    };
    // In the second row color4 wins with 0.25 while the other three follow "diffuse". In the
    // third, color3 affects only its own colour: colour2 keeps its default of 0.8, and colours 4
    // and 5 stay at 0.
    const Case cases[] = {
        {"diffuse=\"0.5, 0.5, 0.5, 1\"", 0.5f, 0.5f, 0.5f, 0.5f},
        {"diffuse=\"0.5, 0.5, 0.5, 1\" color4=\"0.25, 0, 0, 1\"", 0.5f, 0.5f, 0.25f, 0.5f},
        {"color3=\"0.75, 0, 0, 1\"", 0.8f, 0.75f, 0.0f, 0.0f},
        {"", 0.8f, 0.2f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        CXMLDocument doc;
        ASSERT_EQ(doc.loadFromText(std::string("<material name=\"old\" ") + c.attributes + "/>"), 0);
        // All rows read into the same material, so xread must also reset colours the document
        // leaves out: colour4 is 0.25 after the second row and must be 0 after the third.
        material->xread(doc.getRoot(), nullptr);
        EXPECT_FLOAT_EQ(material->colour2.getValue().x, c.colour2);
        EXPECT_FLOAT_EQ(material->colour3.getValue().x, c.colour3);
        EXPECT_FLOAT_EQ(material->colour4.getValue().x, c.colour4);
        EXPECT_FLOAT_EQ(material->colour5.getValue().x, c.colour5);
    }
}
