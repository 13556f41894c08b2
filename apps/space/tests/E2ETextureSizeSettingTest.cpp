// The settings dialog's "Max Texture Size" reaches the drawing: the real
// program under a real X server, started on a configuration that the
// settings store wrote with the value, hands it to its OpenGL canvas when
// the window opens (the canvas logs the limit it took), and a value outside
// the dialog's items is brought to the nearest one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/RefPtr.h"
#include "io/ObjectFile.h"
#include "platform/XWindowImage.h"
#include "settings/EngineData.h"
#include "support/SpaceE2E.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

#ifdef ORB_SPACE_PROGRAM
namespace {

TEST(E2ETextureSizeSetting, TheStoredSettingIsTheCanvasLimitForSceneTextures)
{
    testsupport::XDisplayHold hold;
    ASSERT_TRUE(hold.isOpen());
    const struct {
        int stored;
        const char* logged;
    } cases[] = {{128, "scene textures at most 128 pixels a side (setting 128,"},
                 {5, "scene textures at most 64 pixels a side (setting 64,"}};
    for (const auto& c : cases) {
        testsupport::TempFolder home;
        std::filesystem::create_directories(spacetest::e2eConfigFolder(home.path()));
        qel_refptr<CEngineData> settings(new CEngineData());
        settings->setScreenWidth(spacetest::kE2EWidth);
        settings->setScreenHeight(spacetest::kE2EHeight);
        settings->setWindow(true);
        settings->setMusic(false);
        settings->setMaxTextureSize(c.stored);
        const std::string file = spacetest::e2eConfigFolder(home.path()) + "/config.cfg";
        ASSERT_EQ(saveObjectToBinaryFile(fromUtf8(file), settings.get()), 0);

        auto program = spacetest::startSpaceIn(home.path(), "run", {});
        ASSERT_TRUE(program->started());
        ASSERT_TRUE(program->findWindow("^Orbendal$", 60)) << program->log();
        EXPECT_TRUE(program->waitForLog(c.logged, 30)) << program->log();
        EXPECT_TRUE(testsupport::sendWindowClose(hold.display(), program->window));
        program->waitForEnd(120, nullptr);
    }
}

} // namespace
#endif
