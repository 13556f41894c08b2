// Records written by a Python struct script (tests/data/animation) from the
// byte layout alone: ours must read them exactly and write the same bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "animation/Animation.h"
#include "core/Random.h"
#include "io/MemoryStream.h"
#include "system/TempFolder.h"
#include <climits>
#include <cmath>

namespace {

// Without ORB_TEST_DATA the path is relative, so the test must then run from the directory that
// contains libs.
std::vector<uint8_t> fixture(const std::string& name)
{
    const char* root = std::getenv("ORB_TEST_DATA");
    return testsupport::readBytes(std::string(root ? root : "libs/base/tests/data") + "/animation/" + name);
}

} // namespace

TEST(AnimationRecordFixture, ReadsAndRewritesScriptRecords)
{
    for (int version : {10, 11}) {
        SCOPED_TRACE(version);
        std::vector<uint8_t> bytes = fixture("float_value_v" + std::to_string(version) + ".bin");
        ASSERT_FALSE(bytes.empty());
        CMemoryStream in(bytes.data(), static_cast<int>(bytes.size()), false);
        qel_refptr<CAnimationValueClass_float> v = new CAnimationValueClass_float();
        ASSERT_EQ(v->read(&in, 0, version), 0);
        // The reader must stop exactly at the end of the record; a field read with the wrong size
        // would leave the position elsewhere.
        EXPECT_EQ(in.tellRead(), static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(v->getValue(), 2.5f);
        CAnimationInfo* info = v->getAnimationInfo();
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->getAnimationCount(), 3);
        EXPECT_EQ(v->getCurrentAnimation(), info->getAnimation(1));

        CAnimation* a0 = info->getAnimation(0);
        EXPECT_TRUE(a0->isLooping());
        EXPECT_EQ(a0->CurrentPosition, 0.5);
        EXPECT_EQ(a0->TimeUsed, 2.0);
        // Version 10 yields only the first two words of the code and leaves the others 0; version
        // 11 yields all four.
        EXPECT_TRUE(a0->Code == (version > 10 ? qel_anim::codeFromWords(1, 2, 3, 4) : qel_anim::codeFromWords(1, 2, 0, 0)));
        auto* c0 = dynamic_cast<CAnimationDataTemplate_float*>(a0->getData());
        ASSERT_NE(c0, nullptr);
        ASSERT_EQ(c0->getPointCount(), 3);
        EXPECT_EQ(c0->valueAt(1.0), 4.0f);
        EXPECT_EQ(c0->valueAt(2.0), -1.5f);
        // Halfway between 4 at 1.0 and -1.5 at 2.0: (4 - 1.5) / 2 = 1.25.
        EXPECT_EQ(c0->valueAt(1.5), 1.25f);

        CAnimation* a1 = info->getAnimation(1);
        EXPECT_EQ(a1->Flags, 2);
        EXPECT_EQ(a1->TimeUsed, 1.063);
        auto* c1 = static_cast<CAnimationDataTemplate_float*>(a1->getData());
        ASSERT_EQ(c1->getPointCount(), 1);
        EXPECT_EQ(c1->getPoint(0)->Time, 0.25);
        // A single key also holds before its own time, here 0.25.
        EXPECT_EQ(c1->valueAt(0.0), 3.0f);

        CAnimation* a2 = info->getAnimation(2);
        EXPECT_EQ(a2->Flags, 3);
        // Flags 3 does not loop although its lowest bit is set, so looping is not a plain test of
        // that bit.
        EXPECT_FALSE(a2->isLooping());
        EXPECT_EQ(a2->CurrentPosition, -0.063);

        CMemoryStream out;
        // Written in the version it was read from; any field lost or altered while reading shows
        // up as a byte difference.
        v->write(&out, 0, version);
        std::vector<uint8_t> ours(out.getData(), out.getData() + out.getSize());
        EXPECT_EQ(ours, bytes);
    }
}

TEST(AnimationRecordFixture, MillisecondsAgreeWithLlround)
{
    // Times across the int32 millisecond range, their halves and beyond it.
    CQelRandom rng(12345);
    for (int i = 0; i < 1000000; ++i) {
        const double mantissa = (rng.next() * 32768.0 + rng.next()) / 1073741824.0 - 0.5; // [-0.5, 0.5)
        // The largest scale gives times near 16777216 s, about 16.8 billion ms, far past the int32
        // limit of 2147483647, so both clamps below are reached.
        const double scale = std::ldexp(1.0, rng.next() % 26);                            // up to 2^25 s
        double seconds = mantissa * scale;
        // Ties are where rounding rules differ: llround goes away from zero, taking 2.5 to 3 and
        // -2.5 to -3. Random times would hardly ever land on one.
        if (i % 4 == 0)
            seconds = std::round(seconds * 2000.0) / 2000.0; // exact half milliseconds
        const double ms = seconds * 1000.0;
        // Rounded in long long first, which holds the widest of these times, and only then
        // clamped.
        long long expected = std::llround(ms);
        if (expected > INT32_MAX)
            expected = INT32_MAX;
        if (expected < INT32_MIN)
            expected = INT32_MIN;
        ASSERT_EQ(qel_anim::secondsToMs(seconds), expected) << seconds;
    }
}
