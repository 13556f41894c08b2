// The engine settings' description for the settings panels: pages and rows,
// deferred editing with commit and revert, and the quality presets.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "gui-description/GUICreator.h"
#include "settings/EngineData.h"
#include "gui-description/DeferredSource.h"
#include "text/TextConvert.h"

namespace {

// Builds the engine settings' description tree around a fresh settings object and checks it as a
// settings dialog would use it. CEngineData::createGUI fills the root group through a generator
// and registers each row's source with the updater. From there two paths lead back to the
// settings. A row edit stays pending in its source until commitAll writes it and returns the
// largest update class, or revertAll reloads it from the settings. A preset goes through
// applyToGroup to each row's source and writes the setting without a commit, but the next
// commitAll still reports its class.
CGroupDesc* notebook()
{
    auto* root = new CGroupDesc(nullptr);
    root->setLayoutKind(CGroupDesc::LayoutNotebook);
    return root;
}

// The settings, a dialog's updater and the description tree made from them.
struct SettingsDialog {
    // Members are initialised in the order of declaration and before the constructor body, so
    // createGUI finds all three objects ready.
    qel_refptr<CEngineData> data{new CEngineData()};
    qel_refptr<CSettingsUpdateControl> updater{new CSettingsUpdateControl()};
    qel_refptr<CGroupDesc> root{notebook()};

    SettingsDialog()
    {
        CGroupGUIGenerator generator(root);
        data->createGUI(&generator, updater, 0);
    }

    // The cast is unchecked and relies on the root holding nothing but groups;
    // SevenPagesWithTheirRows proves that with a dynamic_cast.
    CGroupDesc* page(const char16_t* name) const { return static_cast<CGroupDesc*>(root->findChildByName(name)); }
    CBaseDesc* row(const char16_t* pageName, const char16_t* label) const
    {
        CGroupDesc* p = page(pageName);
        return p ? p->findChildByName(label) : nullptr;
    }
    // The result is null both when the row is missing and when it is of another kind, so one check
    // against nullptr covers presence and type.
    template <class D>
    D* rowAs(const char16_t* pageName, const char16_t* label) const
    {
        return dynamic_cast<D*>(row(pageName, label));
    }
    // What a page's preset button does: the level on every row of the page.
    void pressPreset(const char16_t* pageName, int level) const { applyToGroup(page(pageName), level); }

    // Static, so a page taken by its index can be passed in without a name lookup.
    static void applyToGroup(CGroupDesc* group, int level)
    {
        // The null test sits in the loop condition: a null group simply ends the walk with nothing
        // applied.
        for (int i = 0; group && i < group->getChildCount(); ++i) {
            // A nested group is descended into. Any other child takes the level only if its source
            // implements CSettingsUpdateInterface; the dynamic_cast gives null for a null or
            // foreign source, and the child is skipped.
            CBaseDesc* child = group->getChild(i);
            if (auto* sub = dynamic_cast<CGroupDesc*>(child))
                applyToGroup(sub, level);
            else if (auto* s = dynamic_cast<CSettingsUpdateInterface*>(child->getSource()))
                s->applyPreset(level);
        }
    }
};

using Value = std::variant<int32_t, bool, float, THotKey, CQelString>;
// A key holds a variant of member pointers, one alternative per field type. Wrapping the field in
// Value gives the visitor a single return type, as std::visit requires, and lets settings of
// different types be compared with ==, which holds only for the same alternative with an equal
// value.
Value readSetting(const CEngineData& data, const SEngineSettingKey& setting)
{
    return std::visit([&data](auto member) -> Value { return data.*member; }, setting.member);
}

} // namespace

TEST(SettingsDescription, SevenPagesWithTheirRows)
{
    SettingsDialog d;
    struct Page {
        const char16_t* name;
        int rows;
    } pages[] = {{u"Game", 7},    {u"Sound", 1},     {u"Movement", 13}, {u"Action Keys", 20},
                 {u"Graphic", 6}, {u"High End", 9}, {u"HDR", 13}};
    // Fatal on mismatch, because the loop below uses the same index for the children and for the
    // expected pages; the order of the pages is therefore checked too.
    ASSERT_EQ(d.root->getChildCount(), 7);
    // The expected rows add up to 7 + 1 + 13 + 20 + 6 + 9 + 13 = 69, which is the number of
    // sources the updater must hold.
    int total = 0;
    for (int i = 0; i < 7; ++i) {
        auto* page = dynamic_cast<CGroupDesc*>(d.root->getChild(i));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->getName(), CQelString(pages[i].name));
        EXPECT_EQ(page->getChildCount(), pages[i].rows) << toUtf8(page->getName());
        EXPECT_EQ(page->getColumns(), 1);
        EXPECT_EQ(page->getSecondNumber(), 1);
        EXPECT_EQ(page->getLayoutKind(), 8);
        EXPECT_EQ(page->getOwnerObject(), d.data.get());
        total += page->getChildCount();
    }
    // Every row has its own deferred source, registered with the updater.
    EXPECT_EQ(d.updater->getSourceCount(), total);
}

TEST(SettingsDescription, RowKindsRangesAndItems)
{
    SettingsDialog d;
    auto* interval = d.rowAs<CIntDesc>(u"Game", u"Auto Save Interval (min)");
    ASSERT_NE(interval, nullptr);
    EXPECT_EQ(interval->getMin(), 5);
    EXPECT_EQ(interval->getMax(), 30);
    auto* speed = d.rowAs<CFloatDesc>(u"Movement", u"Mouse Speed");
    ASSERT_NE(speed, nullptr);
    EXPECT_DOUBLE_EQ(speed->getMin(), 0.25);
    EXPECT_DOUBLE_EQ(speed->getMax(), 4.0);
    EXPECT_NE(d.rowAs<CGeneralDesc<THotKey>>(u"Movement", u"Crouch"), nullptr);
    EXPECT_NE(d.rowAs<CBoolDesc>(u"Game", u"Window Mode"), nullptr);

    auto* renderMode = d.rowAs<CEnumDesc>(u"Game", u"RenderMode");
    ASSERT_NE(renderMode, nullptr);
    // An item's position is not its value: position 0 carries value 1, and the default value 0
    // sits at position 1, which is why the selected index below is 1.
    EXPECT_EQ(renderMode->getItemCount(), 2);
    EXPECT_EQ(renderMode->getItemName(0), CQelString(u"RM_NOSHADER"));
    EXPECT_EQ(renderMode->getItemValue(0), 1);
    EXPECT_EQ(renderMode->getSelectedIndex({}), 1); // RM_HIGHEND = 0, the default
    EXPECT_EQ(renderMode->getOwnerObject(), d.data.get());

    auto* solid = d.rowAs<CEnumDesc>(u"High End", u"Solid Shading");
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->getItemCount(), 5);
    // Here too the value differs from the position: the last of the five items, at position 4,
    // stands for 16.
    EXPECT_EQ(solid->getItemValue(4), 16);
    auto* glare = d.rowAs<CEnumDesc>(u"HDR", u"HDR Glare");
    ASSERT_NE(glare, nullptr);
    EXPECT_EQ(glare->getItemCount(), 7);
    EXPECT_EQ(glare->getItemName(6), CQelString(u"6"));
    EXPECT_EQ(d.rowAs<CEnumDesc>(u"HDR", u"HDR Adaption Speed")->getItemValue(0), 1);
}

TEST(SettingsDescription, NullCreatorDeclaresNothingAndBuildingChangesNothing)
{
    CEngineData data;
    qel_refptr<CSettingsUpdateControl> updater(new CSettingsUpdateControl());
    // Without a creator there are no rows, so no source may reach the updater either.
    data.createGUI(nullptr, updater, 0);
    EXPECT_EQ(updater->getSourceCount(), 0);

    SettingsDialog d;
    // Compares each listed setting with an untouched object, which would show a row that wrote its
    // own start value back while the tree was built.
    const CEngineData fresh;
    for (const SEngineSettingKey& k : CEngineData::getSettingKeys())
        EXPECT_TRUE(readSetting(*d.data, k) == readSetting(fresh, k)) << toUtf8(CQelString(k.key));
}

TEST(SettingsDescription, CommitReturnsTheLargestUpdateClass)
{
    struct Case {
        const char* what;
        std::function<void(SettingsDialog&)> edit;
        int expected;
    } cases[] = {
        {"nothing", [](SettingsDialog&) {}, 0},
        {"bobbing and mouse speed",
         [](SettingsDialog& d) {
             d.rowAs<CBoolDesc>(u"Game", u"Bobbing")->setValue({}, false);
             d.rowAs<CFloatDesc>(u"Movement", u"Mouse Speed")->setValue({}, 2.0);
         },
         1},
        {"bobbing, mouse speed and vsync",
         [](SettingsDialog& d) {
             d.rowAs<CBoolDesc>(u"Game", u"Bobbing")->setValue({}, false);
             d.rowAs<CFloatDesc>(u"Movement", u"Mouse Speed")->setValue({}, 2.0);
             // The two edits above answer 1 on their own, as the previous case shows; this one row
             // lifts the answer to 3.
             d.rowAs<CBoolDesc>(u"Game", u"VSync")->setValue({}, true);
         },
         3},
        {"window mode and vsync",
         [](SettingsDialog& d) {
             d.rowAs<CBoolDesc>(u"Game", u"VSync")->setValue({}, true);
             d.rowAs<CBoolDesc>(u"Game", u"Window Mode")->setValue({}, false);
         },
         4},
        {"only the alternate key of a binding",
         [](SettingsDialog& d) {
             // Jump starts as Space with 0 as the second code, so only the second code differs.
             // The comparison has to look at the whole pair to notice it.
             d.rowAs<CGeneralDesc<THotKey>>(u"Movement", u"Jump")->setValue({}, THotKey(QelKey::Space, 'X'));
         },
         1},
        {"view distance", [](SettingsDialog& d) { d.rowAs<CIntDesc>(u"Graphic", u"View Distance")->setValue({}, 5); },
         3},
        {"a value set back to the setting's",
         [](SettingsDialog& d) {
             // The interval starts at 10. Going to 20 and back leaves the pending value equal to
             // the setting, so the commit counts real differences and not the number of edits.
             auto* row = d.rowAs<CIntDesc>(u"Game", u"Auto Save Interval (min)");
             row->setValue({}, 20);
             row->setValue({}, 10);
         },
         0},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, since a commit changes the settings that the next case would
        // start from.
        SettingsDialog d;
        c.edit(d);
        EXPECT_EQ(d.updater->commitAll(), c.expected) << c.what;
        // The first commit made settings and pending values equal, so a second one finds nothing
        // to report.
        EXPECT_EQ(d.updater->commitAll(), 0) << c.what << " (second commit)";
    }
}

TEST(SettingsDescription, EditsChangeOnlyPendingValuesUntilCommit)
{
    SettingsDialog d;
    auto* jump = d.rowAs<CGeneralDesc<THotKey>>(u"Movement", u"Jump");
    jump->setValue({}, THotKey('X', 'Y'));
    d.rowAs<CBoolDesc>(u"Game", u"Bobbing")->setValue({}, false);
    EXPECT_EQ(d.data->getKeyJump(), THotKey(QelKey::Space, 0));
    EXPECT_TRUE(d.data->getBobbing());

    // Cancel: the rows show the settings again and nothing is committed.
    d.updater->revertAll();
    EXPECT_EQ(jump->getValue({}), THotKey(QelKey::Space, 0));
    EXPECT_EQ(d.updater->commitAll(), 0);

    jump->setValue({}, THotKey('X', 'Y'));
    // Only Jump is pending now: the revert dropped the Bobbing edit together with the first Jump
    // edit.
    EXPECT_EQ(d.updater->commitAll(), 1);
    EXPECT_EQ(d.data->getKeyJump(), THotKey('X', 'Y')); // both codes of the pair
}

TEST(SettingsDescription, LowPresetOnTheGraphicPageStaysInsideEachRowsRange)
{
    SettingsDialog d;
    // No commit follows; the checks read the settings directly because a preset writes them
    // itself.
    d.pressPreset(u"Graphic", CSettingsUpdateInterface::PresetLow);
    // The Low values 1 and 0 lie below the rows' minimum (2 and 1): the
    // setting takes the lowest value the row allows.
    EXPECT_EQ(d.data->getLODAreaOfInterest(), 2);
    EXPECT_EQ(d.data->getLODMaxFarTerrain(), 1);
    EXPECT_EQ(d.data->getLODGrassSegments(), 0);
    EXPECT_EQ(d.data->getLODMinFarTerrainLOD(), 5);
    EXPECT_EQ(d.data->getLODNearTerrainLODScal(), 3.0f);
    EXPECT_EQ(d.data->getMaxTextureSize(), 128);
    // The row shows the limited value 2 as well, so the preset has moved the pending value along
    // with the setting.
    EXPECT_EQ(d.rowAs<CIntDesc>(u"Graphic", u"View Distance")->getValue({}), 2);

    // Applied on top of Low in the same dialog: the limited values from before must not hold back
    // a higher level.
    d.pressPreset(u"Graphic", CSettingsUpdateInterface::PresetUltra);
    EXPECT_EQ(d.data->getLODAreaOfInterest(), 5);
    EXPECT_EQ(d.data->getMaxTextureSize(), 1024);
}

TEST(SettingsDescription, NoPresetEverLeavesItsRowsRange)
{
    for (int level = 0; level <= 4; ++level) {
        // A new dialog for each level, so a row that ignores a level is checked at its default and
        // not at what an earlier level left behind.
        SettingsDialog d;
        for (int p = 0; p < d.root->getChildCount(); ++p) {
            auto* page = static_cast<CGroupDesc*>(d.root->getChild(p));
            SettingsDialog::applyToGroup(page, level);
            for (int r = 0; r < page->getChildCount(); ++r) {
                CBaseDesc* row = page->getChild(r);
                const std::string where = toUtf8(row->getName()) + " level " + std::to_string(level);
                if (auto* i = dynamic_cast<CIntDesc*>(row)) {
                    // Read from the source and not through the row, so that no limiting in the row
                    // could hide a value out of range. The cast relies on an integer row having a
                    // CIntSource.
                    const int v = static_cast<CIntSource*>(i->getSource())->getValue({});
                    EXPECT_GE(v, i->getMin()) << where;
                    EXPECT_LE(v, i->getMax()) << where;
                } else if (auto* f = dynamic_cast<CFloatDesc*>(row)) {
                    const double v = static_cast<CFloatSource*>(f->getSource())->getValue({});
                    EXPECT_GE(v, f->getMin()) << where;
                    EXPECT_LE(v, f->getMax()) << where;
                } else if (auto* e = dynamic_cast<CEnumDesc*>(row)) {
                    EXPECT_GE(e->getSelectedIndex({}), 0) << where; // one of the row's items
                }
            }
        }
    }
}

TEST(SettingsDescription, PresetsWriteTheSettingsAtOnce)
{
    SettingsDialog d;
    // The setter bypasses the rows, so the revert that follows is needed to bring their pending
    // values up to 5. That value then marks a row the Low preset must leave alone.
    d.data->setRenderHDRAdaptionSpeed(5);
    d.updater->revertAll();
    d.pressPreset(u"HDR", CSettingsUpdateInterface::PresetLow);
    EXPECT_FALSE(d.data->getRenderHDRActive());
    EXPECT_EQ(d.data->getRenderHDRDepthOfField(), 1);
    EXPECT_EQ(d.data->getRenderHDRAdaptionSpeed(), 5); // no presets on that row

    d.pressPreset(u"Game", CSettingsUpdateInterface::PresetLow);
    EXPECT_EQ(d.data->getRenderMode(), 1);
    // Each of these levels puts the render mode back to 0, its value before Low, so it adds
    // nothing to the commit checked further down.
    for (int level : {2, 3, 4}) {
        d.pressPreset(u"Game", level);
        EXPECT_EQ(d.data->getRenderMode(), 0) << level;
    }

    // Cancel does not undo a preset. The OK after it reports the class of
    // what the presets changed: "HDR" needs a restart, while "RenderMode" is
    // back where it was; the next OK has nothing left to report.
    d.updater->revertAll();
    // The revert only reloads pending values from the settings, and the preset has already changed
    // those.
    EXPECT_FALSE(d.data->getRenderHDRActive());
    EXPECT_EQ(d.updater->commitAll(), CSettingsUpdateInterface::UpdateRestart);
    EXPECT_EQ(d.updater->commitAll(), 0);

    // Levels other than 0..4 do nothing.
    d.pressPreset(u"HDR", 7);
    d.pressPreset(u"HDR", -1);
    EXPECT_FALSE(d.data->getRenderHDRActive());
}

// The OK after preset buttons answers the largest class among the rows the
// presets left other than they were, so the player hears of a restart.
TEST(SettingsDescription, OkAfterPresetsAnswersTheClassOfWhatTheyChanged)
{
    struct Press {
        const char16_t* page;
        int level;
    };
    const struct Case {
        const char* name;
        std::vector<Press> presses;
        int expected;
    } cases[] = {
        {"Low on Graphic", {{u"Graphic", CSettingsUpdateInterface::PresetLow}}, CSettingsUpdateInterface::UpdateRestart},
        {"Low then Reset on Graphic",
         {{u"Graphic", CSettingsUpdateInterface::PresetLow}, {u"Graphic", CSettingsUpdateInterface::PresetReset}},
         0},
        {"High on a fresh Game page", {{u"Game", CSettingsUpdateInterface::PresetHigh}}, 0},
        {"Low on Movement (no presets)", {{u"Movement", CSettingsUpdateInterface::PresetLow}}, 0},
        {"Reset of an edited mouse speed", {{u"Movement", CSettingsUpdateInterface::PresetReset}},
         CSettingsUpdateInterface::UpdateImmediate},
        {"Low on Game and HDR",
         {{u"Game", CSettingsUpdateInterface::PresetLow}, {u"HDR", CSettingsUpdateInterface::PresetLow}},
         CSettingsUpdateInterface::UpdateRestart},
    };
    // What counts is the state before the first press against the state at the OK: Low followed by
    // Reset on "Graphic" ends where it began and answers 0, although Low alone answers a restart.
    for (const Case& c : cases) {
        SettingsDialog d;
        // Moves the mouse speed off its default so that Reset on "Movement" has something to
        // change. Cases that do not reset that page leave it at 2.0, and it adds nothing to their
        // answer.
        d.data->setMouseSpeed(2.0f);
        d.updater->revertAll(); // the dialog opens on the settings as they are
        for (const Press& press : c.presses)
            d.pressPreset(press.page, press.level);
        EXPECT_EQ(d.updater->commitAll(), c.expected) << c.name;
        EXPECT_EQ(d.updater->commitAll(), 0) << c.name << ", the second OK";
    }
}

TEST(SettingsDescription, ResetRestoresEveryEditableDefault)
{
    SettingsDialog d;
    const CEngineData fresh;
    d.data->setKeyMoveForward(THotKey());
    d.data->setKeyKey0(THotKey('Q', 0));
    d.data->setAutoSaveInterval(25);
    d.data->setMouseSpeed(0.5f);
    d.data->setWindow(false);
    d.data->setRenderHighEndShadingVoxel(16);
    d.data->setRenderHDRBrightness(0.1f);
    d.data->setWaterLayer(12); // not on any page
    // Every render setting moved off its default, so a row whose reset value
    // differs from the render defaults' table shows.
    for (const SEngineSettingKey& k : CEngineData::getSettingKeys()) {
        if (!std::u16string_view(k.key).starts_with(u"Render"))
            continue;
        std::visit(
            [&d](auto member) {
                // A reference into the settings object, so the changes below are written in place,
                // past the rows and the updater.
                auto& field = (*d.data).*member;
                using Field = std::remove_reference_t<decltype(field)>;
                // bool has to be tested first because it also counts as arithmetic, and true + 1
                // converts back to true, which would leave the setting unchanged. Key bindings and
                // strings match neither branch and stay as they are.
                if constexpr (std::is_same_v<Field, bool>)
                    field = !field;
                else if constexpr (std::is_arithmetic_v<Field>)
                    field = field + 1;
            },
            k.member);
    }
    // Reset goes to every page, and no commit is needed before the settings are compared.
    for (int p = 0; p < d.root->getChildCount(); ++p)
        SettingsDialog::applyToGroup(static_cast<CGroupDesc*>(d.root->getChild(p)),
                                     CSettingsUpdateInterface::PresetReset);
    // Covers all listed keys and not just those on a page, so a "Render" number or switch that no
    // row resets would still be off its default and fail here.
    for (const SEngineSettingKey& k : CEngineData::getSettingKeys()) {
        if (std::u16string_view(k.key) == u"WaterLayer")
            continue;
        EXPECT_TRUE(readSetting(*d.data, k) == readSetting(fresh, k)) << toUtf8(CQelString(k.key));
    }
    // Reset reaches settings only through rows, so one without a row keeps its changed value.
    EXPECT_EQ(d.data->getWaterLayer(), 12);
}

TEST(SettingsDescription, SourcesOutliveTheTreeThroughTheirRegistration)
{
    qel_refptr<CEngineData> data(new CEngineData());
    qel_refptr<CSettingsUpdateControl> updater(new CSettingsUpdateControl());
    {
        // The inner scope drops the only reference held here to the tree, while the settings and
        // the updater live on outside it.
        qel_refptr<CGroupDesc> root(new CGroupDesc(nullptr));
        CGroupGUIGenerator generator(root);
        data->createGUI(&generator, updater, 0);
        // The edit is left pending on purpose: it has to survive in the source after its row is
        // gone.
        static_cast<CBoolDesc*>(static_cast<CGroupDesc*>(root->getChild(0))->findChildByName(u"Bobbing"))->setValue({}, false);
    }
    // The updater's registration alone must keep the source alive, and the source must still reach
    // the settings to write the value.
    EXPECT_EQ(updater->commitAll(), 1);
    EXPECT_FALSE(data->getBobbing());
}
