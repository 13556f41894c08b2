/*
 * Checks what the sound emitters and activators write into their AudioClass records, and where
 * they put the triggers that carry them. The fixture builds a class of its own for each source
 * module and registers a recording receiver at the origin, which stores every audio trigger it
 * begins to sense. A test either asks an emitter for its record directly, without a trigger, or
 * emits or activates and then looks at the last trigger heard. Value sources are handed over by
 * pointer and read again for each record, so a test can change a value between two sounds.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include "audio/AudioActivator.h"
#include "audio/AudioClass.h"
#include "audio/AudioEmitter.h"
#include "core/Random.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "math/Vector.h"
#include "sense/SenseManager.h"
#include "sense/Trigger.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "support/SenseFixture.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

std::vector<std::string> utf8(const std::vector<CQelString>& texts)
{
    std::vector<std::string> out;
    for (const CQelString& t : texts)
        out.push_back(toUtf8(t));
    return out;
}

// Returns null when the data is null or not an AudioClass. The pointer is borrowed: with a
// temporary argument it is good only until the end of that statement, so a test that reads several
// fields keeps the data in a variable.
AudioClass* recordOf(const qel_refptr<ReferenceQelOB>& data)
{
    return dynamic_cast<AudioClass*>(data.get());
}

// Sound sources on classes of their own, and a listener at the origin that
// keeps every audio trigger it senses.
struct AudioSourcesTest : ::testing::Test, gametest::GameFixture {
    AudioSourcesTest()
    {
        listener = std::make_unique<sensetest::RecordingReceiver>(0, CVector3(0, 0, 0));
        listener->accepts = server->getAudioTriggerClass();
        // Set before the receiver is registered, so no begin can be missed. Each entry holds its
        // own reference, which keeps the trigger readable after its connection has ended.
        listener->onBegin = [this](QelGraph::TriggerConnection* c) { heard.emplace_back(c->getTrigger()); };
        server->getSenseManager()->addSenseReceiver(listener.get());
    }
    // Drops the held triggers first and then the receiver, both while the sense manager in the
    // fixture base still exists.
    ~AudioSourcesTest() override
    {
        heard.clear();
        listener.reset();
    }
    // Every call makes a class with exactly one module, so sources in the same test do not affect
    // one another. The lifetime source is compiled in only for modules derived from
    // TriggerEmitter; activators end their sound through deactivate.
    template <class M>
    M* build(const char16_t* name)
    {
        EntityClass* cls = makeClass(name);
        auto* m = new M(cls);
        m->setName(u"sound");
        // Emitted triggers live while sensed, so they go with the listener,
        // before the classes.
        if constexpr (std::is_base_of_v<TriggerEmitter, M>)
            m->setLifetimeSource(&endless);
        cls->registerModul(m);
        cls->compile();
        return m;
    }
    entitytest::TestEntity* placed(EntityModul* m, const CVector3& at)
    {
        entitytest::TestEntity* e = makePlacedEntity(m->getEntityClass(), at);
        e->create();
        e->setEntityState(esWorld);
        return e;
    }
    // Null when nothing was heard or the last trigger carries other data; the pointer lasts as
    // long as heard keeps that trigger.
    AudioClass* lastHeard() { return heard.empty() ? nullptr : dynamic_cast<AudioClass*>(heard.back()->getData()); }

    // A member and not a local, because the modules made by build() go on pointing at it for the
    // whole test.
    gametest::FixedValue<float> endless{0.0f};
    std::unique_ptr<sensetest::RecordingReceiver> listener;
    std::vector<qel_refptr<QelGraph::Trigger>> heard;
};

TEST_F(AudioSourcesTest, RecordsStartWithTheirInitialValuesAndKeepTheVolume)
{
    const AudioClass fresh(3.5);
    const NetSoundDescription& d = fresh.description;
    // Compared as one vector, so a failure prints all seven values at once, in this fixed field
    // order.
    EXPECT_EQ((std::vector<float>{d.min_gain, d.max_gain, d.reference_distance, d.rolloff_factor, d.maxdistance,
                                  d.pitch, d.volume}),
              (std::vector<float>{0, 1, 1, 1, 1000000, 1, 1}));
    EXPECT_EQ(fresh.modulation, 0);
    EXPECT_TRUE(fresh.soundFile.isEmpty());
    EXPECT_TRUE(fresh.soundText.isEmpty());
    EXPECT_FALSE(fresh.loop);
    EXPECT_FALSE(fresh.stream);
    EXPECT_DOUBLE_EQ(fresh.creationTime, 3.5);
    EXPECT_EQ(fresh.positionMode, 0);
    // With no entity of its own and no trigger to ask, the record has nobody to name.
    EXPECT_EQ(fresh.getEntity(nullptr), nullptr);

    // An emitter without sources reports the parameter block's defaults
    // (its own maximum distance, not the record's).
    auto* emitter = build<AudioEmitter>(u"Cricket");
    entitytest::TestEntity* cricket = placed(emitter, CVector3(1, 0, 0));
    // The creation time is taken from the game clock when the record is made, so the clock is set
    // before asking.
    server->setGameTime(12.0);
    qel_refptr<ReferenceQelOB> data = emitter->getTriggerData(cricket, CVector3());
    const AudioClass* plain = recordOf(data);
    ASSERT_NE(plain, nullptr);
    const NetSoundDescription& p = plain->description;
    EXPECT_EQ((std::vector<float>{p.min_gain, p.max_gain, p.reference_distance, p.rolloff_factor, p.maxdistance,
                                  p.pitch, p.volume}),
              (std::vector<float>{0, 1, 1, 1, 1e10f, 1, 1}));
    EXPECT_DOUBLE_EQ(plain->creationTime, 12.0);
    EXPECT_TRUE(plain->soundFile.isEmpty());

    // Every source set: its value lands in its field, the volume stays 1.
    gametest::FixedValue<float> minGain(0.2f), maxGain(0.8f), maxDistance(50), reference(3), rolloff(2), pitch(1.5f);
    gametest::FixedValue<int> modulation(5);
    gametest::FixedValue<bool> loop(true), stream(true);
    emitter->setMinGainSource(&minGain);
    emitter->setMaxGainSource(&maxGain);
    emitter->setMaxDistanceSource(&maxDistance);
    emitter->setReferenceDistanceSource(&reference);
    emitter->setRolloffSource(&rolloff);
    emitter->setPitchSource(&pitch);
    emitter->setModulationSource(&modulation);
    emitter->setBoolParamSource(&loop);
    emitter->setStreamSource(&stream);
    // This lets go of the first record, so plain and p must not be read from here on.
    data = emitter->getTriggerData(cricket, CVector3());
    const AudioClass* full = recordOf(data);
    const NetSoundDescription& f = full->description;
    EXPECT_EQ((std::vector<float>{f.min_gain, f.max_gain, f.reference_distance, f.rolloff_factor, f.maxdistance,
                                  f.pitch, f.volume}),
              (std::vector<float>{0.2f, 0.8f, 3, 2, 50, 1.5f, 1}));
    EXPECT_EQ(full->modulation, 5);
    EXPECT_TRUE(full->loop);
    EXPECT_TRUE(full->stream);
}

TEST_F(AudioSourcesTest, SoundFileListsAppendEveryPiece)
{
    struct Case {
        std::vector<const char16_t*> calls;
        std::vector<std::string> files;
    };
    // Each ";" ends one piece and starts the next, so there is one more piece than there are
    // separators: an empty text gives one empty name and a lone ";" gives two. A second append
    // adds to the list and does not replace it.
    const Case cases[] = {
        {{u"a;b"}, {"a", "b"}},
        {{u"a;b;"}, {"a", "b", ""}},
        {{u""}, {""}},
        {{u";"}, {"", ""}},
        {{u"wind.ogg"}, {"wind.ogg"}},
        {{u"a;b", u"c"}, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SoundFileList list;
        for (const char16_t* text : c.calls)
            list.append(CQelString(text, false));
        EXPECT_EQ(utf8(list.getFiles()), c.files) << toUtf8(CQelString(c.calls[0], false));
    }
}

TEST_F(AudioSourcesTest, StaticEmittersChooseEveryFileAlikeAndPrecacheTheirList)
{
    auto* emitter = build<AudioStaticEmitter>(u"Frog");
    entitytest::TestEntity* frog = placed(emitter, CVector3(1, 0, 0));
    EXPECT_TRUE(recordOf(emitter->getTriggerData(frog, CVector3()))->soundFile.isEmpty()) << "empty list";

    emitter->setSoundFiles(u"croak1.wav;croak2.wav;croak3.wav");
    // A fixed seed makes the counts repeatable. With 3000 draws from three files each should come
    // up about 1000 times, and the limits allow 60 either way; another random sequence could need
    // wider ones.
    qelSrand(7);
    std::map<std::string, int> counts;
    for (int i = 0; i < 3000; ++i)
        ++counts[toUtf8(recordOf(emitter->getTriggerData(frog, CVector3()))->soundFile)];
    ASSERT_EQ(counts.size(), 3u);
    for (const auto& [file, count] : counts) {
        EXPECT_GE(count, 940) << file;
        EXPECT_LE(count, 1060) << file;
    }

    // A trailing ";" adds an empty entry, chosen like the others; it is not
    // precached.
    emitter->setSoundFiles(u"croak4.wav;");
    qelSrand(7);
    int empty = 0;
    for (int i = 0; i < 500; ++i)
        empty += recordOf(emitter->getTriggerData(frog, CVector3()))->soundFile.isEmpty();
    // The new text was appended, so the list now has five entries, one of them empty. About 100 of
    // the 500 draws should be empty, which leaves 50 as a loose lower limit.
    EXPECT_GT(empty, 50);
    emitter->getEntityClass()->precache();
    EXPECT_EQ(utf8(net->precached),
              (std::vector<std::string>{"sound:croak1.wav", "sound:croak2.wav", "sound:croak3.wav", "sound:croak4.wav"}));
}

// A file name for each entity.
class NamedFile : public IValue<CQelString> {
public:
    // An entity without an entry gets an empty name; the parrot's expectation rests on this.
    CQelString getValue(Entity* entity) override
    {
        auto it = names.find(entity);
        return it == names.end() ? CQelString() : it->second;
    }
    std::map<Entity*, CQelString> names;
};

TEST_F(AudioSourcesTest, DynamicVariantsTakeTheirSourcesFile)
{
    auto* emitter = build<AudioDynamicEmitter>(u"Parrot");
    entitytest::TestEntity* parrot = placed(emitter, CVector3(1, 0, 0));
    EXPECT_TRUE(recordOf(emitter->getTriggerData(parrot, CVector3()))->soundFile.isEmpty()) << "no source";
    EXPECT_TRUE(net->precached.empty()) << "nothing to precache without a source";

    NamedFile file;
    emitter->setSoundFileSource(&file);
    entitytest::TestEntity* second = makePlacedEntity(emitter->getEntityClass(), CVector3(2, 0, 0));
    // The name has to be in place before create(), because that is when the entity's file is
    // precached. This is also why the entity is not made with placed(), which would call create()
    // at once.
    file.names[second] = u"hello.wav";
    second->create();
    EXPECT_EQ(utf8(net->precached), std::vector<std::string>{"sound:hello.wav"}) << "the created entity's file";
    EXPECT_EQ(toUtf8(recordOf(emitter->getTriggerData(second, CVector3()))->soundFile), "hello.wav");
    EXPECT_TRUE(recordOf(emitter->getTriggerData(parrot, CVector3()))->soundFile.isEmpty());

    auto* activator = build<AudioDynamicActivator>(u"Radio");
    activator->setSoundFileSource(&file);
    entitytest::TestEntity* radio = placed(activator, CVector3(3, 0, 0));
    file.names[radio] = u"news.ogg";
    // The name is read at this call, so changing the map later does not affect the sound already
    // on.
    activator->activate(radio);
    ASSERT_NE(lastHeard(), nullptr);
    EXPECT_EQ(toUtf8(lastHeard()->soundFile), "news.ogg") << "the file when switched on";
}

TEST_F(AudioSourcesTest, EmittersPlaceTheirSoundByThePositionMode)
{
    auto* emitter = build<AudioEmitter>(u"Bird");
    // Every case has to be heard at the origin, even one emitted from (7, 8, 9), which is about
    // 13.9 units away.
    gametest::FixedValue<float> loud(10.0f);
    emitter->setStrengthSource(&loud);
    gametest::FixedValue<CVector3> position(CVector3(7, 8, 9));
    emitter->setPositionSource(&position);
    gametest::FixedValue<Entity*> originSource(nullptr);
    emitter->setOriginSource(&originSource);
    entitytest::TestEntity* bird = placed(emitter, CVector3(1, 0, 0));
    entitytest::TestEntity* tree = placed(emitter, CVector3(0, 5, 0));
    EXPECT_EQ(emitter->getPositionMode(), 0) << "the emitters' default";

    const CVector3 atBird(1, 0, 0), atTree(0, 5, 0), atSource(7, 8, 9), none(0, 0, 0);
    struct Case {
        int mode;
        bool origin;
        CVector3 position;
        CVector3 offset;
    };
    // Modes 0 and 2 stand at the origin entity if there is one and otherwise at the emitter; mode
    // 3 stays at the emitter either way. Mode 1 stands at the source's position and clears the
    // offset. Mode 4 uses the origin entity, but without one it takes the source's position, as
    // mode -1 does.
    const Case cases[] = {
        {0, false, atBird, atSource}, {0, true, atTree, atSource},   {1, false, atSource, none},
        {1, true, atSource, none},    {2, false, atBird, atSource},  {2, true, atTree, atSource},
        {3, false, atBird, atSource}, {3, true, atBird, atSource},   {4, false, atSource, atSource},
        {4, true, atTree, atSource},  {-1, false, atSource, atSource},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.origin ? " with origin" : " without origin"));
        emitter->setPositionMode(c.mode);
        originSource.value = c.origin ? tree : nullptr;
        heard.clear();
        emitter->emitTrigger(bird);
        ASSERT_EQ(heard.size(), 1u);
        const AudioClass* record = lastHeard();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->positionMode, c.mode);
        gametest::expectNear(record->position, c.position);
        gametest::expectNear(record->offset, c.offset);
        gametest::expectNear(heard.back()->getPosition(), c.position);
        EXPECT_EQ(heard.back()->getEntity(), bird);
        // The trigger belongs to the emitting bird in every case, while the record prefers the
        // origin entity and asks the trigger for its entity only when none is set. In mode 3 the
        // two differ: the sound stands at the bird and names the tree.
        EXPECT_EQ(record->getEntity(heard.back().get()), c.origin ? tree : bird);
    }
}

TEST_F(AudioSourcesTest, ActivatorsFollowTheirEntityAtTheOffset)
{
    auto* activator = build<AudioStaticActivator>(u"Waterfall");
    activator->setSoundFiles(u"water.ogg");
    gametest::FixedValue<CVector3> offset(CVector3(0, 2, 0));
    activator->setPositionSource(&offset);
    entitytest::TestEntity* fall = placed(activator, CVector3(4, 0, 0));
    EXPECT_EQ(activator->getPositionMode(), 2) << "the activators' default";
    activator->activate(fall);
    ASSERT_EQ(heard.size(), 1u);
    const AudioClass* record = lastHeard();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->positionMode, 2);
    EXPECT_EQ(toUtf8(record->soundFile), "water.ogg");
    gametest::expectNear(record->offset, CVector3(0, 2, 0));
    {
        SCOPED_TRACE("the position source in every mode");
        // Unlike an emitter's record, this one keeps the raw source value and not the place of the
        // trigger, which is checked next.
        gametest::expectNear(record->position, CVector3(0, 2, 0));
    }
    {
        SCOPED_TRACE("the trigger stands at the entity");
        gametest::expectNear(heard.back()->getPosition(), CVector3(4, 0, 0));
    }
    EXPECT_EQ(record->getEntity(heard.back().get()), fall);
    EXPECT_EQ(toUtf8(activator->getClassName()), "EntityModul");

    // The mode goes into the record when the sound is switched on, so it takes an off and on again
    // for the change to be seen.
    activator->setPositionMode(1);
    activator->deactivate(fall);
    activator->activate(fall);
    {
        SCOPED_TRACE("no offset in mode 1");
        gametest::expectNear(lastHeard()->offset, CVector3(0, 0, 0));
    }
    gametest::expectNear(lastHeard()->position, CVector3(0, 2, 0));
}

TEST_F(AudioSourcesTest, AnEntityWithItsSoundOnStillGoes)
{
    auto* activator = build<AudioActivator>(u"Campfire");
    entitytest::TestEntity* fire = placed(activator, CVector3(1, 0, 0));
    activator->activate(fire);
    ASSERT_EQ(listener->begins, 1);
    QelGraph::Trigger* trigger = activator->getTrigger(fire);
    ASSERT_NE(trigger, nullptr);
    // Holding the record separately lets it be asked for its entity after the trigger has been
    // removed.
    const qel_refptr<AudioClass> record(dynamic_cast<AudioClass*>(trigger->getData()));
    // Once the fixture lets go, the world's reference is the last one: the
    // record must not hold another through the trigger the entity holds.
    entities.clear();
    // Leaving the world gives up the last reference, so fire must not be used after this line.
    fire->setEntityState(esNone);
    EXPECT_EQ(listener->ends, 1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard.back()->isRemoved());
    EXPECT_EQ(record->getEntity(heard.back().get()), nullptr) << "gone with its entity";
}

} // namespace
