/*
 * Checks that CTextStream turns numbers, booleans and strings into UTF-16 text and hands the
 * result to its virtual write(text, length). CollectingStream overrides that sink and gathers the
 * text, so the tests can compare exact output from direct calls and from chained operators. The
 * last test uses the base class itself, whose sink drops what it gets.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/LogCapture.h"
#include "io/TextStream.h"
#include "text/QelString.h"

namespace {

// Collects everything the sink receives.
class CollectingStream : public CTextStream {
public:
    void write(const char16_t* text, int length) override
    {
        // The length alone decides how much is taken, so text need not end in a null unit.
        out.append(text, static_cast<size_t>(length));
        ++calls;
    }
    std::u16string out;
    int calls = 0;
};

} // namespace

TEST(TextStreamCore, EveryWriterEndsInTheSink)
{
    struct Case {
        const char* name;
        void (*write)(CTextStream&);
        std::u16string expected;
    };
    // The padding width is a minimum that counts the sign: 42 at width 5 gets three spaces, -1 at
    // width 3 gets one, and 12345 at width 3 is not cut. The ULONG_MAX row expects an unsigned
    // long of 64 bits.
    const Case cases[] = {
        {"int", [](CTextStream& s) { s.writeInt(-42); }, u"-42"},
        {"uint", [](CTextStream& s) { s.writeUInt(4000000000u); }, u"4000000000"},
        {"long", [](CTextStream& s) { s.writeLong(-7L); }, u"-7"},
        {"ulong", [](CTextStream& s) { s.writeULong(ULONG_MAX); }, u"18446744073709551615"},
        {"padded", [](CTextStream& s) { s.writeIntPadded(42, 5); }, u"   42"},
        {"padded wide", [](CTextStream& s) { s.writeIntPadded(12345, 3); }, u"12345"},
        {"padded negative", [](CTextStream& s) { s.writeIntPadded(-1, 3); }, u" -1"},
        {"float", [](CTextStream& s) { s.writeFloat(1.5f); }, u"1.500000"},
        {"float negative", [](CTextStream& s) { s.writeFloat(-0.25f); }, u"-0.250000"},
        {"float large", [](CTextStream& s) { s.writeFloat(16777216.0f); }, u"16777216.000000"},
        {"bool", [](CTextStream& s) { s.writeBool(false); }, u"false"},
        {"text", [](CTextStream& s) { s.writeText(u"h\u00e9"); }, u"h\u00e9"},
        {"null text", [](CTextStream& s) { s.writeText(nullptr); }, u""},
        {"string", [](CTextStream& s) { s.writeString(CQelString(u"abc")); }, u"abc"},
        {"line", [](CTextStream& s) { s.newLine(); }, u"\n"},
    };
    for (const Case& c : cases) {
        CollectingStream s;
        c.write(s);
        EXPECT_EQ(s.out, c.expected) << c.name;
    }
}

TEST(TextStreamCore, ShiftOperatorsChainAndPickTheirWriter)
{
    CollectingStream s;
    short sh = -3;
    unsigned short ush = 65535;
    // 16777217.0 is 2^24 + 1, which a float cannot hold, so the expected 16777216.000000 shows
    // that a double is written with float precision.
    s << u"n=" << 5 << u" " << true << u" " << sh << u" " << ush << u" " << 3000000000u << u" " << -9L << u" "
      << 9UL << u" " << 0.5f << u" " << 16777217.0 << u" " << 2.0L << endLine << CQelString(u"end");
    EXPECT_EQ(s.out, u"n=5 true -3 65535 3000000000 -9 9 0.500000 16777216.000000 2.000000\nend");
}

TEST(TextStreamCore, TheBaseSinkDoesNothing)
{
    // Nothing reaches standard output, standard error or the log, and the
    // operators hand back the stream they were called on.
    testsupport::LogCapture log;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    CTextStream s;
    CTextStream& chained = s << 5 << u"x" << 2.5 << true << endLine;
    s.writeText(u"text");
    s.writeIntPadded(7, 4);
    s.write(u"abc", 3);
    // Both captures end before the checks, so that the message of a failed check is still printed.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(&chained, &s);
    EXPECT_EQ(out, "");
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(log.lines.empty());
}
