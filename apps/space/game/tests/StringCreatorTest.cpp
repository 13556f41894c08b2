/*
 * Checks texts put together from fixed pieces and value sources, an enum source that turns an
 * index into a word, and the day time written as hours and minutes. A test adds pieces to a
 * StringCreator, then getValue asks the sources and joins their answers in the order of adding.
 * The sources are handed over as bare pointers to locals, so each one has to live until the last
 * getValue that reads it. Tests change a source between two calls to see what the next text picks
 * up.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "modul/Value.h"
#include "support/EntityFixture.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "text/StringCreator.h"
#include "text/TextConvert.h"

using namespace QelGame;
using namespace entitytest;

namespace {

// The entity is ignored, so these sources can be asked with nullptr. The value is public so that a
// test can change it after the source was added.
template <class T>
struct Fixed : IValue<T> {
    explicit Fixed(T v) : value(v) {}
    T getValue(Entity*) override { return value; }
    T value;
};

TEST(StringCreator, JoinsItsPiecesInOrder)
{
    gametest::GameFixture f;
    qel_refptr<StringCreator> creator(new StringCreator(nullptr));
    EXPECT_EQ(toUtf8(creator->getValue(nullptr)), "");
    Fixed<int> hp(42);
    Fixed<bool> on(true);
    Fixed<CQelString> name(CQelString(u"Ann"));
    Fixed<float> pi(3.14159f);
    creator->addText(CQelString(u"HP: "));
    creator->addInt(&hp);
    creator->addText(CQelString(u" %"));
    // Building a text does not close the list: the pieces added below extend this same text, which
    // is why it is the start of the next expected one.
    EXPECT_EQ(toUtf8(creator->getValue(nullptr)), "HP: 42 %");
    creator->addBool(&on, CQelString(u" yes"), CQelString(u" no"));
    creator->addString(&name);
    // The second argument is a least width and the third the digits after the point. A negative
    // width fills up on the right, and width 0 adds no blanks.
    creator->addFloat(&pi, 0, 2);
    creator->addFloat(&pi, 7, 1);
    creator->addFloat(&pi, -6, 0);
    creator->addText(CQelString(u"|"));
    // "3.14", then "    3.1" (width 7), then "3     " (aligned left in 6).
    EXPECT_EQ(toUtf8(creator->getValue(nullptr)), "HP: 42 % yesAnn3.14    3.13     |");
    // No piece is added again here. The new answers show up because the sources are read anew for
    // each text.
    on.value = false;
    hp.value = -7;
    // Twelve characters are four for the label, two for -7, two for the percent piece, three for "
    // no" and the first letter of the name.
    EXPECT_EQ(toUtf8(creator->getValue(nullptr)).substr(0, 12), "HP: -7 % noA");
}

// The creator builds each text in the buffer of the last one when nobody
// else holds it: a text a caller keeps never changes under it; fixed pieces
// with a unit 0 keep it.
TEST(StringCreator, TextsHandedOutStayAsTheyWere)
{
    qel_refptr<StringCreator> creator(new StringCreator(nullptr));
    Fixed<int> hp(1);
    creator->addText(CQelString(u"HP: "));
    creator->addInt(&hp);
    const CQelString kept = creator->getValue(nullptr);
    // The longest int, eleven characters against the one before. Had the second text been written
    // over the first, the kept copy would show it.
    hp.value = INT_MIN;
    const CQelString next = creator->getValue(nullptr);
    EXPECT_EQ(toUtf8(kept), "HP: 1");
    EXPECT_EQ(toUtf8(next), "HP: -2147483648");
    hp.value = 77;
    EXPECT_EQ(toUtf8(creator->getValue(nullptr)), "HP: 77");
    EXPECT_EQ(toUtf8(next), "HP: -2147483648");
    qel_refptr<StringCreator> zeros(new StringCreator(nullptr));
    const char16_t withZero[] = {u'a', 0, u'b'};
    CQelString piece;
    // The length is passed explicitly, so the 0 in the middle is part of the piece and the built
    // text must count three units, not one.
    piece.assign(withZero, 3);
    zeros->addText(piece);
    EXPECT_EQ(zeros->getValue(nullptr).length(), 3);
}

// Pieces written in place and appended mix in their order: texts longer
// than fit in place, a string source between numbers, numbers at the ends
// of their range; each input is asked once per text.
TEST(StringCreator, PiecesInPlaceAndAppendedKeepTheirOrder)
{
    struct Counted : IValue<int> {
        int getValue(Entity*) override
        {
            // Counting in the getter shows a source that is asked twice for one piece, for example
            // once to measure and once to write.
            ++asked;
            return value;
        }
        int value = 0;
        int asked = 0;
    };
    Counted a, b;
    a.value = INT_MIN;
    b.value = INT_MAX;
    Fixed<CQelString> name(CQelString(u"Ann"));
    const std::string longText(300, 'x');
    const CQelString longPiece = fromUtf8(longText);
    struct Case {
        const char* what;
        std::vector<int> pieces; // 0 "<", 1 a, 2 b, 3 the name, 4 the long text
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"in place", {0, 1, 0, 2}, "<-2147483648<2147483647"},
        {"a string between", {1, 3, 2, 0}, "-2147483648Ann2147483647<"},
        {"long text first", {4, 1}, longText + "-2147483648"},
        {"long text after", {1, 0, 4, 2}, "-2147483648<" + longText + "2147483647"},
        {"many numbers", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, [] {
             // Called on the spot, this gives twelve times the eleven characters of INT_MIN, 132
             // in all, from number pieces alone.
             std::string s;
             for (int i = 0; i < 12; ++i)
                 s += "-2147483648";
             return s;
         }()},
    };
    for (const Case& c : cases) {
        qel_refptr<StringCreator> creator(new StringCreator(nullptr));
        int numbers = 0;
        for (int p : c.pieces) {
            if (p == 0)
                creator->addText(CQelString(u"<"));
            else if (p == 1 || p == 2)
                creator->addInt(p == 1 ? &a : &b), ++numbers;
            else if (p == 3)
                creator->addString(&name);
            else
                creator->addText(longPiece);
        }
        // All cases share a and b, so the counts start again before the one getValue. The sum must
        // equal the number pieces: the last case adds a twelve times and expects twelve questions.
        a.asked = b.asked = 0;
        EXPECT_EQ(toUtf8(creator->getValue(nullptr)), c.expected) << c.what;
        EXPECT_EQ(a.asked + b.asked, numbers) << c.what;
    }
}

// An index without a list entry is written as a number. With two entries, 2 is the first index
// past the end, and the negative ones must not reach the list either.
TEST(StringCreator, EnumTextsAndNumbersOutsideTheList)
{
    Fixed<int> index(0);
    ValueEnumSource source(&index, {CQelString(u"a"), CQelString(u"b")});
    struct Case {
        int value;
        const char* text;
    };
    const Case cases[] = {{0, "a"}, {1, "b"}, {2, "2"}, {-1, "-1"}, {INT_MIN, "-2147483648"}};
    for (const Case& c : cases) {
        index.value = c.value;
        EXPECT_EQ(toUtf8(source.getString(nullptr)), c.text) << c.value;
    }
}

TEST(StringCreator, DayTimeAsHoursAndMinutes)
{
    struct Case {
        double seconds;
        const char* text;
    };
    // An empty text: any time of the day will do.
    const Case cases[] = {{3660, "01:01"},  {45000, "12:30"},   {59, "00:00"},   {3599, "00:59"},
                          {3600, "01:00"},  {86399, "23:59"},   {86400, "00:00"}, {90000, "01:00"},
                          {-60, "23:59"},   {-1e-300, "00:00"}, {1e300, ""},      {NAN, "00:00"},
                          {INFINITY, "00:00"}};
    for (const Case& c : cases) {
        CQelString text = ValueTimeSource::dayTimeText(c.seconds);
        EXPECT_EQ(text.length(), 5) << c.seconds;
        if (*c.text) {
            EXPECT_EQ(toUtf8(text), c.text) << c.seconds;
        }
    }

    // From the entity's server; without the show-time flag nothing.
    gametest::GameFixture f;
    f.net->dayTime = 45000;
    TestEntity* e = f.makeEntity(f.makeClass(u"Clock"));
    qel_refptr<StringCreator> creator(new StringCreator(nullptr));
    creator->addTime();
    EXPECT_EQ(toUtf8(creator->getValue(e)), "12:30");
    ValueTimeSource hidden(false, true);
    EXPECT_EQ(toUtf8(hidden.getString(e)), "");
    // Last, because it takes away the net that supplied 45000. Twelve seconds are less than a
    // minute, hence the zeros.
    f.server->setNetSystem(nullptr);
    EXPECT_EQ(toUtf8(creator->getValue(e)), "00:00"); // no sky: 12 seconds
}

} // namespace
