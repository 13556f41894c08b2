// The description of the item selected in a HUD inventory: the texts the
// inventory keeps per entity for its labels (name, cost, weight,
// description) and the HTML page its viewer shows, in the ordinary form
// (the name, a table of cost and weight, the description) or the book form
// (name and cost in one row, then the book text). The inventory fills the
// texts when its selection changes and builds the page from them; whether
// the page is a book's is asked anew of the selected item's class.
//
// The item name is escaped before it enters the page; descriptions and
// book texts are authored HTML and enter it as they are.
#pragma once

#include "text/QelString.h"

namespace QelGame {

class Entity;
class ItemModul;

struct ItemDescriptionTexts {
    CQelString name;
    CQelString cost;   // as a player reads it: "440", "1.5", never the locale's
    CQelString weight; // likewise
    CQelString description;
};

// The page without a selected item.
inline constexpr const char16_t* nothingSelectedPage = u"Nothing selected.";

// The item module's name, cost, weight and description; cost and weight are
// those of count items (a stack's, as the inventory's list rows give its
// weight), written as every inventory view writes them (fromItemFigure).
ItemDescriptionTexts describeItem(const ItemModul& item, int count = 1);
// The same of the item module of the entity's class; all empty without one.
ItemDescriptionTexts describeItem(Entity* item);

// The page for the selected item (null: nothing selected) from the texts
// kept for it. A class without item module gets the ordinary form.
CQelString itemDescriptionPage(Entity* selected, const ItemDescriptionTexts& texts);

} // namespace QelGame
