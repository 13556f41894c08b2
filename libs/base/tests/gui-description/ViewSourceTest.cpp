// The enumeration view, the command-object source and the tree-model source.
#include <gtest/gtest.h>

#include <vector>

#include "core/RefPtr.h"
#include "gui-description/BoolEnumSource.h"
#include "gui-description/CommandClassSource.h"
#include "gui-description/DefaultTreeModel.h"
#include "gui-description/NormalModelSource.h"

namespace {

// An int source over a plain value that logs its writes; the test announces
// changes itself, as a row does after it wrote.
class IntCell : public CIntSource {
public:
    explicit IntCell(int v) : value(v) {}
    int value;
    int writes = 0;
    int getValue(const TSourceAccess&) override { return value; }
    void setValue(const TSourceAccess&, int v) override
    {
        value = v;
        ++writes;
    }
    void change(int v)
    {
        value = v;
        notifyChanged();
    }
};

struct Counter {
    int count = 0;
    void operator()(CQelOB* argument)
    {
        EXPECT_EQ(argument, nullptr);
        ++count;
    }
};

} // namespace

TEST(BoolEnumSource, ShowsOneItemAsACheckBox)
{
    qel_refptr<IntCell> cell(new IntCell(1));
    qel_refptr<ReferenceQelOB> owner(new ReferenceQelOB());
    qel_refptr<CBoolEnumSource> view(new CBoolEnumSource(cell, 2, owner));
    EXPECT_EQ(view->getOwner(), owner.get());
    Counter heard;
    view->signalChanged.connect([&heard](CQelOB* a) { heard(a); });

    EXPECT_FALSE(view->getValue(TSourceAccess{}));
    view->setValue(TSourceAccess{}, true);
    EXPECT_EQ(cell->value, 2);
    EXPECT_TRUE(view->getState());
    EXPECT_TRUE(view->getValue(TSourceAccess{}));
    EXPECT_EQ(heard.count, 0); // the writer announces the change

    // unchecking deselects nothing: no write, one notification
    view->setValue(TSourceAccess{}, false);
    EXPECT_EQ(cell->value, 2);
    EXPECT_EQ(cell->writes, 1);
    EXPECT_EQ(heard.count, 1);
}

TEST(BoolEnumSource, EmitsOnlyWhenItsItemsSelectionFlips)
{
    qel_refptr<IntCell> cell(new IntCell(2));
    qel_refptr<CBoolEnumSource> view(new CBoolEnumSource(cell, 2, nullptr));
    EXPECT_TRUE(view->getState()); // computed at construction
    Counter heard;
    view->signalChanged.connect([&heard](CQelOB* a) { heard(a); });

    struct Step {
        int to;
        int heardAfter;
    };
    const Step steps[] = {{3, 1}, {4, 1}, {2, 2}, {2, 2}, {7, 3}};
    for (const Step& s : steps) {
        cell->change(s.to);
        EXPECT_EQ(heard.count, s.heardAfter) << "after " << s.to;
    }
}

TEST(BoolEnumSource, KeepsItsIntSourceAndLetsGoOfItCleanly)
{
    qel_refptr<IntCell> cell(new IntCell(5));
    Counter heard;
    {
        qel_refptr<CBoolEnumSource> view(new CBoolEnumSource(cell, 5, nullptr));
        EXPECT_EQ(cell->getRefCount(), 2);
        view->signalChanged.connect([&heard](CQelOB* a) { heard(a); });
    }
    EXPECT_EQ(cell->getRefCount(), 1);
    cell->change(6); // the view is gone and hears nothing
    EXPECT_EQ(heard.count, 0);

    // a view given a floating int source owns it alone
    qel_refptr<CBoolEnumSource> alone(new CBoolEnumSource(new IntCell(0), 0, nullptr));
    EXPECT_EQ(alone->getIntSource()->getRefCount(), 1);
    EXPECT_TRUE(alone->getValue(TSourceAccess{}));

    // without an int source it is an unchecked box that writes nothing
    qel_refptr<CBoolEnumSource> bare(new CBoolEnumSource(nullptr, 1, nullptr));
    EXPECT_FALSE(bare->getValue(TSourceAccess{}));
    bare->setValue(TSourceAccess{}, true);
    EXPECT_FALSE(bare->getState());
}

TEST(CommandClassSource, ExecuteEmitsTheCommandObjectItKeeps)
{
    qel_refptr<ReferenceQelOB> command(new ReferenceQelOB());
    qel_refptr<CCommandClassSource> source(new CCommandClassSource(command));
    EXPECT_EQ(command->getRefCount(), 2);
    std::vector<ReferenceQelOB*> heard;
    source->signalCommand.connect([&](ReferenceQelOB* c) { heard.push_back(c); });
    source->execute();
    source->execute();
    EXPECT_EQ(heard, (std::vector<ReferenceQelOB*>{command.get(), command.get()}));

    qel_refptr<CCommandClassSource> empty(new CCommandClassSource(nullptr));
    empty->signalCommand.connect([&](ReferenceQelOB* c) { heard.push_back(c); });
    empty->execute();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2], nullptr);

    source.release();
    EXPECT_EQ(command->getRefCount(), 1);
}

TEST(CommandClassSource, AHandlerMayReleaseTheSourceAndItsCommand)
{
    // the source holds the only reference to the command object
    qel_refptr<CCommandClassSource> source(new CCommandClassSource(new ReferenceQelOB()));
    int seen = 0;
    source->signalCommand.connect([&](ReferenceQelOB* c) {
        source.release();
        ++seen;
        EXPECT_GE(c->getRefCount(), 1); // still alive for this call
    });
    source->signalCommand.connect([&](ReferenceQelOB*) { ++seen; });
    CCommandClassSource* raw = source.get();
    raw->execute(); // both handlers run; the source goes afterwards
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(source.get(), nullptr);
}

TEST(NormalModelSource, HoldsOneModelAtATime)
{
    qel_refptr<CDefaultTreeModel> first(new CDefaultTreeModel());
    qel_refptr<CDefaultTreeModel> second(new CDefaultTreeModel());
    qel_refptr<CNormalModelSource> source(new CNormalModelSource());
    EXPECT_EQ(source->getModel(), nullptr);
    source->setModel(first);
    source->setModel(first);
    EXPECT_EQ(first->getRefCount(), 2);
    source->setModel(second);
    EXPECT_EQ(first->getRefCount(), 1);
    EXPECT_EQ(source->getModel(), second.get());
    source->setModel(new CDefaultTreeModel()); // floating: the source owns it
    EXPECT_EQ(second->getRefCount(), 1);
    EXPECT_EQ(source->getModel()->getRefCount(), 1);
    source->setModel(nullptr);
    EXPECT_EQ(source->getModel(), nullptr);

    source->setModel(first);
    source.release();
    EXPECT_EQ(first->getRefCount(), 1);
}

TEST(BoolEnumSource, AListenerMayReleaseTheViewWhileItIsTold)
{
    qel_refptr<IntCell> cell(new IntCell(1));
    qel_refptr<CBoolEnumSource> view(new CBoolEnumSource(cell, 1, nullptr));
    int heard = 0;
    view->signalChanged.connect([&](CQelOB*) {
        ++heard;
        view.release();
    });
    view->signalChanged.connect([&](CQelOB*) { ++heard; });
    cell->change(2); // flips the view, whose first listener lets it go
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(view.get(), nullptr);
    EXPECT_EQ(cell->getRefCount(), 1);
    cell->change(1); // nobody listens any more
    EXPECT_EQ(heard, 2);
}
