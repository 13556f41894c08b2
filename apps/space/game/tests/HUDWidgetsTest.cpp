/*
 * Puts each HUD widget on a fresh HUDWorld and checks what it stores per entity, what it reads
 * from the map group, what it fires and what it declares. A test creates its widgets, sets flags
 * and sources, places entities, and then calls the widget with an entity as the key to its state.
 * The results are read from three recorders: w.log holds the firings, w.net the group reads and
 * w.declarations() the declared properties. Value items are looked at only after place(), which
 * compiles the class. Tables of cases change either a fresh world per row or the value behind a
 * source that the widget already holds.
 */
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/GameEntityEditor.h"
#include "event/Event.h"
#include "hud/BaseHUD.h"
#include "hud/HUDControls.h"
#include "hud/HUDDisplays.h"
#include "hud/HUDLayout.h"
#include "hud/HUDManager.h"
#include "hud/HUDPanel.h"
#include "hud/HUDPropertyWindow.h"
#include "hud/HUDPropertyWindowEvents.h"
#include "io/NodeItem.h"
#include "math/Box.h"
#include "support/FiringLog.h"
#include "support/FixedValue.h"
#include "support/HUDWorld.h"
#include "support/PropertyWorld.h"
#include "support/RecordingHUDBridge.h"
#include "support/RecordingListModel.h"
#include "support/RegisteredEvent.h"
#include "text/TextConvert.h"

using namespace QelGame;
using namespace entitytest;
using gametest::FixedValue;

namespace {

using gametest::HUDWorld;

TEST(HUDWidgets, ReportTheirClassNamesAndHangUnderTheirParent)
{
    HUDWorld w;
    auto* panel = w.widget<HUDPanel>(u"panel");
    // Only the list box and the property window report a class name of their own. The other six
    // share "EntityModul", so this name cannot tell a check box from a scroll bar.
    w.expectKinds({{w.widget<HUDButton>(u"b"), "EntityModul"},
                   {w.widget<HUDCheckBox>(u"c"), "EntityModul"},
                   {w.widget<HUDListBox>(u"l"), "HUDListBox"},
                   {w.widget<HUDScrollBar>(u"s"), "EntityModul"},
                   {w.widget<HUDProgressBar>(u"p"), "EntityModul"},
                   {w.widget<HUDBitmap>(u"i"), "EntityModul"},
                   {w.widget<HUDPropertyWindow>(u"w"), "HUDPropertyWindow"},
                   {panel, "EntityModul"}});

    // A panel's children hang under it, are registered with the class
    // through it, and its layout is the container's.
    auto* inPanel = new HUDCheckBox(w.cls, panel);
    // The box was made with the panel as its parent, not through w.widget(), so its name has to be
    // set by hand. The constructor is all that ties it to the class; nothing registers it
    // separately.
    inPanel->setName(CQelString(u"inPanel"));
    // The local reference keeps the layout alive to the end of the test, so the pointer comparison
    // below does not depend on the panel holding it.
    qel_refptr<HUDLayout> grid(new HUDGridLayout(2, 1.0f, 1.0f));
    panel->setLayout(grid.get());
    TestEntity* e = w.place();
    EXPECT_EQ(inPanel->getHUDParent(), panel);
    EXPECT_EQ(inPanel->getHUDManager(), w.root);
    ASSERT_NE(inPanel->getValueItem(), nullptr);
    // A check box without a default reads false, so the true read back can only come from this
    // write.
    inPanel->setValue(e, true);
    EXPECT_TRUE(inPanel->getValue(e));
    EXPECT_EQ(panel->getLayout(), grid.get());
}

TEST(HUDCheckBox, KeepsOneStatePerEntityAndFiresIt)
{
    HUDWorld w;
    auto* box = w.widget<HUDCheckBox>(u"light");
    // With a default of true, an entity that was never written stays distinguishable from one set
    // to false.
    box->setDefaultState(true);
    w.log.watch(box->getEventSource(), box, "changed");
    TestEntity* a = w.place();
    TestEntity* b = w.place();
    ASSERT_NE(box->getValueItem(), nullptr);
    // The value item's name is the widget's name with a fixed suffix: "light" gives
    // "lightcheckBoxValue". List boxes and scroll bars have suffixes of their own.
    EXPECT_EQ(toUtf8(box->getValueItem()->getName()), "lightcheckBoxValue");
    EXPECT_TRUE(box->getValue(a));
    box->setValue(a, false);
    // fireChanged takes no value. It sends what is stored for the entity, so a fires 0 after the
    // write above and b fires 1 from the default.
    box->fireChanged(a);
    box->fireChanged(b);
    EXPECT_FALSE(box->getValue(a));
    EXPECT_TRUE(box->getValue(b));
    ASSERT_EQ(w.log.firings.size(), 2u);
    EXPECT_EQ(w.log.firings[0].entity, a);
    EXPECT_EQ(w.log.firings[0].numbers, std::vector<double>{0});
    EXPECT_EQ(w.log.firings[1].entity, b);
    EXPECT_EQ(w.log.firings[1].numbers, std::vector<double>{1});
}

TEST(HUDCheckBox, IsOnFromTheMapGroupOnlyForTheText1)
{
    struct Case {
        const char16_t* text; // null: the group lacks the property
        bool defaultState;
        bool expected;
    };
    // A text that is present beats the default: "0" turns off a box whose default is on. The
    // comparison is exact, so "true" and " 1" count as off too. The default decides only when the
    // property is missing, which the last two rows show both ways.
    const Case cases[] = {{u"1", false, true},   {u"true", false, false}, {u"0", true, false},
                          {u" 1", false, false}, {nullptr, true, true},   {nullptr, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? toUtf8(CQelString(c.text)) : "<none>");
        // A new world for each row starts with no group reads and no property left from the row
        // before, which the count of one below relies on.
        HUDWorld w;
        auto* box = w.widget<HUDCheckBox>(u"box");
        box->setGroupFlag(true);
        box->setGroupPropertyName(CQelString(u"Lit"));
        box->setDefaultState(c.defaultState);
        if (c.text)
            w.setGroup(u"Lit", c.text);
        EXPECT_EQ(box->getValue(w.place(true)), c.expected);
        // One read is made even when the property is missing, and it asks for text, not for a
        // number or a bool.
        ASSERT_EQ(w.net.groupReads.size(), 1u);
        EXPECT_EQ(toUtf8(w.net.groupReads[0].name), "Lit");
        EXPECT_EQ(w.net.groupReads[0].kind, RecordingNetSystem::readText);
    }
    // Without the group flag, or without a group, nothing is asked.
    HUDWorld w;
    auto* box = w.widget<HUDCheckBox>(u"box");
    box->setGroupPropertyName(CQelString(u"Lit"));
    w.setGroup(u"Lit", u"1");
    // The group does hold "1" here, so false shows that the text was not looked at.
    EXPECT_FALSE(box->getValue(w.place(true)));
    box->setGroupFlag(true);
    // Now the flag is set but the entity has no group, so the box falls back to its default of
    // false.
    EXPECT_FALSE(box->getValue(w.place(false)));
    EXPECT_TRUE(w.net.groupReads.empty());
}

TEST(HUDListBox, StoresTheSelectionOnlyWithTheStoreFlag)
{
    HUDWorld w;
    auto* stored = w.widget<HUDListBox>(u"stored");
    stored->setStoreFlag(true);
    // Both lists get the default 2. The one without the store flag still answers 0, so its default
    // has no effect.
    stored->setDefaultSelection(2);
    auto* loose = w.widget<HUDListBox>(u"loose");
    loose->setDefaultSelection(2);
    TestEntity* a = w.place();
    TestEntity* b = w.place();
    ASSERT_NE(stored->getValueItem(), nullptr);
    EXPECT_EQ(toUtf8(stored->getValueItem()->getName()), "storedlistboxValue");
    // Without the store flag there is no value item, hence nowhere to keep a selection.
    EXPECT_EQ(loose->getValueItem(), nullptr);
    EXPECT_EQ(stored->getValue(a), 2);
    EXPECT_EQ(loose->getValue(a), 0);
    stored->setValue(a, 5);
    loose->setValue(a, 5);
    stored->setValue(b, -1); // the client's state without selection
    EXPECT_EQ(stored->getValue(a), 5);
    // -1 is kept as it stands and is not replaced by the default 2.
    EXPECT_EQ(stored->getValue(b), -1);
    // The write of 5 was dropped without an error; a list that does not store answers 0 before and
    // after.
    EXPECT_EQ(loose->getValue(a), 0);
    EXPECT_TRUE(stored->getKeepSelection());
}

TEST(HUDListBox, PassesOnlyIndicesOfTheModelsEntriesToTheModel)
{
    HUDWorld w;
    // Three entries make 0 to 2 the valid indices.
    gametest::RecordingListModel model({CQelString(u"a"), CQelString(u"b"), CQelString(u"c")});
    auto* list = w.widget<HUDListBox>(u"list");
    list->setStoreFlag(true);
    list->setDataModel(&model);
    w.log.watch(list->getEventSource(), list, "activated");
    TestEntity* e = w.place();
    using Notice = gametest::RecordingListModel::Notice;

    list->setValue(e, 1);
    list->activate(e, 2);
    // setValue reports as "select" and activate as "activate", in call order and with the entity
    // passed through.
    EXPECT_EQ(model.notices, (std::vector<Notice>{{"select", e, 1}, {"activate", e, 2}}));
    // -1 and 3 lie just outside the range on either side; the extremes of int would expose a range
    // check that overflows.
    for (int bad : {-1, 3, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(bad);
        model.notices.clear();
        w.log.firings.clear();
        list->setValue(e, bad);
        list->activate(e, bad);
        EXPECT_TRUE(model.notices.empty());
        // Storing and firing go on as without a model.
        EXPECT_EQ(list->getValue(e), bad);
        // Two calls but one firing: activate fires the index, setValue only stores it.
        ASSERT_EQ(w.log.firings.size(), 1u);
        EXPECT_EQ(w.log.firings[0].numbers, std::vector<double>{static_cast<double>(bad)});
    }
    // Without a model it stores and fires and tells nobody.
    list->setDataModel(nullptr);
    list->setValue(e, 0);
    list->activate(e, 0);
    EXPECT_EQ(list->getValue(e), 0);
    // One firing is left from the last bad index, since the log was not cleared again, and one
    // comes from the activate above.
    EXPECT_EQ(w.log.firings.size(), 2u);
}

TEST(HUDListBox, StartsFromTheMapGroupWithBothFlagsAndTellsTheModel)
{
    struct Case {
        bool store;
        const char16_t* text;
        int expected;
        int reads;
        bool told;
    };
    // The model hears of a starting selection only if it is one of its three entries. So 7 is
    // stored and returned but not reported, while the default 2 is reported just like a value from
    // the map.
    const Case cases[] = {{true, u"1", 1, 1, true},
                          {true, nullptr, 2, 1, true},     // the default selection
                          {true, u"7", 7, 1, false},       // no such entry
                          {false, u"1", 0, 0, false}};     // no store flag: nothing asked
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? toUtf8(CQelString(c.text)) : "<none>");
        HUDWorld w;
        gametest::RecordingListModel model({CQelString(u"a"), CQelString(u"b"), CQelString(u"c")});
        auto* list = w.widget<HUDListBox>(u"list");
        list->setStoreFlag(c.store);
        list->setGroupFlag(true);
        list->setGroupPropertyName(CQelString(u"Choice"));
        list->setDefaultSelection(2);
        list->setDataModel(&model);
        if (c.text)
            w.setGroup(u"Choice", c.text);
        TestEntity* e = w.place(true);
        // The entity's value is asked for before the reads and notices are counted, so it makes no
        // difference whether the start value is fetched on placing or on the first question.
        EXPECT_EQ(list->getValue(e), c.expected);
        EXPECT_EQ(static_cast<int>(w.net.groupReads.size()), c.reads);
        // The row without a store flag makes no read, so there is no first element to look at.
        if (c.reads) {
            EXPECT_EQ(w.net.groupReads[0].kind, RecordingNetSystem::readInt);
        }
        using Notice = gametest::RecordingListModel::Notice;
        const std::vector<Notice> told = {{"select", e, c.expected}};
        EXPECT_EQ(model.notices, c.told ? told : std::vector<Notice>());
    }
}

TEST(HUDScrollBar, KeepsAPositionPerEntityFromTheMapGroup)
{
    HUDWorld w;
    auto* bar = w.widget<HUDScrollBar>(u"vol");
    bar->setDefaultPosition(0.25f);
    bar->setGroupFlag(true);
    bar->setGroupPropertyName(CQelString(u"Volume"));
    // The bar gets the addresses of these two, so they have to live as long as it is asked for its
    // range.
    FixedValue<float> lo(0), hi(10);
    bar->setMinimumSource(&lo);
    bar->setMaximumSource(&hi);
    w.log.watch(bar->getEventSource(), bar, "moved");
    w.setGroup(u"Volume", u"7.5");
    TestEntity* fromMap = w.place(true);
    TestEntity* plain = w.place(false);
    ASSERT_NE(bar->getValueItem(), nullptr);
    EXPECT_EQ(toUtf8(bar->getValueItem()->getName()), "volscrollbarvalue");
    EXPECT_FLOAT_EQ(bar->getValue(fromMap), 7.5f);
    EXPECT_FLOAT_EQ(bar->getValue(plain), 0.25f);
    // Two entities were asked, but only the one with a group caused a read.
    ASSERT_EQ(w.net.groupReads.size(), 1u);
    EXPECT_EQ(w.net.groupReads[0].kind, RecordingNetSystem::readFloat);
    bar->setValue(plain, 3.0f);
    bar->fireChanged(plain);
    // Writing the other entity's position leaves the one from the map alone.
    EXPECT_FLOAT_EQ(bar->getValue(fromMap), 7.5f);
    ASSERT_EQ(w.log.firings.size(), 1u);
    EXPECT_EQ(w.log.firings[0].numbers, std::vector<double>{3.0});
    EXPECT_EQ(bar->getMaximumSource()->getValue(plain), 10.0f);
}

TEST(HUDWidgets, DeclareBoundValuesOnceAndOnlyWithTheGroupFlag)
{
    HUDWorld w;
    auto* box = w.widget<HUDCheckBox>(u"Lamp");
    box->setGroupFlag(true);
    // The check box declares under its widget name, while the list box and scroll bar below
    // declare under their group property names.
    box->setGroupPropertyName(CQelString(u"LampOn")); // read under this, declared as "Lamp"
    box->setDefaultState(true);
    // Its property name meets the "Lamp" already declared by the check box, so it adds no second
    // line, not even with another type.
    auto* again = w.widget<HUDListBox>(u"again");
    again->setGroupFlag(true);
    again->setGroupPropertyName(CQelString(u"Lamp")); // declared already
    auto* list = w.widget<HUDListBox>(u"list");
    list->setGroupFlag(true);
    list->setGroupPropertyName(CQelString(u"Choice"));
    // A negative default shows that the sign reaches the declaration unchanged.
    list->setDefaultSelection(-3);
    auto* bar = w.widget<HUDScrollBar>(u"bar");
    bar->setGroupFlag(true);
    bar->setGroupPropertyName(CQelString(u"Volume"));
    bar->setDefaultPosition(4.0f);
    auto* silent = w.widget<HUDCheckBox>(u"Silent"); // no group flag
    silent->setDefaultState(true);
    auto* badList = w.widget<HUDListBox>(u"badList");
    badList->setGroupFlag(true);
    badList->setGroupPropertyName(CQelString(u"my choice"));
    auto* badBar = w.widget<HUDScrollBar>(u"badBar");
    badBar->setGroupFlag(true); // no group property name
    {
        // The capture covers only the first place(), the one that compiles the class.
        testsupport::LogCapture log;
        w.place();
        // The two complaints are for "my choice", which contains a space, and for the scroll bar
        // that has no property name. Neither of them is declared.
        EXPECT_EQ(log.countContaining("no identifier"), 2);
        EXPECT_TRUE(log.contains("my choice"));
    }
    w.place(); // a second compile declares nothing more
    // The lines follow the order in which the widgets were made. Defaults are written by type: a
    // bool as 1, an int plainly and a float with six decimals. The "name" line belongs to none of
    // the widgets above.
    EXPECT_EQ(w.declarations(), "string name;\n"
                                "bool Lamp=1;\n"
                                "int Choice=-3;\n"
                                "float Volume=4.000000;\n");

    // A class that is no game entity declares nothing.
    gametest::GamePropertyWorld plain;
    EntityClass* cls = plain.f.makeClass(u"Plain");
    // There is no HUDWorld here to supply the root, so the manager is made and registered with the
    // class by hand before a widget hangs under it.
    auto* root = new HUDManager(cls);
    cls->registerModul(root);
    auto* lone = new HUDCheckBox(cls, root);
    lone->setName(CQelString(u"Lone"));
    lone->setGroupFlag(true);
    lone->setDefaultState(true);
    // The group flag does no harm on such a class; the box still starts from its default.
    EXPECT_TRUE(lone->getValue(plain.place(cls, false)));
}

TEST(HUDButton, PressFiresItsOutputForTheEntity)
{
    HUDWorld w;
    auto* button = w.widget<HUDButton>(u"ok");
    w.log.watch(button->getEventSource(), button, "pressed");
    TestEntity* e = w.place();
    button->press(e);
    ASSERT_EQ(w.log.firings.size(), 1u);
    EXPECT_EQ(w.log.firings[0].entity, e);
    // The event source is the button's own child module at index 0, so code that addresses modules
    // by index depends on this place.
    EXPECT_EQ(button->getIndexOfModul(button->getEventSource()), 0);
}

TEST(HUDProgressBar, FractionIsClampedToZeroToOne)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float minimum, maximum, value, expected;
    };
    // The fraction is (value - minimum) / (maximum - minimum), cut to 0 to 1. 25 in 10..20 gives
    // 1.5 and so 1. The reversed range 20..10 at 15 gives -5 / -10 = 0.5. An empty range divides
    // by zero: 5 in 10..10 gives minus infinity and so 0, 15 gives 1. Whatever ends as NaN, such
    // as 0 / 0 or infinity / infinity, counts as full.
    const Case cases[] = {{10, 20, 25, 1},   {10, 20, 5, 0},     {10, 20, 15, 0.5f}, {10, 20, 10, 0},
                          {10, 20, 20, 1},   {20, 10, 15, 0.5f}, {10, 10, 10, 1},    {10, 10, 5, 0},
                          {10, 10, 15, 1},   {0, inf, 1, 0},     {0, 10, nan, 1},    {-inf, inf, 0, 1}};
    HUDWorld w;
    auto* bar = w.widget<HUDProgressBar>(u"hp");
    TestEntity* e = w.place();
    EXPECT_EQ(bar->getFraction(e), 1.0f); // no sources: 0 / 0
    // The bar is given these once and reads them anew at each call, so the loop only changes the
    // values behind them.
    FixedValue<float> lo(0), hi(0), value(0);
    bar->setMinimumSource(&lo);
    bar->setMaximumSource(&hi);
    bar->setValueSource(&value);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " at " << c.value);
        lo.value = c.minimum;
        hi.value = c.maximum;
        value.value = c.value;
        // 0, 0.5 and 1 are exact in a float, so a plain comparison is enough.
        EXPECT_EQ(bar->getFraction(e), c.expected);
    }
}

TEST(HUDBitmap, AddsRectanglesAndChoosesOnePerEntity)
{
    HUDWorld w;
    auto* bitmap = w.widget<HUDBitmap>(u"icon");
    TestEntity* e = w.place();
    auto expectRect = [](const CIntRect& r, int left, int top, int right, int bottom) {
        EXPECT_EQ(r.m_min.x, left);
        EXPECT_EQ(r.m_min.y, top);
        EXPECT_EQ(r.m_max.x, right);
        EXPECT_EQ(r.m_max.y, bottom);
    };
    expectRect(bitmap->getSourceRect(e), 0, 0, 1024, 1024); // no rectangle at index 0
    // addRect takes left, top, width and height but stores corners: 10 + 30 = 40 and 20 + 40 = 60.
    // It returns the new number of rectangles, so the index of the one just added is the result
    // minus one.
    EXPECT_EQ(bitmap->addRect(10, 20, 30, 40), 1);
    expectRect(bitmap->getSourceRect(e), 10, 20, 40, 60); // index 0 without a source
    // Both sums would overflow an int: INT_MAX - 5 + 100 stops at INT_MAX and INT_MIN + 5 - 100 at
    // INT_MIN.
    EXPECT_EQ(bitmap->addRect(INT_MAX - 5, INT_MIN + 5, 100, -100), 2);
    EXPECT_EQ(bitmap->addRect(-7, 3, 0, 0), 3);

    struct Case {
        int index;
        CIntRect expected;
    };
    // Indices 0 to 2 exist. 3 is the first one past the end, and it falls back to the whole image
    // just as negative ones do.
    const Case cases[] = {{0, CIntRect(10, 20, 40, 60)},
                          {1, CIntRect(INT_MAX - 5, INT_MIN + 5, INT_MAX, INT_MIN)}, // sums kept in range
                          {2, CIntRect(-7, 3, -7, 3)},
                          {3, HUDBitmap::wholeImage},
                          {-1, HUDBitmap::wholeImage},
                          {INT_MIN, HUDBitmap::wholeImage}};
    FixedValue<int> index(0);
    bitmap->setRectIndexSource(&index);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        index.value = c.index;
        expectRect(bitmap->getSourceRect(e), c.expected.m_min.x, c.expected.m_min.y, c.expected.m_max.x,
                   c.expected.m_max.y);
    }

    // Without sources the bitmap is fully opaque and centred both ways.
    EXPECT_EQ(bitmap->getOpacity(e), 1.0f);
    EXPECT_EQ(bitmap->getHorizontalAlign(e), 0.5f);
    EXPECT_EQ(bitmap->getVerticalAlign(e), 0.5f);
    FixedValue<float> opacity(0.25f);
    bitmap->setOpacitySource(&opacity);
    EXPECT_EQ(bitmap->getOpacity(e), 0.25f);
}

TEST(HUDPropertyWindow, UpdateViewTellsEveryBridgeAndOnlyWindowsTakeIt)
{
    gametest::expectRegisteredEvent(62865, "Event_HUDPropertyWindow_updateView");
    HUDWorld w;
    auto* window = w.widget<HUDPropertyWindow>(u"props");
    auto* button = w.widget<HUDButton>(u"ok");
    w.log.watch(window->getAcceptSource(), window, "accept");
    w.log.watch(window->getCancelSource(), window, "cancel");
    TestEntity* a = w.place();
    TestEntity* b = w.place();
    gametest::RecordingHUDBridge first(window, true);
    gametest::RecordingHUDBridge second(window);
    gametest::RecordingHUDBridge onButton(button);

    std::unique_ptr<Event> event(EventRegistry::getInstance()->createEventByName("Event_HUDPropertyWindow_updateView"));
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(event->isDirectCaller(a, window));
    // The direct call and updateView lead to the same message, so each of the window's bridges
    // ends up with two.
    event->directCall(a, a, window);
    window->updateView(b); // whatever the entity
    for (const gametest::RecordingHUDBridge* bridge : {&first, &second}) {
        EXPECT_EQ(bridge->types(), (std::vector<int>{BaseHUD::messageDataChanged, BaseHUD::messageDataChanged}));
        for (const gametest::HUDMessage& m : bridge->messages) {
            EXPECT_EQ(m.sender, window);
            EXPECT_EQ(m.parameter, 0);
            EXPECT_FALSE(m.hasObject);
        }
    }

    // Any other module refuses it, and a direct call there does nothing.
    EXPECT_FALSE(event->isDirectCaller(a, button));
    EXPECT_FALSE(event->isDirectCaller(a, w.root));
    event->directCall(a, a, button);
    EXPECT_TRUE(onButton.messages.empty());
    // Still two: the call aimed at the button did not reach the window's bridges either.
    EXPECT_EQ(first.messages.size(), 2u);

    window->accept(a);
    window->cancel(b);
    EXPECT_EQ(w.log.names(), (std::vector<std::string>{"accept", "cancel"}));
    EXPECT_EQ(w.log.firings[1].entity, b);
    qel_refptr<Event_HUDPropertyWindow_updateViewCreator> creator(new Event_HUDPropertyWindow_updateViewCreator());
    // The event takes no parameters, which fits the messages above carrying 0 and no object.
    EXPECT_EQ(creator->getParamCount(), 0);
}

} // namespace
