// The key table behind the engine settings dialog: a key row changed and
// committed with OK moves its bit to the new key.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "EditFixture.h"
#include "control/Button.h"
#include "control/HotKey.h"
#include "engine-gui/EngineGUI.h"
#include "engine-gui/EngineGUIRows.h"
#include "engine-gui/EngineSettingsDialog.h"
#include "gui-description/Description.h"
#include "key/NetKeys.h"
#include "platform/Keys.h"
#include "settings/EngineData.h"
#include "text/TextConvert.h"

namespace {

using namespace QelGame;

class NetKeysDialog : public guitest::FormOnDesktop {
protected:
    void SetUp() override
    {
        FormOnDesktop::SetUp();
        dialog = new CEngineSettingsDialog(desktop.get(), data.get(), modes, &chosenMode);
        dialog->open();
        ASSERT_NE(dialog->getBuilder(), nullptr);
    }
    void TearDown() override
    {
        dialog = nullptr;
        FormOnDesktop::TearDown();
    }
    CEngineGUIElement* row(const char* pageName, const char* name) const
    {
        CEngineGUIElement* notebook = dialog->getBuilder()->getRootElement();
        for (int i = 0; i < notebook->getChildCount(); ++i) {
            CEngineGUIElement* page = notebook->getChild(i);
            if (toUtf8(page->getDescription()->getName()) != pageName)
                continue;
            for (int j = 0; j < page->getChildCount(); ++j)
                if (toUtf8(page->getChild(j)->getDescription()->getName()) == name)
                    return page->getChild(j);
        }
        return nullptr;
    }
    uint64_t maskWith(std::set<int32_t> down) const
    {
        return buildNetKeyMask(*data, [&](int32_t code) { return down.count(code) > 0; });
    }

    qel_refptr<CEngineData> data{new CEngineData()};
    std::vector<TScreenMode> modes{{800, 600, 32}};
    int32_t chosenMode = 0;
    qel_refptr<CEngineSettingsDialog> dialog;
};

TEST_F(NetKeysDialog, AMoveForwardKeyCommittedWithOkSetsTheForwardBit)
{
    EXPECT_EQ(maskWith({QelKey::Up}), NetKey::FORWARD);
    CEngineGUIElement* forward = row("Movement", "Move Forward");
    ASSERT_NE(forward, nullptr);
    auto* key = dynamic_cast<CEHotKey*>(forward->getControl());
    ASSERT_NE(key, nullptr);
    // What the field does after a key was pressed in it.
    key->setKeyCode(QelKey::letter('T'));
    forward->receiveEvent(key, GuiEventAction, -1, nullptr, nullptr);
    click(dialog->getOKButton(), 10, 10);
    EXPECT_FALSE(dialog->getForm()->isVisible());
    // The row's key was Up (W its alternate key): T replaces Up.
    EXPECT_EQ(data->getKeyMoveForward(), THotKey(QelKey::letter('T'), QelKey::letter('W')));
    EXPECT_EQ(maskWith({QelKey::letter('T')}), NetKey::FORWARD);
    EXPECT_EQ(maskWith({QelKey::Up}), 0u);
    EXPECT_EQ(maskWith({QelKey::letter('W')}), NetKey::FORWARD);

    // The camera view row gives the view swap its key.
    EXPECT_NE(row("Action Keys", "Camera View"), nullptr);
    EXPECT_EQ(maskWith({QelKey::letter('C')}), NetKey::SWAPVIEW);
}

} // namespace
