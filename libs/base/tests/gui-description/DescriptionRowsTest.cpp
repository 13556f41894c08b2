// The typed rows: ranges and clamping, the equality rule of every setValue,
// what each row reads without a source, the enumeration row between its
// enumeration and the panel, and the lines the command and vector rows log.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include "core/LogCapture.h"
#include "gui-description/DescriptionRows.h"
#include "gui-description/PointerSource.h"

namespace {

// The tests bind rows to sources over local values and check what a row reads and which writes it
// lets through. A write goes from the row to its source and on to the value; counting the source's
// changed notices, or its writes, tells a skipped write from one that stored an equal value.
// Unbound rows are read and written too, since they must answer a default and ignore writes. Lines
// logged by rows are caught by a LogCapture that must exist before the row acts or is destroyed.
constexpr TSourceAccess kAccess{};

// Counts the changed notices of a source.
struct Notices {
    // The handler captures this and is not disconnected, so the object must stay where it was
    // built and the source must give no notice after it has gone. A null source leaves the count
    // at 0.
    explicit Notices(CSource* source)
    {
        if (source)
            source->signalChanged.connect([this](CQelOB*) { ++count; });
    }
    int count = 0;
};

// A float source over a double, which can hold what no float member holds.
class DoubleSource : public CFloatSource {
public:
    double getValue(const TSourceAccess&) override { return value; }
    // Equal values are counted too, so writes shows exactly what the row passed on. No changed
    // signal is given here, which is why the float test reads this counter and not Notices.
    void setValue(const TSourceAccess&, double v) override
    {
        value = v;
        ++writes;
    }
    double value = 0.0;
    int writes = 0;
};

// Counts the writes a vector source receives.
class CountingVectorSource : public CVector4PointerSource {
public:
    using CVector4PointerSource::CVector4PointerSource;
    // Counting happens before the base class stores the value, so a write counts even when it
    // leaves the vector as it was.
    void setValue(const TSourceAccess& access, const CVector4& value) override
    {
        ++writes;
        CVector4PointerSource::setValue(access, value);
    }
    int writes = 0;
};

class CountingCommand : public CCommandSource {
public:
    void execute() override { ++runs; }
    int runs = 0;
};

// An enumeration whose lookups fail for items it claims to have.
class BrokenEnumeration : public CEnumeration {
public:
    // Claiming two items lets index 1 pass a range check, so that the row really reaches the
    // lookups that throw.
    int getItemCount() override { return 2; }
    int getItemValue(int) override { throw std::out_of_range("broken"); }
    CQelString getItemName(int) override { throw std::out_of_range("broken"); }
};

} // namespace

TEST(DescriptionRows, IntRowsClampRaisingToMinFirstAndWriteUnclamped)
{
    struct Case {
        int min, max, held, reads;
    } cases[] = {
        {0, 10, 15, 10}, {0, 10, -3, 0}, {0, 10, 7, 7}, {5, 1, 3, 1}, {5, 1, 9, 1},
    };
    for (const Case& c : cases) {
        int value = c.held;
        qel_refptr<CIntDesc> row(new CIntDesc(nullptr));
        row->setSource(new CIntPointerSource(&value));
        row->setMin(c.min);
        row->setMax(c.max);
        // The value is raised to the minimum first and then cut to the maximum, so the maximum
        // wins in a reversed range. With 5..1 a held 3 becomes 5 and then 1; a held 9 stays 9 and
        // then becomes 1.
        EXPECT_EQ(row->getValue(kAccess), c.reads) << c.min << ".." << c.max << " holding " << c.held;
    }

    int value = 15;
    qel_refptr<CIntDesc> row(new CIntDesc(nullptr));
    row->setSource(new CIntPointerSource(&value));
    // The range acts on reading only: the variable keeps 15 while the row shows 10.
    row->setMax(10);
    Notices notices(row->getSource());
    row->setValue(kAccess, 10); // what the row shows: nothing
    EXPECT_EQ(value, 15);
    EXPECT_EQ(notices.count, 0);
    // The new value is compared with the shown 10, not with the held 15. So 15 differs and is
    // written although the variable already holds it; only the notice reveals that.
    row->setValue(kAccess, 15); // written as given, beyond the range
    EXPECT_EQ(value, 15);
    EXPECT_EQ(notices.count, 1);

    qel_refptr<CIntDesc> unbound(new CIntDesc(nullptr));
    unbound->setMin(3);
    // An unbound integer row still answers within its range, here the minimum 3. The unbound float
    // row in the next test does not.
    EXPECT_EQ(unbound->getValue(kAccess), 3);
    // Without a source there is nowhere to store the 4, and the call must simply return.
    unbound->setValue(kAccess, 4);
    EXPECT_EQ(unbound->getMax(), 100);
}

TEST(DescriptionRows, FloatRowsClampAndReadTheMinimumForNaN)
{
    auto* source = new DoubleSource();
    qel_refptr<CFloatDesc> row(new CFloatDesc(nullptr));
    row->setSource(source);
    row->setMin(-1.0);
    row->setMax(2.0);
    source->value = std::numeric_limits<double>::quiet_NaN();
    // Comparisons with NaN are false, so a clamp made of two plain comparisons would hand it
    // through. The row has to answer the minimum instead.
    EXPECT_EQ(row->getValue(kAccess), -1.0);
    source->value = 7.5;
    EXPECT_EQ(row->getValue(kAccess), 2.0);

    row->setValue(kAccess, 2.0); // equal to what it shows
    EXPECT_EQ(source->writes, 0);
    // The source already holds 7.5, yet the row shows 2.0 and compares with that, so the write
    // goes through.
    row->setValue(kAccess, 7.5); // unclamped, and differs from the clamped 2.0
    EXPECT_EQ(source->writes, 1);
    // NaN is equal to no shown value, so it passes the comparison and reaches the source
    // unclamped.
    row->setValue(kAccess, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(source->writes, 2);

    qel_refptr<CFloatDesc> unbound(new CFloatDesc(nullptr));
    unbound->setMin(0.5);
    // The default 0.0 is returned as it is, below the minimum of 0.5.
    EXPECT_EQ(unbound->getValue(kAccess), 0.0);
    EXPECT_EQ(unbound->getMax(), 1.0);
}

TEST(DescriptionRows, BoolStringAndKeyRowsWriteOnlyWhatDiffers)
{
    bool flag = false;
    qel_refptr<CBoolDesc> b(new CBoolDesc(nullptr));
    EXPECT_FALSE(b->getValue(kAccess));
    b->setValue(kAccess, true); // no source: nothing
    b->setSource(new CBoolPointerSource(&flag));
    Notices boolNotices(b->getSource());
    b->setValue(kAccess, false);
    EXPECT_EQ(boolNotices.count, 0);
    b->setValue(kAccess, true);
    EXPECT_TRUE(flag);
    EXPECT_EQ(boolNotices.count, 1);

    CQelString text;
    qel_refptr<CStringDesc> s(new CStringDesc(nullptr));
    EXPECT_TRUE(s->getValue(kAccess).isEmpty());
    s->setSource(new CStringPointerSource(&text));
    Notices stringNotices(s->getSource());
    s->setValue(kAccess, CQelString()); // empty over empty: still written
    EXPECT_EQ(stringNotices.count, 1);
    s->setValue(kAccess, u"abc");
    s->setValue(kAccess, u"abc"); // equal non-empty texts: nothing
    // One notice is from writing empty over empty and one from the first "abc"; the second "abc"
    // was dropped.
    EXPECT_EQ(stringNotices.count, 2);
    EXPECT_EQ(text, CQelString(u"abc"));
    s->setValue(kAccess, CQelString());
    EXPECT_TRUE(text.isEmpty());

    THotKey key(1, 2);
    qel_refptr<CGeneralDesc<THotKey>> k(new CGeneralDesc<THotKey>(nullptr));
    EXPECT_EQ(k->getValue(kAccess), THotKey());
    k->setSource(new CGeneralPointerSource<THotKey>(&key));
    Notices keyNotices(k->getSource());
    // Another key object with the same two words counts as equal, so the comparison goes by
    // content.
    k->setValue(kAccess, THotKey(1, 2));
    EXPECT_EQ(keyNotices.count, 0);
    k->setValue(kAccess, THotKey(1, 3)); // one word differs
    EXPECT_EQ(key, THotKey(1, 3));
    EXPECT_EQ(keyNotices.count, 1);
}

TEST(DescriptionRows, VectorRowsWriteForAnyDifferenceAndAlwaysForNaN)
{
    // The capture is declared outside the blocks because the line of interest is logged when a row
    // is destroyed at the end of one.
    testsupport::LogCapture log;
    {
        CVector4 held(1, 2, 3, 4);
        qel_refptr<CVectorDesc> row(new CVectorDesc(nullptr));
        EXPECT_EQ(row->getDimension(), 4);
        EXPECT_EQ(row->getKind(), 0);
        EXPECT_EQ(row->getMin().x, -100000.0f);
        EXPECT_EQ(row->getMin().w, -100000.0f);
        EXPECT_EQ(row->getMax().y, 100000.0f);
        const CVector4 unbound = row->getValue(kAccess);
        // The default of an unbound vector row has w at 1, so it is not the all-zero vector.
        EXPECT_TRUE(unbound.x == 0 && unbound.y == 0 && unbound.z == 0 && unbound.w == 1);

        auto* source = new CountingVectorSource(&held);
        row->setSource(source);
        row->setValue(kAccess, CVector4(1, 2, 3, 4));
        EXPECT_EQ(source->writes, 0);
        row->setValue(kAccess, CVector4(1, 2, 3, 5)); // the last component alone
        EXPECT_EQ(source->writes, 1);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        row->setValue(kAccess, CVector4(1, 2, nan, 5));
        // The first NaN write differs from the held 3 anyway; this second one is the real check.
        // The held z is NaN by now and does not equal itself, so the count goes from 1 over 2 to
        // 3.
        row->setValue(kAccess, CVector4(1, 2, nan, 5));
        EXPECT_EQ(source->writes, 3);
        EXPECT_TRUE(std::isnan(held.z));
        EXPECT_EQ(log.countContaining("I get freed"), 0);
    }
    // Comparing the whole list also proves that neither the reads nor the writes above logged
    // anything.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"I get freed"}));

    // Without this the line of the float row would still be there and the check for an empty log
    // below would fail.
    log.clear();
    {
        CIVector4 held(1, 2, 3, 4);
        qel_refptr<CIVectorDesc> row(new CIVectorDesc(nullptr));
        EXPECT_EQ(row->getMax().z, 100000);
        const CIVector4 unbound = row->getValue(kAccess);
        EXPECT_TRUE(unbound.x == 0 && unbound.w == 1);
        row->setSource(new TPointerSource<CIVectorSource, CIVector4>(&held));
        Notices notices(row->getSource());
        row->setValue(kAccess, CIVector4(1, 2, 3, 4));
        EXPECT_EQ(notices.count, 0);
        row->setValue(kAccess, CIVector4(0, 2, 3, 4));
        EXPECT_EQ(held.x, 0);
        EXPECT_EQ(notices.count, 1);
    }
    EXPECT_TRUE(log.lines.empty()) << "only the float vector row says it goes";
}

TEST(DescriptionRows, AnEnumerationRowFollowsItsEnumerationAndNeverThrows)
{
    int value = 7;
    qel_refptr<CBasicEnumeration> items(new CBasicEnumeration());
    items->addItem(1, u"one");
    items->addItem(7, u"seven");
    qel_refptr<CEnumDesc> row(new CEnumDesc(nullptr));
    row->setSource(new CIntPointerSource(&value));
    row->setEnumeration(items);

    std::vector<std::string> heard;
    row->signalItemAdded.connect(
        [&](int i, CNewEnumItem* item) { heard.push_back("added " + std::to_string(i) + " " + std::to_string(item->getValue())); });
    row->signalItemRemoved.connect([&](int i) { heard.push_back("removed " + std::to_string(i)); });
    items->addItem(9, u"nine");
    // This only announces a removal. The items themselves stay, which is why the count below is
    // still 3.
    items->notifyItemRemoved(0);
    EXPECT_EQ(heard, (std::vector<std::string>{"added 2 9", "removed 0"}));

    EXPECT_EQ(row->getItemCount(), 3);
    // The source holds the value 7, and the item with that value stands at index 1; a row stores
    // item values, not indexes.
    EXPECT_EQ(row->getSelectedIndex(kAccess), 1);
    // A negative index is read as the first item for names, while the value lookup below hands a
    // negative index back unchanged.
    EXPECT_EQ(row->getItemName(-4), CQelString(u"one"));
    EXPECT_EQ(row->getItemValue(2), 9);
    // Outside the items: the empty text and the index itself.
    EXPECT_TRUE(row->getItemName(3).isEmpty());
    EXPECT_EQ(row->getItemValue(3), 3);
    EXPECT_EQ(row->getItemValue(-2), -2);

    Notices notices(row->getSource());
    // The source holds 7 already. The integer row would drop such a write; the enumeration row
    // passes it on.
    row->setValue(kAccess, 7); // no comparison: written and announced
    EXPECT_EQ(notices.count, 1);
    value = 99;
    // No item has the value 99, so there is no selection, but getValue still hands out the raw
    // number.
    EXPECT_EQ(row->getSelectedIndex(kAccess), -1);
    EXPECT_EQ(row->getValue(kAccess), 99);

    // Another enumeration: the first one's signals no longer reach the row.
    row->setEnumeration(new CBasicEnumeration());
    // Emptied after the switch, so that only what the old enumeration sends from here on can fill
    // the list.
    heard.clear();
    items->addItem(3, u"three");
    EXPECT_TRUE(heard.empty());

    // An enumeration that throws for its own items.
    row->setEnumeration(new BrokenEnumeration());
    // The row catches the exceptions and falls back to the same answers as for an index outside
    // the items: the empty text, and the index as the value.
    EXPECT_TRUE(row->getItemName(1).isEmpty());
    EXPECT_EQ(row->getItemValue(1), 1);

    // The row goes first; the enumeration's later items reach nobody.
    row = nullptr;
    // The row must have cut its connection when it was destroyed; otherwise this signal would call
    // into freed memory.
    items->addItem(4, u"four");

    // With neither source nor enumeration every reader needs its own fallback: no items, the index
    // as value, an empty name, selection -1 and value 0.
    qel_refptr<CEnumDesc> bare(new CEnumDesc(nullptr));
    EXPECT_EQ(bare->getItemCount(), 0);
    EXPECT_EQ(bare->getItemValue(5), 5);
    EXPECT_TRUE(bare->getItemName(0).isEmpty());
    EXPECT_EQ(bare->getSelectedIndex(kAccess), -1);
    EXPECT_EQ(bare->getValue(kAccess), 0);
}

TEST(DescriptionRows, ACommandRowRunsItsSourceOrLogsTheUndeliveredEvent)
{
    testsupport::LogCapture log;
    qel_refptr<CGroupDesc> group(new CGroupDesc(nullptr));
    auto* command = new CountingCommand();
    // addCommand returns the new row, so execute is called on the row, which has to pass it on to
    // its source.
    group->addCommand(u"Run", command)->execute();
    EXPECT_EQ(command->runs, 1);
    EXPECT_TRUE(log.lines.empty());

    group->addCommand(u"Lost", nullptr)->execute();
    // The row's name ends the message, so a lost command can be traced to its row.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Unzustellbares Event: Lost"}));
}

TEST(DescriptionRows, RowsMadeDirectlyOnAGroupTakeTheirParameters)
{
    qel_refptr<CGroupDesc> group(new CGroupDesc(nullptr));
    int n = 0;
    CIntDesc* i = group->addInt(u"I", 5, 1, new CIntPointerSource(&n));
    EXPECT_EQ(i->getValue(kAccess), 1) << "min 5, max 1 always reads 1";
    CFloatDesc* f = group->addFloat(u"F", 0.25f, 3, nullptr);
    // 0.25 is exact in single precision, so the float argument equals the double literal; a limit
    // such as 0.1f would not.
    EXPECT_EQ(f->getMin(), 0.25);
    EXPECT_EQ(f->getMax(), 3.0);
    auto* items = new CBasicEnumeration();
    CEnumDesc* e = group->addEnum(u"E", items, nullptr);
    EXPECT_EQ(e->getEnumeration(), items);
    group->addBool(u"B", nullptr);
    group->addString(u"S", nullptr);

    const char16_t* names[] = {u"I", u"F", u"E", u"B", u"S"};
    ASSERT_EQ(group->getChildCount(), 5);
    for (int k = 0; k < 5; ++k) {
        // Creation order, the parent pointer and the lookup by name must all lead to the same row.
        EXPECT_EQ(group->getChild(k)->getName(), CQelString(names[k]));
        EXPECT_EQ(group->getChild(k)->getParentGroup(), group.get());
        EXPECT_EQ(group->findChildByName(names[k]), group->getChild(k));
    }
    // An empty name finds nothing and does not fall back to some first child.
    EXPECT_EQ(group->findChildByName(CQelString()), nullptr);
}

TEST(DescriptionRows, TheSmallRowsKeepWhatTheyAreGiven)
{
    qel_refptr<CTreeViewDesc> tree(new CTreeViewDesc(nullptr));
    qel_refptr<CGroupDesc> detail(new CGroupDesc(nullptr));
    int changes = 0;
    tree->signalChanged.connect([&](CBaseDesc*) { ++changes; });
    tree->setDetailGroup(detail);
    tree->setDetailGroup(detail);
    // Setting the same group again is no change and gives no second notice.
    EXPECT_EQ(changes, 1);
    // One reference is the local one and one is the tree row's; the repeated call must not have
    // added a third.
    EXPECT_EQ(detail->getRefCount(), 2);
    tree->setDetailGroup(nullptr);
    EXPECT_EQ(detail->getRefCount(), 1);

    qel_refptr<CFileLoaderDesc> loader(new CFileLoaderDesc(nullptr));
    EXPECT_EQ(loader->getFilter(), CQelString(u"Textdatei (*.txt)|*.txt"));
    EXPECT_EQ(loader->getCurrentFilter(), loader->getFilter());

    class Square : public CFunctionSource {
    public:
        double getFunctionValue(const TSourceAccess&, float x) override { return double(x) * double(x); }
    };
    qel_refptr<CFunctionDesc> function(new CFunctionDesc(nullptr));
    // Without a source the function row answers 0.0 whatever x is.
    EXPECT_EQ(function->getFunctionValue(kAccess, 3.0), 0.0);
    function->setSource(new Square());
    // The row takes a double but the source takes a float, so 0.1 is rounded before it is squared.
    // The expected value repeats that rounding; 0.1 * 0.1 in double would not match exactly.
    EXPECT_EQ(function->getFunctionValue(kAccess, 0.1), double(0.1f) * double(0.1f)) << "x in single precision";

    // A row bound to a source of another type reads as unbound.
    qel_refptr<CIntDesc> mismatched(new CIntDesc(nullptr));
    mismatched->setSource(new DoubleSource());
    EXPECT_EQ(mismatched->getValue(kAccess), 0);
    // The row finds no integer source to write to, so the call must return without touching the
    // float source.
    mismatched->setValue(kAccess, 5);
}
