// The HUD element kinds the bridges read: forms and their placement,
// notebooks, labels, edit fields, HTML and marker views and the material
// choice.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "hud/HUDContainer.h"
#include "hud/HUDEdit.h"
#include "hud/HUDForm.h"
#include "hud/HUDInventory.h"
#include "hud/HUDItem.h"
#include "hud/HUDLabels.h"
#include "hud/HUDManager.h"
#include "hud/HUDMaterialSelector.h"
#include "hud/HUDViewers.h"
#include "io/NodeItem.h"
#include "property/EntityInstanceProperty.h"
#include "property/PublicProperties.h"
#include "server/Server.h"
#include "support/FixedValue.h"
#include "support/HUDWorld.h"
#include "support/MessageModul.h"
#include "support/ServerWorld.h"
#include "text/TextConvert.h"

using namespace QelGame;
using entitytest::MessageModul;
using entitytest::TestEntity;
using gametest::FixedValue;
using gametest::HUDWorld;
using gametest::ValueByEntity;

namespace {

// Six of these kinds answer the shared name EntityModul and six a name of their own, so a class
// name alone cannot tell a form from a notebook. The test also checks that an element under a form
// still finds the manager at the top.
TEST(HUDKinds, ReportTheirClassNamesAndHangUnderTheirParent)
{
    HUDWorld w;
    auto* form = w.widget<HUDForm>(u"form");
    auto* item = w.widget<HUDItem>(u"AMMO");
    w.expectKinds({{form, "EntityModul"},
                   {w.widget<HUDContainer>(u"box"), "EntityModul"},
                   {item, "EntityModul"},
                   {w.widget<HUDNotebook>(u"pages"), "EntityModul"},
                   {w.widget<HUDLabel>(u"label"), "EntityModul"},
                   {w.widget<HUDEdit>(u"edit"), "EntityModul"},
                   {w.widget<HUDHealthLabel>(u"health"), "HUDHealthLabel"},
                   {w.widget<HUDCompassLabel>(u"compass"), "HUDCompassLabel"},
                   {w.widget<HUDWeaponLabel>(u"weapon"), "HUDWeaponLabel"},
                   {w.widget<HUDMaterialSelector>(u"material"), "HUDMaterialSelector"},
                   {w.widget<HUDHtmlViewer>(u"html"), "HUDHtmlViewer"},
                   {w.widget<HUDMarkerViewer>(u"markers"), "HUDMarkerViewer"}});
    // Built by hand so that its parent is the form. The manager then has to be found by climbing
    // from the label through the form to the root.
    auto* inForm = new HUDLabel(w.cls, form);
    EXPECT_EQ(inForm->getHUDParent(), form);
    EXPECT_EQ(inForm->getHUDManager(), w.root);
    // Placing an entity compiles the class, so the lookups by name have to come after this call.
    w.place();
    // The item joined its manager's items under its name when compiled.
    EXPECT_EQ(w.root->getItem(CQelString(u"AMMO")), item);
    // A dozen named widgets hang in this HUD, but only the HUDItem counts as an item.
    EXPECT_EQ(w.root->getItemCount(), 1);
}

// Each property is read at its default and then set to the opposite, so a setter that did nothing
// would fail here.
TEST(HUDForm, StartsWithTheStandardFrameAndPlacesByItsValue)
{
    HUDWorld w;
    auto* form = w.widget<HUDForm>(u"form");
    EXPECT_EQ(form->getFrameStyle(), 1);
    EXPECT_EQ(form->getAnimatedLook(), 1);
    EXPECT_EQ(form->getPlacement(), 0);
    EXPECT_FALSE(form->getShowsPointer());
    EXPECT_FALSE(form->getFixedOrder());
    EXPECT_EQ(form->getLayout(), nullptr);
    form->setFrameStyle(0);
    form->setAnimatedLook(0);
    form->setShowsPointer(true);
    form->setFixedOrder(true);
    EXPECT_EQ(form->getFrameStyle(), 0);
    EXPECT_EQ(form->getAnimatedLook(), 0);
    EXPECT_TRUE(form->getShowsPointer());
    EXPECT_TRUE(form->getFixedOrder());

    // The form's own rectangle goes through the table.
    form->setPosition(0.5f, 0.5f, 0.5f, 0.25f);
    // Placement 1 reads the rectangle as shares, not pixels. The width is 0.5 * 1024 = 512 and the
    // height 0.25 * 768 = 192; the left edge is half of the free 512, so 256, and the top half of
    // the free 576, so 288.
    form->setPlacement(1);
    EXPECT_EQ(form->getPlacementRect(1024, 768), (HUDFormRect{256, 288, 512, 192}));
    // 16 is one past the last placement in the table below. The answer is then no rectangle at
    // all, rather than the form's own one.
    form->setPlacement(16);
    EXPECT_EQ(form->getPlacementRect(1024, 768), std::nullopt);
}

// Calls the free function directly, without a form, so the arithmetic of the placements is checked
// apart from any HUD.
TEST(HUDForm, PlacementTableOnA1024By768Desktop)
{
    // In pixels here. Only placement 0 uses the position 30, 40; the others take at most the width
    // and height from it, and 3 takes nothing.
    const HUDFormRect box{30, 40, 200, 100};
    struct Case {
        int placement;
        HUDFormRect expected;
    };
    // Centring halves the free room: (1024 - 200) / 2 = 412 and (768 - 100) / 2 = 334. Placements
    // 8 to 11 stretch the box along one edge and keep its other dimension. Placements 12 to 15 put
    // the box's centre on a quarter line of the desktop: for 12 the centre is at 576, three
    // quarters of 768, so the top is 576 - 50 = 526, and for 14 it is at 256, so the left is 256 -
    // 100 = 156.
    const Case cases[] = {{0, {30, 40, 200, 100}},    {2, {412, 334, 200, 100}},  {3, {0, 0, 1024, 768}},
                          {4, {412, 668, 200, 100}},  {5, {412, 0, 200, 100}},    {6, {0, 334, 200, 100}},
                          {7, {824, 334, 200, 100}},  {8, {0, 668, 1024, 100}},   {9, {0, 0, 1024, 100}},
                          {10, {0, 0, 200, 768}},     {11, {824, 0, 200, 768}},   {12, {412, 526, 200, 100}},
                          {13, {412, 142, 200, 100}}, {14, {156, 334, 200, 100}}, {15, {668, 334, 200, 100}}};
    for (const Case& c : cases) {
        // Names the placement in a failure message, as all rows share one assertion.
        SCOPED_TRACE(c.placement);
        EXPECT_EQ(formPlacementRect(c.placement, box, 1024, 768), c.expected);
    }
    // Fractions of the desktop: the left and top shares of the free room.
    EXPECT_EQ(formPlacementRect(1, HUDFormRect{0.5f, 0.5f, 0.5f, 0.25f}, 1024, 768),
              (HUDFormRect{256, 288, 512, 192}));
    // A left share of 1 pushes the box against the right edge: it is 256 wide, so it starts at
    // 1024 - 256 = 768. At full height no room is left over, and the top is 0 whatever its share.
    EXPECT_EQ(formPlacementRect(1, HUDFormRect{1, 0, 0.25f, 1}, 1024, 768), (HUDFormRect{768, 0, 256, 768}));
    // Both ends of the range are tried, so a check against the upper bound alone would not do.
    for (int other : {16, 17, -1, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(formPlacementRect(other, box, 1024, 768), std::nullopt);
    }
}

// Titles are kept as a list and not as a set: the second Map is a page of its own at index 2.
TEST(HUDNotebook, KeepsItsPageTitlesInTheOrderAdded)
{
    HUDWorld w;
    auto* book = w.widget<HUDNotebook>(u"book");
    EXPECT_EQ(book->getPageCount(), 0);
    // With no pages even index 0 is out of range, and the answer is an empty title.
    EXPECT_TRUE(book->getPageTitle(0).isEmpty());
    for (const char16_t* title : {u"Map", u"Help", u"Map"})
        book->addPage(CQelString(title));
    ASSERT_EQ(book->getPageCount(), 3);
    EXPECT_EQ(toUtf8(book->getPageTitle(0)), "Map");
    EXPECT_EQ(toUtf8(book->getPageTitle(1)), "Help");
    EXPECT_EQ(toUtf8(book->getPageTitle(2)), "Map");
    // 3 equals the page count and is the first index past the end.
    for (int outside : {3, -1, INT_MAX, INT_MIN})
        EXPECT_TRUE(book->getPageTitle(outside).isEmpty()) << outside;
}

// The sources are set on the widget, which all entities of the class share; what differs per
// entity is the answer a source gives when asked for that entity.
TEST(HUDLabels, AnswerTheirDefaultsWithoutSourcesAndTheSourcesPerEntity)
{
    HUDWorld w;
    auto* weapon = w.widget<HUDWeaponLabel>(u"weapon");
    auto* health = w.widget<HUDHealthLabel>(u"health");
    TestEntity* a = w.place();
    TestEntity* b = w.place();

    // Without a source the two values and the size index answer -1, which stands apart from a real
    // 0. Display mode, health and air answer plain 0, so there a missing source looks the same as
    // a source that says 0.
    EXPECT_EQ(weapon->getPrimaryValue(a), -1);
    EXPECT_EQ(weapon->getSecondaryValue(a), -1);
    EXPECT_FALSE(weapon->getShowSlotItem(a));
    EXPECT_TRUE(weapon->getTextValue(a).isEmpty());
    EXPECT_EQ(weapon->getSizeIndex(a), -1);
    EXPECT_EQ(weapon->getDisplayMode(a), 0);
    EXPECT_EQ(health->getHealth(a), 0.0f);
    EXPECT_EQ(health->getAir(a), 0.0f);

    // The constructor argument is the answer for entities without an entry in values. So a gets 64
    // as its secondary value while b, entered on the next line, gets 130.
    ValueByEntity<int> primary(7), secondary(64), size(2), mode(1);
    secondary.values[b] = 130;
    FixedValue<bool> show(true);
    ValueByEntity<CQelString> text(CQelString(u"Stone"));
    text.values[b] = CQelString(u"Sand");
    weapon->setPrimaryValueSource(&primary);
    weapon->setSecondaryValueSource(&secondary);
    weapon->setShowSlotItemSource(&show);
    weapon->setTextSource(&text);
    weapon->setSizeIndexSource(&size);
    weapon->setDisplayModeSource(&mode);
    EXPECT_EQ(weapon->getPrimaryValueSource(), &primary);
    EXPECT_EQ(weapon->getSecondaryValueSource(), &secondary);
    EXPECT_EQ(weapon->getShowSlotItemSource(), &show);
    EXPECT_EQ(weapon->getTextSource(), &text);
    EXPECT_EQ(weapon->getSizeIndexSource(), &size);
    EXPECT_EQ(weapon->getDisplayModeSource(), &mode);
    EXPECT_EQ(weapon->getPrimaryValue(a), 7);
    EXPECT_EQ(weapon->getSecondaryValue(a), 64);
    EXPECT_EQ(weapon->getSecondaryValue(b), 130);
    EXPECT_TRUE(weapon->getShowSlotItem(a));
    EXPECT_EQ(toUtf8(weapon->getTextValue(a)), "Stone");
    EXPECT_EQ(toUtf8(weapon->getTextValue(b)), "Sand");
    EXPECT_EQ(weapon->getSizeIndex(a), 2);
    EXPECT_EQ(weapon->getDisplayMode(a), 1);
    // The label's text source is its own, not the caption.
    EXPECT_EQ(weapon->getText(), nullptr);
    EXPECT_TRUE(weapon->getCaption(a).isEmpty());

    ValueByEntity<float> percent(100.0f), air(98.5f);
    percent.values[b] = 12.5f;
    health->setHealthSource(&percent);
    health->setAirSource(&air);
    EXPECT_EQ(health->getHealthSource(), &percent);
    EXPECT_EQ(health->getAirSource(), &air);
    EXPECT_EQ(health->getHealth(a), 100.0f);
    // b has an entry in the health source but none in the air source, so it reads 12.5 from its
    // own entry and 98.5 from the common value.
    EXPECT_EQ(health->getHealth(b), 12.5f);
    EXPECT_EQ(health->getAir(b), 98.5f);
}

// The text is held in a value item that the class gains when it is compiled, so the order of
// setting the default, placing and writing decides what each entity reads.
TEST(HUDEdit, KeepsOneTextPerEntityUnderItsKeyAndFiresIt)
{
    HUDWorld w;
    auto* edit = w.widget<HUDEdit>(u"edit");
    edit->setDefaultText(CQelString(u"Anna"));
    w.log.watch(edit->getValueChangedSource(), edit, "changed");
    EXPECT_EQ(edit->getIndexOfModul(edit->getValueChangedSource()), 0);
    // There is no value item before the class is compiled by the first place() below.
    EXPECT_EQ(edit->getValueItem(), nullptr);
    TestEntity* a = w.place();
    ASSERT_NE(edit->getValueItem(), nullptr);
    // The key is the widget's name, edit, followed by editValue. Fields with different names in
    // one class therefore keep separate texts.
    EXPECT_EQ(toUtf8(edit->getValueItem()->getName()), "editeditValue");

    // A default changed after the class was compiled counts for nobody.
    edit->setDefaultText(CQelString(u"Ben"));
    EXPECT_EQ(toUtf8(edit->getDefaultText()), "Ben");
    TestEntity* b = w.place();
    // Both read Anna, even b, which was placed after the change to Ben: the default was taken over
    // at compile time, not when an entity is placed.
    EXPECT_EQ(toUtf8(edit->getValue(a)), "Anna");
    EXPECT_EQ(toUtf8(edit->getValue(b)), "Anna");

    edit->setValue(a, CQelString(u"Clara"));
    EXPECT_EQ(toUtf8(edit->getValue(a)), "Clara");
    EXPECT_EQ(toUtf8(edit->getValue(b)), "Anna");
    edit->fireValueChanged(a);
    edit->fireValueChanged(b);
    // Exactly two firings, one for each fireValueChanged call. The setValue above added none, so
    // code that changes the text has to fire the event itself.
    ASSERT_EQ(w.log.firings.size(), 2u);
    EXPECT_EQ(w.log.firings[0].entity, a);
    ASSERT_EQ(w.log.firings[0].texts.size(), 1u);
    EXPECT_EQ(toUtf8(w.log.firings[0].texts[0]), "Clara");
    EXPECT_EQ(w.log.firings[1].entity, b);
    EXPECT_EQ(toUtf8(w.log.firings[1].texts[0]), "Anna");
    // Nothing goes into the editor text without the declare flag.
    EXPECT_EQ(w.declarations(), "string name;\n");
}

// A declaration is one line of editor text, string Name=default; and is written only for a flagged
// field with an acceptable name and text.
TEST(HUDEdit, DeclaresItsNameOnceWithTheDeclareFlag)
{
    HUDWorld w;
    auto* edit = w.widget<HUDEdit>(u"edit");
    edit->setDeclareFlag(true);
    edit->setDeclarationName(CQelString(u"Greeting"));
    edit->setDefaultText(CQelString(u"Hello there"));
    auto* twin = w.widget<HUDEdit>(u"twin"); // the same name: declared already
    twin->setDeclareFlag(true);
    twin->setDeclarationName(CQelString(u"Greeting"));
    // It has a name but no flag, so it must leave no line in the declarations.
    auto* silent = w.widget<HUDEdit>(u"silent");
    silent->setDeclarationName(CQelString(u"Silent"));
    struct Refused {
        const char16_t* name;
        const char16_t* text;
    };
    // Each row breaks one rule: the first two in the name, the other three in the text. As the
    // text is written out unquoted up to the closing semicolon, x;string y=1 would end the
    // declaration early and add a second variable y.
    const Refused refused[] = {
        {u"a;b", u"x"}, {u"line\nbreak", u"x"}, {u"Semi", u"x;string y=1"}, {u"Newline", u"x\ny"}, {u"Return", u"x\r"}};
    for (const Refused& r : refused) {
        auto* bad = w.widget<HUDEdit>(r.name);
        bad->setDeclareFlag(true);
        bad->setDeclarationName(CQelString(r.name));
        bad->setDefaultText(CQelString(r.text));
    }
    {
        // The capture has to be open before place(), because compiling the class is what declares
        // the fields and logs the refusals.
        testsupport::LogCapture log;
        w.place();
        EXPECT_EQ(log.countContaining("HUDEdit: not declared, the name is no identifier"), 2);
        EXPECT_EQ(log.countContaining("HUDEdit: not declared, the default text holds ';' or a line break"), 3);
        EXPECT_TRUE(log.contains("a;b"));
        EXPECT_TRUE(log.contains("Return"));
    }
    EXPECT_TRUE(edit->getDeclareFlag());
    EXPECT_EQ(toUtf8(edit->getDeclarationName()), "Greeting");
    // However often it registers, the name is declared once.
    edit->declareEditorVariable();
    edit->doRegister(w.cls->getStateDescription());
    // Besides the line that is there without any edit field, only Greeting appears. The twin, the
    // silent field and the five refused ones add nothing, and neither do the two repeated
    // registrations above.
    EXPECT_EQ(w.declarations(), "string name;\n"
                                "string Greeting=Hello there;\n");

    // A class that is no game entity has no editor text: nothing happens.
    gametest::GamePropertyWorld plain;
    // Built without HUDWorld, so the manager has to be created and registered by hand here.
    EntityClass* cls = plain.f.makeClass(u"Plain");
    auto* root = new HUDManager(cls);
    cls->registerModul(root);
    auto* lone = new HUDEdit(cls, root);
    lone->setName(CQelString(u"lone"));
    lone->setDeclareFlag(true);
    lone->setDeclarationName(CQelString(u"Lone"));
    lone->setDefaultText(CQelString(u"x"));
    // Only the declaration is skipped. The field itself still works, and the placed entity reads
    // its default.
    EXPECT_EQ(toUtf8(lone->getValue(plain.place(cls, false))), "x");
}

// A link has the form module number, X, parameter. The viewer parses it and passes the message to
// the class module with that index.
TEST(HUDHtmlViewer, HandsALinkOnToTheModuleItNames)
{
    HUDWorld w;
    // Class modules 0 (the HUD manager) to 4, then the viewer.
    std::vector<MessageModul*> moduls;
    // With the manager at index 0, the four modules made here take 1 to 4 and the viewer gets 5.
    while (moduls.size() < 4) {
        moduls.push_back(new MessageModul(w.cls));
        w.cls->registerModul(moduls.back());
    }
    auto* viewer = w.widget<HUDHtmlViewer>(u"help");
    TestEntity* e = w.place();
    // Fetched by class index and not from the vector, where the same module sits at position 2,
    // because the number in a link is a class index.
    auto* three = dynamic_cast<MessageModul*>(w.cls->getClassModul(3));
    ASSERT_NE(three, nullptr);
    const int target = 3;
    const std::string link = "3X17";
    CQelString text = fromUtf8(link);
    bool handled = false;
    // The answer is 0 for a delivered link as well as for a refused one, so only the recorded
    // messages show which happened.
    EXPECT_EQ(viewer->receiveEvent(e, 1000, 0, &text, &handled), 0);
    ASSERT_EQ(three->messages.size(), 1u);
    const MessageModul::Message& m = three->messages[0];
    // The module sees the entity as sender, not the viewer. It also gets the type and the whole
    // link text unchanged, and the caller's own handled flag rather than a copy.
    EXPECT_EQ(m.sender, static_cast<CQelOB*>(e));
    EXPECT_EQ(m.type, 1000);
    EXPECT_EQ(m.parameter, 17);
    EXPECT_EQ(m.text, link);
    EXPECT_EQ(m.handled, &handled);
    // A minus sign is accepted after the X, but not in front of the module number, as -1X5 below
    // shows.
    CQelString negative = fromUtf8(std::to_string(target) + "X-2");
    viewer->receiveEvent(e, 1000, 0, &negative, &handled);
    ASSERT_EQ(three->messages.size(), 2u);
    EXPECT_EQ(three->messages[1].parameter, -2);

    // Nothing else reaches any module.
    const std::string t = std::to_string(target);
    // The viewer's own index is refused too, so a link cannot send a message back into the viewer
    // that is handling it.
    const std::string self = std::to_string(viewer->getClassModulIndex()) + "X1";
    // The module count is the first index past the end.
    const std::string outside = std::to_string(w.cls->getClassModulCount()) + "X1";
    // The whole text has to fit the pattern: no missing half, fraction, second X, blank or plus
    // sign is let through. 2147483648 is one more than an int holds, so the number must be refused
    // and not wrapped round.
    const std::string texts[] = {t + "17", "X17", t + "X", "-1X5", t + "X1.5", t + "X17X2", " " + t + "X1",
                                 "+" + t + "X1", t + "X 1", "aXb", "", outside, "2147483648X1", self};
    for (const std::string& s : texts) {
        SCOPED_TRACE(s);
        CQelString bad = fromUtf8(s);
        EXPECT_EQ(viewer->receiveEvent(e, 1000, 0, &bad, &handled), 0);
    }
    EXPECT_EQ(viewer->receiveEvent(e, 1001, 0, &text, &handled), 0);
    EXPECT_EQ(viewer->receiveEvent(viewer, 1000, 0, &text, &handled), 0); // the sender is no entity
    EXPECT_EQ(viewer->receiveEvent(e, 1000, 0, nullptr, &handled), 0);
    EXPECT_EQ(viewer->receiveEvent(e, 1000, 0, e, &handled), 0); // the object is no text
    // Module 3 still holds just the two messages from the good links, and the others none, so not
    // one of the refused calls was delivered.
    for (MessageModul* modul : moduls)
        EXPECT_EQ(modul->messages.size(), modul == three ? 2u : 0u);
}

// The viewer stores no page itself. It reads from its source and can write only when that source
// is a text property kept per entity.
TEST(HUDHtmlViewer, SetsThePageOnlyThroughAPerEntityTextProperty)
{
    HUDWorld w;
    auto* viewer = w.widget<HUDHtmlViewer>(u"help");
    auto* page = new EntityInstanceStringProperty(w.cls);
    page->setName(CQelString(u"page"));
    page->setDefault(CQelString(u"manual/basics"));
    w.cls->registerModul(page);
    TestEntity* a = w.place();
    TestEntity* b = w.place();
    // The property named page already has a default, but the viewer does not look for it; it has
    // to be handed over with setPageSource.
    EXPECT_TRUE(viewer->getPage(a).isEmpty());
    viewer->setPage(a, CQelString(u"manual/crafting")); // no source: nothing to write
    EXPECT_TRUE(viewer->getPage(a).isEmpty());

    viewer->setPageSource(page);
    EXPECT_EQ(viewer->getPageSource(), page);
    viewer->setPage(a, CQelString(u"manual/crafting"));
    EXPECT_EQ(toUtf8(viewer->getPage(a)), "manual/crafting");
    EXPECT_EQ(toUtf8(viewer->getPage(b)), "manual/basics");

    // This source can be read but not written, so setPage leaves its answer as it was.
    FixedValue<CQelString> fixed(CQelString(u"manual/basics"));
    viewer->setPageSource(&fixed);
    viewer->setPage(a, CQelString(u"manual/other"));
    EXPECT_EQ(toUtf8(viewer->getPage(a)), "manual/basics");
    // The write also did not go to the earlier source, which still holds the page set while it was
    // connected.
    EXPECT_EQ(toUtf8(page->getValue(a)), "manual/crafting");
}

// A player class on the game server whose public property 70 keeps a
// material choice per entity.
struct MaterialWorld : gametest::ServerWorld {
    // The callback fills the class while the constructor runs. The member pointers get their null
    // values before the constructor body starts, so what the callback stores in them stays.
    MaterialWorld()
    {
        cls = registerClass(u"Player", u"", nullptr, nullptr, [this](GameEntity* c) {
            auto* choice = new PublicWriteAbleIntProperty(c);
            choice->setName(CQelString(u"stone_materialid"));
            choice->setPropertyID(70);
            choice->setDefault(2);
            c->registerModul(choice);
            inventory = new HUDInventory(c, nullptr);
            inventory->setName(CQelString(u"myinventory"));
            c->registerModul(inventory);
            selector = new HUDMaterialSelector(c, nullptr);
            c->registerModul(selector);
        });
        // Links block type 5 to property 70, the one published above. The selector needs this link
        // to get from a block type to the property that holds its material.
        server->addIntLink(5, 70);
        server->addIntLink(6, 71); // linked to a property nobody publishes
    }
    GameEntity* cls = nullptr;
    HUDInventory* inventory = nullptr;
    HUDMaterialSelector* selector = nullptr;
};

// The choice is found in steps: the inventory gives the entity's block type, the server's link
// turns it into a property number, and the entity's public property of that number holds the
// material. A gap at any step gives 0.
TEST(HUDMaterialSelector, ReadsAndWritesTheChoiceOfTheSelectedBlockType)
{
    MaterialWorld w;
    HUDMaterialSelector* selector = w.selector;
    EntityInstance* a = w.spawn(u"Player", CVector3(0, 0, 0));
    EntityInstance* b = w.spawn(u"Player", CVector3(1, 0, 0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(selector->getHUDInventory(), nullptr);
    EXPECT_EQ(selector->getBlockType(a), -1);
    EXPECT_EQ(selector->getMaterial(a), 0); // no block

    // The served inventory's block type, per entity.
    selector->setHUDInventory(w.inventory);
    EXPECT_EQ(selector->getHUDInventory(), w.inventory);
    // Connected now, but no block type has been set for this entity yet, so the answer is still
    // -1.
    EXPECT_EQ(selector->getBlockType(a), -1);
    w.inventory->setBlockType(a, 5);
    w.inventory->setBlockType(b, 5);
    EXPECT_EQ(selector->getBlockType(a), 5);
    // Block type 5 leads to property 70, whose default is 2.
    EXPECT_EQ(selector->getMaterial(a), 2);
    selector->setMaterial(a, 4);
    EXPECT_EQ(selector->getMaterial(a), 4);
    EXPECT_EQ(selector->getMaterial(b), 2);

    // Block types without a linked property, or whose property nobody
    // publishes, answer 0 and take no writes.
    for (int type : {-1, 0, 6, 255, INT_MAX}) {
        SCOPED_TRACE(type);
        w.inventory->setBlockType(a, type);
        EXPECT_EQ(selector->getMaterial(a), 0);
        // These writes must vanish. If one landed in property 70, the check after the loop would
        // read 9 instead of 4.
        selector->setMaterial(a, 9);
    }
    w.inventory->setBlockType(a, 5);
    EXPECT_EQ(selector->getMaterial(a), 4);
    selector->setHUDInventory(nullptr);
    EXPECT_EQ(selector->getBlockType(a), -1);
}

// The block type comes from the inventory and works on any server; the material needs the links of
// a game server.
TEST(HUDMaterialSelector, AnswersZeroOnAServerThatIsNoGameServer)
{
    HUDWorld w;
    auto* inventory = w.widget<HUDInventory>(u"myinventory");
    auto* selector = w.widget<HUDMaterialSelector>(u"material");
    selector->setHUDInventory(inventory);
    TestEntity* e = w.place();
    inventory->setBlockType(e, 5);
    EXPECT_EQ(selector->getBlockType(e), 5);
    EXPECT_EQ(selector->getMaterial(e), 0);
    // There is nowhere to store the 3, and the call must simply do nothing.
    selector->setMaterial(e, 3);
    EXPECT_EQ(selector->getMaterial(nullptr), 0);
}

} // namespace
