// The model events: their ids and parameters, what each makes a skeletal
// model send, the visibility pair on the kinds that keep one, and their
// defaults when unbound or read from an empty archive.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "event/Event.h"
#include "io/ObjectArchive.h"
#include "io/ValueText.h"
#include "io/XmlDocument.h"
#include "model/ItemModel.h"
#include "model/ModelModulEvents.h"
#include "model/SkeletModelModul.h"
#include "model/StaticModel.h"
#include "store/Accessors.h"
#include "support/ModelWorld.h"
#include "support/RecordingNet.h"
#include "support/RegisteredEvent.h"
#include "text/TextConvert.h"

using namespace QelGame;
using Calls = std::vector<std::string>;

namespace {

// The constructor registers one skeletal model under the name model, so the module is in the class
// before a test calls enter for its entity. Further modules are likewise added before enter.
struct ModelEventsTest : ::testing::Test, gametest::ModelWorld {
    ModelEventsTest() { model = add(new SkeletModelModul(cls), u"model"); }
    // The parameter bound to a constant of the text.
    void bind(EventCreator* creator, int index, const CQelString& text)
    {
        // The type is asked of the creator, so this one helper turns text into names, numbers and
        // vectors alike. The index therefore has to be below getParamCount.
        qel_refptr<CUniversalIVarSourceAccess> source(
            createFixedValueSource(cls, creator->getParamType(index), text));
        // A fatal assertion in a helper returns from the helper only: the calling test goes on
        // with this parameter unbound.
        ASSERT_NE(source, nullptr);
        creator->setParamSource(index, source.get());
    }
    SkeletModelModul* model;
};

// Gives a table row a plain function to hold, so a fresh, unbound creator is made when the row
// runs and not when the table is built.
template <class Creator>
qel_refptr<EventCreator> creator()
{
    return qel_refptr<EventCreator>(new Creator());
}

TEST_F(ModelEventsTest, EachEventReachesItsOperationWithItsParameters)
{
    // The vectors go through vector3ToString so that bind gets them in the library's own notation.
    // They come back in the call log as pos 1 2 3, rot 0 90 0 and scal 2 2 2.
    const CQelString at = vector3ToString(CVector3(1, 2, 3)), turn = vector3ToString(CVector3(0, 90, 0)),
                     twice = vector3ToString(CVector3(2, 2, 2));
    // In this table type 0 goes with the id, 1 with the speed, 4 with names and files and 6 with
    // vectors.
    struct Param {
        const char* key;
        int type;
        CQelString value;
    };
    // With figure true the call has to arrive in figureCalls, with false in playerCalls. The order
    // of params is the order of the creator's indices.
    struct Row {
        const char* name;
        int id;
        std::function<qel_refptr<EventCreator>()> make;
        std::vector<Param> params;
        bool figure;
        const char* call;
    };
    const Param name{"name", 4, u"hand"}, file{"filename", 4, u"a.qel3d"}, id{"id", 0, u"2"},
        skin{"skin", 4, u"glove.qel3d"}, animation{"animation", 4, u"LOAD"}, position{"position", 6, at},
        rotation{"rotation", 6, turn}, scal{"scal", 6, twice};
    const char* const placed = " pos 1 2 3 rot 0 90 0 scal 2 2 2";
    // This string needs a name of its own: the two rows that use it keep only the pointer from
    // c_str, so it has to outlive the loop over the rows.
    const std::string coordinates = std::string("hangincoords hand a.qel3d mesh 4 -1 -1") + placed;
    // The call texts also fix what an event fills in by itself. Playing without a speed parameter
    // logs 1 where the speed event bound to 2.5 logs 2.5, and the skelet event takes only a name
    // yet logs position 0, rotation 0 and scale 1.
    const Row rows[] = {
        {"Event_ModelModul_setItemHangIn", 300, creator<Event_ModelModul_setItemHangInCreator>, {name, file}, true,
         "hangin hand a.qel3d mesh 4 -1 -1"},
        {"Event_ModelModul_resetItemHangIn", 301, creator<Event_ModelModul_resetItemHangInCreator>, {name}, true,
         "resethangin hand"},
        {"Event_ModelModul_playItemAnimation", 302, creator<Event_ModelModul_playItemAnimationCreator>, {animation},
         true, "play 0 LOAD 1 0 1"},
        {"Event_ModelModul_resetItemAnimation", 303, creator<Event_ModelModul_resetItemAnimationCreator>, {}, true,
         "resetanimation 0"},
        {"Event_ModelModul_setItemModel", 304, creator<Event_ModelModul_setItemModelCreator>, {id, skin}, true,
         "skin 2 glove.qel3d"},
        {"Event_ModelModul_resetItemModel", 305, creator<Event_ModelModul_resetItemModelCreator>, {id}, true,
         "resetmodel 2"},
        {"Event_ModelModul_setFirstPersonHangIn", 306, creator<Event_ModelModul_setFirstPersonHangInCreator>,
         {name, file}, false, "hangin hand a.qel3d mesh 4 -1 -1"},
        {"Event_ModelModul_resetFirstPersonHangIn", 307, creator<Event_ModelModul_resetFirstPersonHangInCreator>,
         {name}, false, "resethangin hand"},
        {"Event_ModelModul_playFirstPersonAnimation", 308,
         creator<Event_ModelModul_playFirstPersonAnimationCreator>, {animation}, false, "play 0 LOAD 1 0 1"},
        {"Event_ModelModul_resetFirstPersonAnimation", 309,
         creator<Event_ModelModul_resetFirstPersonAnimationCreator>, {}, false, "resetanimation 0"},
        {"Event_ModelModul_resetFirstPersonModel", 310, creator<Event_ModelModul_resetFirstPersonModelCreator>, {id},
         false, "resetmodel 2"},
        {"Event_ModelModul_setFirstPersonSkelet", 311, creator<Event_ModelModul_setFirstPersonSkeletCreator>,
         {name}, false, "skelet hand mesh 4 -1 -1 pos 0 0 0 rot 0 0 0 scal 1 1 1"},
        {"Event_ModelModul_setFirstPersonModel", 312, creator<Event_ModelModul_setFirstPersonModelCreator>,
         {id, skin}, false, "skin 2 glove.qel3d"},
        {"Event_ModelModul_setFirstPersonNone", 313, creator<Event_ModelModul_setFirstPersonNoneCreator>, {}, false,
         "none"},
        {"Event_ModelModul_setItemHangInCoordinates", 314,
         creator<Event_ModelModul_setItemHangInCoordinatesCreator>, {name, file, position, rotation, scal}, true,
         coordinates.c_str()},
        {"Event_ModelModul_setFirstPersonHangInCoordinates", 315,
         creator<Event_ModelModul_setFirstPersonHangInCoordinatesCreator>, {name, file, position, rotation, scal},
         false, coordinates.c_str()},
        {"Event_ModelModul_playFirstPersonAnimationSpeed", 360,
         creator<Event_ModelModul_playFirstPersonAnimationSpeedCreator>, {animation, {"speed", 1, u"2.5"}}, false,
         "play 0 LOAD 2.5 0 1"},
    };
    entitytest::TestEntity* player = enter(true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gametest::expectRegisteredEvent(row.id, row.name);
        qel_refptr<EventCreator> made = row.make();
        // Fatal, because the loop below indexes row.params by the creator's count, and a larger
        // count would read past the end.
        ASSERT_EQ(made->getParamCount(), static_cast<int>(row.params.size()));
        for (int i = 0; i < made->getParamCount(); ++i) {
            EXPECT_EQ(toUtf8(made->getParamName(i)), row.params[i].key);
            EXPECT_EQ(made->getParamType(i), row.params[i].type);
            bind(made.get(), i, row.params[i].value);
        }
        EXPECT_EQ(toUtf8(made->getParamName(made->getParamCount())), "");
        // One player serves the whole table. Emptying both logs here leaves only what this row's
        // event sends for the comparison.
        figureCalls(player).clear();
        playerCalls(player).clear();
        // Binding has to be finished by now, because the event gets its parameter values from the
        // creator's sources.
        qel_refptr<Event> event(made->createEvent(player));
        ASSERT_TRUE(event->isDirectCaller(player, model));
        event->directCall(player, nullptr, model);
        // The two checks mirror each other, so an event that reaches both logs fails just as one
        // that reaches the wrong log does.
        EXPECT_EQ(figureCalls(player), row.figure ? Calls{row.call} : Calls{});
        EXPECT_EQ(playerCalls(player), row.figure ? Calls{} : Calls{row.call});
    }
}

TEST_F(ModelEventsTest, UnboundParametersAndEmptyArchivesGiveTheDefaults)
{
    entitytest::TestEntity* player = enter(true);
    playerCalls(player).clear();
    // Speed 1 without a source; the skin alone bound leaves slot 0.
    qel_refptr<EventCreator> speed(new Event_ModelModul_playFirstPersonAnimationSpeedCreator());
    // Index 0 is the animation. The speed at index 1 stays unbound, which is why the log has to
    // show LOAD followed by 1.
    bind(speed.get(), 0, u"LOAD");
    qel_refptr<EventCreator> firstPerson(new Event_ModelModul_setFirstPersonModelCreator());
    // Index 1 is the skin. The id at index 0 stays unbound and has to come out as 0.
    bind(firstPerson.get(), 1, u"glove.qel3d");
    for (EventCreator* made : {speed.get(), firstPerson.get()}) {
        qel_refptr<Event> event(made->createEvent(player));
        event->directCall(player, nullptr, model);
    }
    // The log was cleared once, before the loop, so it holds both calls in the order the events
    // ran.
    EXPECT_EQ(playerCalls(player), (Calls{"play 0 LOAD 1 0 1", "skin 0 glove.qel3d"}));

    // The coordinates events from an empty node; their creators have five
    // parameters.
    CXMLDocument doc;
    CXNode* empty = doc.getRoot()->addNode(u"Event");
    qel_refptr<CReadInfo> read(new CReadInfo());
    qel_refptr<Event_ModelModul_setItemHangInCoordinates> item(new Event_ModelModul_setItemHangInCoordinates());
    // Moved off the default first: only a read that writes the default over the old value turns
    // (5, 5, 5) into (0, 0, 0).
    item->position = CVector3(5, 5, 5);
    item->xread(empty, read.get());
    EXPECT_EQ(toUtf8(item->name), "");
    EXPECT_EQ(toUtf8(item->filename), "");
    EXPECT_EQ(item->position, CVector3(0, 0, 0));
    EXPECT_EQ(item->rotation, CVector3(0, 0, 0));
    EXPECT_EQ(item->scal, CVector3(1, 1, 1));
    qel_refptr<EventCreator> coordinateCreators[] = {
        new Event_ModelModul_setItemHangInCoordinatesCreator(),
        new Event_ModelModul_setFirstPersonHangInCoordinatesCreator()};
    for (const qel_refptr<EventCreator>& made : coordinateCreators) {
        // The last parameter has index 4. Type 0 alone would not mark index 5 as outside, since an
        // id has type 0 too; the empty name does.
        EXPECT_EQ(toUtf8(made->getParamName(5)), "");
        EXPECT_EQ(made->getParamType(5), 0);
    }
}

TEST_F(ModelEventsTest, TheVisibilityPairReachesTheKindsThatKeepOne)
{
    gametest::expectRegisteredEvent(2522, "Event_ModelModul_swapVisible");
    gametest::expectRegisteredEvent(2523, "Event_ModelModul_setVisible");
    auto* item = new ItemModel(cls);
    item->setUseVisible(true);
    add(item, u"item");
    entitytest::TestEntity* e = enter();
    // One event object is used on three modules in turn, as the target comes with directCall and
    // not from the event.
    qel_refptr<Event> swap(new Event_ModelModul_swapVisible());
    swap->directCall(e, nullptr, item);
    // The item is now hidden, so the show event below has something to change.
    EXPECT_FALSE(item->isVisible(e));
    // Without a source the event shows the model.
    qel_refptr<EventCreator> unbound(new Event_ModelModul_setVisibleCreator());
    qel_refptr<Event> show(unbound->createEvent(e));
    ASSERT_TRUE(show->isDirectCaller(e, item));
    show->directCall(e, nullptr, item);
    EXPECT_TRUE(item->isVisible(e));

    // The static model swaps its own flag; a skeletal model has none.
    EntityClass* doors = makeClass(u"Door");
    // The door gets a class of its own, and its module is registered before compile and before the
    // entity is made.
    auto* door = new StaticModel(doors);
    door->setUseVisible(true);
    doors->registerModul(door);
    doors->compile();
    entitytest::TestEntity* d = makePlacedEntity(doors, CVector3(0, 0, 0));
    d->create();
    swap->directCall(d, nullptr, door);
    EXPECT_FALSE(door->isVisible(d));
    // Copies of both logs, which entering has already filled. Comparing with them afterwards shows
    // that the swap added nothing, without having to know their content.
    const Calls before = figureCalls(e), looks = netOf(e)->looks;
    swap->directCall(e, nullptr, model);
    EXPECT_EQ(figureCalls(e), before);
    EXPECT_EQ(netOf(e)->looks, looks);
}

// A module container that holds a model module is not one: the events do
// nothing there and are not passed on.
TEST_F(ModelEventsTest, AContainerOfAModelModuleIgnoresTheEvents)
{
    // The item goes into the holder and not directly into the class, so the container is the only
    // registered module between it and the class.
    auto* holder = add(new EntityModulContainer(cls), u"holder");
    auto* item = new ItemModel(cls);
    item->setUseVisible(true);
    item->setName(u"item");
    holder->registerModul(item);
    entitytest::TestEntity* e = enter();
    qel_refptr<Event> swap(new Event_ModelModul_swapVisible());
    // The question is about the module passed in, not about what it contains, so the item inside
    // does not make the holder a target.
    EXPECT_FALSE(swap->isDirectCaller(e, holder));
    swap->directCall(e, nullptr, holder);
    holder->receiveEvent(e, nullptr, swap.get());
    EXPECT_TRUE(item->isVisible(e));
}

} // namespace
