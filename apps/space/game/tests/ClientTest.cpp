// The game client: help texts, the key filter with its latch, the fade-in,
// the mods' calls in their order and the input routing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/Journal.h"
#include "control/Label.h"
#include "desktop/Desktop.h"
#include "form/Form.h"
#include "painter/Painter.h"
#include "server/NetGame.h"
#include "support/ClientWorld.h"
#include "text/TextConvert.h"

using namespace QelGame;
using gametest::FixedValue;
using gametest::RecordingModClient;
using testsupport::Record;

namespace {

// The client, system, net and canvas come from ClientWorld. The fixture adds a clock that runs to
// an absolute time and helpers that tell whether a help text was taken.
struct ClientTest : ::testing::Test, gametest::ClientWorld {
    // Runs the client's clock to the time.
    void runTo(double seconds)
    {
        // think takes a step, not a time: going from 2.5 to 3.0 passes 0.5. A time already reached
        // does nothing, so the clock cannot run backwards.
        if (seconds > client->getGameTime())
            client->think(seconds - client->getGameTime());
    }
    bool show(int index) { return showText(index, u"<p>Help</p>"); }
    // The answer is read from the client's state before and after the call: a new index or a
    // changed timer counts as shown. The 2 is the kind of text that is displayed; the test below
    // passes 0 and expects nothing.
    bool showText(int index, const char16_t* text)
    {
        const double before = client->getHelpTimer();
        const int current = client->getCurrentHelpIndex();
        client->showHelpText(index, 2, CQelString(text));
        return client->getCurrentHelpIndex() != current || client->getHelpTimer() != before;
    }
};

TEST_F(ClientTest, TheGameFactoryMakesTheClient)
{
    qel_refptr<NewGame> game(new NewGame());
    NetClient* made = game->createClient(net.get(), &system);
    ASSERT_NE(dynamic_cast<Client*>(made), nullptr);
    EXPECT_EQ(made->getFieldOfView(), 60.0);
    // The client goes back to the factory that made it.
    game->destroyClient(made);
}

TEST_F(ClientTest, HelpTextsWaitForTheStartAndForTheirTurn)
{
    runTo(2.5);
    EXPECT_FALSE(show(1)) << "too early for index 1";
    // Index 0 is accepted at the very time at which index 1 was refused.
    EXPECT_TRUE(show(0));
    EXPECT_EQ(client->getHelpTimer(), 240.0);
    EXPECT_NE(client->getHelpDocument(), nullptr);
    EXPECT_FALSE(show(0)) << "the current one again";
    runTo(3.0);
    // The timer has run for half a second by now, so setting it to 240 again would show up as a
    // change.
    EXPECT_FALSE(show(0));
    // One step longer than the 240 the timer started with. Running out does not clear the current
    // index, so 0 stays refused until another index takes its place.
    client->think(300); // its timer ran out
    EXPECT_LE(client->getHelpTimer(), 0.0);
    EXPECT_FALSE(show(0)) << "still the current one";
    EXPECT_TRUE(show(1));
    // Other kinds and indexes outside the store's range are not shown, and
    // the store is not asked.
    const int asks = system.usage.asks;
    client->showHelpText(2, 0, CQelString(u"x"));
    EXPECT_FALSE(show(-1));
    EXPECT_FALSE(show(4096));
    EXPECT_EQ(system.usage.asks, asks);
    // 4095 is the last index accepted and 4096, above, the first one refused.
    EXPECT_TRUE(show(4095));
}

TEST_F(ClientTest, AHelpTextIsShownElevenTimesAndNeverAfterItWasDismissed)
{
    runTo(5);
    int shown = 0;
    // Index 7 is taken in rounds 0 to 10 and refused in round 11, which gives 11 both here and in
    // the store's own count.
    for (int round = 0; round < 12; ++round) {
        if (show(7))
            ++shown;
        // A different index each round, so none of these comes near the limit, and 7 is no longer
        // the current one when the next round asks for it.
        EXPECT_TRUE(show(100 + round)); // makes 7 new again
    }
    EXPECT_EQ(shown, 11);
    EXPECT_EQ(system.usage.counts[7], 11);

    EXPECT_TRUE(show(9));
    client->updateHelpText();
    // Dismissing writes a count far above the eleven showings allowed, so the same limit keeps the
    // text away from then on.
    EXPECT_EQ(system.usage.counts[9], 1000);
    EXPECT_EQ(client->getHelpTimer(), 0.0);
    // With 10 as the current index, the refusal of 9 comes from its count and not from 9 still
    // being current.
    show(10);
    EXPECT_FALSE(show(9));
}

// The panel stands in the top right corner of the 1024-wide canvas, clear of
// the compass (the top left 64 x 64) and of the inventory's page tabs along
// the top of the left half.
TEST_F(ClientTest, TheHelpOverlayIsDrawnWithItsFrameAndCloseLineInTheTopRightCorner)
{
    runTo(5);
    show(0);
    // Emptying the journal leaves only the records of the draw that follows.
    canvas.clearJournal();
    client->draw();
    bool background = false;
    // The panel is found by its left edge at 714, its top at 24 and its right edge at 1014, so it
    // is 300 wide and ends 10 short of the canvas edge.
    for (const Record& r : canvas.journal().all(Record::RectangleFill))
        if (r.destination.m_min.x == 1024 - 310 && r.destination.m_min.y == 24 && r.destination.m_max.x == 1014) {
            background = true;
            EXPECT_FLOAT_EQ(r.brush.w, 0.75f);
        }
    EXPECT_TRUE(background);
    bool closeLine = false;
    for (const Record& r : canvas.journal().all(Record::Text))
        if (r.text == "Press F1 to close.") {
            closeLine = true;
            EXPECT_FLOAT_EQ(r.colour.x, 1.0f);
            EXPECT_FLOAT_EQ(r.colour.y, 0.0f);
            EXPECT_GT(r.points.at(0).x, 1024 / 2);
        }
    EXPECT_TRUE(closeLine);
    client->updateHelpText();
    canvas.clearJournal();
    client->draw();
    for (const Record& r : canvas.journal().all(Record::Text))
        EXPECT_NE(r.text, "Press F1 to close.");
}

TEST_F(ClientTest, TheScreenFadesInOverFourSeconds)
{
    // Gives the alpha of the black rectangle covering the whole canvas, or -1 if none was drawn.
    // That keeps "not drawn" apart from "drawn with alpha 0".
    auto fade = [&]() -> float {
        canvas.clearJournal();
        client->draw();
        float alpha = -1;
        for (const Record& r : canvas.journal().all(Record::RectangleFill))
            if (r.destination.m_min.x == 0 && r.destination.m_min.y == 0 && r.destination.m_max.x == 1024 &&
                r.destination.m_max.y == 768 && r.brush.x == 0 && r.brush.y == 0 && r.brush.z == 0)
                alpha = r.brush.w;
        return alpha;
    };
    EXPECT_FLOAT_EQ(fade(), 1.0f);
    runTo(3.99);
    // The black does not thin out to nothing: about a quarter is left just before the end, (5 -
    // 3.99) / 4 = 0.2525, and at 4.0 the rectangle is no longer drawn.
    EXPECT_NEAR(fade(), 0.2525f, 1e-4f);
    runTo(4.0);
    EXPECT_EQ(fade(), -1.0f);
}

TEST_F(ClientTest, KeysHeldWhileAFormIsOpenWaitForTheirRelease)
{
    constexpr uint64_t forward = 0x1, jump = 0x4;
    FixedValue<bool> open(false);
    form(u"menu", true, &open);
    bind();
    client->think(0.1);
    client->sendKeys(forward);
    EXPECT_EQ(system.masks.back(), forward);

    open.value = true;
    // A think follows each change of the value, so the client has seen the form open or close
    // before keys are sent.
    client->think(0.1);
    client->sendKeys(forward | Client::keyTab | Client::keyEscape);
    // Forward is held back while the form is open; Tab and Escape still go through.
    EXPECT_EQ(system.masks.back(), Client::keyTab | Client::keyEscape);
    open.value = false;
    client->think(0.1);
    client->sendKeys(forward | jump);
    EXPECT_EQ(system.masks.back(), jump) << "forward was held while the form was open";
    client->sendKeys(forward);
    // Forward is still down, so it stays held back even though the form has closed.
    EXPECT_EQ(system.masks.back(), 0u);
    // A mask without forward is its release; the next press is sent again.
    client->sendKeys(0);
    client->sendKeys(forward);
    EXPECT_EQ(system.masks.back(), forward);

    // Eight little-endian bytes on the key channel.
    client->sendKeys(0x0102030405060708ull);
    // The lowest byte, 08, goes first.
    EXPECT_EQ(system.blocks.back(), (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_TRUE(system.flags.back());
}

// The game layer's wheel record: the steps in button (1 up, -1 down), the
// amount in fx, the cursor in x and y. The window under the cursor gets the
// steps, not the cursor's column.
TEST_F(ClientTest, TheWheelGivesTheWindowUnderTheCursorItsSteps)
{
    // Stands in as the form's event receiver and keeps only the parameter of wheel events.
    struct Steps : CQelOB {
        int receiveEvent(CQelOB*, int type, int param, CQelOB*, bool*) override
        {
            if (type == GuiEventMouseWheel)
                seen.push_back(param);
            return 0;
        }
        std::vector<int> seen;
    } steps;
    CEDesktop* desktop = client->getDesktop();
    auto* target = new CEForm(desktop, nullptr, new CEBasePainter());
    target->setCaptionBar(false);
    target->setBounds(CIntRect(400, 300, 700, 500));
    target->eventReceiver = &steps;
    target->show(false);
    NetMouseEvent e{};
    // The point (500, 400) lies inside the form's bounds. If the column were passed on instead of
    // the steps, 500 would appear in the list.
    e.x = 500;
    e.y = 400;
    client->mousePosition(e);
    for (int direction : {-1, 1}) {
        e.button = direction;
        e.fx = static_cast<float>(direction);
        client->mouseWheel(e);
    }
    EXPECT_EQ(steps.seen, (std::vector<int>{-1, 1}));
    // The receiver is a local that the desktop outlives, so the form lets go of it and leaves the
    // desktop before the test returns.
    target->eventReceiver = nullptr;
    target->removeFromParent();
}

TEST_F(ClientTest, ModsAreCalledInTheirOrderWithoutContext)
{
    std::vector<std::string> log;
    qel_refptr<RecordingModClient> a(new RecordingModClient("a", &log));
    qel_refptr<RecordingModClient> b(new RecordingModClient("b", &log));
    client->addModClient(a.get());
    // A null mod is ignored, which is why the count below is 2.
    client->addModClient(nullptr);
    client->addModClient(b.get());
    EXPECT_EQ(client->getModClientCount(), 2);
    client->think(0.5);
    client->draw();
    NetMouseEvent e;
    e.button = 1;
    client->mousePosition(e);
    client->mouseDown(e);
    client->keyDown(65, 0);
    client->sendKeys(Client::keyTab);
    // Each stage goes through all mods before the next begins: both inits before the first think,
    // both predraws before the first draw. The mouse move leaves no entry, and 8589934592 is the
    // Tab bit, 2 to the power 33.
    EXPECT_EQ(log, (std::vector<std::string>{"a.init", "b.init", "a.think", "b.think", "a.predraw", "b.predraw",
                                             "a.draw", "b.draw", "a.mouseDown 1", "b.mouseDown 1", "a.keyDown 65",
                                             "b.keyDown 65", "a.sendKeys 8589934592", "b.sendKeys 8589934592"}));
    log.clear();
    // Destroying the client calls beforeDestroy on both mods before either gets afterDestroy.
    client.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"a.beforeDestroy", "b.beforeDestroy", "a.afterDestroy",
                                             "b.afterDestroy"}));
}

TEST_F(ClientTest, AModAddedDuringTheWalkWaitsForTheNextOne)
{
    std::vector<std::string> log;
    qel_refptr<RecordingModClient> a(new RecordingModClient("a", &log));
    qel_refptr<RecordingModClient> late(new RecordingModClient("late", &log));
    // Adds a mod while the client is walking its list. The first think must not reach it; its init
    // comes at the start of the second.
    a->onThink = [&] { client->addModClient(late.get()); };
    client->addModClient(a.get());
    client->think(0.1);
    client->think(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"a.init", "a.think", "late.init", "a.think", "late.think"}));
    // The mods write to log when the client is destroyed, so the client has to go while that local
    // still exists.
    client.reset();
}

TEST_F(ClientTest, TheAudioWindowShowsTheFirstChannelText)
{
    CEForm* audio = client->getAudioForm();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(toUtf8(audio->getCaption()), "Audio");
    client->think(0.1);
    EXPECT_FALSE(audio->isVisible());
    // Only entry 3 has a text, so the window must find it past entries without one. Visibility and
    // label follow at the next think.
    net->channelTexts[3] = CQelString(u"Radio one");
    client->think(0.1);
    EXPECT_TRUE(audio->isVisible());
    EXPECT_EQ(toUtf8(client->getAudioLabel()->getText()), "Radio one");
    net->channelTexts.clear();
    client->think(0.1);
    EXPECT_FALSE(audio->isVisible());
}

TEST_F(ClientTest, TheDesktopTakesTheScreenSizeAndTheInertSlotsStayInert)
{
    EXPECT_EQ(client->getDesktop()->getWidth(), 1024);
    EXPECT_EQ(client->getDesktop()->getHeight(), 768);
    EXPECT_EQ(client->getFieldOfView(), 60.0);
    EXPECT_EQ(client->getReservedVectorA().x, 0.0f);
    client->draw3D();
    client->reservedA(nullptr);
    client->reservedE(1, 2, 3);
    // None of the inert calls may have sent anything over the network.
    EXPECT_TRUE(system.blocks.empty());
}

} // namespace
