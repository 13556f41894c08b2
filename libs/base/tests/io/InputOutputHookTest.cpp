/*
 * Tests that the typed write methods of InputOutputHook turn their value into text and pass it to
 * the virtual writeString, which a recording subclass captures. It also covers the hook's
 * reference counting and the initial value of CValueContainer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/RefPtr.h"
#include "io/InputOutputHook.h"
#include "io/ValueContainer.h"

namespace {

class RecordingHook : public InputOutputHook {
public:
    CQelString readLine() override { return CQelString(u"line"); }
    // Keeps each call as a separate entry, so tests can check the number of calls as well as the
    // text.
    void writeString(const CQelString& text) override { written.push_back(text); }
    std::vector<CQelString> written;
};

struct WriteCase {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*write)(InputOutputHook&);
    const char16_t* expected;
};

TEST(InputOutputHookTest, TypedWritesPassTheirTextToWriteString)
{
    // The smallest int is written as -2147483647 - 1 because 2147483648 alone does not fit an int.
    // The value 1e300 is finite as a double but above the float maximum of about 3.4e38, so "inf"
    // shows that writeDouble narrows to float first.
    const WriteCase cases[] = {
        {"bool true", [](InputOutputHook& h) { h.writeBool(true); }, u"1"},
        {"bool false", [](InputOutputHook& h) { h.writeBool(false); }, u"0"},
        {"int -5", [](InputOutputHook& h) { h.writeInt(-5); }, u"-5"},
        {"int min", [](InputOutputHook& h) { h.writeInt(-2147483647 - 1); }, u"-2147483648"},
        {"double 0.1", [](InputOutputHook& h) { h.writeDouble(0.1); }, u"0.100000"},
        {"double narrowed to float", [](InputOutputHook& h) { h.writeDouble(1.0000001); }, u"1.000000"},
        {"double beyond float", [](InputOutputHook& h) { h.writeDouble(1e300); }, u"inf"},
        {"double beyond float, negative", [](InputOutputHook& h) { h.writeDouble(-1e300); }, u"-inf"},
        {"char", [](InputOutputHook& h) { h.writeChar(u'\u00e4'); }, u"\u00e4"},
    };
    for (const WriteCase& c : cases) {
        // A new hook for each case makes a size of 1 mean that this one write called writeString
        // exactly once.
        RecordingHook hook;
        c.write(hook);
        ASSERT_EQ(hook.written.size(), 1u) << c.what;
        EXPECT_EQ(hook.written[0], CQelString(c.expected)) << c.what;
    }
}

TEST(InputOutputHookTest, WriteCharGivesOneUnitEvenForZero)
{
    RecordingHook hook;
    hook.writeChar(u'x');
    // Zero normally ends a string, so building the text from a terminated pointer would give
    // length 0. A length of 1 shows that the unit is kept by count.
    hook.writeChar(0);
    ASSERT_EQ(hook.written.size(), 2u);
    EXPECT_EQ(hook.written[0].length(), 1);
    EXPECT_EQ(hook.written[1].length(), 1);
}

TEST(InputOutputHookTest, StartsUnreferencedAndIsDisposedByItsLastHolder)
{
    // The raw pointer is valid only while holder lives; after the inner block the object is gone
    // and hook must not be used.
    RecordingHook* hook = new RecordingHook;
    EXPECT_EQ(hook->getRefCount(), 0);
    {
        qel_refptr<InputOutputHook> holder(hook);
        EXPECT_EQ(hook->getRefCount(), 1);
        EXPECT_EQ(holder->readLine(), CQelString(u"line"));
    }
}

TEST(ValueContainerTest, HoldsZeroUntilGivenAValue)
{
    CValueContainer<int> i;
    CValueContainer<double> d;
    EXPECT_EQ(i.value, 0);
    EXPECT_EQ(d.value, 0.0);
    CValueContainer<int> size(12);
    EXPECT_EQ(size.value, 12);
    size.value = 7;
    EXPECT_EQ(size.value, 7);
}

} // namespace
