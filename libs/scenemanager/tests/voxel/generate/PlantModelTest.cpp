// Plant model classes and files: the registered codes and names, the
// constructor defaults (not the read defaults), the list operations with
// bad indices and refused cycles, the deletion notice, plant files written
// here by hand (absent keys, links, an element that lists its own ancestor,
// a wrong root, a 40-deep nesting) and by the writer (round trip to the
// same bytes, shared definitions, xmllint, failed saves).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/LogCapture.h"
#include "io/ClassCollector.h"
#include "io/ClassRegistry.h"
#include "io/ObjectFile.h"
#include "support/PlantFixtures.h"
#include "system/TempFolderTest.h"
#include "system/TestProcesses.h"
#include "voxel/generate/plants/PlantClasses.h"
#include "voxel/generate/plants/PlantModel.h"

namespace {

namespace fs = std::filesystem;
using scenetest::constant;
using scenetest::ramp;

// The table pairs each type code with the class name expected for it, and the loop checks the pair
// from both sides: the creator found by code must report the name, and an object made through the
// registry must report the same code and name. A new plant class needs a row here to be covered.
TEST(PlantClasses, EveryCodeAndNameIsRegisteredOnce)
{
    const std::pair<int, const char16_t*> classes[] = {
        {20100, u"CAnimatedSpline"}, {20101, u"CValueDefinition"}, {20102, u"CVectorDefinition"},
        {20103, u"CALElement"},      {20104, u"CALExtrusion"},     {20105, u"CALRingElement"},
        {20106, u"CALPlant"},        {20107, u"CALSingleElement"},
    };
    CRTTIManager* registry = CRTTIManager::getInstance();
    for (const auto& [code, name] : classes) {
        SCOPED_TRACE(code);
        CClassRTTI* creator = registry->findCreator(SCode(code));
        ASSERT_NE(creator, nullptr);
        EXPECT_EQ(creator->getClassName(), CQelString(name));
        // The created object goes straight into a counted pointer, so it is released at the end of
        // each round. If the registry returned nothing, or an object of another base, the cast
        // gives null and the assertion stops the test before the calls below use it.
        qel_refptr<ReferenceQelOB> made(dynamic_cast<ReferenceQelOB*>(registry->createObject(SCode(code), nullptr)));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->GetTypeCode(), SCode(code));
        EXPECT_EQ(made->getClassName(), CQelString(name));
        // findCreator hands back a single creator, so a code or name registered twice would pass
        // the checks above. Walking the whole registry and counting the matches shows a duplicate
        // as 2 and an entry missing from the walk as 0.
        int sameCode = 0, sameName = 0;
        for (int i = 0; i < registry->getCreatorCount(); ++i) {
            sameCode += registry->getCreator(i)->getObjectCode() == SCode(code);
            sameName += registry->getCreator(i)->getClassName() == CQelString(name);
        }
        EXPECT_EQ(sameCode, 1);
        EXPECT_EQ(sameName, 1);
    }
    EXPECT_EQ(CValueDefinition::TYPECODE, plant_classes::kValueDefinition);
}

void expectValue(const CValueDefinition* d, float start, float ende, float startScal, float endeScal)
{
    // A failed ASSERT in a helper returns from the helper only; the calling test goes on with its
    // next line. It is enough here to keep the getters below from being called on null.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getStart(), start);
    EXPECT_EQ(d->getEnde(), ende);
    EXPECT_EQ(d->getStartScal(), startScal);
    EXPECT_EQ(d->getEndeScal(), endeScal);
    EXPECT_EQ(d->getOperation(), 0);
    EXPECT_EQ(d->getItemsCount(), 0);
}

// Checks that the vector is constant: each component must exist and have the same start and end
// value. The two scale values are expected to be 0, and through expectValue so are the operation
// and the knot count.
void expectVector(const CVectorDefinition* v, const CVector3& value)
{
    ASSERT_NE(v, nullptr);
    expectValue(v->getX(), value.x, value.x, 0, 0);
    expectValue(v->getY(), value.y, value.y, 0, 0);
    expectValue(v->getZ(), value.z, value.z, 0, 0);
}

TEST(PlantClasses, ConstructorsSetTheirDefaults)
{
    qel_refptr<CALExtrusion> e(new CALExtrusion());
    // On an extrusion this getter is the segment count, which hides the base class getter of the
    // same name. The call through CALElement& further down therefore gives 0 children for the very
    // same object.
    EXPECT_EQ(e->getItemsCount(), 10);
    EXPECT_EQ(e->getStdSize(), 0.25f);
    expectVector(e->getTranslation(), CVector3(0, 0.5f, 0));
    expectVector(e->getRotation(), CVector3(0, 0, 0));
    expectVector(e->getSize(), CVector3(1, 1, 1));
    expectValue(e->getBranches(), 1, 1, 0, 0);
    expectValue(e->getBranchMove(), 0, 0, 0, 0);
    // The base operation counts the child elements.
    EXPECT_EQ(static_cast<CALElement&>(*e).getItemsCount(), 0);
    expectValue(e->getElementCount(), 1, 1, 0, 0);
    expectVector(e->getElementCSubRotation(), CVector3(1, 1, 1));
    EXPECT_EQ(e->getSysScal(), CVector3(1, 1, 1));
    EXPECT_EQ(e->getParentPosition(), -1);
    EXPECT_EQ(e->getResX(), 1);
    EXPECT_EQ(e->getBottomRadius(), 1.0f);
    EXPECT_FALSE(e->getPairs());

    qel_refptr<CALRingElement> ring(new CALRingElement());
    EXPECT_EQ(ring->getStopAngle(), CVector3(0, 0, 0));
    expectVector(ring->getRadius(), CVector3(0, 0, 1));
    EXPECT_EQ(ring->getItemsCount(), 10);

    qel_refptr<CALSingleElement> single(new CALSingleElement());
    // A single element returns its size as a plain vector, unlike the extrusion above, whose size
    // is a vector definition with three value definitions. That is why this line compares directly
    // and does not use expectVector.
    EXPECT_EQ(single->getSize(), CVector3(1, 1, 1));
    qel_refptr<CValueDefinition> five(new CValueDefinition(5.0f));
    expectValue(five.get(), 5, 5, 0, 0);
    qel_refptr<CALPlant> plant(new CALPlant());
    EXPECT_EQ(plant->getElement(), nullptr);
}

TEST(PlantClasses, ListOperationsCheckIndicesAndRefuseCycles)
{
    qel_refptr<CALElement> parent(new CALSingleElement()), a(new CALSingleElement());
    qel_refptr<CALExtrusion> b(new CALExtrusion());
    parent->addItems(a.get());
    parent->addItems(b.get());
    parent->addItems(a.get());
    parent->addItems(nullptr); // kept as an empty entry
    EXPECT_EQ(parent->getItemsCount(), 4);
    // Three references: the local pointer a and the two entries in the parent's list. Every entry
    // counts, even when the same element is listed twice.
    EXPECT_EQ(a->getRefCount(), 3);
    EXPECT_EQ(parent->indexOfItems(a.get()), 0);
    // Removal takes out the first match only. The list goes from a, b, a, empty to b, a, empty, so
    // a is now found at index 1 and the count drops to 3, which the bad indices below rely on.
    EXPECT_TRUE(parent->removeItems(a.get()));
    EXPECT_EQ(parent->getItems(0), b.get());
    EXPECT_EQ(parent->getItems(1), a.get());
    EXPECT_EQ(parent->indexOfItems(a.get()), 1);
    EXPECT_FALSE(parent->removeItems(parent.get()));

    // With three entries left, 3 is the first index past the end, so it catches a comparison that
    // is off by one. -1 and 1 << 30 cover the negative side and an index far out of range.
    for (int bad : {-1, 3, 1 << 30}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(parent->getItems(bad), nullptr);
        EXPECT_FALSE(parent->deleteItems(bad));
    }
    EXPECT_FALSE(parent->insertItems(-1, a.get()));
    EXPECT_FALSE(parent->insertItems(4, a.get()));
    EXPECT_EQ(parent->getItemsCount(), 3);
    // Inserting accepts one index more than reading does: the count itself. From b, a, empty the
    // list becomes b, a, empty, a, and the insertion at 0 puts another a in front, which
    // deleteItems(0) takes away again, leaving four entries.
    EXPECT_TRUE(parent->insertItems(3, a.get())); // at the count: appends
    EXPECT_TRUE(parent->insertItems(0, a.get()));
    EXPECT_EQ(parent->indexOfItems(a.get()), 0);
    EXPECT_TRUE(parent->deleteItems(0));
    EXPECT_EQ(parent->getItemsCount(), 4);

    // No element below itself: directly, or through a descendant.
    EXPECT_EQ(parent->addItems(parent.get()), nullptr);
    // b is already a child of parent, so taking parent in would close a loop through one step.
    // Adding and inserting must both refuse it; a recursive walk over such a tree would not end,
    // and reference counts in a loop would keep both elements alive.
    EXPECT_EQ(b->addItems(parent.get()), nullptr);
    EXPECT_FALSE(b->insertItems(0, parent.get()));
    EXPECT_EQ(b->getItemsCount(), 10); // the segment count
    EXPECT_EQ(static_cast<CALElement&>(*b).getItemsCount(), 0);
    EXPECT_NE(b->addItems(a.get()), nullptr); // a shared child is fine

    parent->clearItems();
    EXPECT_EQ(parent->getItemsCount(), 0);
    // Clearing the parent gives back its entries for a but leaves b's list alone. b itself
    // survives the clearing because the local pointer still holds it.
    EXPECT_EQ(a->getRefCount(), 2); // a itself and b's entry

    qel_refptr<CValueDefinition> v(new CValueDefinition());
    qel_refptr<CAnimatedSpline> knot(new CAnimatedSpline());
    v->addItems(knot.get());
    EXPECT_EQ(v->getItems(1), nullptr);
    EXPECT_FALSE(v->insertItems(2, knot.get()));
    EXPECT_EQ(v->indexOfItems(knot.get()), 0);
}

TEST(PlantClasses, DeletionNoticeReachesChildrenAndKnots)
{
    qel_refptr<CALElement> root(new CALExtrusion());
    // The new objects are owned by the lists they are added to, and child and grandchild are plain
    // pointers into that tree. They stay valid for the checks below because root is held until the
    // test ends.
    CALElement* child = root->addItems(new CALSingleElement());
    CALElement* grandchild = child->addItems(new CALRingElement());
    qel_refptr<CValueDefinition> v(new CValueDefinition());
    v->addItems(new CAnimatedSpline());
    qel_refptr<CClassCollector> collector(new CClassCollector());
    root->deleteMe(collector.get());
    v->deleteMe(collector.get());
    EXPECT_TRUE(collector->contains(child));
    EXPECT_TRUE(collector->contains(grandchild));
    EXPECT_TRUE(collector->contains(v->getItems(0)));
    // Definitions of an element are not notified.
    EXPECT_FALSE(collector->contains(root->getElementCount()));

    // Forty levels, each holding the next twice: gathered once each.
    qel_refptr<CALElement> top(new CALSingleElement());
    CALElement* level = top.get();
    // The loop adds 39 elements below top, so 40 in all. As each is listed twice by the one above,
    // 2^39 paths lead to the lowest. A walk that went down again into elements already gathered
    // would practically not finish, so the test guards the running time as well as the count.
    for (int i = 1; i < 40; ++i) {
        CALElement* next = level->addItems(new CALSingleElement());
        level->addItems(next);
        level = next;
    }
    qel_refptr<CClassCollector> all(new CClassCollector());
    top->deleteMe(all.get());
    EXPECT_EQ(all->getCount(), 40);
}

// Type codes as the files hold them: base64 of the 16 bytes, code in the
// first word (little-endian), the rest 0.
const char* const kSpline = "hE4AAAAAAAAAAAAAAAAAAA";
const char* const kValue = "hU4AAAAAAAAAAAAAAAAAAA";
const char* const kVector = "hk4AAAAAAAAAAAAAAAAAAA";
const char* const kExtrusion = "iE4AAAAAAAAAAAAAAAAAAA";
const char* const kRing = "iU4AAAAAAAAAAAAAAAAAAA";
const char* const kSingle = "i04AAAAAAAAAAAAAAAAAAA";

// Object code n (below 64) in the same form.
std::string objectCode(int n)
{
    // The first byte of the code is split over two base64 digits: its upper six bits pick the
    // first, its lower two bits, moved to the top of the next group, pick the second. For n = 1
    // the indices are 0 and 16, giving "AQ"; for n = 2 they are 0 and 32, giving "Ag".
    static const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Starting with a std::string makes the plus signs join text. Two chars followed by a literal
    // would be added as integers and used as an offset into the literal.
    return std::string(1, alphabet[n >> 2]) + alphabet[(n & 3) << 4] + "AAAAAAAAAAAAAAAAAAAA";
}

// Writes one object with its class and its number in the file. Attributes and inner text go in as
// they are, so a caller must pass valid XML, and each object in one file needs its own number,
// since link() names its target by that number alone.
std::string object(const std::string& tag, const char* type, int code, const std::string& attributes,
                   const std::string& inner = "")
{
    return "<" + tag + " qelreserved_typecode=\"" + type + "\" qelreserved_objectcode=\"" + objectCode(code) +
           "\" " + attributes + ">" + inner + "</" + tag + ">";
}

std::string link(const std::string& tag, int code)
{
    // A link carries no type code, only the reference mark and the number of an object written
    // elsewhere in the same file.
    return "<" + tag + " qelreserved_isreference=\"1\" qelreserved_objectcode=\"" + objectCode(code) + "\"/>";
}

std::string file(const std::string& root) { return "<?xml version=\"1.0\" ?>\n" + root + "\n"; }

class PlantFiles : public testsupport::TempFolderTest {
protected:
    // Two plants, so that a test can save from one and load into the other without the loaded
    // model being mixed up with its source. The fixture is built anew for each test, so both start
    // without an element.
    qel_refptr<CALPlant> plant{new CALPlant()};
    qel_refptr<CALPlant> other{new CALPlant()};
};

TEST_F(PlantFiles, AbsentKeysReadTheirDefaults)
{
    // A ring without "StopAngle", holding an extrusion without definitions
    // and a knot curve whose knot has no keys.
    const std::string knotCurve = object("ElementCount", kValue, 3, "Start=\"2\" Operation=\"2\"",
                                         "<Items qelreserved_count=\"1\">" + object("child", kSpline, 4, "") +
                                             "</Items>");
    putFile("models/plants/ring.xml",
            file(object("root", kRing, 1, "ItemsCount=\"4\" ShapeName=\"Base: Leafs\"",
                        "<Items qelreserved_count=\"1\">" + object("child", kExtrusion, 2, "", knotCurve) +
                            "</Items>")));
    EXPECT_EQ(plant->loadFromFile(path("models/plants/ring.xml")), 0);
    auto* ring = dynamic_cast<CALRingElement*>(plant->getElement());
    ASSERT_NE(ring, nullptr);
    // This is the read default. A ring made by its constructor has a stop angle of 0, 0, 0, as
    // ConstructorsSetTheirDefaults checks, so code that relied on the constructor's value for an
    // absent key would fail here.
    EXPECT_EQ(ring->getStopAngle(), CVector3(0, 360, 0));
    EXPECT_EQ(ring->getStartAngle(), CVector3(0, 0, 0));
    EXPECT_EQ(ring->getItemsCount(), 4);
    EXPECT_EQ(ring->getShapeName(), CQelString(u"Base: Leafs"));
    EXPECT_EQ(ring->getStdSize(), 0.25f);
    EXPECT_EQ(ring->getParentPosition(), -1);
    EXPECT_EQ(ring->getSysScal(), CVector3(1, 1, 1));
    // Absent definitions are read as null, although the constructor creates them. Code that works
    // on loaded plants must therefore expect null from these getters.
    EXPECT_EQ(ring->getElementCount(), nullptr);
    EXPECT_EQ(ring->getRadius(), nullptr);
    EXPECT_EQ(ring->getScale(), nullptr);

    auto* e = dynamic_cast<CALExtrusion*>(ring->getItems(0));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getItemsCount(), 10);
    EXPECT_EQ(e->getTranslation(), nullptr);
    EXPECT_EQ(e->getBranches(), nullptr);
    EXPECT_EQ(e->getElementSize(), nullptr);
    CValueDefinition* curve = e->getElementCount();
    ASSERT_NE(curve, nullptr);
    // The file gives this curve only Start and Operation. Ende stays at 0 and does not follow
    // Start, unlike in a definition constructed from one number, where both are equal.
    EXPECT_EQ(curve->getStart(), 2.0f);
    EXPECT_EQ(curve->getEnde(), 0.0f);
    EXPECT_EQ(curve->getEndeScal(), 0.0f);
    EXPECT_EQ(curve->getOperation(), 2);
    ASSERT_EQ(curve->getItemsCount(), 1);
    EXPECT_EQ(curve->getItems(0)->getPosition().x, 0.0f);
    EXPECT_EQ(curve->getItems(0)->getNextM(), 0.0f);
}

TEST_F(PlantFiles, SaveAndLoadGiveTheSameModelWithSharedDefinitions)
{
    CALExtrusion* trunk = scenetest::straightExtrusion(6, u"LSystem: Linked Circle");
    trunk->setSysPosition(CVector3(0.5f, -1.25f, 3));
    trunk->setPairs(true);
    trunk->setMaterial(CQelString(u"rinde"));
    // This definition is used as the trunk's branch move and as the ring's element count, and it
    // lists one knot twice. With the leaf that hangs under both ring and trunk, the file must
    // express sharing for definitions, knots and elements.
    CValueDefinition* shared = ramp(0.25f, 2.5f, 2);
    auto* knot = new CAnimatedSpline();
    knot->setPosition(CVector2(0.5f, 0.75f));
    knot->setLastM(-1.5f);
    knot->setNextM(2.0f);
    shared->addItems(knot);
    shared->addItems(knot);
    trunk->setBranchMove(shared);
    auto* ring = new CALRingElement();
    ring->setStopAngle(CVector3(10, 200, -30));
    ring->setElementCount(shared);
    ring->setTopRadius(0.5f);
    auto* leaf = new CALSingleElement();
    leaf->setShapeName(CQelString(u"Base: Leafs"));
    leaf->setSize(CVector3(2, 3, 4));
    leaf->setResX(20);
    ring->addItems(leaf);
    trunk->addItems(ring);
    trunk->addItems(leaf); // the same leaf twice in the tree
    plant->setElement(trunk);

    ASSERT_EQ(plant->saveToFile(path("a.xml")), 0);
    EXPECT_EQ(testsupport::runTool({"xmllint", "--noout", (dir / "a.xml").string()}), 0);
    // The second file is written from the loaded model, so a value lost or changed in reading
    // shows up as a difference in bytes. A field that the writer left out would be missing from
    // both files alike, which is why single values are checked on the loaded objects as well.
    ASSERT_EQ(other->loadFromFile(path("a.xml")), 0);
    ASSERT_EQ(other->saveToFile(path("b.xml")), 0);
    EXPECT_EQ(fileBytes("a.xml"), fileBytes("b.xml"));

    auto* t = dynamic_cast<CALExtrusion*>(other->getElement());
    ASSERT_NE(t, nullptr);
    // The loaded root must be a new object. Otherwise the comparisons below would look at the
    // source model and prove nothing about the file.
    ASSERT_NE(t, trunk);
    auto* r = dynamic_cast<CALRingElement*>(t->getItems(0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getStopAngle(), CVector3(10, 200, -30));
    // These compare pointers, not contents: two equal copies would fail. A loader that copied
    // shared objects would break later edits, which are meant to show in both places.
    EXPECT_EQ(r->getElementCount(), t->getBranchMove()); // one object, referenced twice
    EXPECT_EQ(t->getItems(1), r->getItems(0));
    CValueDefinition* d = t->getBranchMove();
    ASSERT_EQ(d->getItemsCount(), 2);
    EXPECT_EQ(d->getItems(0), d->getItems(1));
    EXPECT_EQ(d->getItems(0)->getPosition().y, 0.75f);
    EXPECT_EQ(d->getItems(0)->getLastM(), -1.5f);
    EXPECT_EQ(dynamic_cast<CALSingleElement*>(t->getItems(1))->getSize(), CVector3(2, 3, 4));
    EXPECT_EQ(t->getMaterial(), CQelString(u"rinde"));
    EXPECT_TRUE(t->getPairs());
}

TEST_F(PlantFiles, FailuresLeaveNoElement)
{
    testsupport::LogCapture log;
    // An element is set first so that the null afterwards is the work of the failed load and not
    // the plant's initial state.
    plant->setElement(new CALSingleElement());
    plant->loadFromFile(path("missing.xml"));
    EXPECT_EQ(plant->getElement(), nullptr);
    EXPECT_TRUE(log.contains("missing.xml"));

    // Three ways to fail at different stages: text that ends inside an attribute, a well-formed
    // file whose root is a value definition and not an element, and a root whose type code is none
    // of those defined above.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"broken", "<root qelreserved_typecode=\""},
        {"definition", file(object("root", kValue, 1, "Start=\"1\""))},
        {"unknown", file(object("root", "AQIDBAAAAAAAAAAAAAAAAA", 1, ""))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again in each round, because the round before left the plant empty and the null
        // check would then pass without the load doing anything.
        plant->setElement(new CALSingleElement());
        putFile(std::string(c.name) + ".xml", c.text);
        EXPECT_NE(plant->loadFromFile(path(std::string(c.name) + ".xml")), 0);
        EXPECT_EQ(plant->getElement(), nullptr);
    }
}

TEST_F(PlantFiles, AnElementListingItsOwnAncestorIsRefused)
{
    // root > child > [link to root, link to child]
    const std::string child = object("child", kSingle, 2, "",
                                     "<Items qelreserved_count=\"2\">" + link("child", 1) + link("child", 2) +
                                         "</Items>");
    // The child links to object 1, the root that encloses it, and to object 2, itself. Both
    // targets are still being read when the links are met. The load does not just drop the links:
    // it reports that there is no root object and leaves the plant empty.
    putFile("cycle.xml", file(object("root", kExtrusion, 1, "ItemsCount=\"3\"",
                                     "<Items qelreserved_count=\"1\">" + child + "</Items>")));
    testsupport::LogCapture log;
    plant->setElement(new CALSingleElement());
    EXPECT_EQ(plant->loadFromFile(path("cycle.xml")), OBJFILE_NO_ROOT_OBJECT);
    EXPECT_EQ(plant->getElement(), nullptr);
    EXPECT_TRUE(log.contains("own ancestor"));
}

TEST_F(PlantFiles, DeepNestingLoadsAndGenerationStopsAtTheStack)
{
    // 40 single elements, each the only child of the one before.
    std::string nested;
    // The text is built from the inside out: depth 40 comes first and has no children, and each
    // round wraps the result in one more element until depth 1 becomes the root. The depth doubles
    // as the object number, so the numbers are unique and stay below the limit of 64.
    for (int depth = 40; depth >= 1; --depth) {
        const std::string items = nested.empty() ? "" : "<Items qelreserved_count=\"1\">" + nested + "</Items>";
        nested = object(depth == 1 ? "root" : "child", kSingle, depth, "ShapeName=\"Base: Leafs\"", items);
    }
    putFile("deep.xml", file(nested));
    ASSERT_EQ(plant->loadFromFile(path("deep.xml")), 0);
    ASSERT_NE(plant->getElement(), nullptr);

    testsupport::LogCapture log;
    qel_refptr<scenetest::RecordingGenerateTarget> target(new scenetest::RecordingGenerateTarget());
    TPlantRandom random;
    plant->generate(random, CVector3(0, 0, 0), CVector3(0, 0, 0), target.get());
    // Each level takes one of the stack's 32 entries above the plant's own.
    EXPECT_EQ(target->emissions.size(), 31u);
    EXPECT_EQ(log.countContaining("matrix stack"), 1);
    // A second run must again add 31 emissions. If the first run had left entries on the stack
    // after hitting its limit, fewer levels would fit now and the total would stay below 62.
    plant->generate(random, CVector3(0, 0, 0), CVector3(0, 0, 0), target.get());
    EXPECT_EQ(target->emissions.size(), 62u);
    EXPECT_EQ(log.countContaining("matrix stack"), 2); // once per generation
}

TEST_F(PlantFiles, SavesReplaceThroughATemporaryFileAndFailuresReport)
{
    EXPECT_EQ(plant->saveToFile(path("none.xml")), OBJFILE_NO_ROOT_OBJECT);
    EXPECT_FALSE(fs::exists(dir / "none.xml"));

    plant->setElement(new CALSingleElement());
    ASSERT_EQ(plant->saveToFile(path("p.xml")), 0);
    struct stat before {}, after {};
    ASSERT_EQ(stat((dir / "p.xml").c_str(), &before), 0);
    ASSERT_EQ(plant->saveToFile(path("p.xml")), 0);
    ASSERT_EQ(stat((dir / "p.xml").c_str(), &after), 0);
    // The comparison is reliable because the old file still exists while the new one is written,
    // so the two cannot have the same inode number. Writing into the existing file would leave the
    // number unchanged.
    EXPECT_NE(before.st_ino, after.st_ino); // a new file took the name

    EXPECT_EQ(plant->saveToFile(path("no/such/folder/p.xml")), 1004);
    // The target name is taken by a folder that is not empty, which a file cannot replace by
    // renaming. The save must report this and leave the folder's contents in place.
    fs::create_directories(dir / "folder.xml" / "x");
    EXPECT_EQ(plant->saveToFile(path("folder.xml")), 1004);
    EXPECT_TRUE(fs::is_directory(dir / "folder.xml" / "x"));
    // The superuser is not bound by permission bits, so the save would succeed and the case is
    // left out. For other users, taking the write permission from the folder prevents a new file
    // there while p.xml itself stays writable; a writer that changed the file in place would
    // therefore not fail.
    if (geteuid() != 0) {
        const std::string previous = fileBytes("p.xml");
        fs::permissions(dir, fs::perms::owner_write, fs::perm_options::remove);
        EXPECT_EQ(plant->saveToFile(path("p.xml")), 1004);
        // The permission is given back before the last check, and the check before it is an
        // EXPECT, so a failure there cannot skip this line and leave a folder that cannot be
        // emptied.
        fs::permissions(dir, fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(fileBytes("p.xml"), previous);
    }
}

} // namespace
