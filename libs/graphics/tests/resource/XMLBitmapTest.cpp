/*
 * Checks how image layouts are read from XML and how named objects in them are found. A Python
 * script writes the layout files once for the suite; each test then mounts the folder and starts
 * with an empty controller. getBitmap() ties an image name to a layout file, and a
 * CXMLBitmapObjectInfo looks a name up across the controller's bitmaps and takes the object's
 * bounds, which getTextureRect() turns into texture coordinates for an image of a given size.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bitmap/QelBitmap.h"
#include "core/LogCapture.h"
#include "io/FileSystem.h"
#include "io/XNode.h"
#include "resource/XMLBitmap.h"
#include "software/BinBitmap.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

namespace {

// Layout files written by Python's own XML library (ElementTree), one with a
// UTF-8 byte-order mark, in a folder mounted in the file system; a valid
// layout lies beside the mounted folder, outside it.
const char* const kWriteLayouts = R"PY(
import codecs, sys
import xml.etree.ElementTree as ET

def obj(group, name=None, tag="bitmapobject", **bounds):
    e = ET.SubElement(group, tag)
    if name is not None:
        e.set("OstrelMaterial_Material", name)
    for k, v in bounds.items():
        e.set("bounds_" + k, v)
    return e

def save(path, root, bom=False):
    data = ET.tostring(root, encoding="utf-8", xml_declaration=True)
    with open(path, "wb") as f:
        f.write((codecs.BOM_UTF8 if bom else b"") + data)

folder = sys.argv[1]

root = ET.Element("Scene")
ET.SubElement(root, "meta")
layer = ET.SubElement(root, "layer")
ET.SubElement(layer, "note")
group = ET.SubElement(layer, "group")
obj(group)
obj(group, "twice", tag="rectangle", minx="1", miny="2", maxx="3", maxy="4")
obj(group, "twice", minx="9", miny="9", maxx="9", maxy="9")
obj(group, "shared", minx="10", miny="11", maxx="74", maxy="75")
obj(group, "Mond_\u00e4", minx="128", miny="0", maxx="256", maxy="128")
obj(group, "partial", maxx="32.5")
obj(group, "prefix", minx="7.5px", maxy="1e1")
obj(group, "bad", minx="abc", maxy="")
obj(group, "other", tag="image", minx="1")
obj(group, "Bitmapobject", tag="Bitmapobject", minx="1")
obj(obj(group, "outer"), "deep", minx="1")
obj(ET.SubElement(layer, "group"), "secondgroup", minx="1")
obj(ET.SubElement(ET.SubElement(root, "layer"), "group"), "secondlayer", minx="1")
save(folder + "/game/atlas.xml", root)

root = ET.Element("root")
group = ET.SubElement(ET.SubElement(root, "layer"), "group")
obj(group, "shared", minx="20", miny="21", maxx="22", maxy="23")
obj(group, "bomonly", minx="5", miny="6", maxx="7", maxy="8")
save(folder + "/game/sky/moon.xml", root, bom=True)

root = ET.Element("root")
obj(ET.SubElement(ET.SubElement(root, "layer"), "group"), "otheronly", minx="1")
save(folder + "/game/other.xml", root)
save(folder + "/outside.xml", root)
)PY";

// The files are shared by the suite, because running Python for each test would be slow, while the
// mount and the controller are made anew for each test. Tests must therefore leave the files
// unchanged.
class XMLBitmapFolder : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        tmp = new testsupport::TempFolder();
        // The script opens its files for writing but creates no folders, so they have to exist
        // before it runs.
        std::filesystem::create_directories(tmp->file("game/sky"));
        // With -c, Python passes the next argument on as sys.argv[1], the folder the script writes
        // to. The tests need python3 on the search path.
        ASSERT_EQ(testsupport::runTool({"python3", "-c", kWriteLayouts, tmp->path()}), 0);
    }
    static void TearDownTestSuite()
    {
        delete tmp;
        tmp = nullptr;
    }
    void SetUp() override
    {
        // Only the game folder is mounted, which leaves outside.xml beside it, out of the file
        // system's reach. The path is kept because TearDown() needs the same one to remove the
        // archive.
        mountPath = fromUtf8(tmp->path() + "/game/");
        ASSERT_NE(CFileSystem::getInstance()->addArchive(mountPath, u"filesystem"), nullptr);
    }
    // The file system is one object for the whole process, so a mount left behind would still be
    // there for the next test.
    void TearDown() override { CFileSystem::getInstance()->removeArchive(mountPath); }

    static std::vector<float> bounds(const CXMLBitmapObjectInfo& info)
    {
        return {info.minX, info.minY, info.maxX, info.maxY};
    }

    // Static because the suite's set-up runs before any test object exists.
    static testsupport::TempFolder* tmp;
    CQelString mountPath;
    qel_refptr<CXMLBitmapController> controller = new CXMLBitmapController();
};

testsupport::TempFolder* XMLBitmapFolder::tmp = nullptr;

TEST_F(XMLBitmapFolder, ObjectsAreFoundByNameWithTheirBounds)
{
    CXMLBitmap* atlas = controller->getBitmap(u"atlas.png", u"atlas.xml");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getObjectCount(), 8); // "outer" holds "deep"

    struct Case {
        std::u16string name;
        std::vector<float> bounds;
    };
    // A missing minimum becomes 0 and a missing maximum 64. In "prefix", "7.5px" is read as 7.5
    // and "1e1" as 10, so an exponent belongs to the number but trailing letters do not.
    const Case cases[] = {
        {u"", {0, 0, 64, 64}},            // no name, no bounds
        {u"twice", {1, 2, 3, 4}},         // the first of equal names
        {u"shared", {10, 11, 74, 75}},
        {u"Mond_\u00e4", {128, 0, 256, 128}}, // UTF-8 name
        {u"partial", {0, 0, 32.5f, 64}},  // missing bounds take their defaults
        {u"prefix", {7.5f, 0, 64, 10}},   // the number at the start of the text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(CQelString(c.name.c_str())));
        CXMLBitmapObjectInfo info(controller.get(), CQelString(c.name.c_str()));
        ASSERT_TRUE(info.found());
        EXPECT_EQ(info.bitmap.get(), atlas);
        // Compares pointers: the record refers to the bitmap's own node, not to a copy of it.
        EXPECT_EQ(info.object, atlas->findObject(CQelString(c.name.c_str())));
        EXPECT_EQ(bounds(info), c.bounds);
    }
    const CXNode* twice = atlas->findObject(u"twice");
    ASSERT_NE(twice, nullptr);
    // The first "twice" in the file is a rectangle, so this shows both that file order decides and
    // that rectangles count as objects.
    EXPECT_EQ(const_cast<CXNode*>(twice)->getName(), CQelString(u"rectangle"));
}

TEST_F(XMLBitmapFolder, OnlyObjectsOfTheFirstGroupOfTheFirstLayerCount)
{
    controller->getBitmap(u"atlas.png", u"atlas.xml");
    // Each name fails for its own reason: "other" is an image element, "Bitmapobject" has a tag in
    // the wrong case, "deep" sits inside another object, the next two are in a second group and a
    // second layer, and "nothing" is in no file.
    for (const char16_t* name : {u"other", u"Bitmapobject", u"deep", u"secondgroup", u"secondlayer", u"nothing"}) {
        SCOPED_TRACE(toUtf8(CQelString(name)));
        CXMLBitmapObjectInfo info(controller.get(), CQelString(name));
        EXPECT_FALSE(info.found());
        EXPECT_EQ(info.bitmap.get(), nullptr);
        // Zeros, not the defaults of 0, 0, 64, 64, so a failed lookup does not look like an object
        // without bounds.
        EXPECT_EQ(bounds(info), (std::vector<float>{0, 0, 0, 0})); // a failed lookup leaves zeros
    }
}

TEST_F(XMLBitmapFolder, TheFirstLoadedBitmapAnswersAndANameIsLoadedOnce)
{
    CXMLBitmap* atlas = controller->getBitmap(u"atlas.png", u"atlas.xml");
    // The backslash works as a folder separator here; the second controller below loads the same
    // file with a forward slash.
    CXMLBitmap* moon = controller->getBitmap(u"moon.png", u"sky\\moon.xml"); // with a byte-order mark
    EXPECT_EQ(moon->getObjectCount(), 2);
    // Both layouts have a "shared"; the atlas was loaded first, so its bounds are the ones
    // returned.
    EXPECT_EQ(bounds(CXMLBitmapObjectInfo(controller.get(), u"shared")), (std::vector<float>{10, 11, 74, 75}));
    CXMLBitmapObjectInfo bomOnly(controller.get(), u"bomonly");
    EXPECT_EQ(bomOnly.bitmap.get(), moon);
    EXPECT_EQ(bounds(bomOnly), (std::vector<float>{5, 6, 7, 8}));

    // The second layout file name of a known image name is not read.
    EXPECT_EQ(controller->getBitmap(u"atlas.png", u"other.xml"), atlas);
    EXPECT_EQ(controller->getCount(), 2);
    // This name is only in other.xml, so finding it would mean the second layout had been read
    // after all.
    EXPECT_FALSE(CXMLBitmapObjectInfo(controller.get(), u"otheronly").found());
    // Image names compare exactly.
    EXPECT_NE(controller->getBitmap(u"Atlas.png", u"other.xml"), atlas);
    EXPECT_EQ(controller->getCount(), 3);

    // The same two files in the opposite order give the other "shared", so load order decides, not
    // the names.
    qel_refptr<CXMLBitmapController> reversed = new CXMLBitmapController();
    reversed->getBitmap(u"moon.png", u"sky/moon.xml");
    reversed->getBitmap(u"atlas.png", u"atlas.xml");
    EXPECT_EQ(bounds(CXMLBitmapObjectInfo(reversed.get(), u"shared")), (std::vector<float>{20, 21, 22, 23}));
}

TEST_F(XMLBitmapFolder, UnreachableLayoutsGiveBitmapsWithoutObjects)
{
    testsupport::QuietLog quiet;
    // Missing, outside the mounted folder (the file exists there), absolute.
    const std::string outside = tmp->file("outside.xml");
    // The second path would reach a real file if ".." were followed out of the mounted folder, and
    // the third names that file directly.
    for (const std::string& file : {std::string("missing.xml"), std::string("../outside.xml"), outside}) {
        SCOPED_TRACE(file);
        qel_refptr<CXMLBitmapController> c = new CXMLBitmapController();
        CXMLBitmap* b = c->getBitmap(u"x.png", fromUtf8(file));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getObjectCount(), 0);
        // The layout outside does contain this name, so a hit would show that the file had been
        // read.
        EXPECT_FALSE(CXMLBitmapObjectInfo(c.get(), u"otheronly").found());
        EXPECT_FALSE(CXMLBitmapObjectInfo(c.get(), u"").found());
    }
    // Makes sure the lookups above did not fail merely because the file was absent.
    EXPECT_TRUE(std::filesystem::exists(outside));
}

TEST_F(XMLBitmapFolder, ABoundThatIsNotANumberIsLoggedOnceAndTakesItsDefault)
{
    controller->getBitmap(u"atlas.png", u"atlas.xml");
    // Capturing starts after the layout is loaded, so the lines counted below come from the
    // lookup.
    testsupport::LogCapture log;
    CXMLBitmapObjectInfo info(controller.get(), u"bad");
    ASSERT_TRUE(info.found());
    EXPECT_EQ(bounds(info), (std::vector<float>{0, 0, 64, 64}));
    // One line each for 'abc' and for the empty text. The two bounds that are absent altogether
    // take their defaults without a message.
    ASSERT_EQ(log.lines.size(), 2u) << (log.lines.empty() ? "" : log.lines[0]);
    EXPECT_EQ(log.countContaining("'bad' has bounds_minx 'abc'"), 1);
    EXPECT_EQ(log.countContaining("'bad' has bounds_maxy ''"), 1);
    EXPECT_EQ(log.countContaining("atlas.png"), 2);

    // A second lookup gives the same bounds but must not log again, or an object looked up often
    // would flood the log.
    CXMLBitmapObjectInfo again(controller.get(), u"bad");
    EXPECT_EQ(bounds(again), (std::vector<float>{0, 0, 64, 64}));
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(XMLBitmapFolder, TextureRectanglesCountFromTheBottomAndOutliveTheController)
{
    controller->getBitmap(u"atlas.png", u"atlas.xml");
    CXMLBitmapObjectInfo unnamed(controller.get(), u"");
    CXMLBitmapObjectInfo moon(controller.get(), u"Mond_\u00e4");
    controller = nullptr; // the records keep their bitmap
    ASSERT_NE(moon.bitmap.get(), nullptr);
    // One reference for each of the two records; the controller's own is gone.
    EXPECT_EQ(moon.bitmap->getRefCount(), 2);
    EXPECT_EQ(moon.bitmap->getName(), CQelString(u"atlas.png"));
    EXPECT_EQ(moon.object->getPropString(u"OstrelMaterial_Material", CQelString()), CQelString(u"Mond_\u00e4"));

    qel_refptr<CBinBitmap> image = new CBinBitmap();
    image->setSize(256, 256, 3);
    const CVector4 r = unnamed.getTextureRect(image.get());
    // Left and right are divided by the width, top and bottom by the height and then taken from 1.
    // For bounds 0, 0, 64, 64 in a 256 x 256 image that gives 0, 1 - 0 = 1, 64 / 256 = 0.25 and 1
    // - 0.25 = 0.75.
    EXPECT_EQ((std::vector<float>{r.x, r.y, r.z, r.w}), (std::vector<float>{0, 1, 0.25f, 0.75f}));
    const CVector4 m = moon.getTextureRect(image.get());
    // Bounds 128, 0, 256, 128 give 128 / 256 = 0.5, 1, 256 / 256 = 1 and 1 - 0.5 = 0.5.
    EXPECT_EQ((std::vector<float>{m.x, m.y, m.z, m.w}), (std::vector<float>{0.5f, 1, 1, 0.5f}));

    qel_refptr<CBinBitmap> empty = new CBinBitmap();
    // A width without a height: one zero side is enough to make the division impossible, so the
    // result has to be all zeros, as for no image at all.
    image->setSize(256, 0, 3);
    // The casts give the list a single element type, which the loop needs to deduce it.
    for (CQelBitmap* b : {static_cast<CQelBitmap*>(empty.get()), static_cast<CQelBitmap*>(image.get()),
                          static_cast<CQelBitmap*>(nullptr)}) {
        const CVector4 z = unnamed.getTextureRect(b);
        EXPECT_EQ((std::vector<float>{z.x, z.y, z.z, z.w}), (std::vector<float>{0, 0, 0, 0}));
    }
}

} // namespace
