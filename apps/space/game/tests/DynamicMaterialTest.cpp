// Materials of their own per entity and the sign drawn into one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "event/Event.h"
#include "model/DynamicMaterialModul.h"
#include "model/ModelModul.h"
#include "model/SignEvents.h"
#include "modul/Value.h"
#include "support/EntityFixture.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "support/RegisteredEvent.h"
#include "text/TextConvert.h"

using namespace QelGame;
using entitytest::RecordingNetDynamicMaterial;
using entitytest::RecordingNetSimpleGraphicObject;
using gametest::FixedValue;
using gametest::ValueByEntity;

namespace {

// A class "Sign" with one sign module "sign"; its entities read their text
// from a table.
struct SignWorld : gametest::GameFixture {
    SignWorld()
    {
        cls = makeClass(u"Sign");
        sign = new SignModul(cls);
        sign->setName(u"sign");
        sign->setText(&texts);
        cls->registerModul(sign);
    }
    entitytest::TestEntity* made()
    {
        // Compiling waits until here so that a test can first give the sign its name, width and
        // height. It runs again for each further entity.
        cls->compile();
        entitytest::TestEntity* e = makePlacedEntity(cls, CVector3(0, 0, 0));
        // Creating the entity does not make a material. That happens when it enters the world or
        // when its material name is first asked for.
        e->create();
        return e;
    }
    entitytest::TestEntity* entered()
    {
        entitytest::TestEntity* e = made();
        e->setEntityState(esWorld);
        return e;
    }
    // Not a plain read: if the entity has no material yet, asking for the name makes one.
    std::string nameOf(Entity* e) { return toUtf8(sign->getMaterialNameSource()->getValue(e)); }
    // The pointer is borrowed from the net's list, which also keeps materials that were destroyed,
    // so "last" means last made and not last alive.
    RecordingNetDynamicMaterial* lastMaterial() { return net->materials.empty() ? nullptr : net->materials.back().get(); }

    EntityClass* cls;
    SignModul* sign;
    ValueByEntity<CQelString> texts;
};

struct SignTest : ::testing::Test, SignWorld {};

TEST_F(SignTest, TheTextIsDrawnFivePixelsInFromTheEdgesOfTheTexture)
{
    struct Row {
        const char* what;
        int width, height; // 0: unset
        CRect rect;
    };
    // Unset sizes fall back to 128, so the far edge is 128 - 5 = 123. For 256 by 64 the far corner
    // is 256 - 5 = 251 and 64 - 5 = 59.
    const Row rows[] = {
        {"unset", 0, 0, CRect(5, 5, 123, 123)},
        {"256 by 64", 256, 64, CRect(5, 5, 251, 59)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FixedValue<int> width(row.width), height(row.height);
        // A null source is what "unset" means to the module; a source that answers 0 would be a
        // different case.
        sign->setWidth(row.width ? &width : nullptr);
        sign->setHeight(row.height ? &height : nullptr);
        entered();
        RecordingNetDynamicMaterial* material = lastMaterial();
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->width, row.width ? row.width : 128);
        EXPECT_EQ(material->height, row.height ? row.height : 128);
        EXPECT_EQ(material->format, 1);
        ASSERT_NE(material->layer, nullptr);
        EXPECT_EQ(material->layer->kind, 0);
        RecordingNetSimpleGraphicObject* text = material->text();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->kind, 1);
        // An empty text is still handed over once, so the flag is checked apart from the text
        // itself.
        EXPECT_TRUE(text->textSet);
        EXPECT_EQ(toUtf8(text->text), "");
        EXPECT_EQ(text->rect.m_min.x, row.rect.m_min.x);
        EXPECT_EQ(text->rect.m_min.y, row.rect.m_min.y);
        EXPECT_EQ(text->rect.m_max.x, row.rect.m_max.x);
        EXPECT_EQ(text->rect.m_max.y, row.rect.m_max.y);
    }
}

TEST_F(SignTest, EveryLiveEntityHasAMaterialOfItsOwnNamedTheSameInEveryRun)
{
    FixedValue<CQelString> middle(u"board");
    sign->setMaterialName(&middle);
    entitytest::TestEntity* first = entered();
    entitytest::TestEntity* second = entered();
    ASSERT_EQ(net->materials.size(), 2u);
    // The name is built from class, module, the given middle part and a running number, joined by
    // underscores.
    EXPECT_EQ(toUtf8(net->materials[0]->name), "Sign_sign_board_1");
    EXPECT_EQ(toUtf8(net->materials[1]->name), "Sign_sign_board_2");
    // The name answers the same for the same entity, and is the material's.
    EXPECT_EQ(nameOf(first), "Sign_sign_board_1");
    EXPECT_EQ(nameOf(second), "Sign_sign_board_2");

    // An entity that goes takes its material with it; its successor (which
    // may take its address) gets a name of its own.
    EXPECT_EQ(nameOf(made()), "Sign_sign_board_3");
    // The fixture's list held the entity just made. Dropping it there ends the entity while the
    // recorded material stays in the net's list for the checks below.
    entities.pop_back();
    ASSERT_EQ(net->materials.size(), 3u);
    EXPECT_EQ(net->materials[2]->destroys, 1);
    EXPECT_EQ(net->materials[2]->touchesAfterDestroy, 0);
    // The number 3 is not handed out again, so a new entity at a reused address cannot be taken
    // for the old one.
    EXPECT_EQ(nameOf(made()), "Sign_sign_board_4");

    // A second game built the same way names its materials the same way.
    SignWorld again;
    // The count starts at 1 again here although the first world is still alive, so it belongs to
    // one game and is not shared by the whole process.
    again.sign->setMaterialName(&middle);
    again.entered();
    again.entered();
    ASSERT_EQ(again.net->materials.size(), 2u);
    EXPECT_EQ(toUtf8(again.net->materials[0]->name), "Sign_sign_board_1");
    EXPECT_EQ(toUtf8(again.net->materials[1]->name), "Sign_sign_board_2");
}

TEST_F(SignTest, AMaterialAskedForBeforeTheEntityEntersTheWorldIsMadeThenAndOnlyOnce)
{
    FixedValue<int> width(64);
    sign->setWidth(&width);
    entitytest::TestEntity* e = made();
    // No middle part is set, which leaves it empty and puts two underscores side by side.
    EXPECT_EQ(nameOf(e), "Sign_sign__1");
    ASSERT_EQ(net->materials.size(), 1u);
    EXPECT_EQ(toUtf8(net->materials[0]->name), "Sign_sign__1");
    // The material made early must already use the configured width, since entering the world does
    // not build it a second time.
    EXPECT_EQ(net->materials[0]->width, 64);
    e->setEntityState(esWorld);
    EXPECT_EQ(net->materials.size(), 1u);
    EXPECT_EQ(net->graphicObjects.size(), 2u); // one layer, one text
}

TEST_F(SignTest, UpdateTextRedrawsOnlyAChangedTextAndNeedsAMaterial)
{
    entitytest::TestEntity* early = made();
    texts.values[early] = u"never drawn";
    // Unlike asking for the name, updating the text does not make a material. It simply returns.
    sign->updateText(early); // no material, no text object yet
    EXPECT_TRUE(net->materials.empty());
    EXPECT_TRUE(net->graphicObjects.empty());

    entitytest::TestEntity* e = entered();
    // The text is set after entering, so the sign was first drawn empty and the update has a real
    // change to find.
    texts.values[e] = u"Welcome";
    RecordingNetSimpleGraphicObject* text = lastMaterial()->text();
    ASSERT_NE(text, nullptr);
    const int before = text->redraws;
    sign->updateText(e);
    EXPECT_EQ(toUtf8(text->text), "Welcome");
    EXPECT_EQ(text->redraws, before + 1);
    // The text equals the one already drawn, so the texture is not drawn again.
    sign->updateText(e);
    EXPECT_EQ(text->redraws, before + 1);
}

TEST_F(SignTest, LeavingTheWorldDestroysTheMaterialAndReenteringAddressesOnlyTheNewOne)
{
    entitytest::TestEntity* e = entered();
    // The reference keeps the old material readable after it has been destroyed and replaced.
    qel_refptr<RecordingNetDynamicMaterial> old = lastMaterial();
    e->setEntityState(esNone);
    EXPECT_EQ(old->destroys, 1);
    e->setEntityState(esWorld);
    ASSERT_EQ(net->materials.size(), 2u);
    RecordingNetDynamicMaterial* fresh = lastMaterial();
    // The same entity keeps its name when it comes back; a new number is given only to a new
    // entity.
    EXPECT_EQ(toUtf8(fresh->name), toUtf8(old->name));

    texts.values[e] = u"Again";
    sign->updateText(e);
    EXPECT_EQ(toUtf8(fresh->text()->text), "Again");
    // The module must have let go of both the old material and its text object, or this update
    // would have reached them too.
    EXPECT_EQ(old->touchesAfterDestroy, 0);
    EXPECT_EQ(old->text()->touchesAfterGone, 0);
    EXPECT_EQ(toUtf8(old->text()->text), "");
}

TEST_F(SignTest, AnEntityWithoutAMaterialDestroysNothingWhenItLeaves)
{
    entitytest::TestEntity* e = made();
    // Called with no material made, and the entity is then dropped as well: neither may make one
    // just to destroy it.
    sign->destroyEntity(e);
    entities.clear();
    EXPECT_TRUE(net->materials.empty());
}

TEST_F(SignTest, ThePlainMaterialModulDrawsNothing)
{
    EntityClass* plain = makeClass(u"Screen");
    auto* modul = new DynamicMaterialModul(plain);
    modul->setName(u"screen");
    plain->registerModul(modul);
    plain->compile();
    entitytest::TestEntity* e = makePlacedEntity(plain, CVector3(0, 0, 0));
    e->create();
    e->setEntityState(esWorld);
    ASSERT_EQ(net->materials.size(), 1u);
    EXPECT_EQ(toUtf8(net->materials[0]->name), "Screen_screen__1");
    // The layer and the text on it come from the sign module. The plain module stops at an empty
    // material.
    EXPECT_EQ(net->materials[0]->layer, nullptr);
    EXPECT_EQ(toUtf8(modul->getClassName()), "DynamicMaterialModul");
    EXPECT_EQ(toUtf8(sign->getClassName()), "SignModul");
}

TEST_F(SignTest, TheUpdateTextEventReachesSignModulesOnly)
{
    gametest::expectRegisteredEvent(2822, "Event_SignModul_updateText");
    entitytest::TestEntity* e = entered();
    texts.values[e] = u"Shop";
    RecordingNetSimpleGraphicObject* text = lastMaterial()->text();

    qel_refptr<Event_SignModul_updateTextCreator> creator(new Event_SignModul_updateTextCreator());
    EXPECT_EQ(creator->getParamCount(), 0);
    qel_refptr<Event> event(creator->createEvent(e));
    // These two are never registered with the class; they serve only as receivers of the wrong
    // kind.
    qel_refptr<ModelModul> model(new ModelModul(cls));
    qel_refptr<DynamicMaterialModul> material(new DynamicMaterialModul(cls));
    EXPECT_FALSE(event->isDirectCaller(e, model.get()));
    EXPECT_FALSE(event->isDirectCaller(e, material.get()));
    // Calling the event directly skips the check of the receiver, so it must itself do nothing for
    // a module that is not a sign.
    event->directCall(e, e, model.get());
    EXPECT_EQ(toUtf8(text->text), "");
    ASSERT_TRUE(event->isDirectCaller(e, sign));
    sign->receiveEvent(e, e, event.get());
    EXPECT_EQ(toUtf8(text->text), "Shop");
}

} // namespace
