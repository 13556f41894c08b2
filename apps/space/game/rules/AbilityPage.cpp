// The ability page: the HTML text the player's ability viewer shows, its
// learn buttons and the learning a button's click starts. Every name and
// text that goes into the page is escaped, so no name can add mark-up or a
// working button.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "entity/Entity.h"
#include "rules/GameAbilities.h"
#include "text/HtmlEscape.h"
#include "text/NumberFormat.h"
#include "text/StringCreator.h"

namespace QelGame {

namespace {
// The grade bar of view mode 3 shows at most this many marks of each kind.
constexpr int kMaxGradeMarks = 256;

// The product, kept within the int range.
int saturatedTimes(int a, int b)
{
    // Multiplied as 64-bit values two ints cannot overflow, so the clamp sees the true product: 5
    // times 1000000000 comes back as 2147483647, not as a wrapped number.
    const int64_t product = static_cast<int64_t>(a) * b;
    return static_cast<int>(
        std::clamp<int64_t>(product, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A count of zero or less appends nothing; a larger one stops at kMaxGradeMarks, which keeps a
// huge grade from flooding the page.
void appendRepeated(CQelString& out, char16_t c, int count)
{
    for (int i = 0; i < std::min(count, kMaxGradeMarks); ++i)
        out.append(c);
}

// " " and the button.
void appendButton(CQelString& out, const CQelString& button)
{
    out.append(u' ');
    out.append(button);
}

// "+<amount> (<price>) LP" (the int kind's captions).
CQelString pointsCaption(int amount, int price)
{
    CQelString caption(u"+");
    appendInt(caption, amount);
    caption.append(u" (");
    appendInt(caption, price);
    caption.append(u") LP");
    return caption;
}
} // namespace

// Walks the direct children of the container: a group renders its own subtree, a single ability
// its own line, and other moduls are passed over. Without a container the page is the time line
// alone.
CQelString GameAbilities::getContainerAsString(EntityModulContainer* container, Entity* entity, int learningPoints)
{
    CQelString page(u"<font size=\"16\">Current time: ");
    page.append(formatTimeOfDay(entity));
    page.append(u"</font><br><br>");
    if (!container)
        return page;
    for (int i = 0; i < container->getModulCount(); ++i) {
        EntityModul* child = container->getModul(i);
        if (auto* group = dynamic_cast<GameAbilityGroup*>(child))
            page.append(group->getAbilitiesAsString(entity, learningPoints));
        else if (auto* ability = dynamic_cast<BaseGameAbility*>(child))
            page.append(ability->getAbilityAsString(entity, learningPoints));
    }
    return page;
}

// A hidden skill gives an empty string instead of an empty list entry, so the caller can append
// the result unchecked.
CQelString GameAbilityGroup::listItem(BaseGameAbility* ability, Entity* entity, int learningPoints)
{
    CQelString item(u"<li>");
    // Only yes/no and graded abilities are shortened to their names; the other kinds keep their
    // value and buttons even when m_showFalse is off.
    const bool nameOnly = !m_showFalse && (dynamic_cast<BoolGameAbility*>(ability) ||
                                           dynamic_cast<LevelGameAbility*>(ability));
    if (!nameOnly) {
        item.append(ability->getAbilityAsString(entity, learningPoints));
    } else {
        // Without showFalse a skill shows by name once it is learned.
        bool learned = false;
        // A yes/no ability is learned when its value is true, a graded one when its grade differs
        // from the default in either direction.
        if (auto* skill = dynamic_cast<BoolGameAbility*>(ability))
            learned = skill->getValue(entity);
        else if (auto* graded = dynamic_cast<LevelGameAbility*>(ability))
            learned = graded->getValue(entity) != graded->getDefaultValue();
        if (!learned)
            return CQelString();
        appendEscapedHtml(item, ability->getPublicName());
    }
    item.append(u"</li>");
    return item;
}

// Calls itself for nested groups in mode 0 and in the list modes 1 and 2. The table of mode 3
// leaves nested groups out, and a mode outside 0 to 3 gives the heading alone.
CQelString GameAbilityGroup::getAbilitiesAsString(Entity* entity, int learningPoints)
{
    CQelString section(u"<br><font size=\"16\">");
    appendEscapedHtml(section, m_publicName);
    section.append(u"</font><br><font size=\"12\"><br>");
    const bool list = m_viewMode == 1 || m_viewMode == 2;
    if (list)
        section.append(m_viewMode == 1 ? u"<ul>" : u"<ol>");
    else if (m_viewMode == 3)
        section.append(u"<table> <colgroup> <col width=\"150\"> <col width=\"250\"> </colgroup>");
    if (m_viewMode >= 0 && m_viewMode <= 3) {
        for (int i = 0; i < getModulCount(); ++i) {
            EntityModul* child = getModul(i);
            auto* group = dynamic_cast<GameAbilityGroup*>(child);
            auto* ability = dynamic_cast<BaseGameAbility*>(child);
            if (group && m_viewMode == 0) {
                section.append(group->getAbilitiesAsString(entity, learningPoints));
                section.append(u"<br>");
            } else if (group && list) {
                section.append(u"<li>");
                section.append(group->getAbilitiesAsString(entity, learningPoints));
                section.append(u"</li>");
            } else if (ability && ability->getShowInPage()) {
                if (m_viewMode == 0) {
                    section.append(ability->getAbilityAsString(entity, learningPoints));
                    section.append(u"<br>");
                } else if (list) {
                    section.append(listItem(ability, entity, learningPoints));
                } else {
                    // The name has a column of its own, so the bare value text is used;
                    // getAbilityAsString would repeat the name in front of it.
                    section.append(u"<tr><td>");
                    appendEscapedHtml(section, ability->getPublicName());
                    section.append(u"</td><td>");
                    section.append(ability->getAbilityValueAsString(entity, learningPoints));
                    section.append(u"</td></tr>");
                }
            }
        }
    }
    // Closes by the same tests that chose the opening tag, so m_viewMode must stay as it is while
    // the children render.
    if (list)
        section.append(m_viewMode == 1 ? u"</ul>" : u"</ol>");
    else if (m_viewMode == 3)
        section.append(u"</table>");
    section.append(u"</font>");
    return section;
}

CQelString BaseGameAbility::createButton(Entity* /*entity*/, int parameter, const CQelString& caption, int width,
                                         int height)
{
    // The id joins the modul index and the parameter with an X: index 12 and parameter 1 give
    // "12X1". The parameter tells apart the buttons of one ability.
    CQelString button(u"<callback id=\"");
    appendInt(button, getClassModulIndex());
    button.append(u'X');
    appendInt(button, parameter);
    button.append(u"\" caption=\"");
    // The caption stands inside a quoted attribute, where a raw quote would end the attribute
    // early.
    appendEscapedHtml(button, caption);
    button.append(u"\" callbacktype=\"button\" width=\"");
    appendInt(button, width);
    button.append(u"px\" height=\"");
    appendInt(button, height);
    button.append(u"px\"></callback>");
    return button;
}

CQelString BaseGameAbility::getAbilityAsString(Entity* entity, int learningPoints)
{
    CQelString text = escapeHtml(m_publicName);
    text.append(u": ");
    // Appended unescaped because the value text may hold button mark-up; each
    // getAbilityValueAsString therefore has to escape its own names and texts.
    text.append(getAbilityValueAsString(entity, learningPoints));
    return text;
}

// ---- value texts

CQelString BoolGameAbility::getAbilityValueAsString(Entity* entity, int learningPoints)
{
    const bool learned = getValue(entity);
    CQelString text(learned ? u"yes" : u"no");
    // The button is offered only when the points cover the price. The click tests this again, as
    // the points may have changed since the page was made.
    if (!learned && learningPoints >= m_learningPoints)
        appendButton(text, createButton(entity, 0, CQelString(u"Learn")));
    return text;
}

CQelString IntGameAbility::getAbilityValueAsString(Entity* entity, int learningPoints)
{
    CQelString text = fromInt(getValue(entity));
    // A price of 0 means that the value cannot be bought, so no button is shown; receiveEvent
    // refuses that price too.
    if (m_learningPoints == 0)
        return text;
    if (learningPoints >= m_learningPoints)
        appendButton(text, createButton(entity, 0, pointsCaption(1, m_learningPoints)));
    // The capped product serves the caption only; the test below compares the full 64-bit price.
    // With a price of 3, 12 points bring just the +1 button, while 15 points also bring "+5 (15)
    // LP".
    const int five = saturatedTimes(5, m_learningPoints);
    if (static_cast<int64_t>(learningPoints) >= static_cast<int64_t>(m_learningPoints) * 5)
        appendButton(text, createButton(entity, 1, pointsCaption(5, five)));
    return text;
}

CQelString LevelGameAbility::getAbilityValueAsString(Entity* entity, int learningPoints)
{
    const int grade = clampGrade(entity);
    CQelString text;
    switch (m_viewMode) {
    case 1:
        appendInt(text, grade);
        text.append(u" - ");
        appendEscapedHtml(text, gradeName(grade));
        break;
    case 2:
        appendEscapedHtml(text, gradeName(grade));
        break;
    // With m_maxValue 5, grade 3 reads "XXX__ - 3". The number after the marks stays exact even
    // where the marks are cut.
    case 3:
        appendRepeated(text, u'X', grade);
        // The subtraction runs in 64 bits because a negative grade could push it past the int
        // range; a grade above the maximum leaves no blanks.
        appendRepeated(text, u'_', static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(m_maxValue) - grade, 0,
                                                                        kMaxGradeMarks)));
        text.append(u" - ");
        appendInt(text, grade);
        break;
    default:
        appendInt(text, grade);
        break;
    }
    // The price belongs to the next grade, so its entry is read only after canLevelUp has agreed:
    // from grade 2 the entry of grade 3 is used.
    if (canLevelUp(entity, learningPoints)) {
        CQelString caption(u"+1 (");
        const int price = getStateNames(grade + 1)->getLearningPoints();
        if (price != 0) {
            appendInt(caption, price);
            caption.append(u" LP");
        }
        caption.append(u')');
        appendButton(text, createButton(entity, 0, caption));
    }
    return text;
}

CQelString StringGameAbility::getAbilityValueAsString(Entity* entity, int /*learningPoints*/)
{
    // The value itself is free text and must be escaped; this kind offers no button, so the
    // learning points do not matter.
    return escapeHtml(getValue(entity));
}

// ---- learning: a click reads the learning points anew

int BoolGameAbility::receiveEvent(CQelOB* sender, int /*type*/, int /*parameter*/, CQelOB* /*object*/,
                                  bool* /*handled*/)
{
    Entity* entity = clickingEntity(sender);
    // A second click from a page that still shows the button finds the ability learned and costs
    // nothing.
    if (entity && !getValue(entity) && currentLearningPoints(entity) >= m_learningPoints)
        learn(entity, 1, m_learningPoints);
    return 0;
}

int IntGameAbility::receiveEvent(CQelOB* sender, int /*type*/, int parameter, CQelOB* /*object*/,
                                 bool* /*handled*/)
{
    Entity* entity = clickingEntity(sender);
    // The page makes buttons with parameters 0 and 1 only, and a price of 0 would give points away
    // for nothing.
    if (!entity || m_learningPoints == 0 || (parameter != 0 && parameter != 1))
        return 0;
    const int gain = parameter == 0 ? 1 : 5;
    // Worked out in 64 bits, since five times a large price could wrap to a small or negative int
    // and pass the test below.
    const int64_t price = static_cast<int64_t>(m_learningPoints) * gain;
    if (currentLearningPoints(entity) >= price)
        learn(entity, gain, static_cast<int>(price));
    return 0;
}

int LevelGameAbility::receiveEvent(CQelOB* sender, int /*type*/, int /*parameter*/, CQelOB* /*object*/,
                                   bool* /*handled*/)
{
    Entity* entity = clickingEntity(sender);
    if (!entity)
        return 0;
    const int grade = clampGrade(entity);
    // The points are read at the click and the grade is checked anew, so the price paid is that of
    // the present next grade, even if the page showed an earlier one.
    if (canLevelUp(entity, currentLearningPoints(entity)))
        learn(entity, 1, getStateNames(grade + 1)->getLearningPoints());
    return 0;
}

} // namespace QelGame
