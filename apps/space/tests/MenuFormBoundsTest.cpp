// The bounds of the menu forms and of every control on them, in creation
// order, against the layout tables of the forms: one table for all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/ScrollBar.h"
#include "form/Form.h"
#include "menu/GameSetupDialogs.h"
#include "menu/OstrelCreateFromImage.h"
#include "menu/SaveLoadGame.h"
#include "menu/SmallDialogs.h"
#include "support/MenuDialogFixture.h"
#include "window/Window.h"

namespace {

// Compares the rectangles of the menu forms and their controls with fixed tables. Each test gets
// its dialogs from the GUI layer, puts their forms in an array in the same order as one of the
// tables, and walks both by index; expectControls() then does the same for the controls of one
// form. The pairing is by position alone, so a new form or control has to enter the table at the
// place where it stands in the array or is created. Forms that have been shown are expected in the
// middle of the desktop, and for them the x and y of the table are not used.
struct SBounds {
    // Left, top and size, while CIntRect takes left, top, right, bottom: {228, 4, 49, 13} is
    // compared as (228, 4, 277, 17). For a control, left and top count from its form, so they hold
    // wherever the form stands.
    int x, y, width, height;
};
// One form with its controls. The name only labels failure messages; nothing is looked up by it.
struct SFormTable {
    const char* name;
    SBounds form;
    std::vector<SBounds> controls;
};

// The order must match the forms array of the test that reads this table: save game, load game,
// height map world.
const SFormTable kForms[] = {
    {"save game",
     {265, 252, 570, 358},
     {{4, 0, 62, 13},
      {4, 46, 25, 13},
      {228, 52, 320, 240},
      {228, 4, 49, 13},
      {4, 296, 545, 5},
      {228, 20, 47, 13},
      {228, 36, 18, 13},
      {4, 304, 75, 25},
      {4, 16, 201, 21},
      {4, 62, 205, 207},
      {244, 304, 75, 25}}},
    {"load game",
     {265, 252, 570, 364},
     {{4, 20, 25, 13},
      {228, 52, 320, 240},
      {228, 4, 49, 13},
      {4, 296, 545, 5},
      {228, 20, 47, 13},
      {228, 36, 18, 13},
      {4, 304, 75, 25},
      {4, 36, 205, 233},
      {244, 304, 75, 25}}},
    {"height map world",
     {265, 252, 877, 364},
     {{4, 0, 62, 13},
      // The three file lines: label, path edit, browse button.
      {4, 50, 100, 20},
      {4, 70, 750, 20},
      {754, 70, 20, 20},
      {4, 100, 100, 20},
      {4, 120, 750, 20},
      {754, 120, 20, 20},
      {4, 150, 100, 20},
      {4, 170, 750, 20},
      {754, 170, 20, 20},
      {4, 296, 652, 5},
      {671, 304, 85, 25},
      {4, 16, 201, 21},
      {209, 16, 201, 21},
      {414, 16, 201, 21},
      {209, 0, 62, 13},
      {583, 304, 85, 25}}},
};

// The game setup forms: those shown once show centred on the 800 x 600
// desktop, so only their size is compared there.
const SFormTable kSetupForms[] = {
    {"server creation",
     {265, 252, 570, 364},
     {{4, 0, 62, 13},     {4, 80, 25, 13},    {4, 40, 63, 13},    {112, 40, 46, 13},  {228, 52, 320, 240},
      {228, 4, 49, 13},   {4, 296, 545, 5},   {228, 20, 47, 13},  {228, 36, 18, 13},  {4, 304, 75, 25},
      {4, 16, 201, 21},   {4, 96, 205, 173},  {4, 56, 105, 21},   {112, 56, 93, 21},  {84, 304, 75, 25},
      {164, 304, 75, 25}, {464, 304, 85, 25}, {376, 304, 85, 25}, {484, 28, 65, 21},  {244, 304, 75, 25},
      {4, 272, 75, 25},   {84, 272, 125, 25}}},
    {"advanced properties",
     {241, 154, 406, 310},
     {{4, 4, 221, 193},   {8, 8, 49, 13},     {4, 241, 381, 33},  {236, 68, 66, 13},  {236, 112, 121, 13},
      {236, 24, 97, 17},  {8, 24, 129, 169},  {236, 4, 101, 17},  {144, 24, 75, 25},  {144, 52, 75, 25},
      {144, 80, 75, 25},  {144, 108, 75, 25}, {144, 136, 75, 25}, {144, 164, 75, 25}, {8, 245, 75, 25},
      {8, 205, 137, 17},  {8, 225, 97, 17},   {195, 225, 137, 17}, {192, 205, 193, 21}, {112, 205, 121, 13},
      {236, 44, 97, 17},  {236, 84, 121, 21}, {236, 128, 121, 21}}},
    {"game rules",
     {255, 220, 520, 262},
     {{360, 4, 141, 189}, {0, 4, 145, 189},   {148, 4, 209, 189}, {4, 8, 35, 13},     {152, 8, 38, 13},
      {152, 48, 98, 13},  {152, 88, 32, 13},  {368, 8, 103, 13},  {0, 196, 501, 33},  {4, 24, 137, 165},
      {152, 24, 201, 21}, {152, 64, 201, 21}, {152, 104, 117, 85}, {276, 104, 77, 25}, {276, 132, 77, 25},
      {276, 160, 77, 25}, {368, 24, 125, 107}, {368, 134, 125, 21}, {368, 164, 125, 25}, {4, 200, 75, 25}}},
    {"map chooser",
     {207, 236, 556, 354},
     {{212, 20, 47, 13},
      {212, 36, 18, 13},
      {212, 4, 49, 13},
      {213, 52, 320, 240},
      {0, 28, 205, 265},
      {0, 4, 205, 21},
      {0, 296, 75, 25},
      {80, 296, 75, 25},
      {468, 28, 65, 21},
      {356, 296, 85, 25},
      {448, 296, 85, 25}}},
    {"team editor",
     {409, 341, 298, 154},
     {{4, 8, 31, 13}, {4, 48, 110, 13}, {4, 24, 273, 21}, {4, 64, 273, 21}, {4, 92, 75, 25}, {84, 92, 75, 25}}},
    {"join",
     {275, 204, 608, 444},
     {{4, 168, 320, 240}, {4, 168, 320, 20}, {4, 152, 45, 13},  {4, 60, 34, 13},    {4, 76, 28, 13},
      {4, 92, 66, 13},    {4, 108, 89, 13},  {4, 124, 78, 13},  {104, 60, 59, 13},  {104, 76, 49, 13},
      {104, 92, 57, 13},  {104, 108, 54, 13}, {104, 124, 31, 13}, {328, 4, 261, 405}, {152, 140, 85, 25},
      {240, 140, 85, 25}, {4, 4, 75, 25},    {4, 32, 75, 25},   {64, 140, 85, 25},  {248, 4, 75, 25},
      {248, 32, 75, 25},  {248, 60, 75, 25}, {248, 88, 75, 25}, {168, 4, 75, 25}}},
};

// The small dialogs of the start screen; each shows centred on the 800 x 600
// desktop, so only the size of their forms is compared.
const SFormTable kSmallForms[] = {
    // The two answers of a question stand where OK stands, wider (hidden
    // until a question is asked).
    {"message box",
     {240, 428, 640, 153},
     {{8, 12, 75, 13}, {8, 28, 75, 13}, {8, 44, 75, 13}, {8, 60, 75, 13}, {8, 88, 75, 25}, {8, 88, 158, 25},
      {174, 88, 158, 25}}},
    {"readme view", {357, 174, 742, 344}, {{0, 292, 75, 25}, {0, 0, 725, 289}}},
    {"player settings",
     {480, 169, 434, 400},
     {{4, 4, 409, 329},
      {8, 8, 28, 13},
      {8, 56, 21, 13},
      {168, 8, 240, 320},
      {4, 336, 409, 33},
      {8, 24, 153, 21},
      {8, 72, 153, 257},
      {8, 340, 75, 25},
      {88, 340, 75, 25}}},
    {"Steuerung", {344, 264, 471, 283}, {}},
    {"Zahlen", {239, 175, 546, 172}, {}},
};

// The controls of a form (without the list boxes' scroll bars) against the
// table, in creation order.
void expectControls(CEForm* form, const SFormTable& table)
{
    // Scroll bars are left out because list boxes put theirs on the form as further children. The
    // index in a failure message therefore counts the remaining controls, just as the table does.
    std::vector<CEBaseWindow*> controls;
    for (int i = 0; i < form->getChildCount(); ++i)
        if (!dynamic_cast<CEScrollBar*>(form->getChild(i)))
            controls.push_back(form->getChild(i));
    // Stops before the loop indexes past the shorter list. It leaves only this function, so the
    // caller goes on with its next form. An empty table is a real check too: the form may then
    // have no children but scroll bars.
    ASSERT_EQ(controls.size(), table.controls.size()) << table.name;
    for (size_t i = 0; i < table.controls.size(); ++i) {
        const SBounds& b = table.controls[i];
        // One control too many or too few is caught above. Two controls created in swapped order
        // show up here as two mismatches, even if both stand in the right place on screen.
        EXPECT_EQ(controls[i]->getWindowRect(), CIntRect(b.x, b.y, b.x + b.width, b.y + b.height))
            << table.name << ", control " << i;
    }
}

class MenuFormBounds : public spacetest::MenuDialogFixture {};

// Mixes three states: a form built but not shown, forms shown once and hidden again, and forms
// still open. The flags beside each form say which position and visibility to expect.
TEST_F(MenuFormBounds, TheGameSetupFormsAndTheirControlsStandWhereTheirTablesSay)
{
    run([&](CGameApplication&, CGUILayer& gui) {
        CServerCreate* server = gui.getServerCreate();
        CJoinGame* join = gui.getJoinGame();
        // Built at the first opening, shown centred.
        server->getAdvProperties()->getMapChooser()->open();
        // The map chooser and the team editor hang below the advanced and rules dialogs and are
        // opened through them. Without these calls their forms would not have been built, and the
        // null check below would fail.
        server->getRules()->getTeamEdit()->show();
        join->show();
        // The server dialog builds the advanced and rules forms by showing
        // them, centred, and hides them at once.
        const struct {
            CEForm* form;
            bool centred, visible;
        } forms[] = {{server->getForm(), false, false},
                     {server->getAdvProperties()->getForm(), true, false},
                     {server->getRules()->getForm(), true, false},
                     {server->getAdvProperties()->getMapChooser()->getForm(), true, true},
                     {server->getRules()->getTeamEdit()->getForm(), true, true},
                     {join->getForm(), true, true}};
        for (size_t f = 0; f < std::size(kSetupForms); ++f) {
            const SFormTable& table = kSetupForms[f];
            CEForm* form = forms[f].form;
            // Leaves the whole test body on a missing form, because the lines below use the
            // pointer; the forms after it are then not compared.
            ASSERT_NE(form, nullptr) << table.name;
            const CIntRect r = form->getWindowRect();
            EXPECT_EQ(form->isVisible(), forms[f].visible) << table.name;
            if (forms[f].centred) {
                // For the advanced properties, 406 x 310, this gives x = (800 - 406) / 2 = 197 and
                // y = (600 - 310) / 2 = 145, and not the 241, 154 of its table.
                const int x = (800 - table.form.width) / 2, y = (600 - table.form.height) / 2;
                EXPECT_EQ(r, CIntRect(x, y, x + table.form.width, y + table.form.height)) << table.name;
            } else {
                // The server form has not been shown, so it still stands at the table's own
                // position.
                EXPECT_EQ(r, CIntRect(table.form.x, table.form.y, table.form.x + table.form.width,
                                      table.form.y + table.form.height))
                    << table.name;
            }
            expectControls(form, table);
        }
    });
}

// These three forms exist without being opened. The test shows none of them, so position and size
// both have to match the table and no centring comes in.
TEST_F(MenuFormBounds, EveryFormAndControlStandsWhereItsTableSays)
{
    run([&](CGameApplication&, CGUILayer& gui) {
        CEForm* forms[] = {gui.getSaveGame()->getForm(), gui.getLoadGame()->getForm(),
                           gui.getOstrelCreateFromImage()->getForm()};
        for (size_t f = 0; f < std::size(kForms); ++f) {
            const SFormTable& table = kForms[f];
            CEForm* form = forms[f];
            ASSERT_NE(form, nullptr) << table.name;
            // Checked before the rectangle: a form that had been shown might have been moved, and
            // the table's position would no longer apply.
            EXPECT_FALSE(form->isVisible()) << table.name;
            const CIntRect r = form->getWindowRect();
            EXPECT_EQ(r, CIntRect(table.form.x, table.form.y, table.form.x + table.form.width,
                                  table.form.y + table.form.height))
                << table.name;
            // The list boxes place their scroll bars beside them on the form.
            expectControls(form, table);
        }
    });
}

TEST_F(MenuFormBounds, TheSmallDialogsAndTheirControlsStandWhereTheirTablesSay)
{
    run([&](CGameApplication&, CGUILayer& gui) {
        // Same order as kSmallForms: message box, readme view, player settings, then the two forms
        // whose tables list no controls.
        CMenuDialog* dialogs[] = {gui.getMessageBox(), gui.getReadmeView(), gui.getPlayerEdit(),
                                  gui.getAttackEdit(), gui.getSlotEdit()};
        for (size_t f = 0; f < std::size(kSmallForms); ++f) {
            const SFormTable& table = kSmallForms[f];
            ASSERT_NE(dialogs[f], nullptr) << table.name;
            // Must come before show(), which builds the form. It also proves that opening the
            // dialogs earlier in the list did not build this one.
            EXPECT_EQ(dialogs[f]->getForm(), nullptr) << table.name << ": built at the first opening";
            dialogs[f]->show();
            CEForm* form = dialogs[f]->getForm();
            ASSERT_NE(form, nullptr) << table.name;
            EXPECT_TRUE(form->isVisible()) << table.name;
            // Whole-number division drops the half pixel of odd sizes: the message box, 640 x 153,
            // stands at x = 80 and y = 447 / 2 = 223.
            const int x = (800 - table.form.width) / 2, y = (600 - table.form.height) / 2;
            EXPECT_EQ(form->getWindowRect(), CIntRect(x, y, x + table.form.width, y + table.form.height))
                << table.name;
            expectControls(form, table);
            // Closes each dialog before the next one opens, so that no two of them are on screen
            // together.
            dialogs[f]->hide();
        }
    });
}

} // namespace
