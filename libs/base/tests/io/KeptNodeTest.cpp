// A node kept as it was read and written back into a later document: every
// property with its kind and every child come back, the writer's own object
// keys stay, codes inside that the later save has given already move (and
// the references inside follow), and a node of the other document kind goes
// in without stopping the save.
#include <gtest/gtest.h>

#include "core/RefPtr.h"
#include "io/BinaryDocument.h"
#include "io/KeptNode.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"
#include "text/TextConvert.h"

namespace {

const char16_t* const kCode = u"qelreserved_objectcode";
const char16_t* const kType = u"qelreserved_typecode";
const char16_t* const kMark = u"qelreserved_isreference";

// An entry as a save writes it: its own keys, values of every kind, an
// object stored in full inside and a reference to it.
void fillEntry(CXNode& entry, const SCode& inner)
{
    entry.setPropCode(kType, SCode(644600));
    entry.setPropCode(kCode, SCode(9));
    entry.setPropInt(u"count", 5);
    entry.setPropString(u"name", u"Gem");
    entry.setPropFloat(u"weight", 0.25f);
    entry.setPropDouble(u"time", 12.5);
    entry.setPropBool(u"flag", true);
    entry.setPropVector(u"at", CVector3(1, 2, 3));
    entry.setPropVector4(u"colour", CVector4(1, 2, 3, 4));
    const unsigned char bytes[3] = {7, 0, 9};
    entry.setPropBinary(u"bytes", bytes, 3);
    CXNode* full = entry.addNode(u"entity");
    full->setPropBool(kMark, false);
    full->setPropCode(kCode, inner);
    full->addNode(u"events")->setPropInt(u"qelreserved_count", 0);
    CXNode* link = entry.addNode(u"link");
    link->setPropBool(kMark, true);
    link->setPropCode(kCode, inner);
}

// A counted object for the write context to give codes to.
struct Counted : ReferenceQelOB {};

} // namespace

TEST(KeptNode, AnEntryComesBackWithItsValuesAndTheWritersKeysAndCodesTakenBeforeMove)
{
    const uint8_t mark[8] = {'q', 'e', 'l', 's', 'a', 'v', 'e', 'd'};
    const SCode inner(1, 0, 0, mark);
    qel_refptr<CXQelDocument> source(new CXQelDocument());
    fillEntry(*source->getRoot(), inner);
    qel_refptr<CKeptNode> kept = CKeptNode::keep(*source->getRoot());
    source = nullptr; // the kept copy stands alone

    // A later save: its first object took the inner code already.
    qel_refptr<CWriteInfo> write(new CWriteInfo());
    qel_refptr<Counted> first(new Counted());
    write->registerObject(first.get(), first->CQelOB::getObjectCode());
    ASSERT_EQ(write->getObjectCode(first.get()), inner);
    qel_refptr<CXQelDocument> later(new CXQelDocument());
    CXNode& target = *later->getRoot();
    target.setPropCode(kType, SCode(644600));
    target.setPropCode(kCode, SCode(77));
    kept->writeInto(target, write.get());

    EXPECT_EQ(target.getPropCode(kType, SCode()), SCode(644600));
    EXPECT_EQ(target.getPropCode(kCode, SCode()), SCode(77)) << "the writer's code, not the stored one";
    EXPECT_EQ(target.getPropInt(u"count", 0), 5);
    EXPECT_EQ(target.getPropString(u"name", CQelString()), CQelString(u"Gem"));
    EXPECT_EQ(target.getPropFloat(u"weight", 0), 0.25f);
    EXPECT_EQ(target.getPropDouble(u"time", 0), 12.5);
    EXPECT_TRUE(target.getPropBool(u"flag", false));
    EXPECT_EQ(target.getPropVector(u"at", CVector3()), CVector3(1, 2, 3));
    EXPECT_EQ(target.getPropVector4(u"colour", CVector4()), CVector4(1, 2, 3, 4));
    EXPECT_EQ(target.getPropDataSize(u"bytes"), 3);
    ASSERT_EQ(target.getChildCount(), 2);
    const SCode moved = target.getNodeByName(u"entity")->getPropCode(kCode, SCode());
    EXPECT_FALSE(moved == inner) << "the code the save gave before moves";
    EXPECT_EQ(target.getNodeByName(u"link")->getPropCode(kCode, SCode()), moved) << "its reference follows";
    ASSERT_NE(target.getNodeByName(u"entity")->getNodeByName(u"events"), nullptr);
    // No object written afterwards gets the moved code.
    qel_refptr<Counted> next(new Counted());
    write->registerObject(next.get(), moved);
    EXPECT_FALSE(write->getObjectCode(next.get()) == moved);

    // Kept from an XML document and written into a binary one: the save
    // goes on, the values arrive as text and the writer's keys stay.
    qel_refptr<CXMLDocument> text(new CXMLDocument());
    fillEntry(*text->getRoot(), inner);
    qel_refptr<CKeptNode> fromText = CKeptNode::keep(*text->getRoot());
    qel_refptr<CXQelDocument> other(new CXQelDocument());
    other->getRoot()->setPropCode(kType, SCode(644600));
    other->getRoot()->setPropCode(kCode, SCode(78));
    fromText->writeInto(*other->getRoot(), write.get());
    EXPECT_EQ(other->getRoot()->getPropCode(kCode, SCode()), SCode(78));
    EXPECT_EQ(other->getRoot()->getPropString(u"count", CQelString()), CQelString(u"5"));
    EXPECT_EQ(other->getRoot()->getChildCount(), 2);
}
