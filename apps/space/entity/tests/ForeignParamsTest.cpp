/*
 * Checks the argument objects of remote events: their type codes, their archived form, the
 * container that lists them and their delivery into receiver slots. The archive tests send an
 * object through rereadObject and look at the copy, and bare nodes show what is read when the data
 * is absent. The delivery test fills a CRemoteEventContainer from a table, hands it to
 * deliverForeignParams with the slots of a Slots object and compares the slot values afterwards.
 * Objects are reference counted, so the tests hold what they create in a qel_refptr or pass it to
 * a container.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/RefPtr.h"
#include "event/ForeignParams.h"
#include "io/BinaryDocument.h"
#include "io/ClassRegistry.h"
#include "io/ObjectArchive.h"
#include "modul/Value.h"
#include "support/ArchiveBytes.h"
#include "text/TextConvert.h"

using namespace QelGame;
using entitytest::rereadObject;

namespace {

TEST(ForeignParams, TypeCodesNamesAndCreatorsOfTheFamily)
{
    struct Row {
        int number;
        const char* name;
        // A callable, so TYPECODE is read when the loop calls it and not while the table is built.
        std::function<SCode()> typeCode;
    };
    const Row rows[] = {
        {24452, "ForeignStringParam", [] { return ForeignStringParam::TYPECODE; }},
        {4252, "ForeignIntParam", [] { return ForeignIntParam::TYPECODE; }},
        {56754, "ForeignBoolParam", [] { return ForeignBoolParam::TYPECODE; }},
        {9763, "ForeignFloatParam", [] { return ForeignFloatParam::TYPECODE; }},
        {32486, "CRemoteEventContainer", [] { return CRemoteEventContainer::TYPECODE; }},
    };
    for (const Row& row : rows) {
        const SCode code(row.number);
        EXPECT_TRUE(row.typeCode() == code) << row.name;
        CQelOB* made = CRTTIManager::getInstance()->createObject(code, nullptr);
        ASSERT_NE(made, nullptr) << row.name;
        // createObject returns a raw pointer; this reference holds the object for one pass of the
        // loop, while made is still used below.
        qel_refptr<ReferenceQelOB> hold(dynamic_cast<ReferenceQelOB*>(made));
        EXPECT_TRUE(made->GetTypeCode() == code) << row.name;
        EXPECT_EQ(toUtf8(made->getClassName()), row.name);
        EXPECT_EQ(toUtf8(CRTTIManager::getInstance()->getClassNameForCode(code)), row.name);
    }
    // 9763 and twelve zero bytes.
    uint8_t bytes[16];
    ForeignFloatParam().GetTypeCode().toBytes(bytes);
    // 9763 is 0x2623 and the lowest byte comes first: 0x23, then 0x26, then the two zero bytes
    // that complete the int.
    const uint8_t expected[16] = {0x23, 0x26, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 16), std::vector<uint8_t>(expected, expected + 16));
}

TEST(ForeignParams, DataRoundTripsAndAMissingKeyReadsTheDefault)
{
    qel_refptr<ForeignStringParam> text(new ForeignStringParam());
    EXPECT_FALSE(text->m_write);
    text->setData(CQelString(u"door1"));
    qel_refptr<ForeignFloatParam> number(new ForeignFloatParam());
    // 2.5 has an exact binary form, so the copy can be compared with EXPECT_EQ without a
    // tolerance.
    number->setData(2.5f);
    qel_refptr<ForeignIntParam> whole(new ForeignIntParam());
    whole->setData(-7);
    qel_refptr<ForeignBoolParam> flag(new ForeignBoolParam());
    flag->setData(true);
    EXPECT_EQ(toUtf8(rereadObject<ForeignStringParam>(text.get())->getData()), "door1");
    EXPECT_EQ(rereadObject<ForeignFloatParam>(number.get())->getData(), 2.5f);
    EXPECT_EQ(rereadObject<ForeignIntParam>(whole.get())->getData(), -7);
    EXPECT_TRUE(rereadObject<ForeignBoolParam>(flag.get())->getData());

    // Nodes that carry the class code but no "Data".
    auto readBare = [](const SCode& code) {
        qel_refptr<CXQelDocument> doc(new CXQelDocument());
        // The class code is the one property set on the root; loadObjectFromNode needs it to
        // choose the class to create.
        doc->getRoot()->setPropCode(CQelString(u"qelreserved_typecode"), code);
        CQelOB* read = nullptr;
        EXPECT_EQ(loadObjectFromNode(doc->getRoot(), nullptr, &read), 0);
        // The cast gives null for an object of another family, which the ASSERT_TRUE below catches
        // before the unchecked static_casts are used.
        return qel_refptr<BaseDeliverParam>(dynamic_cast<BaseDeliverParam*>(read));
    };
    auto bareBool = readBare(ForeignBoolParam::TYPECODE);
    auto bareText = readBare(ForeignStringParam::TYPECODE);
    auto bareFloat = readBare(ForeignFloatParam::TYPECODE);
    ASSERT_TRUE(bareBool && bareText && bareFloat);
    EXPECT_FALSE(static_cast<ForeignBoolParam*>(bareBool.get())->getData());
    EXPECT_TRUE(static_cast<ForeignStringParam*>(bareText.get())->getData().isEmpty());
    EXPECT_EQ(static_cast<ForeignFloatParam*>(bareFloat.get())->getData(), 0.0f);
}

TEST(ForeignParams, ContainerKeepsItsArgumentsInOrderThroughTheArchive)
{
    qel_refptr<CRemoteEventContainer> list(new CRemoteEventContainer());
    auto* text = new ForeignStringParam();
    text->setData(CQelString(u"open"));
    auto* number = new ForeignFloatParam();
    number->setData(7.0f);
    list->addParam(number);
    // Inserting at 0 moves the number from index 0 to 1, so the order differs from the order of
    // the calls.
    list->insertParam(0, text);
    qel_refptr<ForeignIntParam> refused(new ForeignIntParam());
    list->insertParam(5, refused.get()); // outside 0..count: not taken
    ASSERT_EQ(list->getParamCount(), 2);
    // A count of 1 is the reference held by refused itself: the container took none when it turned
    // the index down.
    EXPECT_EQ(refused->getRefCount(), 1);
    EXPECT_EQ(list->indexOf(number), 1);
    // Index 2 equals the count and is one past the last argument; it gives null, as a negative
    // index does.
    EXPECT_EQ(list->getParam(2), nullptr);
    EXPECT_EQ(list->getParam(-1), nullptr);

    qel_refptr<CRemoteEventContainer> copy = rereadObject<CRemoteEventContainer>(list.get());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->getParamCount(), 2);
    // The casts check that each entry came back as its own class, not just that two entries exist.
    auto* t = dynamic_cast<ForeignStringParam*>(copy->getParam(0));
    auto* n = dynamic_cast<ForeignFloatParam*>(copy->getParam(1));
    ASSERT_TRUE(t && n);
    EXPECT_EQ(toUtf8(t->getData()), "open");
    EXPECT_EQ(n->getData(), 7.0f);

    list->remove(text);
    // One argument is left at this point, so index 3 is out of range and the call changes nothing.
    list->removeAt(3);
    EXPECT_EQ(list->getParamCount(), 1);
    EXPECT_EQ(list->indexOf(text), -1);
    list->clear();
    EXPECT_EQ(list->getParamCount(), 0);
}

// A remote event's slots (text, number, text) with their defaults.
struct Slots {
    // The second value is the slot's default, which a mismatched argument brings back; the current
    // value is set separately by setCurrent.
    ReceiverParam<CQelString> name{CQelString(u"P1"), CQelString(u"none")};
    ReceiverParam<float> amount{CQelString(u"P2"), 1.0f};
    ReceiverParam<CQelString> label{CQelString(u"P3"), CQelString(u"-")};
    // The order is the order of matching: argument i goes to slot i. The pointers lead into this
    // object, so it must outlive the returned vector.
    std::vector<BaseParam*> all() { return {&name, &amount, &label}; }
    // Gives each slot a value that is neither its default nor an argument of the table, so filled,
    // reset and untouched slots can be told apart: amount reads 2, 1 or 9.
    void set()
    {
        name.setCurrent(CQelString(u"old"));
        amount.setCurrent(9.0f);
        label.setCurrent(CQelString(u"old"));
    }
};

// Returns a new object that nobody holds yet; the table passes it straight to addParam.
BaseDeliverParam* text(const char16_t* value)
{
    auto* p = new ForeignStringParam();
    p->setData(CQelString(value, false));
    return p;
}

BaseDeliverParam* number(float value)
{
    auto* p = new ForeignFloatParam();
    p->setData(value);
    return p;
}

TEST(ForeignParams, DeliveryFillsMatchingSlotsAndResetsMismatchedOnes)
{
    struct Row {
        const char* what;
        std::function<void(CRemoteEventContainer*)> fill;
        bool delivered;
        const char* name;
        float amount;
        const char* label;
    };
    // Each row gives the arguments, the expected result and the slot values afterwards. In the
    // second row the number 3 meets the text slot, which falls back to "none", while 4 still
    // reaches amount: one mismatch does not stop the delivery. In the fourth row the null argument
    // counts as the third one, so the counts match and delivery succeeds with its slot unchanged.
    const Row rows[] = {
        {"text, number, text", [](CRemoteEventContainer* c) { c->addParam(text(u"a")); c->addParam(number(2)); c->addParam(text(u"b")); },
         true, "a", 2.0f, "b"},
        {"number where a text is expected resets it", [](CRemoteEventContainer* c) { c->addParam(number(3)); c->addParam(number(4)); c->addParam(text(u"b")); },
         true, "none", 4.0f, "b"},
        {"text where a number is expected resets it", [](CRemoteEventContainer* c) { c->addParam(text(u"a")); c->addParam(text(u"x")); c->addParam(text(u"b")); },
         true, "a", 1.0f, "b"},
        {"int and bool arguments leave their slots", [](CRemoteEventContainer* c) { c->addParam(new ForeignIntParam()); c->addParam(new ForeignBoolParam()); c->addParam(nullptr); },
         true, "old", 9.0f, "old"},
        {"two arguments for three slots deliver nothing", [](CRemoteEventContainer* c) { c->addParam(text(u"a")); c->addParam(number(2)); },
         false, "old", 9.0f, "old"},
        {"four arguments deliver nothing", [](CRemoteEventContainer* c) { for (int i = 0; i < 4; ++i) c->addParam(text(u"a")); },
         false, "old", 9.0f, "old"},
    };
    for (const Row& row : rows) {
        // Fresh slots for each row, so a value delivered by one row cannot satisfy the next.
        Slots slots;
        slots.set();
        qel_refptr<CRemoteEventContainer> list(new CRemoteEventContainer());
        row.fill(list.get());
        const std::vector<BaseParam*> receivers = slots.all();
        EXPECT_EQ(deliverForeignParams(list.get(), receivers), row.delivered) << row.what;
        EXPECT_EQ(toUtf8(slots.name.getValue(nullptr)), row.name) << row.what;
        EXPECT_EQ(slots.amount.getValue(nullptr), row.amount) << row.what;
        EXPECT_EQ(toUtf8(slots.label.getValue(nullptr)), row.label) << row.what;
    }
    // A missing list is one without arguments.
    EXPECT_TRUE(deliverForeignParams(nullptr, {}));
    Slots slots;
    const std::vector<BaseParam*> receivers = slots.all();
    // Zero arguments against three slots is a count mismatch, just like two or four arguments in
    // the table.
    EXPECT_FALSE(deliverForeignParams(nullptr, receivers));
}

} // namespace
