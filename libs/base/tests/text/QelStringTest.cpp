/*
 * Checks a shared UTF-16 string class, from copying and growth through editing, search and
 * conversion to its stored records. Many checks look past the text at capacity, share count and
 * buffer address, because when a buffer is copied or kept is part of the tested behaviour.
 * Expected capacities mostly follow one rule: a new buffer takes the length plus 33 units, closing
 * zero included. Record tests write to an in-memory stream, go back to its start and read, or
 * begin with hand-made bytes; reads and writes share one position, so the seek between them is
 * needed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "io/Stream.h"
#include "text/QelString.h"

namespace {

// Copies by length, not up to the first zero, so a text with a zero unit inside is compared whole.
std::u16string units(const CQelString& s) { return std::u16string(s.c_str(), static_cast<size_t>(s.length())); }

// A byte stream over a vector; remembers the largest single read request so
// that tests can see how much a reader asked for (and so allocated) at once.
class VectorStream : public CStream {
public:
    VectorStream() = default;
    explicit VectorStream(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}

    int read(void* buffer, int count) override
    {
        // Noted before the count is cut to the data, so a reader that asks for far too much is
        // caught even when little is delivered.
        largestRequest = std::max(largestRequest, count);
        // Gives what is left: with 4 bytes remaining, a request for 10 returns 4. At or past the
        // end the difference is zero or negative and becomes 0.
        int n = std::max(0, std::min(count, static_cast<int>(data.size()) - pos));
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (n > 0)
            std::memcpy(buffer, data.data() + pos, static_cast<size_t>(n));
        pos += n;
        return n;
    }
    int write(const void* buffer, int count) override
    {
        const auto* b = static_cast<const uint8_t*>(buffer);
        // Inserts at the position and moves later bytes back instead of overwriting them. The
        // tests write at the end of the data, where this is a plain append.
        data.insert(data.begin() + pos, b, b + count);
        pos += count;
        return count;
    }
    void seek(int offset, int origin) override
    {
        // From the end, the offset counts backwards: with 10 bytes, an offset of 2 leads to
        // position 8.
        pos = origin == SeekSet ? offset : origin == SeekCur ? pos + offset : static_cast<int>(data.size()) - offset;
    }
    bool eof() override { return pos >= static_cast<int>(data.size()); }

    std::vector<uint8_t> data;
    int pos = 0;
    int largestRequest = 0;
};

// A private string of exactly the given capacity and length (blanks).
CQelString privateString(int capacity, int length)
{
    CQelString s;
    // For (40, 30) this first makes 7 blanks in a buffer of 40 units; the next call then needs 31
    // units and stays in it. The capacity asked for must be at least 33 and larger than the
    // length.
    s.setBlanks(capacity - 33); // a new buffer is length + 33 units
    s.setBlanks(length);        // fits: the buffer is kept
    return s;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction, sharing and the growth rules

TEST(QelString, DefaultStringIsEmptyOverAStaticText)
{
    CQelString s;
    EXPECT_EQ(s.length(), 0);
    // The capacity counts the closing zero, so an empty text has 1.
    EXPECT_EQ(s.capacity(), 1);
    EXPECT_FALSE(s.ownsBuffer());
    ASSERT_NE(s.c_str(), nullptr);
    EXPECT_EQ(s.c_str()[0], 0);
    // The count is 1 even though the string owns no buffer.
    EXPECT_EQ(s.getShareCount(), 1);
}

TEST(QelString, OnlyLiteralsAreWrappedInPlacePointersAreCopied)
{
    // Static, because a wrapped string keeps this very address and the array must outlive it.
    static const char16_t literal[] = u"hello";
    CQelString wrapped(literal);
    EXPECT_EQ(wrapped.c_str(), literal);
    EXPECT_EQ(wrapped.capacity(), 6);
    EXPECT_FALSE(wrapped.ownsBuffer());

    CQelString fromLiteral = u"abc";
    EXPECT_FALSE(fromLiteral.ownsBuffer());

    // A plain pointer may point at a temporary buffer: it is copied.
    std::u16string temporary = u"temp";
    const char16_t* p = temporary.c_str();
    CQelString copied(p);
    EXPECT_NE(copied.c_str(), p);
    EXPECT_TRUE(copied.ownsBuffer());
    // Four units of text plus 33, where wrapping would have given 5.
    EXPECT_EQ(copied.capacity(), 4 + 33);
    // Changing the source afterwards shows that the string does not look at it any more.
    temporary[0] = u'X';
    EXPECT_EQ(units(copied), u"temp");

    // So is a writable array.
    char16_t buffer[8] = u"buf";
    CQelString fromBuffer(buffer);
    EXPECT_TRUE(fromBuffer.ownsBuffer());
    EXPECT_NE(fromBuffer.c_str(), buffer);

    // The flag form wraps only texts that live as long as the program; any
    // other text is copied even when wrapping is asked for.
    CQelString explicitWrap(literal, true);
    EXPECT_EQ(explicitWrap.c_str(), literal);
    EXPECT_EQ(explicitWrap.capacity(), 6);
    CQelString heapWrap(p, true);
    EXPECT_NE(heapWrap.c_str(), p);
    EXPECT_TRUE(heapWrap.ownsBuffer());
    CQelString explicitCopy(literal, false);
    EXPECT_EQ(explicitCopy.capacity(), 5 + 33);

    // A null pointer makes an empty string with or without the flag.
    const char16_t* null = nullptr;
    EXPECT_EQ(CQelString(null).length(), 0);
    EXPECT_EQ(CQelString(null, true).length(), 0);
}

// Builds a string from an array on its own stack frame; the frame is gone
// (and reused by the next call) when the caller reads the string.
[[gnu::noinline]] static CQelString fromLocalArray(char16_t first)
{
    // A const array on the stack has the same type as a literal, so the type alone cannot tell the
    // constructor which of the two it may wrap.
    const char16_t local[] = {first, u'b', u'c', 0};
    return CQelString(local);
}

TEST(QelString, ArraysOnTheStackAreCopied)
{
    // Both strings are made before either is read: had the first kept the address of its frame,
    // the second call could have overwritten its text.
    const CQelString a = fromLocalArray(u'a');
    const CQelString x = fromLocalArray(u'x');
    EXPECT_EQ(units(a), u"abc");
    EXPECT_EQ(units(x), u"xbc");
    EXPECT_TRUE(a.ownsBuffer());
    EXPECT_EQ(a.capacity(), 3 + 33);
}

// Copies of one string made and released on several threads at once: the
// shared text's count must neither lose an update (the text would be freed
// under a holder, or never) nor tear.
TEST(QelString, CopiesOnSeveralThreadsKeepTheShareCount)
{
    // With false the text is copied into a buffer of its own. A wrapped literal has nothing to
    // free, so a wrong count would do less harm there.
    const CQelString shared(u"shared text", false);
    constexpr int kThreads = 4;
    constexpr int kRounds = 100000;
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            ++ready;
            // Threads spin until the last one has arrived, so that their rounds overlap instead of
            // running one after the other.
            while (ready.load() < kThreads) {
            }
            for (int i = 0; i < kRounds; ++i) {
                // A round takes two references, one by construction and one by assignment, and
                // gives both back at its end.
                CQelString copy(shared);
                CQelString other;
                other = copy;
            }
        });
    for (std::thread& t : threads)
        t.join();
    // Read after the joins, when no other holder is left; a lost release would leave more than 1.
    EXPECT_EQ(shared.getShareCount(), 1);
    EXPECT_EQ(units(shared), u"shared text");
}

// The owner's copies of a kept text, counted without an atomic update while
// the owner holds it alone, released on other threads while the owner makes
// more: the count stays whole, and the text is the owner's again at the end.
TEST(QelString, OwnerCopiesReleasedOnOtherThreadsKeepTheShareCount)
{
    CQelString kept(u"kept text", false);
    {
        // The first copy is taken while the owner is alone and the second while a copy is alive,
        // so both ways of counting are used.
        const CQelString alone = kept.ownerCopy();
        EXPECT_EQ(kept.getShareCount(), 2);
        const CQelString shared = kept.ownerCopy();
        EXPECT_EQ(kept.getShareCount(), 3);
        EXPECT_EQ(shared.c_str(), kept.c_str());
    }
    EXPECT_EQ(kept.getShareCount(), 1);
    constexpr int kThreads = 3;
    constexpr int kRounds = 20000;
    std::mutex lock;
    std::vector<CQelString> handedOut;
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (;;) {
                std::vector<CQelString> mine;
                {
                    std::lock_guard<std::mutex> guard(lock);
                    // The lock covers only the swap. The strings are released after it, so
                    // releases on several threads can meet the owner's next copy.
                    mine.swap(handedOut);
                }
                // A thread leaves when its batch is empty and the owner has finished; an empty
                // batch alone may just mean that the owner is slower.
                if (mine.empty() && done.load())
                    return;
                mine.clear(); // released here, off the owner's thread
            }
        });
    for (int i = 0; i < kRounds; ++i) {
        // Taken before the lock, so that counting up is not held back by it and runs against the
        // releases.
        CQelString copy = kept.ownerCopy();
        std::lock_guard<std::mutex> guard(lock);
        handedOut.push_back(std::move(copy));
    }
    done = true;
    for (std::thread& t : threads)
        t.join();
    // Copies can still be here: a thread may find the list empty just before the last one is
    // pushed, then see done and leave. They have to go before the count can be 1.
    handedOut.clear();
    EXPECT_EQ(kept.getShareCount(), 1);
    EXPECT_EQ(units(kept), u"kept text");
}

TEST(QelString, CopySharesUntilEitherSideChanges)
{
    CQelString a(u"shared", false);
    CQelString b(a);
    EXPECT_EQ(a.getShareCount(), 2);
    EXPECT_EQ(b.getShareCount(), 2);
    EXPECT_EQ(a.c_str(), b.c_str());

    // The append moves b to a buffer of its own, which drops a's count to 1 and gives b 7 + 33 =
    // 40 units.
    b.append(u'!');
    EXPECT_EQ(units(a), u"shared");
    EXPECT_EQ(units(b), u"shared!");
    EXPECT_EQ(a.getShareCount(), 1);
    EXPECT_EQ(b.getShareCount(), 1);
    EXPECT_EQ(b.capacity(), 7 + 33);

    // Assignment shares too; self-assignment and re-assignment change nothing.
    CQelString c;
    c = a;
    EXPECT_EQ(a.getShareCount(), 2);
    c = a;
    c = c;
    EXPECT_EQ(a.getShareCount(), 2);

    // operator[] makes the string private even when only reading.
    char16_t first = c[0];
    EXPECT_EQ(first, u's');
    EXPECT_EQ(a.getShareCount(), 1);
    EXPECT_NE(a.c_str(), c.c_str());
}

TEST(QelString, ChangingAWrappedLiteralCopiesItIntoLengthPlus33Units)
{
    static const char16_t literal[] = u"hello";
    CQelString s(literal);
    // Writing through the index first copies the literal, so the static array below must still
    // read "hello".
    s[0] = u'J';
    EXPECT_EQ(units(s), u"Jello");
    EXPECT_EQ(std::u16string(literal), u"hello");
    EXPECT_TRUE(s.ownsBuffer());
    EXPECT_EQ(s.capacity(), 5 + 33);

    CQelString e(literal);
    e.append(u"");
    EXPECT_TRUE(e.ownsBuffer()); // an empty append still makes the buffer private
    EXPECT_EQ(e.capacity(), 5 + 33);
}

TEST(QelString, AppendingOneUnitAtATimeCopiesOnlyWhenTheBufferIsFull)
{
    CQelString s = privateString(40, 30);
    ASSERT_EQ(s.capacity(), 40);
    ASSERT_EQ(s.length(), 30);
    const char16_t* buffer = s.c_str();
    // With 40 units the longest text is 39, as the last unit is for the closing zero. Up to there
    // neither the capacity nor the address may change.
    while (s.length() < 39) {
        s.append(u'x');
        EXPECT_EQ(s.capacity(), 40);
        EXPECT_EQ(s.c_str(), buffer);
    }
    s.append(u'y'); // length 40 needs 41 units
    EXPECT_EQ(s.length(), 40);
    // Length 40 plus 33; growth follows the same rule as a new buffer, not doubling.
    EXPECT_EQ(s.capacity(), 73);
    EXPECT_EQ(s.c_str()[39], u'y');
    EXPECT_EQ(s.c_str()[40], 0);

    // Assigning a shorter text keeps the larger buffer.
    s.assign(u"ab");
    EXPECT_EQ(s.capacity(), 73);
}

TEST(QelString, RemoveHalvesTheCapacityOnlyWhenLittleIsLeft)
{
    CQelString a = privateString(100, 67);
    a.remove(10, 47); // 20 left: 20 + 16 < 50
    EXPECT_EQ(a.length(), 20);
    EXPECT_EQ(a.capacity(), 50);

    CQelString b = privateString(100, 67);
    b.remove(0, 33); // 34 left: 34 + 16 is not below 50
    EXPECT_EQ(b.length(), 34);
    EXPECT_EQ(b.capacity(), 100);

    CQelString c = privateString(100, 67);
    // With nothing left, 16 is below 25 as well, so a repeated test would halve again; the
    // capacity still stops at 50.
    c.remove(0, 67); // halved once, not repeatedly
    EXPECT_EQ(c.capacity(), 50);

    CQelString d = privateString(100, 67);
    d.removeFromEnd(60);
    // 7 + 16 = 23 is below 50, so removing from the end shrinks the buffer by the same rule.
    EXPECT_EQ(d.length(), 7);
    EXPECT_EQ(d.capacity(), 50);
    d.removeFromEnd(8); // more than the length: nothing changes
    EXPECT_EQ(d.length(), 7);
}

TEST(QelString, SubstringConstructorCutsTheCountToTheSource)
{
    const CQelString src(u"abcde");
    // A count of -1 takes the rest, so (3, -1) gives "de", and a count that is too large is cut.
    // An index below 0 or past the end gives an empty text.
    struct Case {
        int index, count;
        const char16_t* expected;
    } cases[] = {
        {2, 100, u"cde"}, {7, 1, u""},   {0, -1, u"abcde"}, {3, -1, u"de"}, {1, 2, u"bc"},
        {5, 3, u""},      {-1, 2, u""}, {0, 0, u""},
    };
    for (const Case& c : cases) {
        CQelString sub(src, c.index, c.count);
        EXPECT_EQ(units(sub), std::u16string(c.expected)) << c.index << "," << c.count;
    }
    CQelString past(src, 7, 1);
    EXPECT_FALSE(past.ownsBuffer()); // the static empty text
    CQelString mid(src, 1, 2);
    EXPECT_EQ(mid.capacity(), 2 + 33);
}

// ---------------------------------------------------------------------------
// Editing

TEST(QelString, AppendAndInsertAlsoTakeTheStringItself)
{
    CQelString s(u"ab", false);
    s.append(s);
    EXPECT_EQ(units(s), u"abab");
    // The inserted text is the one from before the call: "a", then "abab", then "bab". Reading it
    // while the string is being moved apart would mix old and new units.
    s.insert(1, s);
    EXPECT_EQ(units(s), u"aababbab");
    s.append(s.c_str() + 6); // a text inside the string's own buffer
    EXPECT_EQ(units(s), u"aababbabab");
    // The source lies in the part that moves two units back to make room at the front, so it has
    // to be kept apart before the move.
    s.insert(0, 2, s.c_str() + 8);
    EXPECT_EQ(units(s), u"abaababbabab");
    // The pointer leads to the last two units of the buffer being overwritten.
    s.assign(s.c_str() + 10);
    EXPECT_EQ(units(s), u"ab");

    // The count is an upper limit here, so a 10 larger than the literal does no harm: the zero
    // ends the text.
    s.append(u"xyz\0w", 10); // stops at the 0
    EXPECT_EQ(units(s), u"abxyz");
    // With an explicit count the insert takes the zero too, unlike the append above. The literal
    // is split because "\02" in one piece would be read as a single octal escape.
    s.insert(2, 3, u"1\0" "2");
    EXPECT_EQ(units(s), (std::u16string{u'a', u'b', u'1', 0, u'2', u'x', u'y', u'z'}));
    s.insert(9, 1, u"!"); // past the end: nothing
    EXPECT_EQ(s.length(), 8);
}

TEST(QelString, AppendingTheUnitZeroGrowsTheLengthButNotTheCText)
{
    CQelString s(u"abc");
    s.append(u'\0');
    EXPECT_EQ(s.length(), 4);
    // The C length ends at the appended zero, while length() counts it.
    EXPECT_EQ(wideTextLength(s.c_str()), 3);

    CQelString t(u"abc");
    // Adding the unit zero with + appends nothing, unlike append, and hands back a copy that
    // shares t's text, hence the count of 2.
    CQelString sum = t + u'\0';
    EXPECT_EQ(units(sum), u"abc");
    EXPECT_EQ(t.getShareCount(), 2);
    EXPECT_EQ(units(u'\0' + t), u"abc");
}

TEST(QelString, AssignmentForms)
{
    CQelString s(u"keep");
    const char16_t* null = nullptr;
    // Assigning null leaves the text alone, whereas constructing from null gives an empty string.
    s = null;
    EXPECT_EQ(units(s), u"keep");
    // The cast makes the literal a plain pointer, which is copied; the ownership check below
    // depends on that.
    s = static_cast<const char16_t*>(u"other");
    EXPECT_EQ(units(s), u"other");
    EXPECT_TRUE(s.ownsBuffer());
    s = u'z';
    EXPECT_EQ(units(s), u"z");
    // Assigning the unit zero empties the string instead of storing one zero unit.
    s = u'\0';
    EXPECT_EQ(s.length(), 0);
    // With a count, assign keeps the zero in the middle and the unit after it.
    s.assign(u"a\0b", 3);
    EXPECT_EQ(s.length(), 3);
    EXPECT_EQ(s.c_str()[2], u'b');
    s.setBlanks(4);
    EXPECT_EQ(units(s), u"    ");
    EXPECT_EQ(CQelString(u'\0').length(), 0);
    EXPECT_EQ(units(CQelString(u'q')), u"q");
}

TEST(QelString, RemoveReplaceAndPad)
{
    CQelString s(u"0123456789");
    s.remove(8, 100); // cut at the index
    EXPECT_EQ(units(s), u"01234567");
    s.remove(8, 1); // index at the end: nothing
    // A negative index and a count of 0 are ignored as well, as the unchanged text below shows.
    s.remove(-1, 1);
    s.remove(2, 0);
    EXPECT_EQ(units(s), u"01234567");
    s.remove(1, 3);
    EXPECT_EQ(units(s), u"04567");

    struct Case {
        const char16_t *text, *search, *replacement, *expected;
    } cases[] = {
        {u"a.b.c", u".", u"::", u"a::b::c"},
        {u"aaa", u"a", u"aa", u"aaaaaa"}, // the inserted text is not searched again
        {u"abcabc", u"bc", u"", u"aa"},
        {u"xyz", u"q", u"r", u"xyz"},
        {u"xyz", u"", u"r", u"xyz"}, // an empty search changes nothing
        {u"aXbXc", u"X", u"X", u"aXbXc"},
    };
    for (const Case& c : cases) {
        CQelString t(c.text);
        // The text is wrapped from a pointer to a fresh string for each case, so no case sees the
        // result of another.
        t.replace(CQelString(c.search), CQelString(c.replacement));
        EXPECT_EQ(units(t), std::u16string(c.expected)) << "case " << (&c - cases);
    }
    CQelString self(u"ab");
    // The search text is the string being rewritten, so it must stay readable until the
    // replacement is done.
    self.replace(self, CQelString(u"[ab]"));
    EXPECT_EQ(units(self), u"[ab]");

    CQelString r(u"a-b-c");
    r.replaceChar(u'-', u'+');
    EXPECT_EQ(units(r), u"a+b+c");

    CQelString p(u"7");
    // The number is a width to reach, not a number of blanks to add, so the later call with 2
    // leaves the three units as they are.
    p.padLeft(3);
    EXPECT_EQ(units(p), u"  7");
    p.padLeft(2);
    EXPECT_EQ(units(p), u"  7");
}

TEST(QelString, ConcatenationLeavesOperandsAndReservesTheWholeResult)
{
    CQelString a(u"abc");
    CQelString b(u"de");
    CQelString ab = a + b;
    EXPECT_EQ(units(ab), u"abcde");
    // 38 shows that the buffer was sized for the whole result. Copying a first would have made 3 +
    // 33 = 36 units, and the append would have fitted without growth.
    EXPECT_EQ(ab.capacity(), 5 + 33);
    EXPECT_EQ(units(a), u"abc");
    EXPECT_EQ(a.getShareCount(), 1);
    EXPECT_EQ(units(a + u"xy"), u"abcxy");
    EXPECT_EQ((a + u"xy").capacity(), 5 + 33);
    EXPECT_EQ(units(a + u'!'), u"abc!");
    EXPECT_EQ(units(u'>' + a), u">abc");
    CQelString la = u"<<" + a;
    EXPECT_EQ(units(la), u"<<abc");
    EXPECT_TRUE(la.ownsBuffer());
    // Adding an empty string still builds a private buffer and does not pass on the wrapped
    // literal.
    EXPECT_TRUE((u"lit" + CQelString()).ownsBuffer());
}

// ---------------------------------------------------------------------------
// Comparison and search

TEST(QelString, ComparisonIsByUnsignedCodeUnits)
{
    // One side is wrapped and the other copied, so equality cannot rest on the address.
    EXPECT_TRUE(CQelString(u"abc").equals(CQelString(u"abc", false)));
    EXPECT_FALSE(CQelString(u"abc").equals(CQelString(u"abd")));
    EXPECT_FALSE(CQelString(u"ab").equals(CQelString(u"abc")));
    // As a signed 16-bit value 0xFFFF would be -1 and sort before "a".
    EXPECT_TRUE(CQelString(u"a") < CQelString(u"\xFFFF"));
    EXPECT_TRUE(CQelString(u"ab") < CQelString(u"abc"));
    EXPECT_FALSE(CQelString(u"abc") < CQelString(u"abc"));
    EXPECT_FALSE(CQelString(u"b") < CQelString(u"a"));
    EXPECT_TRUE(CQelString(u"Z") < CQelString(u"a"));

    CQelString s(u"prefix-rest");
    EXPECT_TRUE(s.startsWith(CQelString(u"prefix")));
    EXPECT_TRUE(s.startsWith(CQelString()));
    EXPECT_FALSE(s.startsWith(CQelString(u"prefix-rest-longer")));
    EXPECT_FALSE(s.startsWith(CQelString(u"rest")));

    // The root protocol's equality stays identity.
    CQelString t(s);
    // The cast picks the overload that takes an object, which compares addresses: t has the same
    // text and is still not equal.
    EXPECT_FALSE(s.equals(static_cast<Object*>(&t)));
    EXPECT_TRUE(s.equals(static_cast<Object*>(&s)));
}

TEST(QelString, SearchResults)
{
    const CQelString s(u"abcabc");
    // An empty search text is found at the start itself, up to and including the end: start 6
    // gives 6, but 7 gives -1. Starts beyond the text are allowed and find nothing.
    struct Case {
        int start;
        const char16_t* needle;
        int expected;
    } cases[] = {
        {0, u"", 0},    {0, u"c", 2},    {3, u"c", 5},    {6, u"c", -1},  {9, u"c", -1}, {0, u"bc", 1},
        {2, u"bc", 4},  {4, u"bc", 4},   {5, u"bc", -1},  {0, u"abcabcx", -1}, {0, u"cab", 2}, {6, u"", 6},
        {7, u"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.indexOf(c.start, CQelString(c.needle)), c.expected) << c.start;
    EXPECT_EQ(s.indexOf(CQelString()), 0);
    EXPECT_EQ(s.indexOf(CQelString(u"ca")), 2);

    EXPECT_EQ(s.indexOfAny(u"xc"), 2);
    EXPECT_EQ(s.indexOfAny(3, u"cb"), 4);
    EXPECT_EQ(s.indexOfAny(u""), -1);
    EXPECT_EQ(s.indexOfAny(u"xyz"), -1);
    EXPECT_EQ(s.lastIndexOfAny(u"ab"), 4);
    // Not found is the length here, 6, and not -1 as in the forward search, so a caller has to
    // compare with the length.
    EXPECT_EQ(s.lastIndexOfAny(u"xyz"), 6);
    EXPECT_EQ(s.lastIndexOfAny(u""), 6);

    EXPECT_EQ(lastIndexOfChar(u"a/b/c", 5, u'/'), 3);
    // The search begins before the start position: the slash at 3 is not seen from 3, and the one
    // at 1 is the result.
    EXPECT_EQ(lastIndexOfChar(u"a/b/c", 3, u'/'), 1);
    EXPECT_EQ(lastIndexOfChar(u"a/b/c", 1, u'/'), -1);
    EXPECT_EQ(lastIndexOfChar(u"a/b", 100, u'/'), 1); // the start is cut to the text

    EXPECT_TRUE(equalsIgnoreCaseN(u"HeLLo world", u"hello WORLD", 11));
    // Units after the count are not looked at, so X against y does not matter until the count is
    // 4.
    EXPECT_TRUE(equalsIgnoreCaseN(u"abcX", u"ABCy", 3));
    EXPECT_FALSE(equalsIgnoreCaseN(u"abcX", u"ABCy", 4));
    EXPECT_TRUE(equalsIgnoreCaseN(u"ab", u"AB", 10)); // both end together
    EXPECT_FALSE(equalsIgnoreCaseN(u"ab", u"ABC", 10));
    EXPECT_FALSE(equalsIgnoreCaseN(u"\u00e4", u"\u00c4", 1)); // only ASCII letters fold

    EXPECT_EQ(indexOfIgnoreCase(u"xxHeLLo", 7, u"hello", 5), 2);
    EXPECT_EQ(indexOfIgnoreCase(u"abAB", 4, u"ab", 2), 0);
    EXPECT_EQ(indexOfIgnoreCase(u"ab", 2, u"b", 1), 1); // the last start position is tested
    EXPECT_EQ(indexOfIgnoreCase(u"ab", 2, u"abc", 3), -1);
    EXPECT_EQ(indexOfIgnoreCase(u"ab", 2, u"", 0), 0);
}

// ---------------------------------------------------------------------------
// Substrings, case and trimming

TEST(QelString, CopySubstringCutsTheCount)
{
    const CQelString s(u"hello");
    CQelString out(u"old");
    s.copySubstring(out, 1, 3);
    EXPECT_EQ(units(out), u"ell");
    s.copySubstring(out, 3, 100);
    EXPECT_EQ(units(out), u"lo");
    s.copySubstring(out, 6, 1);
    EXPECT_EQ(units(out), u"");
    // A negative count gives an empty text here, while the substring constructor takes -1 as the
    // rest of the source.
    s.copySubstring(out, 2, -5);
    EXPECT_EQ(units(out), u"");
    CQelString self(u"abcdef", false);
    // Source and target are the same string, so the units must be taken before the target is
    // overwritten.
    self.copySubstring(self, 2, 3);
    EXPECT_EQ(units(self), u"cde");
}

TEST(QelString, CaseMappingChangesAsciiLettersOnly)
{
    const CQelString s(u"\u00C4BC\u00E4xyz1");
    EXPECT_EQ(units(s.lowerCaseCopy()), u"\u00C4bc\u00E4xyz1");
    EXPECT_EQ(units(s.upperCaseCopy()), u"\u00C4BC\u00E4XYZ1");
    EXPECT_EQ(units(s), u"\u00C4BC\u00E4xyz1");
    // t shares its text with s, so changing case in place has to split the two first; the last
    // check would see s changed otherwise.
    CQelString t(s);
    t.toUpperCase();
    EXPECT_EQ(units(t), u"\u00C4BC\u00E4XYZ1");
    t.toLowerCase();
    EXPECT_EQ(units(t), u"\u00C4bc\u00E4xyz1");
    EXPECT_EQ(units(s), u"\u00C4BC\u00E4xyz1");
}

TEST(QelString, TrimRemovesOnlyCode32)
{
    EXPECT_EQ(units(CQelString(u"  in ner  ").trim()), u"in ner");
    EXPECT_EQ(units(CQelString(u"  in ner  ").trimLeft()), u"in ner  ");
    EXPECT_EQ(units(CQelString(u"  in ner  ").trimRight()), u"  in ner");
    EXPECT_EQ(CQelString(u"    ").trim().length(), 0);
    // Tabs and line ends are kept, and they also protect the blank before the line end from being
    // trimmed.
    EXPECT_EQ(units(CQelString(u"\tx \n").trim()), u"\tx \n");
    EXPECT_EQ(units(CQelString(u" \tx").trim()), u"\tx");

    CQelString clean(u"clean");
    // With nothing to remove the result shares the original text instead of copying it.
    CQelString same = clean.trim();
    EXPECT_EQ(clean.getShareCount(), 2);
    EXPECT_EQ(same.c_str(), clean.c_str());
}

// ---------------------------------------------------------------------------
// Narrow text

TEST(QelString, NarrowTextAtTheEdgesIsUtf8)
{
    CQelString s;
    // The characters take one, two, three and four UTF-8 bytes; the last becomes a surrogate pair,
    // so four characters make five units.
    s.assignMultiByte("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(units(s), u"a\u00e9\u20ac\U0001F600");
    char* narrow = s.newMultiByteCopy();
    EXPECT_STREQ(narrow, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // The narrow copy belongs to the caller and is released as an array.
    delete[] narrow;

    std::ostringstream out;
    CQelString withZero(u"ok");
    withZero.append(u'\0');
    withZero.append(u'x');
    // Output to a stream ends at the first zero unit, so the x behind it does not appear.
    out << CQelString(u"\u00e9!") << withZero;
    EXPECT_EQ(out.str(), "\xC3\xA9!ok");

    // The byte FF cannot occur in UTF-8 and is replaced by U+FFFD; the text before it is kept.
    s.assignMultiByte("bad\xFF");
    EXPECT_EQ(units(s), u"bad\uFFFD");
}

// ---------------------------------------------------------------------------
// Stored records

TEST(QelStringRecord, IsTheLengthThenUtf16LittleEndian)
{
    VectorStream stream;
    stream.writeString(CQelString(u"a\u00e9\u20ac\U0001F600"));
    // The length 5 counts units, not characters or bytes: U+1F600 is stored as D83D and DE00, low
    // byte first, so ten bytes of text follow.
    const std::vector<uint8_t> expected{0x05, 0x00, 0x00, 0x00, 0x61, 0x00, 0xE9, 0x00, 0xAC,
                                        0x20, 0x3D, 0xD8, 0x00, 0xDE};
    EXPECT_EQ(stream.data, expected);

    VectorStream versioned;
    // A low version number does not change what is written. The reader below is given 12, since
    // with 11 it would take one byte per unit.
    writeStringVersioned(&versioned, CQelString(u"a\u00e9\u20ac\U0001F600"), 3);
    EXPECT_EQ(versioned.data, expected);

    stream.seek(0, CStream::SeekSet);
    CQelString back;
    stream.readString(back);
    EXPECT_EQ(units(back), u"a\u00e9\u20ac\U0001F600");
    EXPECT_TRUE(stream.eof());

    versioned.seek(0, CStream::SeekSet);
    readStringVersioned(&versioned, back, 12);
    EXPECT_EQ(units(back), u"a\u00e9\u20ac\U0001F600");
}

TEST(QelStringRecord, LongTextsCrossTheReadChunks)
{
    CQelString big;
    // The text takes 140000 bytes, more than the 131072 that the damaged record test allows in one
    // request, so the reader has to join several pieces.
    for (int i = 0; i < 70000; ++i)
        big.append(static_cast<char16_t>(u'A' + i % 26));
    VectorStream stream;
    stream.writeString(big);
    EXPECT_EQ(stream.data.size(), 4u + 2u * 70000u);
    stream.seek(0, CStream::SeekSet);
    CQelString back;
    stream.readString(back);
    EXPECT_TRUE(back.equals(big));
}

TEST(QelStringRecord, TextEndsAtTheFirstZeroUnit)
{
    VectorStream stream({0x03, 0, 0, 0, 'a', 0, 0, 0, 'b', 0, /* next record */ 0x01, 0, 0, 0, 'z', 0});
    CQelString s;
    stream.readString(s);
    EXPECT_EQ(units(s), u"a");
    stream.readString(s); // the whole record was consumed
    EXPECT_EQ(units(s), u"z");
}

TEST(QelStringRecord, OldVersionsHoldWindows1252Bytes)
{
    VectorStream abc({0x03, 0, 0, 0, 0x61, 0x62, 0x63});
    CQelString s;
    readStringVersioned(&abc, s, 11);
    EXPECT_EQ(units(s), u"abc");

    // The length counts bytes in this form. 80 and 9F map to U+20AC and U+0178, E9 stays E9, and
    // 81, which has no character in Windows-1252, becomes U+0081.
    VectorStream euro({0x04, 0, 0, 0, 0x80, 0xE9, 0x9F, 0x81});
    readStringVersioned(&euro, s, 11);
    EXPECT_EQ(units(s), u"\u20AC\u00E9\u0178\u0081");

    VectorStream early({0x02, 0, 0, 0, 'h', 'i'});
    readStringVersioned(&early, s, 1);
    EXPECT_EQ(units(s), u"hi");
}

TEST(QelStringRecord, DamagedLengthsReadAsEmptyWithoutBigReads)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"negative", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}},
        {"most negative", {0x00, 0x00, 0x00, 0x80, 'a', 0}},
        {"huge", {0xFF, 0xFF, 0xFF, 0x7F, 'a', 0, 'b', 0}},
        {"longer than the data", {0x10, 0x00, 0x00, 0x00, 'a', 0, 'b', 0}},
        {"one byte short", {0x04, 0x00, 0x00, 0x00, 'a', 0, 'b'}},
        {"truncated length", {0x02, 0x00}},
        {"nothing", {}},
    };
    // The same bytes go through both forms. "One byte short" is exact for version 11, which wants
    // 4 bytes and finds 3; version 12 wants 8.
    for (int version : {11, 12}) {
        for (const Case& c : cases) {
            VectorStream stream(c.bytes);
            // The old text must be gone afterwards, so a reader that merely gives up on a bad
            // length would fail.
            CQelString s(u"previous");
            if (version == 12)
                stream.readString(s);
            else
                readStringVersioned(&stream, s, version);
            EXPECT_EQ(s.length(), 0) << c.what << " v" << version;
            // At most 128 KiB may be asked for at once, so a stored length of 0x7FFFFFFF cannot
            // lead to a request of that size before the data has proved to be there.
            EXPECT_LE(stream.largestRequest, 2 * 64 * 1024) << c.what << " v" << version;
        }
    }
    // A zero length is a valid empty record.
    VectorStream zero({0, 0, 0, 0, 0x01, 0, 0, 0, 'q', 0});
    CQelString s(u"previous");
    zero.readString(s);
    EXPECT_EQ(s.length(), 0);
    // The empty record takes just its four length bytes, so the next read starts at the following
    // record.
    zero.readString(s);
    EXPECT_EQ(units(s), u"q");
}
