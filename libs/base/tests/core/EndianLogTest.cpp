/*
 * Pins the stored byte order of numbers against literal byte lists, so the expectation does not
 * depend on the host, and checks the text that reaches a replaced log sink.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Endian.h"
#include "core/Log.h"
#include "text/QelString.h"

TEST(LittleEndian, ValuesAreStoredLeastSignificantByteFirst)
{
    uint8_t b[8];
    qel_le::put<int32_t>(b, -2);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
    qel_le::put<uint16_t>(b, 0x1234);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 2), (std::vector<uint8_t>{0x34, 0x12}));
    qel_le::put<float>(b, 1.0f);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3F}));
    qel_le::put<double>(b, -2.5);
    // -2.5 has the bit pattern 0xC004000000000000, so sign and exponent end up in the last two
    // bytes.
    EXPECT_EQ(std::vector<uint8_t>(b, b + 8), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0x04, 0xC0}));
    EXPECT_EQ(qel_le::get<double>(b), -2.5);
    qel_le::put<int64_t>(b, 0x0102030405060708LL);
    EXPECT_EQ(b[0], 0x08);
    EXPECT_EQ(b[7], 0x01);
    EXPECT_EQ(qel_le::get<int64_t>(b), 0x0102030405060708LL);
}

TEST(Log, LinesGoThroughTheReplaceableSinkAsUtf8)
{
    std::vector<std::string> lines;
    QelLogSink previous = qelSetLogSink([&](std::string_view line) { lines.emplace_back(line); });
    qelLogLine(std::string_view("Log:plain"));
    qelLogLine(CQelString(u"Error:\u00e9\u20ac"));
    // Restored before the checks, because the sink refers to the local vector.
    qelSetLogSink(previous);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Log:plain");
    // U+00E9 takes two bytes in UTF-8 and U+20AC three.
    EXPECT_EQ(lines[1], "Error:\xC3\xA9\xE2\x82\xAC");
}
