/*
 * Reads and writes the page through its source and routes clicked links. receiveEvent checks the
 * message, splits the link text and calls the addressed module directly; a failed check leaves
 * handled untouched.
 */
#include "hud/HUDViewers.h"

#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "hud/HUDSourceValue.h"
#include "modul/EntityModul.h"
#include "property/EntityInstanceProperty.h"
#include "text/NumberFormat.h"

namespace QelGame {

namespace {

// Decimal digits, with a leading '-' where a sign is allowed; not empty.
bool isDecimal(const CQelString& text, bool signAllowed)
{
    // With a sign allowed, "-12" is tested from index 1, while "-" alone fails because nothing
    // follows the sign.
    const int start = signAllowed && text.length() > 0 && text.c_str()[0] == u'-' ? 1 : 0;
    return text.length() > start && isNumber(CQelString(text, start, text.length() - start));
}

} // namespace

CQelString HUDHtmlViewer::getPage(Entity* entity)
{
    return sourceValueOr(m_page, entity, CQelString());
}

void HUDHtmlViewer::setPage(Entity* entity, const CQelString& page)
{
    writeInstanceValue(m_page, entity, page);
}

int HUDHtmlViewer::receiveEvent(CQelOB* sender, int type, int /*parameter*/, CQelOB* object, bool* handled)
{
    auto* entity = dynamic_cast<Entity*>(sender);
    auto* link = dynamic_cast<CQelString*>(object);
    if (type != messageLink || !entity || !link || !entity->getEntityClass())
        return 0;
    // The first X splits the text: "12X-3" gives module 12 and subcode -3, while "X5" leaves an
    // empty module number and is dropped.
    const int x = link->indexOf(CQelString(u"X"));
    if (x < 0)
        return 0;
    const CQelString modulText(*link, 0, x);
    const CQelString subcodeText(*link, x + 1, link->length() - x - 1);
    if (!isDecimal(modulText, false) || !isDecimal(subcodeText, true))
        return 0;
    // Beyond the int range the number is the nearest limit, which names no
    // module.
    EntityModul* target = entity->getEntityClass()->getClassModul(toInt(modulText));
    // Without the self test, a link naming this viewer would call this method again without end.
    if (target && target != this)
        target->receiveEvent(entity, messageLink, toInt(subcodeText), object, handled);
    return 0;
}

} // namespace QelGame
