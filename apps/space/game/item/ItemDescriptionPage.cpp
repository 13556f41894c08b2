/*
 * Describes an item in two stages: describeItem turns the item module's data into display texts,
 * and itemDescriptionPage later wraps such texts in HTML. The second stage does not recompute the
 * figures, so the page shows cost and weight for whatever count the texts were made with. It goes
 * back to the item module of the selected entity's class for the book flag and the book text.
 */
#include "item/ItemDescriptionPage.h"

#include "entity/Entity.h"
#include "inventory/InventoryData.h"
#include "item/ItemModul.h"
#include "text/HtmlEscape.h"
#include "text/NumberFormat.h"

namespace QelGame {

namespace {

void appendOrdinary(CQelString& page, const ItemDescriptionTexts& texts)
{
    appendEscapedHtml(page, texts.name);
    page.append(u"<table> <colgroup> <col width=\"100\"> <col width=\"150\"> </colgroup>   <tr> <td>Cost</td> <td>");
    page.append(texts.cost);
    page.append(u"</td></tr><tr> <td>Weight</td> <td>");
    page.append(texts.weight);
    page.append(u"</td></tr></table> <br><font size=\"12\">");
    page.append(texts.description);
    page.append(u"</font>");
}

// The weight and description texts do not appear in this form.
void appendBook(CQelString& page, const ItemDescriptionTexts& texts, const CQelString& bookText)
{
    page.append(u"<table> <colgroup> <col width=\"100\"> <col width=\"150\"> </colgroup> <tr> <td>");
    appendEscapedHtml(page, texts.name);
    page.append(u"</td> <td>Cost: ");
    page.append(texts.cost);
    page.append(u"</td></tr> </table> <br> <br><font size=\"12\">");
    page.append(bookText);
    page.append(u"</font>");
}

} // namespace

ItemDescriptionTexts describeItem(const ItemModul& item, int count)
{
    const float n = static_cast<float>(count);
    // The figures are multiplied before they become text: a cost of 2.5 with a count of 4 is
    // written from 10.
    return {item.getItemName(), fromItemFigure(item.getCost() * n), fromItemFigure(item.getWeight() * n),
            item.getItemDescription()};
}

ItemDescriptionTexts describeItem(Entity* item)
{
    const ItemModul* modul = item ? itemModulOfClass(item->getEntityClass()) : nullptr;
    return modul ? describeItem(*modul) : ItemDescriptionTexts{};
}

CQelString itemDescriptionPage(Entity* selected, const ItemDescriptionTexts& texts)
{
    if (!selected)
        return CQelString(nothingSelectedPage, true);
    const ItemModul* modul = itemModulOfClass(selected->getEntityClass());
    const bool book = modul && modul->getItemIsBook();
    CQelString page;
    // The fixed mark-up is below 200 units.
    page.reserve(200 + texts.name.length() + texts.cost.length() + texts.weight.length() +
                 (book ? modul->getItemBookText().length() : texts.description.length()));
    if (book)
        appendBook(page, texts, modul->getItemBookText());
    else
        appendOrdinary(page, texts);
    return page;
}

} // namespace QelGame
