/*
 * Makes a speaker module speak for one guard entity and checks both results: the text kept for
 * that entity, and the audio trigger that reaches a receiver registered with the server's sense
 * manager. The fixture wires the path from doSpeak through the trigger to the `heard` list, which
 * the tests then read. The second test starts a step earlier, with a creator that builds a speak
 * event from a parameter source, and takes that event through an archive before the speaker
 * receives it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/AudioClass.h"
#include "audio/SpeakerEvents.h"
#include "audio/SpeakerModul.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "event/Event.h"
#include "io/NodeItem.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"
#include "math/Vector.h"
#include "modul/Value.h"
#include "sense/SenseManager.h"
#include "sense/Trigger.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "support/RegisteredEvent.h"
#include "support/SenseFixture.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// A speaking class and a listener beside it that keeps what it hears.
struct SpeakerTest : ::testing::Test, gametest::GameFixture {
    SpeakerTest()
    {
        cls = makeClass(u"Guard");
        speaker = new SpeakerModul(cls);
        speaker->setName(u"voice");
        speaker->setLifetimeSource(&endless);
        cls->registerModul(speaker);
        cls->compile();
        guard = makePlacedEntity(cls, CVector3(1, 0, 0));
        guard->create();
        guard->setEntityState(esWorld);
        listener = std::make_unique<sensetest::RecordingReceiver>(0, CVector3(0, 0, 0));
        // `heard` holds counted references, so a trigger can still be inspected after doSpeak has
        // returned.
        listener->onBegin = [this](QelGraph::TriggerConnection* c) { heard.emplace_back(c->getTrigger()); };
        server->getSenseManager()->addSenseReceiver(listener.get());
    }
    ~SpeakerTest() override
    {
        // This body runs before the GameFixture base is destroyed, so the triggers and then the
        // receiver are released while the server is still there.
        heard.clear();
        listener.reset();
    }

    gametest::FixedValue<float> endless{0.0f};
    EntityClass* cls;
    SpeakerModul* speaker;
    entitytest::TestEntity* guard;
    std::unique_ptr<sensetest::RecordingReceiver> listener;
    std::vector<qel_refptr<QelGraph::Trigger>> heard;
};

TEST_F(SpeakerTest, SpeakingKeepsTheWordsAndSendsThemWithoutAFile)
{
    EXPECT_TRUE(speaker->getLastOutput(guard).isEmpty());
    speaker->doSpeak(guard, u"Halt!");
    EXPECT_EQ(toUtf8(speaker->getLastOutput(guard)), "Halt!");
    ASSERT_EQ(heard.size(), 1u);
    auto* record = dynamic_cast<AudioClass*>(heard[0]->getData());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(toUtf8(record->soundText), "Halt!");
    EXPECT_TRUE(record->soundFile.isEmpty());
    EXPECT_EQ(heard[0]->getTriggerClass(), server->getAudioTriggerClass());
    EXPECT_EQ(record->getEntity(heard[0].get()), guard);

    // The words stay with the entity, and are saved with it.
    entitytest::TestEntity* other = makePlacedEntity(cls, CVector3(2, 0, 0));
    // Both entities share one class and one speaker module, so an empty text here shows that the
    // words are stored per entity and not in the module.
    EXPECT_TRUE(speaker->getLastOutput(other).isEmpty());
    CXMLDocument doc;
    qel_refptr<CWriteInfo> write(new CWriteInfo());
    guard->getNode()->xwrite(doc.getRoot(), write.get());
    // The property name is the module's name, "voice" from the fixture, followed by LastOutput;
    // another name would change the key the text is saved under.
    EXPECT_EQ(toUtf8(doc.getRoot()->getPropString(u"voiceLastOutput", CQelString())), "Halt!");
}

TEST_F(SpeakerTest, TheSpeakEventCarriesItsText)
{
    gametest::expectRegisteredEvent(64345, "Event_SpeakerModul_doSpeak");
    Event_SpeakerModul_doSpeakCreator creator;
    ASSERT_EQ(creator.getParamCount(), 1);
    EXPECT_EQ(toUtf8(creator.getParamName(0)), "text");
    EXPECT_EQ(creator.getParamType(0), 4);

    // With no source set for parameter 0 the event is still created, and its text is empty.
    qel_refptr<Event> unbound(creator.createEvent(guard));
    EXPECT_TRUE(static_cast<Event_SpeakerModul_doSpeak*>(unbound.get())->text.isEmpty());
    qel_refptr<FixedModul<CQelString>> words(new FixedModul<CQelString>(cls));
    words->setValue(u"Who goes there?");
    creator.setParamSource(0, words.get());
    qel_refptr<Event> event(creator.createEvent(guard));

    // Archived under "text" and read back; a node without it reads empty.
    CXMLDocument doc;
    CXNode* node = doc.getRoot()->addNode(u"Event");
    qel_refptr<CWriteInfo> write(new CWriteInfo());
    event->xwrite(node, write.get());
    EXPECT_EQ(toUtf8(node->getPropString(u"text", CQelString())), "Who goes there?");
    qel_refptr<Event_SpeakerModul_doSpeak> back(new Event_SpeakerModul_doSpeak());
    qel_refptr<CReadInfo> read(new CReadInfo());
    back->xread(node, read.get());
    EXPECT_EQ(toUtf8(back->text), "Who goes there?");
    qel_refptr<Event_SpeakerModul_doSpeak> bare(new Event_SpeakerModul_doSpeak());
    // Filled beforehand so that the check fails if xread leaves the old text standing when the
    // property is absent.
    bare->text = u"stale";
    bare->xread(doc.getRoot()->addNode(u"Event"), read.get());
    EXPECT_TRUE(bare->text.isEmpty());

    // Delivered, the speaker speaks; other modules are refused.
    speaker->receiveEvent(guard, guard, back.get());
    EXPECT_EQ(toUtf8(speaker->getLastOutput(guard)), "Who goes there?");
    // One trigger in all: creating, writing and reading the events made no sound, the delivery
    // did.
    EXPECT_EQ(heard.size(), 1u);
    qel_refptr<entitytest::CountingModul> counting(new entitytest::CountingModul(nullptr));
    EXPECT_FALSE(back->isDirectCaller(guard, counting.get()));
}

} // namespace
