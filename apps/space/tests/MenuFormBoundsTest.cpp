// The bounds of the menu forms and of every control on them, in creation
// order, against the layout tables of the forms: one table for all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/ScrollBar.h"
#include "form/Form.h"
#include "menu/OstrelCreateFromImage.h"
#include "menu/SaveLoadGame.h"
#include "support/MenuDialogFixture.h"
#include "window/Window.h"

namespace {

struct SBounds {
    int x, y, width, height;
};
struct SFormTable {
    const char* name;
    SBounds form;
    std::vector<SBounds> controls;
};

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

class MenuFormBounds : public spacetest::MenuDialogFixture {};

TEST_F(MenuFormBounds, EveryFormAndControlStandsWhereItsTableSays)
{
    run([&](CGameApplication&, CGUILayer& gui) {
        CEForm* forms[] = {gui.getSaveGame()->getForm(), gui.getLoadGame()->getForm(),
                           gui.getOstrelCreateFromImage()->getForm()};
        for (size_t f = 0; f < std::size(kForms); ++f) {
            const SFormTable& table = kForms[f];
            CEForm* form = forms[f];
            ASSERT_NE(form, nullptr) << table.name;
            EXPECT_FALSE(form->isVisible()) << table.name;
            const CIntRect r = form->getWindowRect();
            EXPECT_EQ(r, CIntRect(table.form.x, table.form.y, table.form.x + table.form.width,
                                  table.form.y + table.form.height))
                << table.name;
            // The list boxes place their scroll bars beside them on the form.
            std::vector<CEBaseWindow*> controls;
            for (int i = 0; i < form->getChildCount(); ++i)
                if (!dynamic_cast<CEScrollBar*>(form->getChild(i)))
                    controls.push_back(form->getChild(i));
            ASSERT_EQ(controls.size(), table.controls.size()) << table.name;
            for (size_t i = 0; i < table.controls.size(); ++i) {
                const SBounds& b = table.controls[i];
                EXPECT_EQ(controls[i]->getWindowRect(), CIntRect(b.x, b.y, b.x + b.width, b.y + b.height))
                    << table.name << ", control " << i;
            }
        }
    });
}

} // namespace
