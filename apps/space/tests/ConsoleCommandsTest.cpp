// The game's console script on the game's server: its commands reach the
// server's player commands for the local player (the voxel memory of the
// marked box). Compiled alone (see apps/space/CMakeLists.txt): the voxel
// doubles and the class table's audit of the other files cannot share a
// translation unit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ConsoleBindings.h"
#include "core/RefPtr.h"
#include "script/CommandLineSystem.h"
#include "server/NetServer.h"
#include "server/Server.h"
#include "support/ConsoleScript.h"
#include "support/VoxelMemoryWorld.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

namespace {

// What a running game gives the console: the server's operations for one
// network player, and a game layer that does nothing.
class ServerTarget : public CConsoleGameTarget {
public:
    ServerTarget(QelGame::NetServer* server, QelGame::NetPlayer* player) : m_server(server), m_player(player) {}
    bool isGameRunning() override { return true; }

    void setPlayerBool(int32_t p, bool v) override { m_server->setPlayerBool(m_player, p, v); }
    bool getPlayerBool(int32_t p) override { return m_server->getPlayerBool(m_player, p); }
    void setPlayerInt(int32_t p, int32_t v) override { m_server->setPlayerInt(m_player, p, v); }
    int32_t getPlayerInt(int32_t p) override { return m_server->getPlayerInt(m_player, p); }
    void setPlayerFloat(int32_t p, float v) override { m_server->setPlayerFloat(m_player, p, v); }
    float getPlayerFloat(int32_t p) override { return m_server->getPlayerFloat(m_player, p); }
    void setPlayerString(int32_t p, const CQelString& v) override { m_server->setPlayerString(m_player, p, v); }
    CQelString getPlayerString(int32_t p) override { return m_server->getPlayerString(m_player, p); }
    void setPlayerVector(int32_t p, const CVector3& v) override { m_server->setPlayerVector(m_player, p, v); }
    CVector3 getPlayerVector(int32_t p) override { return m_server->getPlayerVector(m_player, p); }

    void setBoolParameter(int32_t, bool) override {}
    bool getBoolParameter(int32_t) override { return false; }
    void setIntParameter(int32_t, int32_t) override {}
    int32_t getIntParameter(int32_t) override { return 0; }
    void setFloatParameter(int32_t, float) override {}
    float getFloatParameter(int32_t) override { return 0.0f; }
    void setStringParameter(int32_t, const CQelString&) override {}
    CQelString getStringParameter(int32_t) override { return CQelString(); }
    void setVectorParameter(int32_t, const CVector3&) override {}
    CVector3 getVectorParameter(int32_t) override { return CVector3(); }

    void executePlayerCommand(int32_t p, const CQelString& t, const CVector3& v, int32_t a) override
    {
        m_server->executePlayerCommand(m_player, p, t, v, a);
    }
    void executeConsoleCommand(int32_t, const CQelString&, const CVector3&, int32_t) override {}

private:
    QelGame::NetServer* m_server;
    QelGame::NetPlayer* m_player;
};

struct ConsoleVoxelMemoryTest : gametest::VoxelMemoryWorld {};

} // namespace

// The game's console script saves the marked box into a voxel memory file
// and loads it back into the world.
TEST_F(ConsoleVoxelMemoryTest, TheConsoleSavesAndLoadsTheMarkedBox)
{
    const std::string source = testsupport::readFile(std::string(ORB_SOURCE_ROOT) + "/data/logic/consolelogic.pas");
    qel_refptr<CCommandLineSystem> system = spacetest::compiledConsole(source);
    ASSERT_TRUE(system->isCompiled());
    entitytest::RecordingNetPlayer* player = markBox(CIVector3(1, 0, 1), CIVector3(10, 6, 10));
    CIntBox marked;
    ASSERT_TRUE(gameServer()->getVoxelOriginTargetBox(marked));
    fill(CIntBox(2, 0, 2, 10, 1, 10), 3);
    ServerTarget target(gameServer(), player);
    spacetest::TargetScope scope(&target);

    spacetest::runConsoleLine(*system, "savevoxels('town\\house')");
    const std::filesystem::path file = fileOf("town/house");
    ASSERT_TRUE(std::filesystem::exists(file));
    // Another reader sees the marked box's size and corner in the header.
    const testsupport::ProgramRun header = testsupport::runProcess(
        {"python3", "-c",
         "import struct, sys\n"
         "print(*struct.unpack('<8i', open(sys.argv[1], 'rb').read(32)))\n",
         file.string()});
    ASSERT_TRUE(header.exited && header.exitStatus == 0) << header.output;
    const CIVector3 size = marked.size();
    EXPECT_EQ(header.output, "2048 20 " + std::to_string(size.x) + " " + std::to_string(size.y) + " " +
                                 std::to_string(size.z) + " " + std::to_string(marked.m_min.x) + " " +
                                 std::to_string(marked.m_min.y) + " " + std::to_string(marked.m_min.z) + "\n");

    fill(CIntBox(2, 0, 2, 10, 1, 10), 0);
    spacetest::runConsoleLine(*system, "loadvoxels('town/house')");
    EXPECT_EQ(countType(CIntBox(2, 0, 2, 10, 1, 10), 3), 64);
    spacetest::runConsoleLine(*system, "loadvoxels('missing')");
    ASSERT_FALSE(player->messages.empty());
    EXPECT_EQ(toUtf8(player->messages.back().text), "Could not load file: missing");
}
