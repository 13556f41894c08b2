// A Java mod's client part on the local game's own client access object: a
// map session over a recording canvas, the mods started in this process's
// VM. What the part draws in draw reaches the game's canvas, the same calls
// from think are refused, the camera it reads is the scene world's, and once
// the game has ended its access answers no canvas. A mod without
// permission_gui gets no answer from the canvas at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JavaEngine.h"
#include "ModControl.h"
#include "ModHooks.h"
#include "bullet/BulletEngine.h"
#include "canvas/RecordingCanvas.h"
#include "core/LogCapture.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "scenegraph/Camera.h"
#include "scenegraph/World.h"
#include "server/NetClient.h"
#include "server/NetHandles.h"
#include "manager/LocalEntityManager.h"
#include "session/LocalAccess.h"
#include "session/LocalClientServer.h"
#include "support/ModelFiles.h"
#include "support/ProgressRecorder.h"
#include "support/RecordingGame.h"
#include "text/TextConvert.h"

namespace {

using Orbendal::CJavaRuntime;
using Orbendal::CJavaRuntimeMod;
using testsupport::Record;

// The lines a mod wrote, without its prefix.
std::vector<std::string> linesOf(const std::vector<std::string>& lines, const std::string& prefix)
{
    // Only a line that starts with the prefix and one space counts, since rfind at position 0
    // looks nowhere else. With the prefix "DrawMod", the line "DrawMod canvas 640x480" loses its
    // first 8 characters and is kept as "canvas 640x480".
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.rfind(prefix + " ", 0) == 0)
            found.push_back(line.substr(prefix.size() + 1));
    return found;
}

// The mods are registered and the runtime started once for the suite, while each test gets a new
// canvas, engine, world and session. Nothing here stops the runtime between tests, so each test
// makes its own mod part from the shared interfaces.
class JavaClientSession : public ::testing::Test {
protected:
    // DrawMod twice: as the drawing mod, and as a mod whose description
    // grants nothing.
    static void SetUpTestSuite()
    {
        CJavaRuntime& runtime = CJavaRuntime::getInstance();
        runtime.setGameFolder(fromUtf8(std::string(ORB_GAME_DIR) + "/"));
        // A third mod joins the two drawing ones, with the engine and entity permissions but not
        // the GUI one.
        for (const auto& [name, permissions] :
             {std::pair<const char*, uint32_t>{"DrawMod", Orbendal::MOD_PERMISSION_GUI}, {"DrawNoGui", 0u},
              {"ClientObjectMod", Orbendal::MOD_PERMISSION_ENGINE | Orbendal::MOD_PERMISSION_ENTITIES}}) {
            qel_refptr<CJavaRuntimeMod> mod = new CJavaRuntimeMod();
            mod->setName(fromUtf8(name));
            // DrawMod and DrawNoGui run the same class, so any difference between their results
            // comes from the permissions alone. The name is what tells them apart, in interfaceOf
            // and in the log.
            mod->setInitClass(std::string(name) == "ClientObjectMod" ? CQelString(u"testmods.ClientObjectMod")
                                                                     : CQelString(u"testmods.DrawMod"));
            mod->setJarPath(fromUtf8(ORB_JAVA_TEST_MODS));
            mod->setPermissions(permissions);
            runtime.addMod(mod.get());
        }
        testsupport::LogCapture log;
        // The result is kept in a static because this runs before any fixture object exists. Each
        // test asserts it before it asks for an interface.
        started = runtime.start();
    }
    // Finds a mod by its exact name in the runtime's list and gives null for an unknown one. The
    // tests call through the result directly, so the name must be one registered in
    // SetUpTestSuite.
    static Orbendal::CModInterface* interfaceOf(const char* name)
    {
        for (const auto& mod : CJavaRuntime::getInstance().getMods())
            if (toUtf8(mod->getName()) == name)
                return mod->getInterface();
        return nullptr;
    }

    JavaClientSession()
    {
        // The tests start their session with this same relative path, so the two must stay equal.
        content.writeMap("maps/a.map", {});
        session = new QelGame::LocalClientServer(&world, engine.get(), nullptr);
        session->setProgressDisplay(&progress);
        session->setGame(game.get());
    }
    // Runs after every test, also those that have already shut the session down, so a second
    // shutdown has to stay harmless. The deferred releases are processed here, in the body, while
    // the world, engine and canvas members still exist.
    ~JavaClientSession() override
    {
        session->shutdown();
        session->setGame(nullptr);
        processDeferredReleases();
    }

    // The order of these members matters: the engine is built on the canvas, the world on the
    // engine and the session on both world and engine. Destruction goes the other way, so the
    // fixture drops its session reference before the world is destroyed.
    qel_refptr<CQelPHBulletEngine> physics{new CQelPHBulletEngine};
    sessiontest::ContentFolder content;
    qel_refptr<testsupport::RecordingCanvas> canvas{new testsupport::RecordingCanvas(640, 480)};
    qel_refptr<C3DEngine> engine{new C3DEngine(canvas.get())};
    CWorld world{engine.get(), nullptr};
    gametest::Journal calls;
    qel_refptr<gametest::RecordingGame> game{new gametest::RecordingGame(&calls)};
    sessiontest::ProgressRecorder progress;
    qel_refptr<QelGame::LocalClientServer> session;

    static inline bool started = false;
};

TEST_F(JavaClientSession, TheModDrawsOnTheGamesCanvasThroughTheLocalClientAccess)
{
    ASSERT_TRUE(started);
    session->startMapSession(CQelString(u"maps/a.map"), true);
    ASSERT_TRUE(session->isRunning());
    ASSERT_NE(world.getCamera(), nullptr);
    // Three different values, one of them negative, so that a swapped axis or a lost sign would
    // show in the "camera 1.5,2.0,-3.0" line the mod logs from think.
    world.getCamera()->setPosition(CVector3(1.5f, 2.0f, -3.0f));
    qel_refptr<QelGame::CLocalClientAccess> access(new QelGame::CLocalClientAccess(session.get()));
    ASSERT_EQ(access->getCanvas(), canvas.get()) << "the game's own canvas";
    qel_refptr<Orbendal::CModClient> part = interfaceOf("DrawMod")->createClient(access.get(), nullptr);
    ASSERT_TRUE(part);

    testsupport::LogCapture log;
    // Drops whatever was recorded while the session started, so that the counts below cover this
    // one draw call.
    canvas->journal().clear();
    part->draw(0.016, nullptr);
    const std::vector<Record> fills = canvas->journal().all(Record::RectangleFill);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].destination.m_min, CVector2(10, 20));
    EXPECT_EQ(fills[0].destination.m_max, CVector2(110, 70));
    EXPECT_EQ(fills[0].info.color, CVector3(1, 0, 0));
    const std::vector<Record> texts = canvas->journal().all(Record::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Hello from Java");
    EXPECT_EQ(texts[0].fontSize, 14.0f);
    const std::vector<Record> quads = canvas->journal().all(Record::Quad);
    ASSERT_EQ(quads.size(), 1u);
    // The corners come row by row, not round the outline: 300,300 and 310,300, then 300,310 and
    // 310,310.
    EXPECT_EQ(quads[0].points, (std::vector<CVector2>{{300, 300}, {310, 300}, {300, 310}, {310, 310}}));
    EXPECT_EQ(canvas->journal().all(Record::Draw).size(), 1u) << "the loader's bitmap";

    const size_t drawn = canvas->journal().size();
    part->think(0.016, nullptr);
    EXPECT_EQ(canvas->journal().size(), drawn) << "nothing drawn from think";

    // The game ends: the session's accesses are detached as it goes.
    session->shutdown();
    // The test made this access itself, so it detaches it by hand. The think call that follows
    // must then find no canvas and a camera at the origin.
    access->detach();
    part->think(0.016, nullptr);
    const std::vector<std::string> lines = linesOf(log.lines, "DrawMod");
    // Two lines open the log, the first think writes five and the second four, which makes 11. The
    // check also keeps the iterator arithmetic below within the vector.
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[0], "canvas 640x480");
    EXPECT_EQ(lines[1], "bitmap true");
    const std::vector<std::string> expected = {
        "camera 1.5,2.0,-3.0",
        "fill in think java.lang.IllegalStateException: CQelCanvas_RectangleFill called outside the drawing hooks",
        "font in think java.lang.IllegalStateException: CQelCanvas_Font called outside the drawing hooks",
        "canvas in think handed out detached false",
        "line in think java.lang.IllegalStateException: CQelCanvas_Line called outside the drawing hooks",
        "camera 0.0,0.0,0.0",
        "fill in think java.lang.IllegalStateException: CQelCanvas_RectangleFill called outside the drawing hooks",
        "font in think java.lang.IllegalStateException: CQelCanvas_Font called outside the drawing hooks",
    };
    // Compared from the end, so draw may log more lines after its first two. The range takes the
    // eight lines before the last one, which is checked on its own.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 9, lines.end() - 1), expected);
    EXPECT_EQ(lines.back(), "canvas in think null detached true");
}

TEST_F(JavaClientSession, AModWithoutTheGUIPermissionGetsNoAnswerFromTheCanvas)
{
    ASSERT_TRUE(started);
    session->startMapSession(CQelString(u"maps/a.map"), true);
    qel_refptr<QelGame::CLocalClientAccess> access(new QelGame::CLocalClientAccess(session.get()));
    qel_refptr<Orbendal::CModClient> part = interfaceOf("DrawNoGui")->createClient(access.get(), nullptr);
    ASSERT_TRUE(part);
    testsupport::LogCapture log;
    canvas->journal().clear();
    part->draw(0.016, nullptr);
    // The second draw is refused like the first but must add no line: both counts below stay at 1,
    // one for the exception that left the hook and one for the refused native.
    part->draw(0.016, nullptr);
    EXPECT_EQ(canvas->journal().size(), 0u) << "nothing drawn";
    EXPECT_EQ(log.countContaining("Java mod 'DrawNoGui': CModClient.draw threw java.lang.SecurityException: "
                                  "CQelCanvas_getWidth needs permission_gui"),
              1)
        << "one line per mod and hook";
    EXPECT_EQ(log.countContaining("Java mod 'DrawNoGui': CQelCanvas_getWidth refused: needs permission_gui"), 1)
        << "one line per mod and native";
    access->detach();
}

} // namespace

// The client's own lights and effects free themselves in Destroy, and an
// instance of lifetime 0 at the client's next tick: a mod's call afterwards
// is refused, and nothing reaches the freed objects (the sanitizers would
// see it); a light kept past the game's end still answers and is destroyed
// then.
TEST_F(JavaClientSession, TheClientsOwnObjectsRefuseEveryCallOnceDestroyed)
{
    ASSERT_TRUE(started);
    session->startMapSession(CQelString(u"maps/a.map"), true);
    ASSERT_TRUE(session->isRunning());
    qel_refptr<QelGame::CLocalServerAccess> access(new QelGame::CLocalServerAccess(session.get()));
    ASSERT_NE(access->getNetSystem(), nullptr);
    qel_refptr<Orbendal::CModServer> part = interfaceOf("ClientObjectMod")->createServer(access.get(), nullptr);
    ASSERT_TRUE(part);
    // The baseline is taken once the part exists but before its first think, so handles made by
    // the think calls count against it.
    const int handles = QelGame::liveNetHandles();
    testsupport::LogCapture log;
    part->think(3, nullptr);
    // Objects the mod has destroyed may still wait for release. Processing them now means the
    // later calls meet freed objects, not ones that merely await it.
    processDeferredReleases();
    ASSERT_NE(session->getEntityManager(), nullptr);
    // One client tick between the two think calls, which ends the instance of lifetime 0 that
    // "client flash after a tick" reports on.
    session->getEntityManager()->think(0.1);
    part->think(6, nullptr);
    session->shutdown();
    access->detach();
    part->think(4, nullptr);
    const std::vector<std::string> expected = {
        "client made true true true true",
        "client light java.lang.IllegalStateException: NetLight was destroyed",
        "client effect java.lang.IllegalStateException: NetEffect was destroyed / its instance allowed",
        "client joint java.lang.IllegalStateException: NetJoint was destroyed",
        "client flash allowed",
        "client paint 64x32 children 1 Hi type 1 point java.lang.IndexOutOfBoundsException: point index out of range",
        "client paint destroyed java.lang.IllegalStateException: NetDynamicMaterial was destroyed",
        "client flash after a tick java.lang.IllegalStateException: NetEffectInstance was destroyed",
        "after the game allowed",
        "after the game destroyed java.lang.IllegalStateException: NetLight was destroyed",
    };
    // The whole list is compared, so an extra, missing or reordered line fails the test.
    EXPECT_EQ(linesOf(log.lines, "ClientObjectMod"), expected);
    // The part is let go and the deferred releases are run before counting, as handles still held
    // through it would keep the number above the baseline.
    part = nullptr;
    processDeferredReleases();
    EXPECT_EQ(QelGame::liveNetHandles(), handles) << "every handle went stale with its object";
}
