// The other leaf objects of the tree: the camera's screen projection and
// record, the sound's orders and record, the text's record and parser.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/SoundEngine.h"
#include "canvas/RecordingCanvas.h"
#include "engine/Engine3D.h"
#include "io/MemoryStream.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Camera.h"
#include "scenegraph/Group.h"
#include "scenegraph/Light.h"
#include "scenegraph/Sound.h"
#include "scenegraph/Text.h"
#include "scenegraph/World.h"
#include "text/TextConvert.h"

namespace {

// Member order matters: the world is built from the engine pointer and the canvas address, so both
// stand before it. Destruction runs in reverse, so the world goes first and the canvas last.
struct LeafWorld {
    LeafWorld() : engine(new C3DEngine(nullptr)), world(nullptr, 0, engine.get(), nullptr, nullptr, &canvas) {}
    testsupport::RecordingCanvas canvas{800, 600};
    qel_refptr<C3DEngine> engine;
    CWorld world;
};

// The caller owns the returned stream. The tests hold it in a unique_ptr declared after the
// written stream, so the reader is destroyed before the buffer it was made from.
CMemoryStream* reader(CMemoryStream& written)
{
    return new CMemoryStream(written.getData(), written.getSize(), false);
}

} // namespace

TEST(CameraProjection, LineOfSightLandsInTheMiddleAndOffsetsKeepTheirSide)
{
    LeafWorld w;
    CCamera* camera = w.world.getDefaultCamera();
    CVector3 out;
    // The canvas is 800 by 600, so its middle is (400, 300). The point ten units ahead on the z
    // axis has no sideways offset and lands exactly there.
    camera->projectToScreen(CVector3(0, 0, 10), out);
    EXPECT_FLOAT_EQ(out.x, 400.0f);
    EXPECT_FLOAT_EQ(out.y, 300.0f);
    EXPECT_FLOAT_EQ(out.z, 10.0f); // the depth in view space

    camera->projectToScreen(CVector3(1, 1, 10), out);
    EXPECT_GT(out.x, 400.0f); // right of the middle
    EXPECT_LT(out.y, 300.0f); // above it, y counted from the top

    // The camera moves but keeps its rotation. The next point shares its x and y and differs only
    // in z, so it stays in the middle with depth -20 - 4 = -24. A point behind the camera thus
    // keeps its negative depth.
    camera->setPosition(CVector3(2, 3, 4));
    camera->projectToScreen(CVector3(2, 3, -20), out);
    EXPECT_NEAR(out.x, 400.0f, 1e-3f);
    EXPECT_NEAR(out.y, 300.0f, 1e-3f);
    EXPECT_FLOAT_EQ(out.z, -24.0f);

    // A point in the camera's plane does not divide by zero.
    camera->projectToScreen(CVector3(5, 3, 4), out);
    // The point has the camera's z of 4, so its depth is 0 while its x offset is 3. The test asks
    // only for a finite result and fixes no particular coordinate.
    EXPECT_TRUE(std::isfinite(out.x));
}

TEST(CameraRecord, RoundTripAndShortRecords)
{
    LeafWorld w;
    CCamera source(nullptr, &w.world);
    source.setName(CQelString(u"Cam"));
    source.setPosition(CVector3(1, 2, 3));
    source.setRotation(CVector3(10, 20, 0));
    source.setFieldOfView(75);
    source.setFarPlane(1024);
    source.UrCode = SCode(77);
    // Each version is written and read back under the same number, so the writer and the reader
    // must agree on both layouts.
    for (int version : {12, 18}) {
        CMemoryStream out;
        source.write(&out, 0, version);
        std::unique_ptr<CMemoryStream> in(reader(out));
        CCamera copy(nullptr, &w.world);
        ASSERT_EQ(copy.read(in.get(), 0, version), kSceneReadOk) << version;
        // Reaching the end shows that the reader took exactly the bytes the writer made. A byte
        // left over would shift whatever follows the record in a longer stream.
        EXPECT_TRUE(in->eof());
        EXPECT_EQ(copy.getName(), CQelString(u"Cam"));
        EXPECT_EQ(copy.getPosition(), CVector3(1, 2, 3));
        EXPECT_EQ(copy.getRotation(), CVector3(10, 20, 0));
        EXPECT_EQ(copy.getFieldOfView(), 75.0f);
        // The source never sets its near plane, so 1/64 is the value a camera starts with.
        EXPECT_EQ(copy.getNearPlane(), 0.015625f);
        EXPECT_EQ(copy.getFarPlane(), 1024.0f);
        EXPECT_EQ(copy.UrCode, SCode(77));

        // Cutting three bytes leaves the front of the record intact and its end incomplete. The
        // read must fail, but the test leaves open which error it reports.
        std::vector<uint8_t> part(out.getData(), out.getData() + out.getSize() - 3);
        CMemoryStream cut(part.data(), static_cast<int>(part.size()), false);
        CCamera damaged(nullptr, &w.world);
        EXPECT_NE(damaged.read(&cut, 0, version), kSceneReadOk);
    }
}

namespace {

// It always reports silence and the zero position. Volume, pitch and reference distance still come
// from CChannel, so the tests can read what an order wrote without any playback.
class QuietChannel : public CChannel {
public:
    explicit QuietChannel(CEngineSound* sound) : CChannel(sound) {}
    bool isPlaying() override { return false; }
    CVector3 getPosition() override { return CVector3(); }
};

// An engine sound whose channels keep their values and which notes stops
// and rewinds.
class NotingSound : public CEngineSound {
public:
    CChannel* createChannel() override { return new QuietChannel(this); }
    void stopChannel(int number) override { log.push_back("stop " + std::to_string(number)); }
    void setChannelOffset(int number, double seconds) override
    {
        // std::to_string prints a double with six decimals, so a rewind to 0.0 on channel 0 is
        // noted as "offset 0 0.000000". Expected strings must use that form.
        log.push_back("offset " + std::to_string(number) + " " + std::to_string(seconds));
    }
    std::vector<std::string> log;
};

// A sound whose order track holds the orders at 0.5, 1.5, ... seconds.
struct OrderedSound {
    explicit OrderedSound(CWorld* world, std::vector<int32_t> orders) : sound(nullptr, world)
    {
        channel = engineSound.addChannel(-1);
        // The sound needs both the engine sound and the channel number before any step, because
        // the orders are checked through that channel and that log.
        sound.setEngineSound(&engineSound, channel);
        CAnimation* a = sound.orders().createAnimation(10.0, 0, 0, 0, 0, true);
        qel_refptr<CAnimationDataPoints> points = new CAnimationDataPoints();
        for (size_t i = 0; i < orders.size(); ++i) {
            // The static_cast is unchecked. It relies on the order track's createPoint() making
            // CAniOrderPoint objects and on addPoint() handing back the point it was given.
            auto* p = static_cast<CAniOrderPoint*>(points->addPoint(sound.orders().createPoint()));
            p->Time = 0.5 + static_cast<double>(i);
            p->Order = orders[i];
        }
        a->Data = points.get();
    }
    // Sends one message straight to the sound, bypassing the world and its groups. With code 0 the
    // time is a step added to the track's position, so successive calls accumulate.
    void step(int32_t code, double dt)
    {
        SAnimationMessage m;
        m.code = code;
        m.time = dt;
        sound.handleAnimationMessage(m);
    }
    // Declared before the sound, which is given its address, so it is destroyed after the sound.
    NotingSound engineSound;
    int channel = -1;
    CSound sound;
};

} // namespace

TEST(SoundOrders, ParameterOrdersSetHalfAndRewindStopOrderStopsAndRewinds)
{
    LeafWorld w;
    // A recognisable world time: the start time read after the first order must be this 42, not
    // the track's own time.
    w.world.setWorldTime(42.0);
    OrderedSound s(&w.world, {1, 2, 3, 5, 0});
    CChannel* channel = s.engineSound.findChannel(s.channel);
    ASSERT_NE(channel, nullptr);

    // The track moves from 0 to 1, then to 3, then to 5. Each step runs the orders whose times lie
    // in the stretch it covers, so one step can run several.
    s.step(0, 1.0); // passes the order at 0.5
    EXPECT_EQ(channel->getVolume(), 0.5f);
    EXPECT_EQ(channel->getPitch(), 1.0f);
    EXPECT_EQ(s.sound.getStartTime(), 42.0);
    s.step(0, 2.0); // 1.5 and 2.5
    EXPECT_EQ(channel->getPitch(), 0.5f);
    EXPECT_EQ(channel->getReferenceDistance(), 0.5f);
    s.step(0, 2.0); // 3.5 (stop) and 4.5 (order 0: nothing)
    const std::string offset = "offset " + std::to_string(s.channel) + " 0.000000";
    // Orders 1, 2 and 3 each leave one rewind, order 5 leaves a stop followed by a rewind, and
    // order 0 leaves nothing. That makes five entries, and their sequence is part of the check.
    EXPECT_EQ(s.engineSound.log, (std::vector<std::string>{offset, offset, offset, "stop 0", offset}));
}

TEST(SoundOrders, OnlyThePlainTimeStepActs)
{
    LeafWorld w;
    OrderedSound s(&w.world, {5});
    s.step(1, 1.0); // an absolute time: the order track moves, nothing is done
    EXPECT_TRUE(s.engineSound.log.empty());
    // A start time of -1 marks a sound on which no order has acted yet.
    EXPECT_EQ(s.sound.getStartTime(), -1.0);
    s.sound.stop(); // the direct action does not rewind
    EXPECT_EQ(s.engineSound.log, (std::vector<std::string>{"stop 0"}));
}

TEST(SoundRecord, RoundTripKeepsValuesCodeAndNameAndWorldListFollowsLifetime)
{
    LeafWorld w;
    // Allocated by hand so that the test can end its life before that of the copy and watch the
    // world's sound list shrink.
    auto* source = new CSound(nullptr, &w.world);
    EXPECT_EQ(w.world.soundList().size(), 1u);
    for (int i = 0; i < 9; ++i) {
        // The nine values run from 0.5 to 8.5. All differ, so two swapped slots would show, and
        // all are exact in a float, so plain equality works after the round trip.
        source->value(i).setValue(static_cast<float>(i) + 0.5f);
        source->value(i).setBaseValue(static_cast<float>(i) + 0.5f);
    }
    source->position().setComponents(1, 2, 3);
    source->setSoundCode(SCode(0x1234));
    source->setName(CQelString(u"Bell"));
    CMemoryStream out;
    source->write(&out, 0, 18);

    std::unique_ptr<CMemoryStream> in(reader(out));
    CSound copy(nullptr, &w.world);
    ASSERT_EQ(copy.read(in.get(), 0, 18), kSceneReadOk);
    EXPECT_TRUE(in->eof());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(copy.value(i).getValue(), static_cast<float>(i) + 0.5f);
    EXPECT_EQ(copy.position().getValue(), CVector3(1, 2, 3));
    // The source never sets a direction, so this is the default one.
    EXPECT_EQ(copy.direction().getValue(), CVector3(0, 0, 1));
    EXPECT_EQ(copy.getSoundCode(), SCode(0x1234));
    EXPECT_EQ(copy.getName(), CQelString(u"Bell"));
    delete source;
    EXPECT_EQ(w.world.soundList().size(), 1u);
    // The list held both sounds until the delete. Checking the pointer as well as the count proves
    // that the right entry was removed.
    EXPECT_EQ(w.world.soundList()[0], &copy);
}

TEST(TextRecord, BodyIsWindows1252AndTheOldNameFormIsBounded)
{
    LeafWorld w;
    CText text(nullptr, &w.world);
    text.setName(CQelString(u"Info"));
    // In Windows-1252 the e acute is byte E9 and the euro sign byte 80. The snowman has no place
    // in that code page and is written as a question mark, so it cannot be recovered on reading.
    text.setBody(CQelString(u"Caf\u00e9=\u20ac5\r\nSnow=\u2603"));
    CMemoryStream out;
    text.write(&out, 0, 18);
    // The body's bytes close the record: int32 length and the code page bytes.
    const std::string body = "Caf\xe9=\x80" "5\r\nSnow=?";
    // This must hold before the next check, which counts back from the end of the buffer and would
    // otherwise start in front of it.
    ASSERT_GE(out.getSize(), static_cast<int>(body.size()) + 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.getData()) + out.getSize() - body.size(), body.size()),
              body);

    std::unique_ptr<CMemoryStream> in(reader(out));
    CText copy(nullptr, &w.world);
    ASSERT_EQ(copy.read(in.get(), 0, 18), kSceneReadOk);
    EXPECT_EQ(copy.getName(), CQelString(u"Info"));
    // There is no call to parse() here: after a successful read the properties can be looked up at
    // once.
    EXPECT_EQ(copy.getProperty(CQelString(u"Caf\u00e9")), CQelString(u"\u20ac5"));
    EXPECT_EQ(copy.getProperty(CQelString(u"Snow")), CQelString(u"?"));

    // Version 2: code (8 bytes), flags, a name byte larger than its field,
    // 50 bytes of field, then the body.
    std::string old(8, '\0');
    // The length is given explicitly because the text contains zero bytes. Built from the bare
    // literal, the string would end after the first byte.
    old += std::string("\x07\0\0\0", 4);
    // The name byte claims 255 characters while the field holds 50. The reader must limit the name
    // to 50 and still step over the whole field, or the body length would be read from the wrong
    // place.
    old += '\xff';
    old += std::string(50, 'N');
    old += std::string("\x03\0\0\0", 4) + "a=b";
    CMemoryStream oldIn(old.data(), static_cast<int>(old.size()), false);
    CText oldText(nullptr, &w.world);
    ASSERT_EQ(oldText.read(&oldIn, 0, 2), kSceneReadOk);
    EXPECT_EQ(oldText.getName().length(), 50);
    EXPECT_EQ(oldText.getFlags(), 7u);
    EXPECT_EQ(oldText.getProperty(CQelString(u"a")), CQelString(u"b"));

    // A body length beyond the record is refused before anything is read.
    std::string bad(8, '\0');
    // The 51 zeros are a name byte of 0 and its 50-byte field. The body length that follows is
    // 0x7fffffff, yet only one byte comes after it.
    bad += std::string("\0\0\0\0", 4) + std::string(51, '\0') + std::string("\xff\xff\xff\x7f", 4) + "x";
    CMemoryStream badIn(bad.data(), static_cast<int>(bad.size()), false);
    CText badText(nullptr, &w.world);
    EXPECT_EQ(badText.read(&badIn, 0, 2), kSceneReadBadValue);
}

TEST(TextParse, LinesSeparatorsCommentsAndSections)
{
    CText text(nullptr, nullptr);
    // The cases fix these rules: comment, section and separator-less lines give no entry; leading
    // spaces go but spaces around the separator stay; "=" wins over an earlier ":", so "a:b=c" has
    // the key "a:b"; a lone carriage return ends a line; and a repeated key keeps its last value.
    struct Case {
        const char16_t* body;
        std::vector<std::pair<std::u16string, std::u16string>> entries;
    } cases[] = {
        {u"a=1\r\nb:2\n;c=3\n[x]\nd\n", {{u"a", u"1"}, {u"b", u"2"}}},
        {u"k = v", {{u"k ", u" v"}}},
        {u"   x=1\rx=2", {{u"x", u"2"}}},
        {u"a:b=c", {{u"a:b", u"c"}}},
        {u"", {}},
    };
    // One text object serves every case, so parse() must drop the entries of the body before. The
    // final empty body, which expects a count of 0, depends on this.
    for (const Case& c : cases) {
        text.setBody(CQelString(c.body));
        text.parse();
        EXPECT_EQ(text.getPropertyCount(), static_cast<int>(c.entries.size())) << toUtf8(CQelString(c.body));
        for (const auto& [key, value] : c.entries) {
            CQelString k, v;
            k.assign(key.c_str(), static_cast<int>(key.size()));
            v.assign(value.c_str(), static_cast<int>(value.size()));
            EXPECT_EQ(text.getProperty(k), v);
        }
    }
}

// Cameras, lights, sounds and texts keep the scene objects' type code, stored
// as 2E 1F 9F 07 69 FD EB 46 95 EB FB 1D F7 1E 42 F4.
TEST(LeafObjects, ShareTheSceneObjectTypeCode)
{
    LeafWorld w;
    CCamera camera(nullptr, &w.world);
    CLight light(nullptr, &w.world);
    CSound sound(nullptr, &w.world);
    CText text(nullptr, &w.world);
    const uint8_t expected[16] = {0x2e, 0x1f, 0x9f, 0x07, 0x69, 0xfd, 0xeb, 0x46,
                                  0x95, 0xeb, 0xfb, 0x1d, 0xf7, 0x1e, 0x42, 0xf4};
    // The casts give the list a single element type, since the four classes differ.
    for (CQelOB* object : {static_cast<CQelOB*>(&camera), static_cast<CQelOB*>(&light),
                           static_cast<CQelOB*>(&sound), static_cast<CQelOB*>(&text)}) {
        uint8_t raw[16];
        object->GetTypeCode().toBytes(raw);
        EXPECT_EQ(0, std::memcmp(raw, expected, 16));
    }
}

// A group makes lights and texts as queued children of its own world; the
// text starts as "UK" with an empty body.
TEST(LeafObjects, GroupsCreateLightsAndTexts)
{
    LeafWorld w;
    CGroup* group = new CGroup(nullptr, &w.world);
    CGroup* inner = new CGroup(nullptr, &w.world);
    // The new children must report the inner group as their parent, not the outer one it hangs
    // under.
    inner->setGroup(group);
    CLight* light = inner->createLight();
    CText* text = inner->createText();
    ASSERT_EQ(inner->getChildCount(), 2);
    EXPECT_EQ(inner->getChild(0), light);
    EXPECT_EQ(inner->getChild(1), text);
    for (C3DObject* o : {static_cast<C3DObject*>(light), static_cast<C3DObject*>(text)}) {
        EXPECT_EQ(o->getParentGroup(), inner);
        EXPECT_EQ(o->getWorld(), &w.world);
        EXPECT_TRUE(o->isQueued());
    }
    EXPECT_NE(light->getRenderLight(), nullptr);
    EXPECT_EQ(text->getName(), CQelString(u"UK"));
    EXPECT_TRUE(text->getBody().isEmpty());
    text->setBody(CQelString(u"FindGround=1"));
    text->parse();
    EXPECT_EQ(text->getProperty(CQelString(u"FindGround")), CQelString(u"1"));
    delete group;
}

// Destroying a group's update list leaves every queued object it held
// unlinked, with state 0 and no owner, also one that is no child of the
// group and outlives it.
TEST(LeafObjects, DestroyedUpdateListReleasesItsObjects)
{
    LeafWorld w;
    CGroup* group = new CGroup(nullptr, &w.world);
    CText* first = group->createText();
    // Queued between two created texts, the survivor gets a neighbour on both sides, so clearing
    // both of its links is tested.
    auto survivor = std::make_unique<CText>(group, &w.world);
    survivor->markChanged();
    CText* last = group->createText();
    ASSERT_EQ(group->getUpdateQueue().count, 3);
    EXPECT_EQ(survivor->getPreviousQueued(), first);
    EXPECT_EQ(survivor->getNextQueued(), last);
    // The survivor's neighbours and its queue's owner go away here. Any link left in it would
    // point at freed memory.
    delete group;
    EXPECT_FALSE(survivor->isQueued());
    EXPECT_EQ(survivor->getPendingPasses(), 0);
    EXPECT_EQ(survivor->getQueueOwner(), nullptr);
    EXPECT_EQ(survivor->getNextQueued(), nullptr);
    EXPECT_EQ(survivor->getPreviousQueued(), nullptr);
}
