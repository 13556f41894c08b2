// Typed property values: copying between properties, the value equality per
// type, and the recorded assignment of the undo form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "undo/PropertyValue.h"
#include "undo/UndoControl.h"

namespace {

// Three cases of copying from one property object to another: a float keeps its sign bit, a
// four-component vector arrives with its components intact, and a source of a different value type
// leaves the target as it was.
TEST(PropertyValue, AssignFromCopiesExactlyIncludingNegativeZero)
{
    OrdinaryProperty<float> a(0, -0.0f), b(0, 1.0f);
    b.assignFrom(&a);
    // signbit is needed because -0.0f == 0.0f is true in C++: the check below would pass just as
    // well if the sign had been lost on the way.
    EXPECT_TRUE(std::signbit(b.getValue()));
    EXPECT_EQ(b.getValue(), 0.0f);

    OrdinaryProperty<CVector4> v(0, CVector4(1, 2, 3, 4)), w;
    w.assignFrom(&v);
    EXPECT_EQ(w.getValue(), CVector4(1, 2, 3, 4));

    // Another value type is ignored.
    OrdinaryProperty<int> i(0, 5);
    // a holds -0.0f, so a conversion to int would have left 0 here; the unchanged 5 shows that a
    // mismatched type is dropped and not converted.
    i.assignFrom(&a);
    EXPECT_EQ(i.getValue(), 5);
}

// The tag names the value type and not the property class: the plain and the recorded float share
// one tag, while float and int differ. of() hands back the typed pointer on a match and null
// otherwise, so it works as a checked cast.
TEST(PropertyValue, ValueTypeIsToldByItsTagForEveryKindOfProperty)
{
    OrdinaryProperty<float> plain;
    OrdinaryPropertyUndo<float> recorded;
    OrdinaryProperty<int> whole;
    // A bare BaseProperty has no value and a null tag. of() answers null for it and also for a
    // null pointer, so a caller can pass either without a check of its own.
    BaseProperty untyped;
    for (BaseProperty* p : {static_cast<BaseProperty*>(&plain), static_cast<BaseProperty*>(&recorded)}) {
        EXPECT_EQ(p->getValueType(), Property<float>::valueTypeTag());
        EXPECT_EQ(Property<float>::of(p), static_cast<Property<float>*>(p));
        EXPECT_EQ(Property<int>::of(p), nullptr);
    }
    EXPECT_NE(Property<float>::valueTypeTag(), Property<int>::valueTypeTag());
    EXPECT_EQ(Property<int>::of(&whole), &whole);
    EXPECT_EQ(untyped.getValueType(), nullptr);
    EXPECT_EQ(Property<float>::of(&untyped), nullptr);
    EXPECT_EQ(Property<float>::of(nullptr), nullptr);
}

// equals() takes the address of a raw value of the property's own type and compares by value, not
// by bits. That matters at both ends of the float cases: an identical NaN is unequal, and zeros of
// different sign are equal.
TEST(PropertyValue, EqualsPerType)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    OrdinaryProperty<float> f(0, nan);
    EXPECT_FALSE(f.equals(&nan)) << "a NaN equals nothing, not even its own bits";
    OrdinaryProperty<float> zero(0, 0.0f);
    const float negZero = -0.0f;
    // The sign of zero does not count here although assignFrom carries it over; a bytewise compare
    // would fail this line.
    EXPECT_TRUE(zero.equals(&negZero));

    OrdinaryProperty<CVector3> v(0, CVector3(1, 2, 3));
    // otherZ differs in the last component alone, so a compare that stops after x and y would be
    // caught. nanX is later compared with a copy of itself, and its one NaN is enough to make the
    // two unequal.
    const CVector3 otherZ(1, 2, 4), same(1, 2, 3), nanX(nan, 2, 3);
    EXPECT_FALSE(v.equals(&otherZ));
    EXPECT_TRUE(v.equals(&same));
    OrdinaryProperty<CVector3> vn(0, nanX);
    EXPECT_FALSE(vn.equals(&nanX));

    OrdinaryProperty<bool> b(0, true);
    const bool t = true, fl = false;
    EXPECT_TRUE(b.equals(&t));
    EXPECT_FALSE(b.equals(&fl));
    OrdinaryProperty<CVector2> v2(0, CVector2(1, 2));
    const CVector2 v2b(1, 3);
    EXPECT_FALSE(v2.equals(&v2b));
}

// The recorded property keeps one undo record per snapshot, however often it is written. Here 1
// becomes 2, 3 and 2 again under a single command: undo goes back to 1, the value before the first
// write, and redo to 2, the value after the last.
TEST(PropertyValue, UndoFormRecordsTheFirstChangePerSnapshot)
{
    testsupport::QuietLog quiet;
    CUndoControl* control = CUndoControl::getCurrent();
    qel_refptr<CUndoDocument> document = new CUndoDocument();
    // The control is reached through getCurrent() and outlives this test, so the attachment has to
    // be paired with the detach at the end. The inner block makes the properties go away while the
    // document is still attached.
    control->attachDocument(document);
    {
        OrdinaryPropertyUndo<int> p(0x40, 1);
        OrdinaryProperty<int> source(0, 3);
        control->beginSnapshot();
        const int two = 2;
        p.setValue(&two);
        p.assignFrom(&source); // through setValue: joins the same record
        p.setValue(&two);
        // Counted while the snapshot is still open, so the newest snapshot is surely the one the
        // three writes went into.
        EXPECT_EQ(document->getNewestSnapshot()->getCommandCount(), 1u);
        control->endSnapshot();
        control->undo();
        EXPECT_EQ(p.getValue(), 1);
        control->redo();
        EXPECT_EQ(p.getValue(), 2);
        // Undo and redo move the value alone; the flags given at construction are still 0x40 after
        // both.
        EXPECT_EQ(p.getFlags(), 0x40u);

        OrdinaryProperty<int> plain(0, 0);
        control->beginSnapshot();
        plain.setValue(&two);
        control->endSnapshot();
        EXPECT_EQ(plain.getValue(), 2);
        control->undo(); // the plain form recorded nothing: the step was dropped
        EXPECT_EQ(plain.getValue(), 2);
        // With no step left by the plain property, the undo above reached the earlier one and took
        // p from 2 back to 1. This is what proves that the empty snapshot is not kept as a step.
        EXPECT_EQ(p.getValue(), 1);
    }
    control->detachDocument(document);
}

// The one-argument constructor takes flags and leaves the value at the default of its type, 0 for
// int. calculate() marks the property as changed even with null arguments, and the mark stays
// until clearChanged().
TEST(PropertyValue, BaseFlagsAndDefaults)
{
    OrdinaryProperty<int> p(0x10);
    EXPECT_FALSE(p.isChanged());
    p.calculate(0, nullptr, nullptr);
    EXPECT_TRUE(p.isChanged());
    p.clearChanged();
    EXPECT_FALSE(p.isChanged());
    EXPECT_TRUE(p.testFlag0x10());
    p.setFlag0x10(false);
    EXPECT_FALSE(p.testFlag0x10());
    EXPECT_FALSE(p.isEmpty());
    p.releaseOwned();
    EXPECT_EQ(p.getValue(), 0);
}

} // namespace

// ---- archive form ------------------------------------------------------------

#include "core/Exception.h"
#include "io/BinaryDocument.h"
#include "io/MemoryStream.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"
#include "viewer/ArchiveKeys.h"
#include "viewer/ClassDescription.h"
#include "viewer/DataContainer.h"

namespace {

// One property of every plain value type, then a float output and input.
ClassDescription* archiveClass()
{
    // Built at the first call and kept for the rest of the process, so all callers share one
    // description and one set of indices.
    static ClassDescription* c = nullptr;
    if (c)
        return c;
    c = new ClassDescription(CQelString(u"ArchivedValues"), nullptr);
    // The order of these calls fixes the indices that the tests pass to read() and write(): count
    // 0, on 1, level 2, spot 3, place 4, tint 5, value 6. A property added in between shifts the
    // ones behind it. The name becomes the key in the node, so index 0 stores its flags under
    // "countqelreserved_flags".
    auto add = [](BasePropertyDescription* d, const char16_t* name) {
        d->m_name = CQelString(name);
        c->addProperty(d);
    };
    add(new PropertyDescription<int>(c), u"count");
    add(new PropertyDescription<bool>(c), u"on");
    add(new PropertyDescription<float>(c), u"level");
    add(new PropertyDescription<CVector2>(c), u"spot");
    add(new PropertyDescription<CVector3>(c), u"place");
    add(new PropertyDescription<CVector4>(c), u"tint");
    add(new PropertyDescription<float>(c), u"value");
    return c;
}

// Index of "value", the seventh property added in archiveClass(), counted from 0; it has to follow
// any change of the order there.
constexpr int kValueIndex = 6;

// Both kinds come back as CXDocument so that the same node code can run over either. reloaded()
// relies on false giving a CXMLDocument, because it casts to that type.
qel_refptr<CXDocument> newDocument(bool binary)
{
    if (binary)
        return qel_refptr<CXDocument>(new CXQelDocument());
    return qel_refptr<CXDocument>(new CXMLDocument());
}

// The document after a trip through its stored form.
qel_refptr<CXDocument> reloaded(CXDocument* doc, bool binary)
{
    // The copy has to be of the same kind as the source. A caller must therefore pass the same
    // flag with which it made the document, or the casts below would treat the object as a type it
    // does not have.
    qel_refptr<CXDocument> copy = newDocument(binary);
    if (binary) {
        qel_refptr<CMemoryStream> stream(new CMemoryStream(false, 64));
        // EXPECT_ and not ASSERT_, because a fatal gtest assertion returns without a value and
        // does not compile in a function that returns one. After a failure the copy is still
        // returned, and the checks of the caller fail in turn.
        EXPECT_EQ(doc->saveToStream(stream.get()), XDOC_OK);
        // Saving has moved the stream position behind the written data, so the load needs it back
        // at the start.
        stream->seek(0, 0);
        EXPECT_EQ(copy->loadFromStream(stream.get()), XDOC_OK);
    } else {
        auto* xml = static_cast<CXMLDocument*>(doc);
        EXPECT_EQ(static_cast<CXMLDocument*>(copy.get())->loadFromText(xml->saveToText()), XDOC_OK);
    }
    return copy;
}

// make turns a value into an owned property of that value's type, which lets the plain and the
// recorded form be written from the same values. Each index must be the one archiveClass() gave to
// the matching type and name.
template <class P>
void writeAll(P&& make, CXNode* node)
{
    ClassDescription* c = archiveClass();
    auto count = make(int(-7));
    auto on = make(true);
    // -0.375 is -3/8 and has an exact binary form, as have the other fractions used here, so the
    // tests can compare with == after the trip through text.
    auto level = make(-0.375f);
    auto spot = make(CVector2(1.5f, -2.0f));
    auto place = make(CVector3(3, 4, 5));
    // The last component is 0 while a missing tint reads as 1 there, so a lost component cannot
    // pass for a stored one.
    auto tint = make(CVector4(0.25f, 0.5f, 0.75f, 0.0f));
    // Plain values need no CWriteInfo, hence the null second argument; the connection and object
    // tests below do pass one.
    count->write(node, nullptr, c, nullptr, nullptr, 0);
    on->write(node, nullptr, c, nullptr, nullptr, 1);
    level->write(node, nullptr, c, nullptr, nullptr, 2);
    spot->write(node, nullptr, c, nullptr, nullptr, 3);
    place->write(node, nullptr, c, nullptr, nullptr, 4);
    tint->write(node, nullptr, c, nullptr, nullptr, 5);
}

// The parameter chooses the document kind, true for binary, so each test of this fixture runs once
// per form.
class PropertyArchive : public ::testing::TestWithParam<bool> {
protected:
    testsupport::QuietLog quiet;
};

} // namespace

// Six values go from properties into a node, through the stored form and into fresh properties.
// The raw node is looked at in between, so that a matching mistake in write() and read() does not
// go unnoticed for the vector layout and the flags key.
TEST_P(PropertyArchive, EveryValueTypeRoundTripsInBothForms)
{
    const bool binary = GetParam();
    ClassDescription* c = archiveClass();
    qel_refptr<CXDocument> doc = newDocument(binary);
    // decltype(v) makes the property type follow the value: -7 gives an int property, true a bool
    // one. The flags 0x20 are the same for all of them and are looked for again below.
    writeAll([](auto v) { return std::make_unique<OrdinaryProperty<decltype(v)>>(0x20, v); }, doc->getRoot());
    qel_refptr<CXDocument> back = reloaded(doc.get(), binary);
    CXNode* node = back->getRoot();

    // A two-component vector is kept as the vector (x, y, 0).
    EXPECT_EQ(node->getPropVector(u"spot", CVector3(9, 9, 9)), CVector3(1.5f, -2.0f, 0.0f));
    // The key is the property name with a fixed ending. The fallback -1 differs from 0x20, so a
    // missing key fails the check.
    EXPECT_EQ(node->getPropInt(u"countqelreserved_flags", -1), 0x20);

    OrdinaryProperty<int> count;
    OrdinaryProperty<bool> on;
    OrdinaryProperty<float> level;
    OrdinaryProperty<CVector2> spot;
    OrdinaryProperty<CVector3> place;
    // Starts with other values and with flags 0, so both the vector and the 0x20 checked at the
    // end must have come from the node.
    OrdinaryProperty<CVector4> tint(0, CVector4(9, 9, 9, 9));
    count.read(node, nullptr, c, nullptr, nullptr, 0);
    on.read(node, nullptr, c, nullptr, nullptr, 1);
    level.read(node, nullptr, c, nullptr, nullptr, 2);
    spot.read(node, nullptr, c, nullptr, nullptr, 3);
    place.read(node, nullptr, c, nullptr, nullptr, 4);
    tint.read(node, nullptr, c, nullptr, nullptr, 5);
    EXPECT_EQ(count.getValue(), -7);
    EXPECT_TRUE(on.getValue());
    EXPECT_EQ(level.getValue(), -0.375f);
    EXPECT_EQ(spot.getValue(), CVector2(1.5f, -2.0f));
    EXPECT_EQ(place.getValue(), CVector3(3, 4, 5));
    EXPECT_EQ(tint.getValue(), CVector4(0.25f, 0.5f, 0.75f, 0.0f));
    EXPECT_EQ(tint.getFlags(), 0x20u);
}

// Loading is not an edit: although level goes from 1.0f to -0.375f inside an open snapshot, no
// undo command may appear. A change to read() that went through the recording setter would break
// this.
TEST_P(PropertyArchive, UndoFormReadsWithoutRecording)
{
    const bool binary = GetParam();
    ClassDescription* c = archiveClass();
    qel_refptr<CXDocument> doc = newDocument(binary);
    writeAll([](auto v) { return std::make_unique<OrdinaryPropertyUndo<decltype(v)>>(0, v); }, doc->getRoot());
    qel_refptr<CXDocument> back = reloaded(doc.get(), binary);

    CUndoControl* control = CUndoControl::getCurrent();
    qel_refptr<CUndoDocument> undo = new CUndoDocument();
    control->attachDocument(undo);
    {
        OrdinaryPropertyUndo<float> level(0, 1.0f);
        OrdinaryPropertyUndo<CVector4> tint;
        control->beginSnapshot();
        level.read(back->getRoot(), nullptr, c, nullptr, nullptr, 2);
        tint.read(back->getRoot(), nullptr, c, nullptr, nullptr, 5);
        // This has to come before endSnapshot(), which drops an empty snapshot; the newest one
        // would then be a different snapshot or none.
        EXPECT_EQ(undo->getNewestSnapshot()->getCommandCount(), 0u);
        control->endSnapshot();
        EXPECT_EQ(level.getValue(), -0.375f);
        EXPECT_EQ(tint.getValue(), CVector4(0.25f, 0.5f, 0.75f, 0.0f));
    }
    control->detachDocument(undo);
}

// Reading from an empty node resets a property instead of leaving it alone: count goes from 5 to 0
// and its flags from 0x14 to 0. The start values differ from the defaults in each component, so an
// ignored read would show.
TEST_P(PropertyArchive, MissingKeysReadTheTypeDefaults)
{
    ClassDescription* c = archiveClass();
    qel_refptr<CXDocument> doc = newDocument(GetParam());
    OrdinaryProperty<int> count(0x14, 5);
    OrdinaryProperty<bool> on(0, true);
    OrdinaryProperty<float> level(0, 2.0f);
    OrdinaryProperty<CVector2> spot(0, CVector2(1, 1));
    OrdinaryProperty<CVector3> place(0, CVector3(1, 1, 1));
    OrdinaryProperty<CVector4> tint(0, CVector4(1, 1, 1, 0));
    count.read(doc->getRoot(), nullptr, c, nullptr, nullptr, 0);
    on.read(doc->getRoot(), nullptr, c, nullptr, nullptr, 1);
    level.read(doc->getRoot(), nullptr, c, nullptr, nullptr, 2);
    spot.read(doc->getRoot(), nullptr, c, nullptr, nullptr, 3);
    place.read(doc->getRoot(), nullptr, c, nullptr, nullptr, 4);
    tint.read(doc->getRoot(), nullptr, c, nullptr, nullptr, 5);
    EXPECT_EQ(count.getValue(), 0);
    EXPECT_EQ(count.getFlags(), 0u);
    EXPECT_FALSE(on.getValue());
    EXPECT_EQ(level.getValue(), 0.0f);
    EXPECT_EQ(spot.getValue(), CVector2(0, 0));
    EXPECT_EQ(place.getValue(), CVector3(0, 0, 0));
    // The four-component default is not all zero: its last component is 1.
    EXPECT_EQ(tint.getValue(), CVector4(0, 0, 0, 1));
}

// The returned text becomes the last part of the test name, so it has to be unique per parameter
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Documents, PropertyArchive, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Binary" : "Xml"; });

namespace {

// Two containers of the archive class with value(A) feeding value(B).
class PropertyConnectionArchive : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps gtest from running the test body, so the tests can take the
    // connection from A to B for granted.
    void SetUp() override
    {
        m_a = new DataContainer(archiveClass(), nullptr, nullptr, 1);
        m_b = new DataContainer(archiveClass(), nullptr, nullptr, 2);
        ASSERT_TRUE(m_a->connectTo(kValueIndex, m_b.get(), kValueIndex, false));
    }
    // Writes value(A) with B already written elsewhere, so the connection
    // holds a reference to B.
    void writeSource(CXNode* node)
    {
        qel_refptr<CWriteInfo> info(new CWriteInfo());
        info->registerObject(m_b.get(), m_b->getObjectCode());
        // Kept for the reading side, which registers a container of its own under this code so
        // that the stored reference leads to it.
        m_bCode = info->getObjectCode(m_b.get());
        m_a->getProperty(kValueIndex)->write(node, info.get(), archiveClass(), nullptr, m_a.get(), kValueIndex);
    }

    testsupport::QuietLog quiet;
    qel_refptr<DataContainer> m_a;
    qel_refptr<DataContainer> m_b;
    // Filled by writeSource(), which therefore has to run before a test uses it.
    SCode m_bCode;
};

} // namespace

// The two ends of a connection are stored unequally: the input writes its flags and value alone,
// while the output adds a sub-node that lists its connections. Both use the same root here, so the
// input goes first, while the child count can still be 0.
TEST_F(PropertyConnectionArchive, OnlyAConnectedOutputWritesItsSubNode)
{
    qel_refptr<CXDocument> doc = newDocument(false);
    m_b->getProperty(kValueIndex)->write(doc->getRoot(), nullptr, archiveClass(), nullptr, m_b.get(), kValueIndex);
    EXPECT_EQ(doc->getRoot()->getChildCount(), 0) << "an input writes only its flags and value";
    EXPECT_TRUE(doc->getRoot()->propExists(u"valueqelreserved_flags"));

    writeSource(doc->getRoot());
    // The sub-node bears the bare property name, whereas the flags lie beside it on the parent
    // under the longer key.
    CXNode* sub = doc->getRoot()->getNodeByName(u"value");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->getPropInt(viewer_archive::kOutConnectionCount, -1), 1);
    // Fatal, because the lines below use child 0 and would have nothing to work on.
    ASSERT_GE(sub->getChildCount(), 1);
    CXNode* out = sub->getChild(0);
    EXPECT_EQ(out->getName(), CQelString(viewer_archive::kOutConnection));
    EXPECT_EQ(out->getPropString(viewer_archive::kConnectionPropertyName, CQelString()), CQelString(u"value"));
    EXPECT_TRUE(out->getPropBool(viewer_archive::kIsReference, false));
}

// Reading takes several steps whose order counts: the target is registered under its old code, the
// source is read and queues a link, and resolveLinks() makes the connection.
TEST_F(PropertyConnectionArchive, ReadingRestoresTheConnectionAndItsBits)
{
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "xml");
        qel_refptr<CXDocument> doc = newDocument(binary);
        writeSource(doc->getRoot());
        qel_refptr<CXDocument> back = reloaded(doc.get(), binary);
        // The target's own node, written with its input bit set.
        qel_refptr<CXDocument> targetDoc = newDocument(binary);
        m_b->getProperty(kValueIndex)->write(targetDoc->getRoot(), nullptr, archiveClass(), nullptr, m_b.get(),
                                             kValueIndex);
        // Makes sure that the input bit really is in the stored form; otherwise its absence after
        // reading would prove nothing.
        ASSERT_TRUE(targetDoc->getRoot()->getPropInt(u"valueqelreserved_flags", 0) & kPropertyConnectedInput);
        qel_refptr<CXDocument> targetBack = reloaded(targetDoc.get(), binary);

        qel_refptr<DataContainer> a2 = new DataContainer(archiveClass(), nullptr, nullptr, 1);
        qel_refptr<DataContainer> b2 = new DataContainer(archiveClass(), nullptr, nullptr, 2);
        BaseProperty* source = a2->getProperty(kValueIndex);
        BaseProperty* target = b2->getProperty(kValueIndex);

        qel_refptr<CReadInfo> info(new CReadInfo());
        // The input alone reads without its input bit: only a source connects it.
        target->read(targetBack->getRoot(), info.get(), archiveClass(), nullptr, b2.get(), kValueIndex);
        EXPECT_FALSE(target->testFlag0x08());
        EXPECT_FALSE(target->testFlag0x02());

        // b2 was built by hand and not read through info, so info has to be told that B's code now
        // means b2.
        info->registerObject(b2.get(), m_bCode);
        source->read(back->getRoot(), info.get(), archiveClass(), nullptr, a2.get(), kValueIndex);
        // Reading the source has only queued the link; nothing is connected before resolveLinks(),
        // which needs the target to be registered by then.
        EXPECT_EQ(info->getPendingLinkCount(), 1);
        info->resolveLinks();

        // getSourceContainer() answers who feeds a property. The data runs from a2 to b2, so a2
        // has no source and b2 names a2.
        EXPECT_EQ(a2->getSourceContainer(kValueIndex), nullptr);
        EXPECT_EQ(b2->getSourceContainer(kValueIndex), a2.get());
        // After connecting, the source carries 0x10 and the target 0x08, and both carry 0x02.
        EXPECT_TRUE(source->testFlag0x10());
        EXPECT_TRUE(source->testFlag0x02());
        EXPECT_TRUE(target->testFlag0x08());
        EXPECT_TRUE(target->testFlag0x02());
    }
}

// Starts from a good record, spoils one thing per case and expects a read error in place of a
// silently dropped connection.
TEST_F(PropertyConnectionArchive, DamagedConnectionRecordsAreReadErrors)
{
    // what labels the case in a failure message; damage edits the root node in place before it is
    // read.
    struct Case {
        const char* what;
        std::function<void(CXNode*)> damage;
    };
    // The record written by writeSource() states a count of 1, so a count of 5 promises
    // connections that have no child node. The name "nothing" is none of the seven that
    // archiveClass() adds.
    const Case cases[] = {
        {"output bit without its sub-node", [](CXNode* n) { n->deleteNode(u"value"); }},
        {"count larger than the children",
         [](CXNode* n) { n->getNodeByName(u"value")->setPropInt(viewer_archive::kOutConnectionCount, 5); }},
        {"connection without object code",
         [](CXNode* n) {
             n->getNodeByName(u"value")->getChild(0)->setPropCode(viewer_archive::kObjectCode, SCode());
         }},
        {"connection to a property the target lacks",
         [](CXNode* n) {
             n->getNodeByName(u"value")->getChild(0)->setPropString(viewer_archive::kConnectionPropertyName,
                                                                   u"nothing");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh document per case, because the damage changes it. It is read straight from
        // memory without being stored first.
        qel_refptr<CXDocument> doc = newDocument(true);
        writeSource(doc->getRoot());
        c.damage(doc->getRoot());

        qel_refptr<DataContainer> a2 = new DataContainer(archiveClass(), nullptr, nullptr, 1);
        qel_refptr<DataContainer> b2 = new DataContainer(archiveClass(), nullptr, nullptr, 2);
        qel_refptr<CReadInfo> info(new CReadInfo());
        info->registerObject(b2.get(), m_bCode);
        // Both calls stand in the checked statement, since a fault may be found while reading or
        // only when the links are resolved.
        EXPECT_THROW(
            {
                a2->getProperty(kValueIndex)->read(doc->getRoot(), info.get(), archiveClass(), nullptr, a2.get(),
                                                   kValueIndex);
                info->resolveLinks();
            },
            CQelReadErrorException);
        // After the error the target must not be left connected.
        EXPECT_EQ(b2->getSourceContainer(kValueIndex), nullptr);
    }
}

#include "viewer/Properties.h"
#include "viewer/Viewer.h"

namespace {

// Names for the held-object kinds: "held" is archived, "transient" is not.
ClassDescription* heldClass()
{
    // Built once like archiveClass(): index 0 is "held" and index 1 is "transient".
    static ClassDescription* c = nullptr;
    if (c)
        return c;
    c = new ClassDescription(CQelString(u"ArchivedHeldObjects"), nullptr);
    // The int type of these descriptions does not have to match: the tests use them with object,
    // reference and sticky properties, for the key name and the archived mark.
    auto* held = new PropertyDescription<int>(c);
    held->m_name = CQelString(u"held");
    c->addProperty(held);
    auto* transient = new PropertyDescription<int>(c);
    transient->m_name = CQelString(u"transient");
    transient->m_archived = false;
    c->addProperty(transient);
    return c;
}

} // namespace

// One viewer is held by three properties and written to three nodes, then read back into new
// properties with an undo document attached. It shows how shared objects are stored once, and that
// reading them records nothing.
TEST(PropertyKindArchive, HeldObjectsAndViewersRoundTripAsReferenceNodes)
{
    testsupport::QuietLog quiet;
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "xml");
        ClassDescription* c = heldClass();
        qel_refptr<BaseViewerChild> viewer(new BaseViewerChild());
        qel_refptr<CXDocument> doc = newDocument(binary);
        CXNode* first = doc->getRoot()->addNode(u"first");
        CXNode* second = doc->getRoot()->addNode(u"second");
        CXNode* third = doc->getRoot()->addNode(u"third");
        {
            ClassProperty object;
            object.setValue(viewer.get());
            ReferencePropertyUndo reference;
            reference.setValue(viewer.get());
            ClassProperty transient;
            transient.setValue(viewer.get());
            // One CWriteInfo serves all three writes, because it remembers the viewer from the
            // first one. With an info per write, the second could not know that the viewer is
            // already stored.
            qel_refptr<CWriteInfo> info(new CWriteInfo());
            object.write(first, info.get(), c, nullptr, nullptr, 0);
            reference.write(second, info.get(), c, nullptr, nullptr, 0);
            transient.write(third, info.get(), c, nullptr, nullptr, 1);
        }
        // The first place holds the viewer whole, the second a reference,
        // the unarchived one a null reference.
        EXPECT_FALSE(first->getNodeByName(u"held")->getPropBool(viewer_archive::kIsReference, true));
        // The fallbacks here are the opposite of what is expected, so a missing key fails the
        // check and does not pass by chance.
        EXPECT_TRUE(second->getNodeByName(u"held")->getPropBool(viewer_archive::kIsReference, false));
        EXPECT_TRUE(third->getNodeByName(u"transient")->getPropCode(viewer_archive::kObjectCode, SCode(1)).isNull());

        qel_refptr<CXDocument> back = reloaded(doc.get(), binary);
        CUndoControl* control = CUndoControl::getCurrent();
        qel_refptr<CUndoDocument> undo = new CUndoDocument();
        control->attachDocument(undo);
        {
            ClassProperty object;
            ReferencePropertyUndo reference;
            ClassProperty transient;
            // Starts with an object, so the null found at the end shows that reading clears the
            // old value.
            transient.setValue(new BaseViewerChild());
            // Shared by the three reads for the same reason as on the writing side: the reference
            // is matched with an object that this info has already met.
            qel_refptr<CReadInfo> info(new CReadInfo());
            control->beginSnapshot();
            object.read(back->getRoot()->getNodeByName(u"first"), info.get(), c, nullptr, nullptr, 0);
            reference.read(back->getRoot()->getNodeByName(u"second"), info.get(), c, nullptr, nullptr, 0);
            transient.read(back->getRoot()->getNodeByName(u"third"), info.get(), c, nullptr, nullptr, 1);
            info->resolveLinks();
            EXPECT_EQ(undo->getNewestSnapshot()->getCommandCount(), 0u);
            control->endSnapshot();
            ASSERT_NE(dynamic_cast<BaseViewerChild*>(object.getValue()), nullptr);
            // Reading has made a new viewer; the original is still alive and must not be the one
            // found.
            EXPECT_NE(object.getValue(), viewer.get());
            EXPECT_EQ(reference.getValue(), object.getValue()) << "the reference finds the object read first";
            EXPECT_EQ(transient.getValue(), nullptr);
        }
        control->detachDocument(undo);
    }
}

TEST(PropertyKindArchive, StickyValuesLeaveNoKeys)
{
    qel_refptr<CXDocument> doc = newDocument(true);
    StickyProperty sticky(0x41);
    sticky.write(doc->getRoot(), nullptr, heldClass(), nullptr, nullptr, 0);
    EXPECT_FALSE(doc->getRoot()->propExists(u"heldqelreserved_flags"));
    EXPECT_FALSE(doc->getRoot()->propExists(u"held"));
    EXPECT_EQ(doc->getRoot()->getChildCount(), 0);

    // Plants a flags key by hand. If read() used it, the flags would turn from 0x41 to 0x10.
    doc->getRoot()->setPropInt(u"heldqelreserved_flags", 0x10);
    sticky.read(doc->getRoot(), nullptr, heldClass(), nullptr, nullptr, 0);
    EXPECT_EQ(sticky.getFlags(), 0x41u);
}
