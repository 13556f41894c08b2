// Input demos: the demo file's classes and keys, the manager's states and
// its checks of what it reads, and a run recorded through the demo input
// wrappers and played back frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <utility>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "demo/DemoInput.h"
#include "demo/GameDemo.h"
#include "io/BinaryDocument.h"
#include "io/ClassRegistry.h"
#include "io/ObjectFile.h"
#include "platform/HeadlessPlatform.h"
#include "settings/EngineData.h"
#include "support/SpaceRun.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

namespace {

// Feeds input into the demo classes, saves it to a file in a temporary folder and checks what
// comes back, either by loading the file as objects, by opening it as a plain document, or by
// playing it. A CGameDemoManager holds the state and hands out the receivers that take events
// while it records; stopRecording writes the file and startPlayback reads it. CDemoInput wraps a
// keyboard and a mouse, and its beginFrame has to run before each frame's reads, both when
// recording and when playing. Some tests edit the saved document between writing and reading, to
// get files the manager would not write itself.
class GameDemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the folder's name, so tests running side by side do not share
        // files. With seed 0, MissingKeysReadTheirDefaults gets
        // "orb-demo-0-MissingKeysReadTheirDefaults".
        m_folder = std::filesystem::temp_directory_path() /
                   ("orb-demo-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    // GoogleTest also calls this after a failed ASSERT in the test body, so a test that stops
    // early leaves no folder behind.
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    CQelString path(const char* name) const { return fromUtf8((m_folder / name).string()); }

    // A failed load is noted with EXPECT, because ASSERT needs a function that returns void. The
    // test goes on after a failure, so callers check the result for null before they use it.
    qel_refptr<CGameDemo> load(const CQelString& file)
    {
        CQelOB* loaded = nullptr;
        EXPECT_EQ(loadObjectFromBinaryFile(file, nullptr, &loaded), 0);
        return heldLoadedObject<CGameDemo>(loaded);
    }

    std::filesystem::path m_folder;
};

TEST_F(GameDemoTest, ClassesAreRegisteredUnderTheirCodes)
{
    // The entries of a saved demo carry such a number as their "qelreserved_typecode". Changing
    // one here and in the class would leave demos already saved with a code that no longer
    // matches.
    const std::pair<int, const char16_t*> classes[] = {{113000, u"CGameDemo"},
                                                       {113001, u"CGameEvent"},
                                                       {113002, u"CGameMouseEvent"},
                                                       {113003, u"CGameKeyEvent"},
                                                       {113004, u"CGameDesktopEvent"}};
    for (const auto& [code, name] : classes) {
        CQelOB* made = CRTTIManager::getInstance()->createObject(SCode(code), nullptr);
        ASSERT_NE(made, nullptr) << code;
        EXPECT_EQ(made->getClassName(), CQelString(name));
        EXPECT_TRUE(made->GetTypeCode() == SCode(code));
        // The registry answers a bare CQelOB pointer; the cast reaches its counted base, so that
        // the reference can release the object at the end of each turn.
        qel_refptr<ReferenceQelOB> hold(dynamic_cast<ReferenceQelOB*>(made));
    }
}

TEST_F(GameDemoTest, EmptyDemoStoresACountOfZeroAndReadsBackEmpty)
{
    qel_refptr<CGameDemoManager> manager(new CGameDemoManager());
    manager->startRecording(path("empty.demo"));
    EXPECT_EQ(manager->getState(), CGameDemoManager::StateRecording);
    EXPECT_EQ(manager->stopRecording(), 0);
    EXPECT_EQ(manager->getState(), CGameDemoManager::StateIdle);
    // The manager lets go of its demo when the recording ends; from here on the events are read
    // from the file.
    EXPECT_EQ(manager->getDemo(), nullptr);

    qel_refptr<CXQelDocument> document(new CXQelDocument());
    ASSERT_EQ(document->loadFromFile(path("empty.demo")), 0);
    CXNode* events = document->getRoot()->getNodeByName(CQelString(u"Events"));
    ASSERT_NE(events, nullptr);
    // The fallback of -1 tells a missing count from a stored 0, which loading the demo as an
    // object could not show.
    EXPECT_EQ(events->getPropInt(CQelString(u"qelreserved_count"), -1), 0);

    EXPECT_EQ(manager->startPlayback(path("empty.demo")), 0);
    // An empty demo still gives a demo object, whereas a refused file leaves getDemo null.
    ASSERT_NE(manager->getDemo(), nullptr);
    EXPECT_EQ(manager->getDemo()->getEvents().getCount(), 0);
    manager->stopPlayback();
    EXPECT_EQ(manager->getState(), CGameDemoManager::StateIdle);
}

TEST_F(GameDemoTest, ReceiversStampTheirNamesInRecordingOrder)
{
    qel_refptr<CGameDemoManager> manager(new CGameDemoManager());
    CGameEventReceiver* a = manager->createReceiver(CQelString(u"A"), 1, nullptr);
    CGameEventReceiver* b = manager->createReceiver(CQelString(u"B"), 2, nullptr);
    // Asking for a known name answers the existing receiver and ignores the new id: 9 is dropped
    // and the id stays 1.
    EXPECT_EQ(manager->createReceiver(CQelString(u"A"), 9, nullptr), a); // the first one stays
    EXPECT_EQ(a->getId(), 1);

    a->recordEvent(new CGameKeyEvent()); // not recording: dropped
    manager->startRecording(path("ab.demo"));
    qel_refptr<CGameKeyEvent> key(new CGameKeyEvent());
    key->m_virtualKey = 'W';
    key->m_key = 'w';
    key->m_info = 8;
    key->m_type = CGameKeyEvent::kPressed;
    // The event's m_receiver is left unset here; recordEvent fills in the receiver's name, which
    // is read back as "A" below.
    a->recordEvent(key.get());
    qel_refptr<CGameMouseEvent> mouse(new CGameMouseEvent());
    // A negative position and a fraction show that sign and decimals survive the file; 0.5 has an
    // exact float value.
    mouse->m_realMouseX = -7;
    mouse->m_amount = 0.5f;
    b->recordEvent(mouse.get());
    ASSERT_EQ(manager->stopRecording(), 0);

    qel_refptr<CGameDemo> demo = load(path("ab.demo"));
    ASSERT_NE(demo, nullptr);
    // Two and not three: the key event given to the receiver before startRecording is not in the
    // file.
    ASSERT_EQ(demo->getEvents().getCount(), 2);
    auto* readKey = dynamic_cast<CGameKeyEvent*>(demo->getEvents().get(0));
    auto* readMouse = dynamic_cast<CGameMouseEvent*>(demo->getEvents().get(1));
    ASSERT_TRUE(readKey && readMouse);
    EXPECT_EQ(readKey->m_receiver, CQelString(u"A"));
    EXPECT_EQ(readMouse->m_receiver, CQelString(u"B"));
    EXPECT_EQ(readKey->m_virtualKey, 'W');
    EXPECT_EQ(readKey->m_key, 'w');
    EXPECT_EQ(readKey->m_info, 8);
    EXPECT_EQ(readKey->m_type, CGameKeyEvent::kPressed);
    EXPECT_EQ(readMouse->m_realMouseX, -7);
    EXPECT_FLOAT_EQ(readMouse->m_amount, 0.5f);
}

TEST_F(GameDemoTest, MissingKeysReadTheirDefaults)
{
    qel_refptr<CGameDemoManager> manager(new CGameDemoManager());
    manager->startRecording(path("key.demo"));
    qel_refptr<CGameKeyEvent> key(new CGameKeyEvent());
    // Both values differ from 0, so a 0 read back can only be the default, and the 3 shows that
    // the keys left in place are still read.
    key->m_virtualKey = 65;
    key->m_info = 3;
    manager->createReceiver(CQelString(u"K"), 0, nullptr)->recordEvent(key.get());
    ASSERT_EQ(manager->stopRecording(), 0);

    qel_refptr<CXQelDocument> document(new CXQelDocument());
    ASSERT_EQ(document->loadFromFile(path("key.demo")), 0);
    CXNode* events = document->getRoot()->getNodeByName(CQelString(u"Events"));
    ASSERT_TRUE(events && events->getChildCount() == 1);
    // Takes one key out of the stored event, then saves over the same file, so the loader meets an
    // event that lacks it.
    events->getChild(0)->removeProperty(CQelString(u"VirtualKey"));
    ASSERT_EQ(document->saveToFile(path("key.demo")), 0);

    qel_refptr<CGameDemo> demo = load(path("key.demo"));
    ASSERT_TRUE(demo && demo->getEvents().getCount() == 1);
    auto* read = dynamic_cast<CGameKeyEvent*>(demo->getEvents().get(0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_virtualKey, 0);
    EXPECT_EQ(read->m_info, 3);
}

TEST_F(GameDemoTest, PlaybackRefusesFilesThatAreNoDemo)
{
    // A well-formed object file of another class: it loads, but its root is no demo, which has an
    // error code of its own.
    qel_refptr<CEngineData> settings(new CEngineData());
    ASSERT_EQ(saveObjectToBinaryFile(path("config.cfg"), settings.get()), 0);
    qel_refptr<CGameDemoManager> manager(new CGameDemoManager());
    EXPECT_EQ(manager->startPlayback(path("config.cfg")), CGameDemoManager::kNotADemo);
    // The state is StatePlaying even though the file was refused. Whether there is anything to
    // play shows in the returned code or in getDemo, not in the state.
    EXPECT_EQ(manager->getState(), CGameDemoManager::StatePlaying);
    EXPECT_EQ(manager->getDemo(), nullptr);

    // A list entry of another class.
    qel_refptr<CGameDemo> demo(new CGameDemo());
    // One entry is needed so that the document has a child whose class can be changed.
    demo->getEvents().pushBack(new CGameKeyEvent());
    ASSERT_EQ(saveObjectToBinaryFile(path("mixed.demo"), demo.get()), 0);
    qel_refptr<CXQelDocument> document(new CXQelDocument());
    ASSERT_EQ(document->loadFromFile(path("mixed.demo")), 0);
    CXNode* entry = document->getRoot()->getNodeByName(CQelString(u"Events"))->getChild(0);
    // Only the type code changes; the entry keeps the data of a key event, so the refusal rests on
    // the class alone.
    entry->setPropCode(CQelString(u"qelreserved_typecode"), settings->GetTypeCode());
    ASSERT_EQ(document->saveToFile(path("mixed.demo")), 0);
    // Started again without a stopPlayback in between. Any code but 0 will do here, as the kind of
    // failure is not fixed.
    EXPECT_NE(manager->startPlayback(path("mixed.demo")), 0);
    EXPECT_EQ(manager->getDemo(), nullptr);

    EXPECT_NE(manager->startPlayback(path("missing.demo")), 0);
    EXPECT_EQ(manager->getDemo(), nullptr);
}

// A player that moves by the keys held and turns by the mouse motion of
// each fixed 0.04 s step, the way the game layer reads its devices.
struct Walker {
    // The yaw is in radians; at 0 the walker faces along +z, with +x to its side.
    float x = 0.0f, z = 0.0f, yaw = 0.0f;
    std::vector<int> pressed;
    // The result depends on the devices' answers alone and on no clock, so equal input gives equal
    // positions. Each step builds on the one before, so one lost or late event shifts the
    // positions after it.
    void step(CQelKeyboard* keys, CQelMouse* mouse)
    {
        // Releases are popped too, to empty the queue, but only presses are listed; which keys are
        // held is asked separately through isKeyDown.
        while (keys->hasEvents()) {
            const TKeyEvent event = keys->popEvent();
            if (event.isPressed())
                pressed.push_back(event.key);
        }
        while (mouse->hasEvents())
            pressed.push_back(1000 + mouse->popEvent());
        // The 1000 added above keeps mouse events apart from key codes in the one list, where 'W'
        // is 87.
        mouse->setSpeed(0.5f);
        yaw += mouse->getMovement().x * 0.01f;
        // W and S held together cancel out to 0.
        const float forward = (keys->isKeyDown('W') ? 1.0f : 0.0f) - (keys->isKeyDown('S') ? 1.0f : 0.0f);
        const float side = mouse->isButtonDown(0) ? 1.0f : 0.0f;
        // One step is 0.04 s at 5 units a second, so 0.2 units: at yaw 0, W alone adds 0.2 to z
        // and the left button alone adds 0.2 to x.
        x += 0.04f * 5.0f * (forward * std::sin(yaw) + side * std::cos(yaw));
        z += 0.04f * 5.0f * (forward * std::cos(yaw) - side * std::sin(yaw));
    }
};

TEST_F(GameDemoTest, PlayedBackRunReachesTheRecordedPositions)
{
    const auto press = [](int key, bool down) {
        TKeyEvent event;
        event.key = key;
        // Adding 32 turns an ASCII capital into its small letter: 'W' is 87 and gives 119, 'w'.
        // This holds for the letters A to Z only.
        event.character = static_cast<char16_t>(key + 32);
        event.flags = down ? TKeyEvent::FlagPressed : 0;
        return event;
    };
    std::vector<std::pair<float, float>> recorded;
    std::vector<int> recordedPresses;
    {
        // The devices, manager and wrappers of the recording end with this block, so the playback
        // below gets its input from the file alone.
        CHeadlessComputer computer;
        auto* keyboard = static_cast<CHeadlessKeyboard*>(computer.getKeyboard(0));
        auto* mouse = static_cast<CHeadlessMouse*>(computer.getMouse(0));
        qel_refptr<CGameDemoManager> manager(new CGameDemoManager());
        manager->startRecording(path("walk.demo"));
        CDemoInput input(manager.get(), keyboard, mouse);
        Walker walker;
        for (int frame = 0; frame < 60; ++frame) {
            // W is held in frames 2 to 39, the left button in frames 20 to 29, and S from frame 40
            // on. S is not released, which the last check of the test relies on.
            if (frame == 2)
                keyboard->take(press('W', true));
            if (frame == 20)
                mouse->take(QelMouseEvent::LeftDown);
            if (frame == 30)
                mouse->take(QelMouseEvent::LeftUp);
            if (frame == 40) {
                keyboard->take(press('W', false));
                keyboard->take(press('S', true));
            }
            // The pointer runs up and jumps back, so the yaw turns both ways: frame 5 gives 15 and
            // frame 6 gives 18 % 17 = 1, a movement of -14.
            mouse->moveTo(static_cast<float>(frame * 3 % 17), 0.0f);
            ASSERT_TRUE(input.beginFrame());
            walker.step(input.getKeyboard(), input.getMouse());
            recorded.emplace_back(walker.x, walker.z);
        }
        recordedPresses = walker.pressed;
        ASSERT_EQ(manager->stopRecording(), 0);
        // Guards the comparison below: a walker that stood still would match any playback in which
        // nothing arrives.
        ASSERT_NE(recorded.back(), recorded.front());
    }

    CHeadlessComputer computer;
    auto* keyboard = static_cast<CHeadlessKeyboard*>(computer.getKeyboard(0));
    auto* mouse = static_cast<CHeadlessMouse*>(computer.getMouse(0));
    qel_refptr<CGameDemoManager> manager(new CGameDemoManager());
    ASSERT_EQ(manager->startPlayback(path("walk.demo")), 0);
    CDemoInput input(manager.get(), keyboard, mouse);
    Walker walker;
    for (int frame = 0; frame < 60; ++frame) {
        // The person's own input while a demo plays changes nothing.
        keyboard->take(press('A', frame % 2 == 0));
        // Were this movement of 11 a frame let through, the yaw would drift from the recorded one;
        // a leaked 'A' would show up in the list of presses.
        mouse->moveTo(static_cast<float>(frame * 11), 5.0f);
        ASSERT_TRUE(input.beginFrame()) << frame;
        walker.step(input.getKeyboard(), input.getMouse());
        // Compared after every frame and not just at the end, so a failure names the first frame
        // that went apart.
        EXPECT_FLOAT_EQ(walker.x, recorded[frame].first) << frame;
        EXPECT_FLOAT_EQ(walker.z, recorded[frame].second) << frame;
    }
    // Compares the order as well as the content, keys and mouse buttons together.
    EXPECT_EQ(walker.pressed, recordedPresses);
    EXPECT_EQ(input.getPlayedFrames(), 60);
    EXPECT_FALSE(input.beginFrame()); // the demo is over: everything released
    EXPECT_FALSE(input.getKeyboard()->isKeyDown('S'));
}

TEST_F(GameDemoTest, TheComputerAnswersTheStandInsWhileTheyAreSet)
{
    CHeadlessComputer computer;
    // Fetched before the override is set, because afterwards getKeyboard(0) answers the wrapper
    // and CDemoInput has to wrap the platform's own devices.
    CQelKeyboard* own = computer.getKeyboard(0);
    CQelMouse* ownMouse = computer.getMouse(0);
    qel_refptr<CGameDemoManager> manager(new CGameDemoManager());
    CDemoInput input(manager.get(), own, ownMouse);
    computer.setInputOverride(input.getKeyboard(), input.getMouse());
    EXPECT_EQ(computer.getKeyboard(0), input.getKeyboard());
    EXPECT_EQ(computer.getMouse(0), input.getMouse());
    // The override answers for index 0 alone; there is still no second keyboard.
    EXPECT_EQ(computer.getKeyboard(1), nullptr);
    // Idle, the stand-ins pass the platform's input through.
    TKeyEvent key;
    key.key = 'Q';
    key.flags = TKeyEvent::FlagPressed;
    // Reaches the platform's keyboard directly, since getKeyboard(0) now answers the wrapper.
    computer.headlessKeyboard().take(key);
    // The event is looked for after beginFrame, the call that starts a frame's input.
    ASSERT_TRUE(input.beginFrame());
    ASSERT_TRUE(computer.getKeyboard(0)->hasEvents());
    EXPECT_EQ(computer.getKeyboard(0)->popEvent().key, 'Q');
    EXPECT_TRUE(computer.getKeyboard(0)->isKeyDown('Q'));
    // Two nulls bring the computer's own devices back. This comes before the end of the test,
    // where the wrappers are destroyed ahead of the computer.
    computer.setInputOverride(nullptr, nullptr);
    EXPECT_EQ(computer.getKeyboard(0), own);
    EXPECT_EQ(computer.getMouse(0), ownMouse);
}

#ifdef ORB_SPACE_PROGRAM
// The program records its input for as many frames as it runs, and plays
// the file back for as many frames again, then ends by itself.
TEST(DemoProgramRun, TheProgramRecordsADemoAndPlaysItToItsEnd)
{
    testsupport::TempFolder home;
    const std::string demoFile = home.file("run.demo");
    // SDL's dummy video driver opens no real window, so the runs need no display.
    const std::vector<std::string> environment =
        spacetest::environmentIn(home.path(), {"DISPLAY"}, {"SDL_VIDEODRIVER=dummy"});
    const testsupport::ProgramRun recorded =
        spacetest::runSpace({"--nojava", "--frames", "12", "--record-demo", demoFile}, environment);
    // The exit status is looked at only once the program is known to have exited by itself.
    ASSERT_TRUE(recorded.exited) << recorded.output << recorded.errors;
    ASSERT_EQ(recorded.exitStatus, 0) << recorded.output << recorded.errors;

    CQelOB* loaded = nullptr;
    ASSERT_EQ(loadObjectFromBinaryFile(fromUtf8(demoFile), nullptr, &loaded), 0) << recorded.output;
    qel_refptr<CGameDemo> demo = heldLoadedObject<CGameDemo>(loaded);
    ASSERT_NE(demo, nullptr);
    int frames = 0;
    for (int i = 0; i < demo->getEvents().getCount(); ++i) {
        auto* desktop = dynamic_cast<CGameDesktopEvent*>(demo->getEvents().get(i));
        // Frame ends lie among the other recorded events; the cast gives null for events of
        // another class, so the type is read only after that check.
        if (desktop && desktop->m_type == CGameDesktopEvent::kFrameEnd) {
            ++frames;
            EXPECT_EQ(desktop->m_receiver, CQelString(CDemoInput::kKeyboardReceiver));
        }
    }
    // Every frame the program stepped, the last one after the quit request included.
    EXPECT_GE(frames, 12);
    // The upper bound catches a run that goes on past the frames asked for.
    EXPECT_LE(frames, 14);

    // No "--frames" this time: the end of the demo has to end the program.
    const testsupport::ProgramRun played = spacetest::runSpace({"--nojava", "--play-demo", demoFile}, environment);
    ASSERT_TRUE(played.exited) << played.output << played.errors;
    EXPECT_EQ(played.exitStatus, 0) << played.output << played.errors;

    testsupport::writeFile(home.file("not.demo"), "no demo");
    const testsupport::ProgramRun refused =
        spacetest::runSpace({"--nojava", "--play-demo", home.file("not.demo")}, environment);
    ASSERT_TRUE(refused.exited) << refused.output << refused.errors;
    // The message must name the refused file and is looked for in the normal output; the exit
    // status of this run is left open.
    EXPECT_NE(refused.output.find("Could not read the demo '" + home.file("not.demo") + "'"), std::string::npos)
        << refused.output;
}
#endif

} // namespace
