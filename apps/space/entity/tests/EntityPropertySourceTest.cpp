// The data sources of stored module property values: reading parses the
// text, writing formats it (keeping the other corner of a box or
// rectangle), an input without a value becomes static on a write, writes
// form timed undo steps (hand clock), every source of a text hears its
// changes, texts that do not parse stay as they are, and a destroyed source
// (or property) leaves nothing behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "editor/EntityPropertySources.h"
#include "store/PropertyValues.h"
#include "system/HandClock.h"
#include "text/TextConvert.h"
#include "undo/UndoControl.h"
#include "undo/UndoDocumentTest.h"

using namespace QelGame;

namespace {

// All reads and writes here go through the sources' guarded interface, which asks for this token;
// it carries no state, so one constant serves every call.
constexpr TSourceAccess kAccess{};

// Counts the change signals of the sources it watches; several sources add up in one count. The
// connected lambda holds this object's address, so after watch the object must stay where it is
// and must not be gone while a source can still emit.
struct Emissions {
    int count = 0;
    void watch(CSource* source)
    {
        source->signalChanged.connect([this](CQelOB*) { ++count; });
    }
};

class EntityPropertySourceTest : public testsupport::UndoDocumentTest {
protected:
    // The last step time is static and outlives a test. Set back to kNever, it keeps the first
    // write here from joining a step of the test before. The clock is installed first, so undo
    // steps are timed by hand and not by real time.
    void SetUp() override
    {
        testsupport::UndoDocumentTest::SetUp();
        clock.installAsUndoClock();
        CUndoTimedSnapshot::setLastTime(CUndoTimedSnapshot::kNever);
        property = new EntityModulNormalProperty();
    }
    // The property is released before the base fixture is taken down, and the static step time is
    // cleared again for whichever test comes next.
    void TearDown() override
    {
        property = nullptr;
        CUndoTimedSnapshot::setLastTime(CUndoTimedSnapshot::kNever);
        testsupport::UndoDocumentTest::TearDown();
    }

    // The text stored directly (no record, no notice).
    void store(const char16_t* text) { property->valueField().assignDirect(CQelString(text)); }
    std::string text() const { return toUtf8(property->getValue()); }

    // Builds a source on the value field alone. The source gets the property as a plain pointer
    // and does not keep it alive.
    template <class S>
    qel_refptr<S> plain()
    {
        return new S(&property->valueField(), document.get(), property.get());
    }
    // Passes the input kind field as well, which is what lets a write turn ivNone into ivStatic.
    template <class S>
    qel_refptr<S> input()
    {
        return new S(&property->valueField(), &property->ivalueTypeField(), document.get(), property.get());
    }
    // A write far from the previous timed step.
    template <class S, class V>
    void writeLater(S& source, const V& value)
    {
        // Ten seconds is far more than the half second within which writes are joined, so no call
        // joins the step of the one before.
        clock.advance(10.0);
        source.setValue(kAccess, value);
    }

    testsupport::HandClock clock{100.0};
    qel_refptr<EntityModulNormalProperty> property;
};

TEST_F(EntityPropertySourceTest, ScalarTextsReadAndWriteInTheirTextForms)
{
    auto ints = plain<CEntityIntSource>();
    auto bools = plain<CEntityBoolSource>();
    auto floats = plain<CEntityFloatSource>();
    auto doubles = plain<CEntityDoubleSource>();

    struct IntRead {
        const char16_t* text;
        int value;
    };
    // An int is read from the front of the text and stops at the first character that does not
    // fit: "12abc" gives 12, while "x1" has no leading number and gives 0.
    for (const IntRead& row : {IntRead{u"12abc", 12}, IntRead{u"", 0}, IntRead{u" -7", -7}, IntRead{u"x1", 0}}) {
        store(row.text);
        EXPECT_EQ(ints->getValue(kAccess), row.value) << toUtf8(CQelString(row.text));
    }
    struct BoolRead {
        const char16_t* text;
        bool value;
    };
    // Only the exact text "1" is true. Neither the word "true" nor "01", which an int source would
    // read as 1, counts.
    for (const BoolRead& row : {BoolRead{u"1", true}, BoolRead{u"0", false}, BoolRead{u"", false},
                                BoolRead{u"true", false}, BoolRead{u"01", false}}) {
        store(row.text);
        EXPECT_EQ(bools->getValue(kAccess), row.value) << toUtf8(CQelString(row.text));
    }
    store(u"0.1");
    // The float source rounds to float before it widens the result, so it does not return the
    // double 0.1 that the double source reads from the same text.
    EXPECT_EQ(floats->getValue(kAccess), static_cast<double>(0.1f));
    EXPECT_EQ(doubles->getValue(kAccess), 0.1);

    struct Write {
        const char* what;
        std::function<void()> write;
        const char* stored;
    };
    // Both floating point kinds write six decimals, so 0.123456789 is stored as 0.123457 and loses
    // its last digits even through the double source.
    const Write writes[] = {
        {"int -5", [&] { writeLater(*ints, -5); }, "-5"},
        {"bool false", [&] { writeLater(*bools, false); }, "0"},
        {"bool true", [&] { writeLater(*bools, true); }, "1"},
        {"float 0.123456789", [&] { writeLater(*floats, 0.123456789); }, "0.123457"},
        {"double 0.123456789", [&] { writeLater(*doubles, 0.123456789); }, "0.123457"},
        {"double 2.5", [&] { writeLater(*doubles, 2.5); }, "2.500000"},
    };
    for (const Write& row : writes) {
        // No row expects "7", so a write that did nothing would be noticed.
        store(u"7");
        row.write();
        EXPECT_EQ(text(), row.stored) << row.what;
    }
}

TEST_F(EntityPropertySourceTest, VectorAndCornerSourcesKeepWhatTheyDoNotEdit)
{
    // Reads the stored text, writes a value: what was read and stored.
    auto case_ = [&](auto source, const char16_t* stored, auto read, auto written, const char* result) {
        // The read comes first, since the write replaces the text it is checked against. The
        // expected result also shows the corner that was not edited, in the form the writer gives
        // it.
        store(stored);
        EXPECT_EQ(source->getValue(kAccess), read) << toUtf8(CQelString(stored));
        writeLater(*source, written);
        EXPECT_EQ(text(), result) << toUtf8(CQelString(stored));
    };
    // Components beyond the dimension are ignored on a write and read as 0: the two nines do not
    // reach the text.
    case_(plain<CEntityVector2Source>(), u"(1.5, 2)", CVector4(1.5f, 2, 0, 0), CVector4(3, 4, 9, 9),
          "(3.000000, 4.000000)");
    // Integer components follow the C prefixes: 0x10 is read as 16 and 010 as octal 8. The write
    // gives plain decimals.
    case_(input<CEntityIVector3ISource>(), u"(0x10, 010, -3)", CIVector4(16, 8, -3, 0), CIVector4(1, 2, 3, 4),
          "(1, 2, 3)");
    // The second corner is edited. The first keeps its value but not its spelling: "(1, 2)" comes
    // back as "(1.000000, 2.000000)", because the whole text is formatted anew.
    case_(plain<CEntityRect2Source>(), u"(1, 2) - (3, 4)", CVector4(3, 4, 0, 0), CVector4(7, 8, 0, 0),
          "(1.000000, 2.000000) - (7.000000, 8.000000)");
    case_(input<CEntityIntRect1ISource>(), u"(1, 2) - (3, 4)", CIVector4(1, 2, 0, 0), CIVector4(-1, -2, 5, 5),
          "(-1, -2) - (3, 4)");
    case_(plain<CEntityIntBox2Source>(), u"(1, 2, 3) - (4, 5, 6)", CIVector4(4, 5, 6, 0), CIVector4(7, 8, 9, 1),
          "(1, 2, 3) - (7, 8, 9)");

    // The minimum corner of a box: the maximum corner's source hears it.
    auto boxMin = plain<CEntityBox1Source>();
    auto boxMax = plain<CEntityBox2Source>();
    Emissions minSeen, maxSeen;
    minSeen.watch(boxMin.get());
    maxSeen.watch(boxMax.get());
    store(u"(0, 0, 0) - (5, 5, 5)");
    writeLater(*boxMin, CVector4(1, 2, 3, 7));
    EXPECT_EQ(text(), "(1.000000, 2.000000, 3.000000) - (5.000000, 5.000000, 5.000000)");
    // One write to the shared text gives one signal on each source, also on the one that edits the
    // other corner. The store call above sent none, so both counts started at 0.
    EXPECT_EQ(maxSeen.count, 1);
    EXPECT_EQ(minSeen.count, 1);
    EXPECT_EQ(boxMax->getValue(kAccess), CVector4(5, 5, 5, 0));
}

TEST_F(EntityPropertySourceTest, TextsThatDoNotParseGiveTheDefaultAndStayUnchanged)
{
    testsupport::LogCapture log;
    auto box = plain<CEntityIntBox2Source>();
    for (const char16_t* bad : {u"", u"(1, 2)", u"garbage"}) {
        store(bad);
        // Cleared for each text, so the counts of 1 below belong to this text alone.
        log.clear();
        EXPECT_EQ(box->getValue(kAccess), CIVector4(0, 0, 0, 0)) << toUtf8(CQelString(bad));
        EXPECT_EQ(log.countContaining("is no CIntBox value"), 1);
        const int steps = document->getUndoCount();
        // To write one corner the source needs the other from the stored text. That cannot be read
        // here, so the write is given up and the text stays, rather than inventing a corner.
        writeLater(*box, CIVector4(1, 2, 3, 0));
        EXPECT_EQ(text(), toUtf8(CQelString(bad)));
        EXPECT_EQ(log.countContaining("the text is kept"), 1);
        EXPECT_EQ(document->getUndoCount(), steps) << "a step that stayed empty is dropped";
    }
}

TEST_F(EntityPropertySourceTest, InputWritesMakeANoneInputStaticAndLeaveOtherKindsAlone)
{
    auto source = input<CEntityIntISource>();
    Emissions seen;
    seen.watch(source.get());

    // Writing the value the text holds: no text record, no notice, but the
    // input becomes static, and one undo puts ivNone back.
    store(u"4");
    control->snapshot();
    writeLater(*source, 4);
    EXPECT_EQ(text(), "4");
    EXPECT_EQ(property->getIValueType(), ivStatic);
    // The single record is the change of the input kind; the equal text added none.
    EXPECT_EQ(newestCount(), 1u);
    EXPECT_EQ(seen.count, 0);
    document->undo();
    EXPECT_EQ(property->getIValueType(), ivNone);

    // Set directly, without a record, so only the write below can be what changes the kind.
    property->ivalueTypeField().assignDirect(ivLink);
    writeLater(*source, 9);
    EXPECT_EQ(text(), "9");
    EXPECT_EQ(property->getIValueType(), ivLink);
    // The count is still 1 after the earlier write and its undo, so changing the input kind alone
    // sends no signal.
    EXPECT_EQ(seen.count, 1);

    property->ivalueTypeField().assignDirect(ivInstanced);
    writeLater(*source, 10);
    EXPECT_EQ(property->getIValueType(), ivInstanced);
}

TEST_F(EntityPropertySourceTest, WritesLessThanHalfASecondApartFormOneUndoStep)
{
    auto source = plain<CEntityFloatSource>();
    store(u"1.000000");
    const int steps = document->getUndoCount();
    // The times are absolute: 200.0 and 200.4 are 0.4 apart and share a step, while 201.0 is 0.6
    // after the last write and opens another.
    clock.set(200.0);
    source->setValue(kAccess, 2.0);
    clock.set(200.4);
    source->setValue(kAccess, 3.0);
    EXPECT_EQ(document->getUndoCount(), steps + 1);
    clock.set(201.0);
    source->setValue(kAccess, 4.0);
    EXPECT_EQ(document->getUndoCount(), steps + 2);
    document->undo();
    EXPECT_EQ(text(), "3.000000");
    document->undo();
    EXPECT_EQ(text(), "1.000000") << "one undo takes back both writes of the first step";
}

TEST_F(EntityPropertySourceTest, WithoutADocumentTheTextChangesAndNothingIsRecorded)
{
    // Attachments nest, so they are taken off until none is left. A document still attached could
    // record the change even though the source is given none.
    while (control->getAttachDepth() > 0)
        control->detachDocument(nullptr);
    qel_refptr<CEntityIntSource> source = new CEntityIntSource(&property->valueField(), nullptr, property.get());
    Emissions seen;
    seen.watch(source.get());
    const int steps = document->getUndoCount();
    source->setValue(kAccess, 3);
    EXPECT_EQ(text(), "3");
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(document->getUndoCount(), steps);
}

TEST_F(EntityPropertySourceTest, ADestroyedSourceIsNoLongerToldAndTheOthersStillAre)
{
    // Listeners are registered under the address of the field, so the count covers all sources
    // built on this text.
    const void* address = property->valueField().address();
    auto kept = plain<CEntityIntSource>();
    Emissions keptSeen;
    keptSeen.watch(kept.get());
    {
        auto gone = plain<CEntityIntSource>();
        EXPECT_EQ(control->getListenerCount(address), 2);
    }
    EXPECT_EQ(control->getListenerCount(address), 1);
    // The change is made on the property and not through a source, so the signal must come from
    // the field.
    property->setValue(CQelString(u"5"));
    EXPECT_EQ(keptSeen.count, 1);
    kept = nullptr;
    EXPECT_EQ(control->getListenerCount(address), 0);
    // The entry for the address is gone as well, not just emptied.
    EXPECT_FALSE(control->hasListeners(address));
}

TEST_F(EntityPropertySourceTest, APropertyThatGoesFirstLeavesItsSourceNeutral)
{
    auto source = input<CEntityVector3ISource>();
    Emissions seen;
    seen.watch(source.get());
    store(u"(1, 2, 3)");
    // This is the last reference, as the source holds none; the property is destroyed here.
    property = nullptr;
    // One signal, although the source was built on two fields of the property.
    EXPECT_EQ(seen.count, 1);
    EXPECT_TRUE(source->isValueDestroyed());
    EXPECT_EQ(source->getValue(kAccess), CVector4(0, 0, 0, 0));
    source->setValue(kAccess, CVector4(1, 1, 1, 0)); // nothing to write into
}

} // namespace
