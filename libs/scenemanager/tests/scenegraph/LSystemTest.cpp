// L-systems: rewriting (rule choice, iterations from the stored float, the
// caps), compilation into 16-bit units with float arguments, the description
// record and its refusals, the object's orientation and its empty box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "io/MemoryStream.h"
#include "scenegraph/LSystem.h"
#include "text/TextConvert.h"

namespace {

// Copies the characters up to the terminating zero, so an expected program can be written as a
// literal. This only suits programs whose letters carry no argument: a unit after an argument
// letter can be 0, which would end the copy early.
std::vector<uint16_t> unitsOf(const char16_t* text)
{
    std::vector<uint16_t> out;
    for (const char16_t* p = text; *p; ++p)
        out.push_back(*p);
    return out;
}

// `at` is the position of the flagged letter; the four bytes of its float fill the two units
// behind it, so at + 2 must lie inside the program. memcpy is used because a float cannot be read
// through a pointer to 16-bit units without breaking the alignment and aliasing rules.
float argumentAt(const std::vector<uint16_t>& program, size_t at)
{
    float f = 0;
    std::memcpy(&f, &program[at + 1], sizeof f);
    return f;
}

// Vertices 0 to 2 form a right triangle in the plane z = 0. Vertex 3 lies far off that plane, so a
// test that names it as a corner would notice if it had an influence on the box.
qel_refptr<CVertices> triangleList()
{
    qel_refptr<CVertices> v = new CVertices;
    v->addVertex(CVector3(0, 0, 0));
    v->addVertex(CVector3(1, 0, 0));
    v->addVertex(CVector3(0, 1, 0));
    v->addVertex(CVector3(5, 7, -9));
    return v;
}

qel_refptr<CMemoryStream> written(CQelOB& object, int version = 18)
{
    qel_refptr<CMemoryStream> s = new CMemoryStream;
    object.write(s.get(), 0, version);
    // Back to the first byte, so that the caller can pass the stream straight to read().
    s->seek(0, CStream::SeekSet);
    return s;
}

} // namespace

TEST(LSystemCompile, DefaultsCompileToTheOneUnitProgramF)
{
    CLSystem plant(nullptr, nullptr);
    CLSystemInfo* info = plant.getInfo();
    EXPECT_EQ(info->getAxiom(), CQelString(u"F"));
    EXPECT_EQ(info->getRules(), CQelString(u"F=F"));
    const float defaults[5] = {10, 20, 20, 1, 1};
    ASSERT_EQ(info->getMemberCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(dynamic_cast<CAnimationValueClass_float*>(info->getMember(i))->getValue(), defaults[i]) << i;
    // Constructing the object does not compile: the program stays empty until compile() runs, even
    // though axiom and rules already hold their defaults.
    EXPECT_EQ(info->getProgramLength(), 0);
    info->compile();
    EXPECT_EQ(info->getProgram(), unitsOf(u"F"));
}

// Each iteration rewrites the whole text of the iteration before: A becomes AB, then ABA, then
// ABAAB. A replacement is not rewritten again within the same pass, which is why "AB" with A=B and
// B=C gives BC after one iteration and not CC.
TEST(LSystemCompile, RewritingTable)
{
    struct Case {
        const char16_t* axiom;
        const char16_t* rules;
        // A float, because the object stores its iteration count as an animated float. The table
        // therefore also needs fractions, negative values and NaN, all of which must end in a
        // defined whole count.
        float iterations;
        const char16_t* program;
    } cases[] = {
        {u"A", u"A=AB\nB=A", 3.0f, u"ABAAB"},
        {u"A", u"A=AB\nB=A", 0.0f, u""},                // no iteration: empty, not the axiom
        {u"A", u"A=AB\nB=A", 2.9f, u"ABA"},             // truncated toward zero
        {u"A", u"A=AB\nB=A", 0.99f, u""},
        {u"A", u"A=AB\nB=A", -3.0f, u""},
        {u"A", u"A=AB\nB=A", std::nanf(""), u""},
        {u"#X", u"#=Q\n\nX=Y", 1.0f, u"#Y"},            // a "#" line and an empty line make no rule
        {u"F", u"F=A\nF=B", 1.0f, u"A"},                // the first rule of a letter wins
        {u"F F", u"F=F", 1.0f, u"FF"},                  // blanks vanish
        {u"XF", u"X\nF=G", 1.0f, u"G"},                 // a one-character line replaces by nothing
        {u"AB", u"A=B\r\nB=C", 1.0f, u"BC"},            // CR LF lines
        {u"AB", u"A=BB", 2.0f, u"BBB"},                 // letters without rules are copied
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(CQelString(c.axiom)) + " / " + toUtf8(CQelString(c.rules)) + " x " +
                     std::to_string(c.iterations));
        // A fresh object for each case, so that no program or rule of the previous row can make a
        // row pass.
        CLSystemInfo info(nullptr);
        info.setAxiom(c.axiom);
        info.setRules(c.rules);
        info.setIterations(c.iterations);
        info.compile();
        EXPECT_EQ(info.getProgram(), unitsOf(c.program));
    }
}

TEST(LSystemCompile, OnlyTheFirst256LinesHoldRules)
{
    std::u16string rules;
    for (int i = 0; i < 256; ++i)
        rules += u"#\n";
    rules += u"A=B";
    CLSystemInfo info(nullptr);
    info.setAxiom(u"A");
    info.setRules(CQelString(rules.c_str()));
    info.compile();
    EXPECT_EQ(info.getProgram(), unitsOf(u"A"));
}

// A letter with an argument takes five units: the letter with bit 0x80 set, two units of float and
// two units that are 0. Every other letter takes one. F(1.5)+F is therefore 5 + 1 + 1 = 7 units
// long, and the "+" stands at index 5.
TEST(LSystemCompile, ArgumentsBecomeFloatsInFiveUnits)
{
    CLSystemInfo info(nullptr);
    info.setAxiom(u"X");
    info.setRules(u"X=F(1.5)+F");
    info.compile();
    const std::vector<uint16_t>& p = info.getProgram();
    ASSERT_EQ(p.size(), 7u);
    EXPECT_EQ(p[0], uint16_t(u'F' | 0x80));
    EXPECT_EQ(argumentAt(p, 0), 1.5f);
    EXPECT_EQ(p[3], 0);
    EXPECT_EQ(p[4], 0);
    EXPECT_EQ(p[5], uint16_t(u'+'));
    EXPECT_EQ(p[6], uint16_t(u'F'));

    struct Case {
        const char16_t* text;
        // 6 is the five units of F plus the G behind the bracket; the blank in the first row adds
        // nothing. 5 means that the G was swallowed by the open bracket. In "2+G" the number ends
        // at the "+", which leaves 2.
        size_t length;
        float value;
    } cases[] = {
        {u"F(-2.5e1) G", 6, -25.0f},
        {u"F()G", 6, 0.0f},
        {u"F(1e60)G", 6, std::numeric_limits<float>::infinity()},
        // An unclosed "(" takes the rest as argument and ends the walk.
        {u"F(2+G", 5, 2.0f},
        {u"F(", 5, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(CQelString(c.text)));
        // Only the rules change between the cases; the axiom X set above stays. compile() has to
        // replace the previous program and not append to it, or the lengths would grow from case
        // to case.
        info.setRules(CQelString(u"X=") + CQelString(c.text));
        info.compile();
        ASSERT_EQ(info.getProgram().size(), c.length);
        EXPECT_EQ(info.getProgram()[0], uint16_t(u'F' | 0x80));
        EXPECT_EQ(argumentAt(info.getProgram(), 0), c.value);
        // Index 5 exists only in the six-unit programs; in the unclosed cases it would lie past
        // the end.
        if (c.length == 6) {
            EXPECT_EQ(info.getProgram()[5], uint16_t(u'G'));
        }
    }
}

TEST(LSystemCompile, RewritingStopsAtTheCapsWithALogLine)
{
    {
        testsupport::LogCapture log;
        CLSystemInfo info(nullptr);
        // The default axiom F doubles with each iteration, so the text has 2^n characters after n
        // of them. Two limits act in turn: the count 100 is first cut to 64, then the length cap
        // ends the rewriting after 20. Each must leave exactly one log line.
        info.setRules(u"F=FF");
        info.setIterations(100.0f);
        info.compile();
        // 2^20 characters fit the cap, 2^21 would not.
        EXPECT_EQ(info.getExpanded().length(), 1 << 20);
        EXPECT_EQ(info.getProgramLength(), 1 << 20);
        EXPECT_EQ(log.countContaining("rewriting stopped after 20 of 64 iterations"), 1);
        EXPECT_EQ(log.countContaining("100 iterations cut to 64"), 1);
    }
    {
        testsupport::LogCapture log;
        CLSystemInfo info(nullptr);
        // 1e30 is far beyond the range of an int, so the limit has to be applied before the value
        // is converted. The default rule F=F keeps the text at one character, which leaves only
        // the iteration cap to act.
        info.setIterations(1e30f);
        info.compile();
        EXPECT_EQ(info.getProgram(), unitsOf(u"F"));
        EXPECT_EQ(log.countContaining("cut to 64"), 1);
    }
    {
        // An axiom already past the cap never completes an iteration.
        testsupport::LogCapture log;
        std::u16string big(static_cast<size_t>(kLSystemMaxLength) + 1, u'A');
        const CQelString axiom(big.c_str());
        const char16_t letter = u'B';
        const CQelString replacement(u"C");
        // The rule for B matches nothing in an axiom made of A alone, so plain copying is enough
        // to exceed the cap. The result is the empty text, not the axiom and not a part of it.
        EXPECT_EQ(expandLSystem(axiom, 1, &letter, &replacement, 1).length(), 0);
        EXPECT_EQ(log.countContaining("rewriting stopped after 0 of 1"), 1);
    }
}

TEST(LSystemRecord, RoundTripKeepsOrderAndRecompiles)
{
    qel_refptr<CVertices> list = triangleList();
    CLSystem plant(nullptr, nullptr, list.get());
    plant.setCorners({0, 1, 2});
    plant.getInfo()->setAxiom(u"A");
    plant.getInfo()->setRules(u"A=AB\nB=A");
    plant.getInfo()->setIterations(3.0f);
    // Two different marks, so that a reader or writer that reverses the entries is noticed.
    for (uint8_t k : {7, 9}) {
        auto* entry = new CLMatPos;
        entry->code.bytes[0] = k;
        plant.getInfo()->codes().add(entry);
    }
    qel_refptr<CMemoryStream> s = written(plant);
    // The record ends with the entry count and the entries (int32, code).
    const uint8_t* bytes = s->getData();
    const int size = s->getSize();
    // Four bytes of count, then two entries of 4 + 16 bytes each: 44 bytes counted from the end of
    // the stream. Working backwards keeps the test independent of the length of the fields before
    // the list.
    const int tail = 4 + 2 * (4 + 16);
    int32_t count = 0;
    std::memcpy(&count, bytes + size - tail, 4);
    EXPECT_EQ(count, 2);
    // The first entry starts 4 bytes after the tail, its code another 4 bytes later, and
    // code.bytes[0] is stored at offset 8 of the 16 code bytes. The next check reaches the same
    // byte of the last entry, whose code is the final 16 bytes.
    EXPECT_EQ(bytes[size - tail + 4 + 4 + 8], 7);
    EXPECT_EQ(bytes[size - 16 + 8], 9);

    CLSystem back(nullptr, nullptr, list.get());
    ASSERT_EQ(back.read(s.get(), 0, 18), kSceneReadOk);
    // The reader must take exactly the bytes the writer produced; a byte too few or too many would
    // shift whatever follows the record in a larger stream.
    EXPECT_EQ(s->tellRead(), s->getSize());
    EXPECT_EQ(back.getInfo()->getAxiom(), CQelString(u"A"));
    EXPECT_EQ(back.getInfo()->getRules(), CQelString(u"A=AB\nB=A"));
    ASSERT_EQ(back.getInfo()->codes().getCount(), 2);
    EXPECT_EQ(static_cast<CLMatPos*>(back.getInfo()->codes().get(1))->code.bytes[0], 9);
    // The test does not call compile() on this object, so the program shows that read() compiles
    // by itself.
    EXPECT_EQ(back.getInfo()->getProgram(), unitsOf(u"ABAAB"));
}

TEST(LSystemRecord, CraftedCountsAndShortStreamsAreRefused)
{
    testsupport::QuietLog quiet;
    qel_refptr<CVertices> list = triangleList();
    CLSystem plant(nullptr, nullptr, list.get());
    plant.getInfo()->setAxiom(u"AB");
    qel_refptr<CMemoryStream> s = written(plant);
    std::vector<uint8_t> bytes(s->getData(), s->getData() + s->getSize());

    // The entry count is the last four bytes (no entries): claim 2^30 of them.
    std::vector<uint8_t> huge = bytes;
    // With 20 bytes per entry this count would stand for more than 20 GB, while no entry data
    // follows at all. The count has to be checked against the stream before room is made for the
    // entries.
    const int32_t many = 1 << 30;
    std::memcpy(huge.data() + huge.size() - 4, &many, 4);
    {
        qel_refptr<CMemoryStream> in = new CMemoryStream(huge.data(), static_cast<int>(huge.size()), false);
        CLSystem back(nullptr, nullptr, list.get());
        EXPECT_EQ(back.read(in.get(), 0, 18), kSceneReadBadValue);
        EXPECT_EQ(back.getInfo()->codes().getCount(), 0);
    }
    const int32_t negative = -1;
    std::memcpy(huge.data() + huge.size() - 4, &negative, 4);
    {
        qel_refptr<CMemoryStream> in = new CMemoryStream(huge.data(), static_cast<int>(huge.size()), false);
        CLSystem back(nullptr, nullptr, list.get());
        EXPECT_EQ(back.read(in.get(), 0, 18), kSceneReadBadValue);
    }
    // Every cut of the record ends with an error and no crash.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        qel_refptr<CMemoryStream> in = new CMemoryStream(bytes.data(), static_cast<int>(cut), false);
        CLSystem back(nullptr, nullptr, list.get());
        EXPECT_NE(back.read(in.get(), 0, 18), kSceneReadOk) << cut;
    }
}

TEST(LSystemObject, BoxIsEmptyAndOrientationFollowsTheCornerPlane)
{
    qel_refptr<CVertices> list = triangleList();
    CLSystem plant(nullptr, nullptr, list.get());
    plant.setCorners({0, 1, 3, 2});
    const CBox box = plant.getBoundingBox();
    // The minimum lies above the maximum, so the box is inverted. Merging it into another box by
    // minimum and maximum leaves that box unchanged as long as its coordinates stay within 1e10.
    EXPECT_EQ(box.m_min, CVector3(1e10f, 1e10f, 1e10f));
    EXPECT_EQ(box.m_max, CVector3(-1e10f, -1e10f, -1e10f));

    // Corners (0,0,0), (1,0,0), (0,1,0): n = (P0 - P1) x (P2 - P1) = (0, 0, -1),
    // whose angles are those of the direction rule (yaw 180).
    auto anglesOf = [](float x, float y, float z) {
        qel_refptr<C3DTriple> t = new C3DTriple();
        t->setDirection(x, y, z);
        return t->getValue();
    };
    plant.setCorners({0, 1, 2});
    qel_refptr<CMemoryStream> s = written(plant);
    // This object never gets setCorners() or computeOrientation() before the check: the corners
    // come from the record and read() derives the angles from them.
    CLSystem back(nullptr, nullptr, list.get());
    ASSERT_EQ(back.read(s.get(), 0, 18), kSceneReadOk);
    EXPECT_EQ(back.getOrientation(), anglesOf(0, 0, -1));
    EXPECT_NEAR(back.getOrientation().y, 180.0f, 1e-4f);

    // (0,0,0), (0,1,0), (0,0,1): n = (-1, 0, 0), yaw -90.
    list->vertex(1).position = CVector3(0, 1, 0);
    list->vertex(2).position = CVector3(0, 0, 1);
    back.computeOrientation();
    EXPECT_EQ(back.getOrientation(), anglesOf(-1, 0, 0));
    EXPECT_NEAR(back.getOrientation().y, -90.0f, 1e-4f);

    // Corners outside the vertex list leave the angles as they were.
    back.setCorners({0, 1, 9});
    back.computeOrientation();
    EXPECT_EQ(back.getOrientation(), anglesOf(-1, 0, 0));
}
