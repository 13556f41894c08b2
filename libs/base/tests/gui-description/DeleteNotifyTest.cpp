// The delete-notify registry: pairs in insertion order, removal of the rows
// of an object when it is deleted or destroyed, and a panel that stays safe
// to edit after its object went.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/RefPtr.h"
#include "gui-description/DeleteNotify.h"

namespace {

class FakeRow;

// Stands for the panel: holds its rows.
struct FakePanel {
    std::vector<qel_refptr<FakeRow>> rows;
};

// A row that writes through a plain pointer into the edited object, as a
// pointer source does, and registers under that object.
class FakeRow : public ReferenceQelOB, public CDeleteNotifyListener {
public:
    FakeRow(FakePanel* panel, const void* owner, int* target, std::vector<FakeRow*>* log)
        : m_panel(panel), m_owner(owner), m_target(target), m_log(log)
    {
        CDeleteNotifySingleton::getInstance()->registerListener(m_owner, this);
    }
    ~FakeRow() override { CDeleteNotifySingleton::getInstance()->unregisterListener(m_owner, this); }

    void removeFromParent() override
    {
        m_log->push_back(this);
        if (m_log->size() > 20) // a registry that hands the same pair out again would loop here
            CDeleteNotifySingleton::getInstance()->unregisterListener(m_owner, this);
        if (!m_panel)
            return;
        auto& rows = m_panel->rows;
        auto it = std::find_if(rows.begin(), rows.end(), [this](const auto& r) { return r.get() == this; });
        if (it != rows.end())
            rows.erase(it); // may destroy this row
    }
    void edit(int value) { *m_target = value; }

private:
    FakePanel* m_panel;
    const void* m_owner;
    int* m_target;
    std::vector<FakeRow*>* m_log;
};

class EditedObject : public ReferenceQelOB {
public:
    int value = 0;
};

} // namespace

TEST(DeleteNotify, PairsCountOnceEachAndUnregisterTakesOne)
{
    auto* registry = CDeleteNotifySingleton::getInstance();
    ASSERT_EQ(registry, CDeleteNotifySingleton::getInstance());
    int key = 0, other = 0;
    qel_refptr<EditedObject> a(new EditedObject), b(new EditedObject);

    registry->registerListener(&key, a);
    registry->registerListener(&key, a);
    registry->registerListener(&key, b);
    registry->unregisterListener(&key, a);
    EXPECT_EQ(registry->getListenerCount(&key), 2);
    registry->unregisterListener(&other, b); // not registered there
    registry->unregisterListener(&key, nullptr);
    EXPECT_EQ(registry->getListenerCount(&key), 2);

    // A listener that is no row leaves the registry without a call.
    registry->notify(&key);
    EXPECT_EQ(registry->getListenerCount(&key), 0);
}

TEST(DeleteNotify, NotifyAsksEachRowOnceInRegistrationOrder)
{
    int key = 0, target = 0;
    std::vector<FakeRow*> log;
    // Held outside any panel: the rows survive their removal and stay registered.
    qel_refptr<FakeRow> first(new FakeRow(nullptr, &key, &target, &log));
    qel_refptr<FakeRow> second(new FakeRow(nullptr, &key, &target, &log));
    qel_refptr<FakeRow> elsewhere(new FakeRow(nullptr, &target, &target, &log));

    CDeleteNotifySingleton::getInstance()->notify(&key);
    EXPECT_EQ(log, (std::vector<FakeRow*>{first.get(), second.get()}));
    EXPECT_EQ(CDeleteNotifySingleton::getInstance()->getListenerCount(&key), 0);
    EXPECT_EQ(CDeleteNotifySingleton::getInstance()->getListenerCount(&target), 1);
}

// The edited object goes through its deletion notice (as undo deletes it) or
// is destroyed outright; either way its rows leave the panel first and the
// rows of other objects stay.
TEST(DeleteNotify, DeletingOrDestroyingTheEditedObjectRemovesItsRows)
{
    for (bool destroyOnly : {false, true}) {
        SCOPED_TRACE(destroyOnly ? "destroyed" : "deleteMe");
        FakePanel panel;
        std::vector<FakeRow*> log;
        auto* edited = new EditedObject;
        edited->incRef();
        auto* kept = new EditedObject;
        kept->incRef();
        panel.rows.push_back(new FakeRow(&panel, edited, &edited->value, &log));
        panel.rows.push_back(new FakeRow(&panel, kept, &kept->value, &log));
        panel.rows.push_back(new FakeRow(&panel, edited, &edited->value, &log));

        if (!destroyOnly)
            edited->deleteMe(nullptr);
        ASSERT_EQ(panel.rows.size(), destroyOnly ? 3u : 1u);
        edited->decRef(); // the last holder lets go
        ASSERT_EQ(panel.rows.size(), 1u);
        EXPECT_EQ(log.size(), 2u);

        // Editing the panel afterwards touches only the object still alive.
        for (auto& row : panel.rows)
            row->edit(7);
        EXPECT_EQ(kept->value, 7);
        EXPECT_EQ(CDeleteNotifySingleton::getInstance()->getListenerCount(edited), 0);
        panel.rows.clear();
        EXPECT_EQ(CDeleteNotifySingleton::getInstance()->getListenerCount(kept), 0);
        kept->decRef();
    }
}
