// Error reports, expectation messages and the node list.
#include <gtest/gtest.h>

#include "CompilerTestSupport.h"
#include "compiler/BaseItem.h"
#include "compiler/NameTable.h"
#include "compiler/QelList.h"
#include "compiler/World.h"
#include "io/MemoryStream.h"

using namespace pascaltest;

namespace {

// A parse node over a given text, together with a log of what it reports. Members are built in the
// order they are declared.
struct Reporter {
    CWorldItem world;
    // Takes the address of world, which must therefore stay declared before it.
    CBaseItem node{nullptr, &world};
    MachineLog log{false};
    // The text is set in the body, when the world, the node and the log are already in place.
    explicit Reporter(const std::string& text) { world.setSourceText(fromUtf8(text)); }
};

} // namespace

TEST(PascalReport, FailedSemicolonPrintsFiveSteps)
{
    // With 811 blanks in front, the x has index 811, and the position after reading it is 812, the
    // number in the header line.
    const std::string before(811, ' ');
    const std::string rest = std::string(300, 'x');
    Reporter r(before + "x" + rest);
    EXPECT_EQ(r.node.expectChar(u';'), 1000);
    // The log holds the header with the position, the message, an excerpt of the remaining text,
    // and the message again.
    ASSERT_EQ(r.log.lines.size(), 4u);
    // The header text and the position are joined without a blank between them.
    EXPECT_EQ(r.log.lines[0], "Unknown identifier812 / Position: 812");
    const std::string message = "Zeichen ';' erwartet aber 'x' gefunden!";
    EXPECT_EQ(r.log.lines[1], message);
    // The excerpt starts behind the consumed x, where 300 characters remain, and is cut to 250.
    EXPECT_EQ(r.log.lines[2], std::string(250, 'x'));
    EXPECT_EQ(r.log.lines[3], message);
    // The wrong character is consumed.
    EXPECT_EQ(r.node.getPosition(), 812);
    ASSERT_EQ(r.world.getErrorCount(), 1);
    EXPECT_EQ(r.world.getError(0)->m_code, 1000);
    EXPECT_EQ(toUtf8(r.world.m_lastErrorHeader), "Unknown identifier");
}

TEST(PascalReport, ExcerptRule)
{
    // Up to 256 remaining characters are printed whole, and a longer rest is cut to 250. So 257
    // characters give a shorter excerpt than 256; the last two pairs hold that edge.
    for (auto [length, printed] : std::initializer_list<std::pair<int, size_t>>{
             {0, 0}, {251, 251}, {256, 256}, {257, 250}}) {
        Reporter r(std::string(static_cast<size_t>(length), 'y'));
        r.node.reportError(CQelString(u"m"));
        // The excerpt line is written even when nothing remains, so the line indexes do not shift
        // for an empty text.
        ASSERT_EQ(r.log.lines.size(), 4u);
        EXPECT_EQ(r.log.lines[2].size(), printed) << length;
    }
}

TEST(PascalReport, HeadersByCode)
{
    Reporter r("abc");
    // Set by hand, as nothing is parsed here and the header prints this value.
    r.world.m_position = 1;
    r.node.reportError(1007, CQelString(u"String constant is not closed!"));
    // Code 1007 has no header text, so the line starts with the position itself.
    EXPECT_EQ(r.log.lines[0], "1 / Position: 1");
    r.node.reportError(1005, CQelString(u"t"));
    // A report writes four lines, so the second one starts at index 4.
    EXPECT_EQ(r.log.lines[4], "Unknown type1 / Position: 1");
    // The last code is overwritten by the newer report, while the count keeps both.
    EXPECT_EQ(r.world.m_lastErrorCode, 1005);
    EXPECT_EQ(r.world.getErrorCount(), 2);
}

TEST(PascalReport, ExpectationMessages)
{
    {
        Reporter r("Virtual");
        // Keywords are matched with their case: Virtual is not virtual, and the message shows both
        // spellings.
        EXPECT_EQ(r.node.expectKeyword(kw::Virtual), 1000);
        EXPECT_EQ(toUtf8(r.world.m_lastErrorMessage), "Bezeichner 'virtual' erwartet aber 'Virtual' gefunden!");
    }
    {
        Reporter r("  ;");
        // Where no identifier can be read a different message is used, and the position returns to
        // 0, in front of the skipped blanks.
        EXPECT_EQ(r.node.expectKeyword(kw::Begin), 1000);
        EXPECT_EQ(toUtf8(r.world.m_lastErrorMessage), "Die Bezeichner 'begin' erwartet aber kein gueltiger gefunden!");
        EXPECT_EQ(r.node.getPosition(), 0);
    }
    {
        Reporter r("upto");
        int32_t index = -1;
        // The whole word is read before it is compared, so the "to" inside upto does not match.
        // The message lists the alternatives in argument order.
        EXPECT_EQ(r.node.expectOneOf(index, kw::To, kw::Downto), 1000);
        EXPECT_EQ(toUtf8(r.world.m_lastErrorMessage), "Bezeichner 'to', 'downto' erwartet aber 'upto' gefunden!");
    }
    {
        Reporter r(" downto");
        int32_t index = -1;
        EXPECT_EQ(r.node.expectOneOf(index, kw::To, kw::Downto), 0);
        // The index is the place of the match among the alternatives, counted from 0.
        EXPECT_EQ(index, 1);
    }
}

namespace {

// Counts the items handed to it and deletes them, so they must have been created with new.
class CountingDisposer : public CQelListDisposer {
public:
    void dispose(CQelOB* item) override
    {
        ++count;
        delete item;
    }
    int count = 0;
};

int keyAt(const CQelList& list, int index) { return list.nodeAt(index)->key; }

} // namespace

TEST(PascalQelList, SortedInsertRemoveAndSwap)
{
    // Sorted but not owning. The items live on the stack, and an owning list would try to release
    // them.
    CQelList list(false, true);
    CQelOB a, b, c, d;
    list.add(&a, 5);
    list.add(&b, 5); // with one node an equal key goes behind it
    list.add(&c, 1);
    list.add(&d, 5); // otherwise before the first key that is not less
    // The order grows from a to a b, then c a b, and d goes before a, which gives c d a b.
    EXPECT_EQ(list.getCount(), 4);
    EXPECT_EQ(list.itemAt(0), &c);
    EXPECT_EQ(list.itemAt(1), &d);
    EXPECT_EQ(list.itemAt(2), &a);
    EXPECT_EQ(list.itemAt(3), &b);
    EXPECT_EQ(list.indexOf(&a), 2);
    // An index past the end gives null, and removing an item that is not in the list leaves it
    // unchanged.
    EXPECT_EQ(list.itemAt(7), nullptr);
    CQelOB stranger;
    list.remove(&stranger);
    EXPECT_EQ(list.getCount(), 4);
    // The key moves with its item, so the list is now b d a c with keys 5 5 5 1 and no longer
    // sorted. The lookups below work on this order.
    list.swapNodes(list.first(), list.last());
    EXPECT_EQ(list.first()->item, &b);
    EXPECT_EQ(list.last()->item, &c);
    EXPECT_EQ(keyAt(list, 0), 5);
    list.remove(&d);
    EXPECT_EQ(list.getCount(), 3);
    CQelOB *lower = nullptr, *upper = nullptr;
    EXPECT_TRUE(list.findBracket(4.0, &lower, &upper));
    EXPECT_EQ(lower, &b); // the first node: itself and its successor
    EXPECT_EQ(upper, &a);
    // A key matches within a small tolerance: a distance of 0.04 from key 1 is accepted, 0.06 is
    // not.
    EXPECT_EQ(list.findNear(1.04), &c);
    EXPECT_EQ(list.findNear(1.06), nullptr);
    list.reset();
    EXPECT_EQ(list.getCount(), 0);
}

TEST(PascalQelList, OwningListReleasesThroughTheDisposer)
{
    // Declared outside the block so that it outlives the list, which still needs it while being
    // destroyed, and so that the count can be read afterwards.
    CountingDisposer disposer;
    {
        CQelList list(true, false);
        list.setDisposer(&disposer);
        list.add(new CQelOB, 0);
        list.add(new CQelOB, 0);
        // Removing a node from an owning list releases its item at once, not when the list ends.
        list.removeNode(list.first());
        EXPECT_EQ(disposer.count, 1);
        // The copy shares the item without owning it. It is destroyed before the original, and if
        // it released the item too, the final count would be 3 instead of 2.
        CQelList copy(false, false);
        copy.addAll(list);
        EXPECT_EQ(copy.getCount(), 1);
    }
    EXPECT_EQ(disposer.count, 2);
}

TEST(PascalQelList, StreamForm)
{
    qel_refptr<CMemoryStream> stream(new CMemoryStream);
    CQelList empty;
    empty.write(stream.get(), 0, 0);
    // An empty list takes just four bytes, the size of its count.
    EXPECT_EQ(stream->getSize(), 4);
    // Writing moved the stream position, so it must go back to the start before reading.
    stream->seek(0, 0);
    CQelList read;
    EXPECT_EQ(read.read(stream.get(), 0, 0), 0);
    stream->seek(0, 0);
    // The count now promises three items while none follow. Reading has to report this as 1001 and
    // leave the list empty.
    stream->writeInt(3);
    stream->seek(0, 0);
    EXPECT_EQ(read.read(stream.get(), 0, 0), 1001);
    EXPECT_EQ(read.getCount(), 0);
}
