// A test with HOME and the XDG folders in its temporary folder and the
// working directory restored afterwards, which runs whole starts of the
// game application in process on the headless platform: the game folder of
// the build tree, the configuration in <temporary>/c and the user data in
// <temporary>/u.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "GameApplication.h"
#include "platform/HeadlessPlatform.h"
#include "system/TempFolderTest.h"

namespace spacetest {

class GameStartFixture : public testsupport::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_start = std::filesystem::current_path();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* value = getenv(name);
            m_saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
        setenv("HOME", dir.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "xc").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir / "xd").c_str(), 1);
    }
    void TearDown() override
    {
        std::filesystem::current_path(m_start);
        for (const auto& [name, value] : m_saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }

    std::string configFolder() const { return (dir / "c/orbendal/ombry/config").string(); }
    std::string configFile(const std::string& name) const { return configFolder() + "/" + name; }

#ifdef ORB_GAME_DIR
    // init, then what the test does with the running application, then exit.
    void startAndEnd(std::vector<std::string> extra, const std::function<void(CGameApplication&)>& during = {})
    {
        std::vector<std::string> args = {"space",
                                         "--gamedir",
                                         gamedir.empty() ? std::filesystem::path(ORB_GAME_DIR).parent_path().string()
                                                         : gamedir,
                                         "--configdir",
                                         (dir / "c").string(),
                                         "--userdatadir",
                                         (dir / "u").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        {
            CGameApplication app;
            app.setComputerName(CQelString(CHeadlessComputer::kName));
            app.init(static_cast<int>(args.size()), argv.data());
            if (during)
                during(app);
            app.exit();
        }
        std::filesystem::current_path(m_start);
    }
#endif

    // The "gamedir" value of startAndEnd; empty: the build tree's base folder.
    std::string gamedir;

private:
    std::filesystem::path m_start;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace spacetest
