// A panel described by real objects through the group generator, and the
// delete-notify registry that takes an object's rows out of it when the
// object is deleted or destroyed: what stays must still be safe to edit.
#include <gtest/gtest.h>

#include <functional>

#include "core/RefPtr.h"
#include "gui-description/DeleteNotify.h"
#include "gui-description/GUICreator.h"
#include "math/Vector.h"
#include "undo/UndoControl.h"
#include "undo/Watched.h"

namespace {

constexpr TSourceAccess kAccess{};

// Describes plain and watched members, one group among them.
class Ship : public ReferenceQelOB {
public:
    int crew = 3;
    float speed = 1.5f;
    bool armed = false;
    int mode = 0;
    CQelString name = u"ship";
    CVector3 position;
    CWatchedValue<int, true> fuel;
    CWatchedValue<CQelString, true> callSign;
    CWatchedValue<CVector2, true> heading;

    void createGUI(CGUICreator* creator, int a, int b) override
    {
        ReferenceQelOB::createGUI(creator, a, b);
        const CVector4 low(-100, -100, -100, -100), high(100, 100, 100, 100);
        creator->addInt(u"Crew", 0, 100, &crew, this);
        creator->beginGroup(u"Drive", 1, 0, 0, this);
        creator->addFloat(u"Speed", 0.0f, 10.0f, &speed, this);
        creator->addVector(u"Position", 0, low, high, &position, this);
        creator->addVector(u"Heading", 0, low, high, heading, this);
        creator->endGroup();
        creator->addBool(u"Armed", &armed, this);
        auto* modes = new CBasicEnumeration();
        modes->addItem(0, u"idle");
        modes->addItem(1, u"cruise");
        creator->addEnum(u"Mode", modes, &mode, this);
        creator->addString(u"Name", &name, this);
        creator->addString(u"Call sign", callSign, this);
        creator->addInt(u"Fuel", 0, 100, fuel, this);
        creator->addSeparator(this);
    }
};

// Rows of the group and of its sub groups, depth first.
void forEachRow(CGroupDesc* group, const std::function<void(CBaseDesc*)>& visit)
{
    for (int i = 0; i < group->getChildCount(); ++i) {
        CBaseDesc* row = group->getChild(i);
        visit(row);
        if (auto* sub = dynamic_cast<CGroupDesc*>(row))
            forEachRow(sub, visit);
    }
}

// What a panel does when the user edits every row it shows.
void editEveryRow(CGroupDesc* root)
{
    forEachRow(root, [](CBaseDesc* row) {
        if (auto* r = dynamic_cast<CIntDesc*>(row))
            r->setValue(kAccess, 42);
        else if (auto* r = dynamic_cast<CFloatDesc*>(row))
            r->setValue(kAccess, 7.0);
        else if (auto* r = dynamic_cast<CBoolDesc*>(row))
            r->setValue(kAccess, !r->getValue(kAccess));
        else if (auto* r = dynamic_cast<CEnumDesc*>(row))
            r->setValue(kAccess, r->getItemValue(1));
        else if (auto* r = dynamic_cast<CStringDesc*>(row))
            r->setValue(kAccess, r->getValue(kAccess) + CQelString(u"!"));
        else if (auto* r = dynamic_cast<CVectorDesc*>(row))
            r->setValue(kAccess, CVector4(1, 2, 3, 4));
    });
}

int countRows(CGroupDesc* root, const CQelOB* owner)
{
    int count = 0;
    forEachRow(root, [&count, owner](CBaseDesc* row) { count += row->getOwnerObject() == owner; });
    return count;
}

} // namespace

TEST(PanelRegistry, APairRegisteredTwiceAndUnregisteredOnceStaysOnce)
{
    CDeleteNotifySingleton* registry = CDeleteNotifySingleton::getInstance();
    qel_refptr<Ship> owner(new Ship());
    qel_refptr<CGroupDesc> panel(new CGroupDesc());
    qel_refptr<CLabelDesc> row(new CLabelDesc(panel));
    panel->appendChild(row);
    int removed = 0;
    panel->signalChildRemoved.connect([&removed](int) { ++removed; });

    row->setOwnerObject(owner);
    registry->registerListener(owner.get(), row.get());
    registry->unregisterListener(owner.get(), row.get());
    EXPECT_EQ(registry->getListenerCount(owner.get()), 1);

    owner->deleteMe(nullptr);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(panel->getChildCount(), 0);
    EXPECT_TRUE(row->isDetached());
    EXPECT_EQ(registry->getListenerCount(owner.get()), 0);
}

// Two ships share a panel; one of them goes, through its deletion notice
// (as undo deletes it) or by its destruction alone. Its rows leave the panel
// with their sources before its members go, and editing what is left
// touches only the ship still there.
TEST(PanelRegistry, DeletingAnObjectRemovesItsRowsAndThePanelStaysEditable)
{
    for (bool destroyOnly : {false, true}) {
        SCOPED_TRACE(destroyOnly ? "destroyed" : "deleteMe");
        qel_refptr<CUndoDocument> document(new CUndoDocument());
        qel_refptr<CGroupDesc> panel(new CGroupDesc());
        auto* gone = new Ship();
        gone->incRef();
        qel_refptr<Ship> kept(new Ship());
        {
            CGroupGUIGenerator generator(panel, document);
            gone->createGUI(&generator, 0, 0);
            kept->createGUI(&generator, 0, 0);
        }
        const int perShip = countRows(panel, kept.get());
        ASSERT_EQ(perShip, 11);
        ASSERT_EQ(countRows(panel, gone), perShip);
        forEachRow(panel, [](CBaseDesc* row) { row->addUser(); }); // controls are built

        if (!destroyOnly) {
            gone->deleteMe(nullptr);
            EXPECT_EQ(countRows(panel, gone), 0);
        }
        gone->decRef();
        EXPECT_EQ(countRows(panel, gone), 0);
        EXPECT_EQ(panel->getChildCount(), 8) << "one ship's top-level rows and its group";
        EXPECT_EQ(countRows(panel, kept.get()), perShip);

        editEveryRow(panel);
        EXPECT_EQ(kept->crew, 42);
        EXPECT_EQ(kept->speed, 7.0f);
        EXPECT_EQ(kept->position, CVector3(1, 2, 3));
        EXPECT_TRUE(kept->armed);
        EXPECT_EQ(kept->mode, 1);
        EXPECT_EQ(kept->name, CQelString(u"ship!"));
        EXPECT_EQ(kept->fuel.get(), 42);
        EXPECT_EQ(kept->callSign.get(), CQelString(u"!"));
        EXPECT_EQ(kept->heading.get(), CVector2(1, 2));
        EXPECT_EQ(CDeleteNotifySingleton::getInstance()->getListenerCount(gone), 0);

        panel = nullptr;
        EXPECT_EQ(CDeleteNotifySingleton::getInstance()->getListenerCount(kept.get()), 0);
    }
}
