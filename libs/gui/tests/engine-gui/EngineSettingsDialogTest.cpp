// The engine settings dialog on the recording desktop: the pages built from
// the engine settings, the preset buttons of a page, OK with its update
// class and Cancel.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>
#include <vector>

#include "../support/EditFixture.h"
#include "control/Button.h"
#include "control/CheckBox.h"
#include "control/HotKey.h"
#include "control/Label.h"
#include "control/Notebook.h"
#include "control/ScrollBar.h"
#include "engine-gui/EngineGUI.h"
#include "engine-gui/EngineGUIRows.h"
#include "engine-gui/EngineSettingsDialog.h"
#include "gui-description/DeferredSource.h"
#include "gui-description/Description.h"
#include "platform/Keys.h"
#include "settings/EngineData.h"
#include "text/TextConvert.h"

namespace {

using Value = std::variant<int32_t, bool, float, THotKey, CQelString>;

// Opens the dialog over a fresh settings object and finds rows by page and name in the tree its
// builder made. Edits to rows stay pending in deferred sources until OK or commitAll() writes
// them, while a preset button changes the settings at once. The tests therefore compare three
// places: the control, the settings object and the update class passed to the commit handler.
class EngineSettingsDialog : public guitest::FormOnDesktop {
protected:
    void SetUp() override
    {
        FormOnDesktop::SetUp();
        dialog = new CEngineSettingsDialog(desktop.get(), data.get(), modes, &chosenMode);
        dialog->setCommitHandler([this](int result) { commits.push_back(result); });
        // The builder and its notebook are asked for only after open(), and the rest of the
        // fixture relies on both.
        dialog->open();
        ASSERT_NE(dialog->getBuilder(), nullptr);
        book = dynamic_cast<CENotebook*>(dialog->getBuilder()->getRootElement()->getControl());
        ASSERT_NE(book, nullptr);
    }
    void TearDown() override
    {
        // The dialog was created on the desktop, so its reference is dropped before the base takes
        // the desktop down.
        dialog = nullptr;
        FormOnDesktop::TearDown();
    }

    CEngineGUIElement* page(const char* name) const
    {
        // Names are compared exactly, and an unknown one gives null. row() passes that on as null,
        // but pressPreset() and settingsOfPage() use the page unchecked and need a name that
        // exists.
        CEngineGUIElement* notebook = dialog->getBuilder()->getRootElement();
        for (int i = 0; i < notebook->getChildCount(); ++i)
            if (toUtf8(notebook->getChild(i)->getDescription()->getName()) == name)
                return notebook->getChild(i);
        return nullptr;
    }
    CEngineGUIElement* row(const char* pageName, const char* name) const
    {
        CEngineGUIElement* p = page(pageName);
        for (int i = 0; p && i < p->getChildCount(); ++i)
            if (toUtf8(p->getChild(i)->getDescription()->getName()) == name)
                return p->getChild(i);
        return nullptr;
    }
    static std::string valueText(CEngineGUIElement* r)
    {
        return toUtf8(static_cast<CEngineGUILabel*>(r)->getValueLabel()->getText());
    }
    // Shows the page and clicks its preset button.
    void pressPreset(const char* pageName, int level)
    {
        // The order matters: the page is made the active one and the notebook laid out, so that
        // the button is showing and in its place when the click arrives.
        CEngineGUIElement* p = page(pageName);
        for (int i = 0; i < book->getPageCount(); ++i)
            if (book->getPage(i) == p->getControl())
                book->setActivePage(i);
        CEButton* button = static_cast<CEngineGUIPanel*>(p)->getPresetButton(level);
        book->updateLayoutRecursive();
        click(button, 10, 10);
    }
    std::vector<Value> settings() const
    {
        // Copies the values in the order of getSettingKeys(). Two snapshots can thus be compared
        // index by index, and the same index works for settingAddress(). Every member type in the
        // key table must have an alternative in Value.
        std::vector<Value> out;
        for (const SEngineSettingKey& key : CEngineData::getSettingKeys())
            out.push_back(std::visit([this](auto member) -> Value { return data.get()->*member; }, key.member));
        return out;
    }
    // The addresses of the settings behind a page's rows.
    std::set<const void*> settingsOfPage(const char* pageName) const
    {
        std::set<const void*> out;
        CEngineGUIElement* p = page(pageName);
        for (int i = 0; i < p->getChildCount(); ++i) {
            // Deferred sources are templates over the value type without a common getSetting()
            // used here, so each type is tried in turn. A row whose source is none of the four is
            // left out of the set.
            CSource* s = p->getChild(i)->getDescription()->getSource();
            if (auto* d = dynamic_cast<CIntDeferredPointerSource*>(s))
                out.insert(d->getSetting());
            else if (auto* b = dynamic_cast<CBoolDeferredPointerSource*>(s))
                out.insert(b->getSetting());
            else if (auto* f = dynamic_cast<CFloatDeferredPointerSource*>(s))
                out.insert(f->getSetting());
            else if (auto* k = dynamic_cast<CGeneralDeferredPointerSource<THotKey>*>(s))
                out.insert(k->getSetting());
        }
        return out;
    }
    const void* settingAddress(size_t index) const
    {
        // Yields the address of the member inside the live settings object, so it can be matched
        // against what the rows' sources point at, whatever the row and the setting are called.
        return std::visit([this](auto member) -> const void* { return &(data.get()->*member); },
                          CEngineData::getSettingKeys()[index].member);
    }

    // The sources point into this object. Tests that want fresh settings assign new values into it
    // rather than replace it, which keeps those addresses valid.
    qel_refptr<CEngineData> data{new CEngineData()};
    std::vector<TScreenMode> modes{{640, 480, 16}, {800, 600, 32}, {1024, 768, 32}};
    // An index into the modes above: 2 is the entry shown as "1024 x 768 x 32".
    int32_t chosenMode = 2;
    qel_refptr<CEngineSettingsDialog> dialog;
    CENotebook* book = nullptr;
    std::vector<int> commits;
};

TEST_F(EngineSettingsDialog, SevenPagesOverTheFormWithOkAndCancelBelow)
{
    CEForm* form = dialog->getForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(toUtf8(form->getCaption()), "Settings");
    EXPECT_EQ(form->getWindowRect(), CIntRect(0, 0, desktop->getWidth(), desktop->getHeight()));
    const char* titles[] = {"Game", "Sound", "Movement", "Action Keys", "Graphic", "High End", "HDR"};
    ASSERT_EQ(book->getPageTitleCount(), 7);
    ASSERT_EQ(book->getPageCount(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(toUtf8(book->getPageTitle(i)), titles[i]);
    const CIntRect client = form->getInnerRect();
    EXPECT_GT(client.width(), 900);
    const int w = client.width(), h = client.height();
    // The notebook leaves 40 pixels at the bottom. The buttons there are 75 wide and 25 high, with
    // 5 pixels between them and 5 below.
    EXPECT_EQ(dialog->getBuilder()->getRootElement()->getRect(), CIntRect(0, 0, w, h - 40));
    EXPECT_EQ(toUtf8(dialog->getOKButton()->getCaption()), "OK");
    EXPECT_EQ(dialog->getOKButton()->getWindowRect(), CIntRect(4, h - 30, 79, h - 5));
    EXPECT_EQ(toUtf8(dialog->getCancelButton()->getCaption()), "Cancel");
    EXPECT_EQ(dialog->getCancelButton()->getWindowRect(), CIntRect(84, h - 30, 159, h - 5));
    EXPECT_NE(static_cast<CEngineGUIPanel*>(page("Game"))->getPresetButton(4), nullptr);

    // The display modes, appended to the first page.
    CEngineGUIElement* game = page("Game");
    auto* resolution = dynamic_cast<CEngineGUIEnumSlider*>(game->getChild(game->getChildCount() - 1));
    ASSERT_NE(resolution, nullptr);
    EXPECT_EQ(toUtf8(resolution->getDescription()->getName()), "Video Resolution");
    EXPECT_EQ(valueText(resolution), "1024 x 768 x 32");
    // The result is an index into the given list, here that of 800 x 600 x 32, or -1 when no mode
    // qualifies, so it needs a check before use.
    EXPECT_EQ(CEngineSettingsDialog::defaultModeIndex(modes), 1);
    EXPECT_EQ(CEngineSettingsDialog::defaultModeIndex({{640, 480, 16}}), -1);
    // A missing row is null and stays null through the cast, so these lines check both that the
    // row exists and that it has the expected kind.
    EXPECT_NE(dynamic_cast<CEngineGUIKey*>(row("Movement", "Jump")), nullptr);
    EXPECT_NE(dynamic_cast<CEngineFloatSlider*>(row("Movement", "Mouse Speed")), nullptr);
}

TEST_F(EngineSettingsDialog, APresetButtonChangesOnlyTheRowsOfItsPage)
{
    const std::vector<Value> before = settings();
    const std::set<const void*> graphic = settingsOfPage("Graphic");
    pressPreset("Graphic", CSettingsUpdateInterface::PresetHigh);
    // Nothing is committed in between: the preset's values are already in the settings object when
    // the button has been clicked.
    const std::vector<Value> after = settings();
    int changed = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i])
            continue;
        ++changed;
        EXPECT_EQ(graphic.count(settingAddress(i)), 1u) << toUtf8(CQelString(CEngineData::getSettingKeys()[i].key));
    }
    // Without this the loop would also pass if the button did nothing at all.
    EXPECT_GT(changed, 0);
}

TEST_F(EngineSettingsDialog, LowOnTheGraphicPageShowsAndStoresValuesInsideTheRanges)
{
    pressPreset("Graphic", CSettingsUpdateInterface::PresetLow);
    CEngineGUIElement* view = row("Graphic", "View Distance");
    CEngineGUIElement* far = row("Graphic", "Far Distance");
    // Label, bar and stored number are all compared, because a slider can show a value moved into
    // its range while the setting still holds one outside it.
    EXPECT_EQ(valueText(view), "2");
    EXPECT_EQ(static_cast<CEScrollBar*>(view->getControl())->getPosition(), 2.0f);
    EXPECT_EQ(valueText(far), "1");
    EXPECT_EQ(data->getLODAreaOfInterest(), 2);
    EXPECT_EQ(data->getLODMaxFarTerrain(), 1);
}

TEST_F(EngineSettingsDialog, ResetRestoresEveryRowOfItsPageKeyBindingsIncluded)
{
    CEngineGUIElement* jump = row("Movement", "Jump");
    CEngineGUIElement* speed = row("Movement", "Mouse Speed");
    auto* key = static_cast<CEHotKey*>(jump->getControl());
    key->setKeyCode(QelKey::letter('Q'));
    // setKeyCode() is followed by the event a user's change would send, so that the row takes the
    // new key into its source.
    jump->receiveEvent(key, GuiEventAction, -1, nullptr, nullptr);
    auto* bar = static_cast<CEScrollBar*>(speed->getControl());
    bar->setPosition(3.0f);
    speed->receiveEvent(bar, GuiEventScrollChanged, 0, nullptr, nullptr);
    // The commit comes before the reset on purpose: the key and the speed are then really stored,
    // and the reset has to restore settings rather than just drop pending edits.
    EXPECT_EQ(dialog->getUpdater()->commitAll(), CSettingsUpdateInterface::UpdateImmediate);
    EXPECT_EQ(data->getKeyJump().key, QelKey::letter('Q'));

    pressPreset("Movement", CSettingsUpdateInterface::PresetReset);
    EXPECT_EQ(data->getKeyJump(), THotKey(QelKey::Space, QelKey::None));
    // The controls have to follow as well, or the page would go on showing Q after the setting
    // returned to Space.
    EXPECT_EQ(key->getKeyCode(), QelKey::Space);
    EXPECT_EQ(data->getMouseSpeed(), 1.0f);
    EXPECT_EQ(valueText(speed), "1.00");
}

TEST_F(EngineSettingsDialog, OkCommitsAndAnswersTheLargestUpdateClass)
{
    // The edits pile up from round to round, and the answer is the largest class among them, not a
    // sum. With Bobbing 1, Mouse Speed 1 and VSync 3 the result is 3, and adding Window Mode
    // raises it to 4. With no edit it is 0.
    struct Step {
        const char* page;
        const char* row;
        int expected; // after this edit and every one before
    } steps[] = {
        {nullptr, nullptr, 0}, {"Game", "Bobbing", 1}, {"Movement", "Mouse Speed", 1},
        {"Game", "VSync", 3},  {"Game", "Window Mode", 4},
    };
    std::vector<std::pair<const char*, const char*>> edits;
    for (const Step& step : steps) {
        if (step.row)
            edits.emplace_back(step.page, step.row);
        // OK hid the dialog in the round before, and the settings were put back since; opening
        // again makes the rows start from them.
        dialog->open();
        for (const auto& [pageName, rowName] : edits) {
            CEngineGUIElement* r = row(pageName, rowName);
            ASSERT_NE(r, nullptr) << rowName;
            // A check box reports its own toggle, while a bar moved by code needs the event passed
            // to its row.
            if (auto* box = dynamic_cast<CECheckBox*>(r->getControl())) {
                box->toggle();
            } else {
                auto* bar = static_cast<CEScrollBar*>(r->getControl());
                bar->setPosition(bar->getPosition() + 0.5f);
                r->receiveEvent(bar, GuiEventScrollChanged, 0, nullptr, nullptr);
            }
        }
        // Cleared so that the size of 1 below proves a single answer for this very click.
        commits.clear();
        click(dialog->getOKButton(), 10, 10);
        ASSERT_EQ(commits.size(), 1u);
        EXPECT_EQ(commits[0], step.expected) << (step.row ? step.row : "nothing");
        EXPECT_FALSE(dialog->getForm()->isVisible());
        // Put the settings back for the next round.
        *data = CEngineData();
    }
}

TEST_F(EngineSettingsDialog, CancelRevertsAndOpeningAgainShowsTheSettings)
{
    const bool bobbing = data->getBobbing();
    auto* box = static_cast<CECheckBox*>(row("Game", "Bobbing")->getControl());
    box->toggle();
    click(dialog->getCancelButton(), 10, 10);
    EXPECT_FALSE(dialog->getForm()->isVisible());
    EXPECT_EQ(data->getBobbing(), bobbing);
    // Class 0 means that nothing was pending any more, so Cancel dropped the edit instead of
    // leaving it for a later commit.
    EXPECT_EQ(dialog->getUpdater()->commitAll(), 0);

    box->toggle(); // pending again, then reverted by opening
    dialog->open();
    EXPECT_TRUE(dialog->getForm()->isVisible());
    // The same check box is read as before opening, so open() has to refresh the existing row and
    // not only discard the pending value.
    EXPECT_EQ(box->isChecked(), bobbing);
    EXPECT_EQ(dialog->getUpdater()->commitAll(), 0);
    // Neither Cancel, nor opening, nor commitAll() called directly on the updater reaches the
    // commit handler.
    EXPECT_TRUE(commits.empty());
}

} // namespace
