// The entity class editor's module menu, new modules from it, deleting the
// selected modules, and the preview entity in the running game.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "control/Button.h"
#include "desktop/Desktop.h"
#include "entity/Entity.h"
#include "entity/GameClassFactory.h"
#include "form/Form.h"
#include "form/Menu.h"
#include "game/GameEditor.h"
#include "gamedir/GameFile.h"
#include "entity/EntityClass.h"
#include "server/NetInterfaces.h"
#include "server/Server.h"
#include "store/GeneralStore.h"
#include "support/ClassGraphFixture.h"
#include "support/GameEditorHostDouble.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"
#include "view/EntityClassEditor.h"

using namespace QelGame;
using namespace QelEditor;

namespace {

// A host with a player looking along +x from (10, 2, 3).
class ViewHost : public editortest::GameEditorHostDouble {
public:
    // Without a player the two output vectors are left untouched, so a caller has to check the
    // result before using them.
    bool getViewPoint(CVector3& origin, CVector3& direction) override
    {
        if (!hasPlayer)
            return false;
        origin = CVector3(10, 2, 3);
        direction = CVector3(1, 0, 0);
        return true;
    }
    bool hasPlayer = true;
};

// Gives each test a real game editor with the fixture's entity class opened in it. No server runs
// until a test calls startGame, which lets the tests cover the editor both with and without a
// game.
class EntityClassEditorTest : public editortest::ClassGraphTest {
protected:
    void SetUp() override
    {
        // The base has to run first, because the entity named and opened below belongs to it.
        ClassGraphTest::SetUp();
        // The preview test relies on this name: its preview class is expected to be called
        // Lamp_TEMP.
        entity->setName(CQelString(u"Lamp"));
        editor = new CGameEditor(&canvas, &host);
        editor->build();
        file = new GameEntityFile();
        file->setObject(entity.get());
        editor->get2DEditor()->openFile(file.get());
        // Opening the file is what selects the sub-editor. Stopping here keeps the tests from
        // dereferencing a null class editor.
        ASSERT_NE(classEditor(), nullptr);
    }
    void TearDown() override
    {
        // Takes things down in reverse: the editor and the file let go of the entity and the
        // server ends before the base fixture cleans up.
        editor = nullptr;
        file = nullptr;
        server.reset();
        ClassGraphTest::TearDown();
    }
    CEntityClassEditor* classEditor() const
    {
        return dynamic_cast<CEntityClassEditor*>(editor->get2DEditor()->getSubEditor());
    }
    // Hands the editor the button's action event directly, so no mouse position or window layout
    // is involved.
    void press(CEButton* button) { classEditor()->receiveEvent(button, GuiEventAction, -1, nullptr, nullptr); }
    void startGame()
    {
        // Assigning over a running server would construct the new one before destroying the old,
        // so a test that restarts the game resets the server first.
        server = std::make_unique<Server>(net.get(), nullptr);
        GameClassFactory::install();
    }
    // Needs a started server. It counts by class name, so a leftover entity of an earlier class
    // with the same name would be counted too.
    int entitiesOf(const CQelString& name) const
    {
        int n = 0;
        server->getEntityCodeManager()->forEach([&](Entity* e) {
            if (e && e->getEntityClass() && e->getEntityClass()->getName() == name)
                ++n;
        });
        return n;
    }

    ViewHost host;
    qel_refptr<CGameEditor> editor;
    qel_refptr<GameEntityFile> file;
    // Declared ahead of the server, which gets it as a plain pointer: members are destroyed in
    // reverse order, so it outlives the server.
    qel_refptr<entitytest::RecordingNetSystem> net{new entitytest::RecordingNetSystem()};
    std::unique_ptr<Server> server;
};

// Adds paths with all three separators, slash, backslash and colon, and checks the resulting tree,
// its ids and the event a chosen leaf sends. The entry values 7 to 10 are separate from the item
// ids.
TEST(MenuHierarchie, FoldersAreSharedAndEveryEntryTakesTheNextId)
{
    testsupport::RecordingCanvas canvas;
    qel_refptr<CEDesktop> desktop(new CEDesktop(&canvas));
    qel_refptr<CEForm> form(new CEForm(desktop.get(), nullptr, nullptr));
    auto* menu = new CEMenu(desktop.get(), form.get());
    form->setMenu(menu);
    qel_refptr<CMenuHierarchieControl> control(new CMenuHierarchieControl(menu));
    int marker = 0;
    control->addEntry(CQelString(u"Logic/Timer"), 7, nullptr);
    control->addEntry(CQelString(u"Logic/Counter"), 8, nullptr);
    control->addEntry(CQelString(u"Logic\\Deep:Switch"), 9, nullptr);
    control->addEntry(CQelString(u"Sound/Play"), 10, nullptr);
    // 3 folders (Logic, Deep, Sound) and 4 leaves: ids 1000 to 1006.
    EXPECT_EQ(control->getNextId(), 1007);
    // Ids follow the order of creation, folders included: the first entry makes Logic with 1000
    // and then Timer with 1001.
    CEMenuItem* logic = menu->getRootItem()->getItem(0);
    EXPECT_EQ(logic->getIdentifier(), 1000);
    // Timer, Counter and Deep: the later paths reuse the existing Logic folder instead of adding a
    // second one.
    EXPECT_EQ(logic->getItemCount(), 3);
    EXPECT_EQ(logic->getItem(0)->getIdentifier(), 1001);
    EXPECT_EQ(logic->getItem(2)->getCaption(), CQelString(u"Deep"));
    EXPECT_EQ(logic->getItem(2)->getItem(0)->getCaption(), CQelString(u"Switch"));
    EXPECT_EQ(menu->getRootItem()->getItemCount(), 2);

    // A leaf tells the receiver its value; a folder tells nothing.
    struct Receiver : CQelOB {
        int receiveEvent(CQelOB* sender, int type, int param, CQelOB*, bool*) override
        {
            got.push_back(param);
            EXPECT_EQ(type, 0);
            senderSeen = sender;
            return 0;
        }
        std::vector<int> got;
        CQelOB* senderSeen = nullptr;
    } receiver;
    control->setReceiver(&receiver);
    control->receiveEvent(logic, GuiEventAction, 1000, nullptr, nullptr);
    // The event's parameter is 0 while the receiver gets 9, which shows that the value comes from
    // the leaf and not from the event. As the folder's event came first, a list of exactly one
    // value also proves that the folder sent nothing.
    control->receiveEvent(control->findLeaf(9), GuiEventAction, 0, nullptr, nullptr);
    EXPECT_EQ(receiver.got, std::vector<int>{9});
    EXPECT_EQ(receiver.senderSeen, control.get());
    (void)marker;
}

// Walks the store and the menu side by side; a leaf's value is the index of its description in the
// store, which is how the two are matched.
TEST_F(EntityClassEditorTest, TheMenuListsTheStoresModuleClassesByCategory)
{
    CEForm* form = editor->get2DEditor()->getForm();
    ASSERT_NE(form->getMenu(), nullptr);
    CMenuHierarchieControl* control = classEditor()->getMenuControl();
    ASSERT_EQ(control->getMenu(), form->getMenu());
    EntityGeneralStore* store = EntityGeneralStore::getInstance();
    int leaves = 0;
    std::set<CQelString> folders;
    for (int i = 0; i < store->getModulDescCount(); ++i) {
        EntityModulDesc* d = store->getModulDesc(i);
        if (!d)
            continue;
        CEMenuItem* leaf = control->findLeaf(i);
        const CQelString& category = d->getCategory();
        // These two categories keep a description out of the menu, so finding a leaf for one is an
        // error.
        if (category == CQelString(u"child") || category == CQelString(u"none")) {
            EXPECT_EQ(leaf, nullptr) << toUtf8(d->getName());
            continue;
        }
        ASSERT_NE(leaf, nullptr) << toUtf8(d->getName());
        ++leaves;
        EXPECT_EQ(leaf->getCaption(), d->getName());
        // An empty category still has to be reachable, under a folder of its own.
        if (category.isEmpty()) {
            EXPECT_EQ(leaf->getParentItem()->getCaption(), CQelString(u"Unclassified"));
        }
    }
    // Keeps the test from passing on a store that offers nothing for the menu.
    EXPECT_GT(leaves, 0);
    // Counts an item as a folder when it has items below it. The std::function lets the lambda
    // call itself for nested folders.
    std::function<int(CEMenuItem*)> countFolders = [&](CEMenuItem* item) {
        int n = 0;
        for (int i = 0; i < item->getItemCount(); ++i)
            if (item->getItem(i)->getItemCount() > 0)
                n += 1 + countFolders(item->getItem(i));
        return n;
    };
    // Ids run without gaps from 1000: 3 folders and 20 leaves would make 1023 the next one.
    EXPECT_EQ(control->getNextId(), 1000 + countFolders(form->getMenu()->getRootItem()) + leaves);

    // The toolbar's three buttons.
    EXPECT_EQ(classEditor()->getPreviewButton()->getWindowRect(), CIntRect(0, 0, 80, 20));
    EXPECT_EQ(classEditor()->getDestroyButton()->getWindowRect(), CIntRect(80, 0, 200, 20));
    EXPECT_EQ(classEditor()->getDeleteButton()->getWindowRect(), CIntRect(200, 0, 320, 20));
    EXPECT_EQ(classEditor()->getDeleteButton()->getCaption(), CQelString(u"Delete Moduls"));

    // Another file takes the menu away.
    editor->get2DEditor()->openFile(nullptr);
    EXPECT_EQ(form->getMenu(), nullptr);
}

// Unnamed1 is taken beforehand, so three new modules must fill the gap and then skip over it:
// Unnamed0, Unnamed2, Unnamed3.
TEST_F(EntityClassEditorTest, ChosenModulesGetFreeNamesAtTheViewCentreAndShowTheirProperties)
{
    EntityModulDesc* d = describe(u"ECLeaf", 0, {editortest::input(u"In")});
    add(d, u"Unnamed1");
    CMenuHierarchieControl* control = classEditor()->getMenuControl();
    // Stands in for three choices from the menu: the control is the sender and the module
    // description travels as the event's object.
    for (int i = 0; i < 3; ++i)
        classEditor()->receiveEvent(control, GuiEventAction, 0, d, nullptr);
    ASSERT_EQ(entity->getModulCount(), 4);
    EXPECT_EQ(entity->getModul(1)->getModulName(), CQelString(u"Unnamed0"));
    EXPECT_EQ(entity->getModul(2)->getModulName(), CQelString(u"Unnamed2"));
    EXPECT_EQ(entity->getModul(3)->getModulName(), CQelString(u"Unnamed3"));
    EXPECT_EQ(entity->getModul(3)->getEntityInstance(), entity.get());
    EXPECT_EQ(entity->getModul(3)->getPosition().x, classEditor()->getCentreX());
    EXPECT_EQ(entity->getModul(3)->getPosition().y, classEditor()->getCentreY());
    // The panel follows the module made last.
    EXPECT_EQ(editor->getPropertyEditor()->getObject(), entity->getModul(3));

    // Deleting the shown module empties the panel; an empty selection
    // deletes nothing.
    classEditor()->deleteSelectedModules();
    EXPECT_EQ(entity->getModulCount(), 4);
    // Showing a new module does not select it, as the call above that deleted nothing proves, so
    // it is selected explicitly here.
    classEditor()->select(entity->getModul(3), true);
    press(classEditor()->getDeleteButton());
    EXPECT_EQ(entity->getModulCount(), 3);
    EXPECT_EQ(editor->getPropertyEditor()->getObject(), nullptr);
}

// Sets up two links around A: B's input reads from A's child, and A's input reads from B. Deleting
// A must clear the first, although its source is the child and not the selected module itself.
TEST_F(EntityClassEditorTest, DeletedModulesTakeTheLinksToThemAndTheirChildrenAlong)
{
    EntityModulDesc* d = describe(u"ECLink", 0, {editortest::input(u"In"), editortest::source(u"Out")});
    EntityModulInstance* a = add(d, u"A");
    EntityModulInstance* child = add(d, u"AChild", a);
    EntityModulInstance* b = add(d, u"B");
    auto* fromA = member<QelGame::EntityModulIDProperty>(a, u"Out");
    auto* fromChild = member<QelGame::EntityModulIDProperty>(child, u"Out");
    auto* fromB = member<QelGame::EntityModulIDProperty>(b, u"Out");
    ASSERT_TRUE(fromA && fromChild && fromB);
    auto* inB = member<QelGame::EntityModulNormalProperty>(b, u"In");
    auto* inA = member<QelGame::EntityModulNormalProperty>(a, u"In");
    ASSERT_TRUE(inB && inA);
    inB->setIValueType(QelGame::ivLink);
    inB->setSource(fromChild->getID());
    inA->setIValueType(QelGame::ivLink);
    inA->setSource(fromB->getID());

    // The last snapshot time is static state, so it is reset to keep the undo step below
    // independent of earlier edits and tests.
    CUndoTimedSnapshot::setLastTime(CUndoTimedSnapshot::kNever);
    classEditor()->select(a, true);
    press(classEditor()->getDeleteButton());
    // Top-level modules are counted: A and B before, B alone now. AChild sits under A and goes
    // with it.
    EXPECT_EQ(entity->getModulCount(), 1);
    EXPECT_EQ(inB->getIValueType(), QelGame::ivNone);
    // Both halves of the link have to go, the value type and the source ID.
    EXPECT_TRUE(inB->getSource().isNull());
    // One undo step brings the module and the link back.
    document->undo();
    EXPECT_EQ(entity->getModulCount(), 2);
    EXPECT_EQ(inB->getSource(), fromChild->getID());
}

// Follows a preview through its life: refused without a server, made once despite two presses,
// then removed together with its class.
TEST_F(EntityClassEditorTest, PreviewMakesOneEntityAheadOfThePlayerAndDestroyTakesItAway)
{
    // Without a game nothing is made.
    press(classEditor()->getPreviewButton());
    EXPECT_EQ(classEditor()->getPreviewClass(), nullptr);
    press(classEditor()->getDestroyButton());
    // Destroying with no preview present must be harmless.
    EXPECT_FALSE(classEditor()->isPreviewing());

    startGame();
    press(classEditor()->getPreviewButton());
    press(classEditor()->getPreviewButton());
    ASSERT_NE(classEditor()->getPreviewClass(), nullptr);
    const CQelString name(u"Lamp_TEMP");
    EXPECT_EQ(classEditor()->getPreviewName(), name);
    // The second press must not leave a second entity behind.
    EXPECT_EQ(entitiesOf(name), 1);
    Entity* shown = nullptr;
    server->getEntityCodeManager()->forEach([&](Entity* e) {
        if (e && e->getEntityClass() == classEditor()->getPreviewClass())
            shown = e;
    });
    ASSERT_NE(shown, nullptr);
    // The host's player stands at x 10 and looks along +x, so 14 means four units ahead; y stays
    // at 2 because the direction has no y part.
    EXPECT_EQ(shown->ei_getPosition().x, 14.0f);
    EXPECT_EQ(shown->ei_getPosition().y, 2.0f);
    EXPECT_TRUE(shown->isQueryExcluded());

    // Fetched before the preview is destroyed, since the editor forgets it then. Afterwards the
    // pointer is just compared with the server's classes, never dereferenced.
    EntityClass* previewClass = classEditor()->getPreviewClass();
    press(classEditor()->getDestroyButton());
    EXPECT_EQ(entitiesOf(name), 0);
    // The factory no longer makes the class.
    EXPECT_EQ(server->createEntity(name, CVector3(0, 0, 0), NetRotation()), nullptr);
    for (int i = 0; i < server->getEntityClassCount(); ++i)
        EXPECT_NE(server->getEntityClass(i), previewClass);
    EXPECT_FALSE(classEditor()->isPreviewing());
}

// Ends the server while a preview is still shown and starts another one. Destroying must then
// clear the editor's state without touching the new server's classes.
TEST_F(EntityClassEditorTest, APreviewOfAnEndedGameIsOnlyForgotten)
{
    startGame();
    press(classEditor()->getPreviewButton());
    ASSERT_TRUE(classEditor()->isPreviewing());
    // The old server is gone before the next one starts, so the preview's class belongs to no
    // running game.
    server.reset();
    startGame();
    // The new server knows nothing of the old preview.
    const int classes = server->getEntityClassCount();
    press(classEditor()->getDestroyButton());
    EXPECT_FALSE(classEditor()->isPreviewing());
    // An unchanged count shows that nothing was removed from the new server on behalf of the old
    // preview.
    EXPECT_EQ(server->getEntityClassCount(), classes);
}

} // namespace
