// The rows of the engine settings GUI: what each shows of its description's
// value, what it writes back when its control reports, and where it puts its
// caption, controls and value label.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../support/EngineGUIFixture.h"
#include "control/CheckBox.h"
#include "control/Edit.h"
#include "control/HotKey.h"
#include "control/Label.h"
#include "control/ListBox.h"
#include "control/ScrollBar.h"
#include "core/HotKey.h"
#include "painter/Painter.h"
#include "platform/Keys.h"

namespace {

using guitest::EngineGUIForm;

// An integer vector kept in the test.
class CTestIVectorSource : public CIVectorSource {
public:
    // The pointer is borrowed, so reads and writes go straight to the test's own vector and an
    // assertion can look at it without going through the row.
    explicit CTestIVectorSource(CIVector4* target) : m_target(target) {}
    CIVector4 getValue(const TSourceAccess&) override { return *m_target; }
    void setValue(const TSourceAccess&, const CIVector4& value) override { *m_target = value; }

private:
    CIVector4* m_target;
};

// The tests share one path: descriptions over plain variables are added to the root, build() turns
// them into rows, and a row is fetched by its index. A control is then changed, its event handed
// to the row, and the variable, the control and the value label are compared. Each source points
// at the variable itself, so a change made by the row is visible at once, while a change made by
// the test shows only after updateAll().
class EngineGUIRows : public EngineGUIForm {
protected:
    // What the control reports after a user change.
    static void report(CEngineGUIElement* row, CEBaseWindow* control, int type = GuiEventAction)
    {
        // The event goes straight to the row, so a test can first put the control at any value by
        // code and then choose when the row hears of it.
        row->receiveEvent(control, type, -1, nullptr, nullptr);
    }
    // These casts are unchecked: the caller has to know which control the row holds. valueText()
    // also needs a row with a value label, and the float edit and string rows return null for
    // theirs.
    static CEEdit* edit(CEngineGUIElement* row) { return static_cast<CEEdit*>(row->getControl()); }
    static CEScrollBar* bar(CEngineGUIElement* row) { return static_cast<CEScrollBar*>(row->getControl()); }
    static std::string valueText(CEngineGUIElement* row)
    {
        return toUtf8(static_cast<CEngineGUILabel*>(row)->getValueLabel()->getText());
    }
    // Types the text into the emptied edit; every character reports.
    static void type(CEEdit* e, const char* text)
    {
        // Emptying the edit first keeps the old text out of the result. The row then sees each
        // prefix in turn: "2500" arrives as 2, 25, 250 and 2500, and the last report decides what
        // stays stored. The widening cast below suits ASCII text.
        e->setCaption(CQelString());
        for (const char* c = text; *c; ++c)
            e->onChar(static_cast<char16_t>(*c), 0);
    }

    // The pointer sources read and write these members, so a start value has to be set before
    // build() for the new row to show it.
    int intValue = 0;
    float floatValue = 0.0f;
    bool boolValue = false;
    CQelString text;
    THotKey keys;
};

TEST_F(EngineGUIRows, AnIntegerEditClampsWhatIsTyped)
{
    intValue = 500;
    // The range decides the kind of row: 0 to 1000 gives an edit, while 2 to 5 in the slider test
    // below gives a scroll bar.
    root->addInt(u"n", 0, 1000, new CIntPointerSource(&intValue));
    build();
    auto* row = rowAs<CEngineGUIInteger>(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(toUtf8(edit(row)->getCaption()), "500");
    EXPECT_EQ(valueText(row), "");
    // Text without a number counts as 0, which lies inside this range. A leading space and
    // trailing letters are skipped, so " 12x" gives 12. Eleven nines do not fit a 32-bit int and
    // still end at the maximum instead of wrapping around.
    struct Case {
        const char* typed;
        int stored;
    } cases[] = {{"2500", 1000}, {"-5", 0}, {"abc", 0}, {"77", 77}, {" 12x", 12}, {"99999999999", 1000}};
    for (const Case& c : cases) {
        // No case expects 500, so a row that failed to write would be noticed in every one of
        // them.
        intValue = 500;
        type(edit(row), c.typed);
        EXPECT_EQ(intValue, c.stored) << c.typed;
        EXPECT_EQ(toUtf8(edit(row)->getCaption()), c.typed); // shown as typed until the next refresh
    }
    // The refresh reads the variable again, which replaces the last typed text, 99999999999, by
    // the clamped 1000.
    builder->updateAll();
    EXPECT_EQ(toUtf8(edit(row)->getCaption()), "1000");
}

TEST_F(EngineGUIRows, AnIntegerSliderRoundsItsPositionAndShowsTheClampedValue)
{
    intValue = 1; // below the range
    // The pointer is kept so that the test can listen to the source; the counter is connected
    // before build() and would also catch a write made while the row is built.
    auto* source = new CIntPointerSource(&intValue);
    root->addInt(u"n", 2, 5, source);
    int notices = 0;
    source->signalChanged.connect([&notices](CQelOB*) { ++notices; });
    build();
    auto* row = rowAs<CEngineGUISlider>(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(bar(row)->getMin(), 2.0f);
    EXPECT_EQ(bar(row)->getMax(), 5.0f);
    EXPECT_EQ(bar(row)->getSmallChange(), 1.0f);
    EXPECT_EQ(bar(row)->getLargeChange(), 2.0f);
    // The bar cannot stand at 1, so it shows the minimum 2 while the variable still holds 1.
    EXPECT_EQ(bar(row)->getPosition(), 2.0f);
    EXPECT_EQ(valueText(row), "2");
    // Left at the shown value: the setting stays as it was.
    report(row, bar(row), GuiEventScrollChanged);
    // The reported position 2 equals what the row already showed, so nothing is written. Otherwise
    // merely touching the bar would turn the stored 1 into 2.
    EXPECT_EQ(intValue, 1);
    EXPECT_EQ(notices, 0);
    // Halves round up, not to the even neighbour: 4.5 gives 5 and 2.5 gives 3, where rounding to
    // even would give 4 and 2.
    struct Case {
        float position;
        int stored;
    } cases[] = {{3.0f, 3}, {4.5f, 5}, {4.4f, 4}, {2.5f, 3}};
    for (const Case& c : cases) {
        bar(row)->setPosition(c.position);
        report(row, bar(row), GuiEventScrollChanged);
        EXPECT_EQ(intValue, c.stored) << c.position;
        EXPECT_EQ(valueText(row), std::to_string(c.stored));
    }
    // A real arrow key moves by one.
    bar(row)->onKeyDown(QelKey::Right, 0);
    // The last case stored 3 from position 2.5. One step on gives 4, whether the bar still stood
    // at 2.5 (3.5 rounds up) or at 3. No report() is needed here, because the control passes the
    // key's effect on to the row itself.
    EXPECT_EQ(intValue, 4);
}

TEST_F(EngineGUIRows, AnEnumerationSliderRunsToTheItemCount)
{
    // The numbered items carry ten times their index as value, so a mix-up of index and value
    // shows: the bar stands at 3 while the variable holds 30.
    intValue = 30; // item 3
    root->addEnum(u"e", numbered(6), new CIntPointerSource(&intValue));
    build();
    auto* row = rowAs<CEngineGUIEnumSlider>(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(bar(row)->getMin(), 0.0f);
    // The maximum is the item count, 6, one beyond the last index, 5. The row therefore has to
    // limit the index it derives from the position.
    EXPECT_EQ(bar(row)->getMax(), 6.0f);
    EXPECT_EQ(bar(row)->getPosition(), 3.0f);
    EXPECT_EQ(valueText(row), "item3");
    // Position 6 has no item of its own; it is taken as index 5, whose value is 50.
    bar(row)->setPosition(6.0f);
    report(row, bar(row), GuiEventScrollChanged);
    EXPECT_EQ(intValue, 50);
    EXPECT_EQ(valueText(row), "item5");
    // Position 1.4 falls to index 1, and the item's value 10 is stored, not the index.
    bar(row)->setPosition(1.4f);
    report(row, bar(row), GuiEventScrollChanged);
    EXPECT_EQ(intValue, 10);
    // A value no item carries shows as the first item.
    intValue = 7;
    builder->updateAll();
    EXPECT_EQ(bar(row)->getPosition(), 0.0f);
    EXPECT_EQ(valueText(row), "item0");
}

TEST_F(EngineGUIRows, AListWritesTheSelectedItemOrTheFirst)
{
    intValue = 40;
    // Twelve items give a list box, where the six of the previous test gave a slider.
    root->addEnum(u"e", numbered(12), new CIntPointerSource(&intValue));
    build();
    auto* row = rowAs<CEngineGUIEnum>(0);
    ASSERT_NE(row, nullptr);
    auto* list = static_cast<CEListBox*>(row->getControl());
    ASSERT_EQ(list->getItemCount(), 12);
    EXPECT_EQ(toUtf8(list->getItemText(11)), "item11");
    EXPECT_EQ(list->getSelectedIndex(), 4);
    EXPECT_EQ(valueText(row), "item4");
    list->setSelectedIndex(7);
    report(row, list);
    EXPECT_EQ(intValue, 70);
    // With -1 nothing is selected. The row falls back to index 0 and stores that item's value, so
    // the 70 written before is replaced by 0.
    list->setSelectedIndex(-1);
    report(row, list);
    EXPECT_EQ(intValue, 0);
    EXPECT_EQ(valueText(row), "item0");
}

TEST_F(EngineGUIRows, FloatRowsShowTwoOrThreeDecimalsAndClampWhatIsTyped)
{
    float edited = 1.0f;
    floatValue = 0.25f;
    // As with integers, the range picks the row: 0 to 4 becomes a slider with a value label, 0.5
    // to 2000 an edit without one.
    root->addFloat(u"slider", 0.0f, 4, new CFloatPointerSource(&floatValue));
    root->addFloat(u"edit", 0.5f, 2000, new CFloatPointerSource(&edited));
    build();
    auto* slider = rowAs<CEngineFloatSlider>(0);
    auto* field = rowAs<CEngineFloat>(1);
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(valueText(slider), "0.25");
    EXPECT_EQ(bar(slider)->getMax(), 4.0f);
    EXPECT_EQ(toUtf8(edit(field)->getCaption()), "1.000");
    EXPECT_EQ(field->getValueLabel(), nullptr);
    bar(slider)->setPosition(3.14159f);
    report(slider, bar(slider), GuiEventScrollChanged);
    // Only the label is shortened to two decimals; the variable keeps the position as the bar
    // holds it.
    EXPECT_FLOAT_EQ(floatValue, 3.14159f);
    EXPECT_EQ(valueText(slider), "3.14");

    // Text without a number reads as 0 and is then raised to the minimum 0.5. "nan" needs care,
    // since every ordering comparison with NaN is false and a plain clamp could let it through; it
    // must end at the minimum. The infinities end at the bound on their side.
    struct Case {
        const char* typed;
        float stored;
    } cases[] = {{"12.5", 12.5f},  {"3.25abc", 3.25f}, {"abc", 0.5f},     {"-7", 0.5f},
                 {"1e9", 2000.0f}, {"nan", 0.5f},      {"inf", 2000.0f}, {"-inf", 0.5f}};
    for (const Case& c : cases) {
        edited = 1.0f;
        type(edit(field), c.typed);
        EXPECT_FALSE(std::isnan(edited)) << c.typed;
        EXPECT_EQ(edited, c.stored) << c.typed;
    }
}

TEST_F(EngineGUIRows, BooleanAndStringRowsWriteTheirControl)
{
    text = u"hello";
    boolValue = true;
    root->addBool(u"b", new CBoolPointerSource(&boolValue));
    root->addString(u"s", new CStringPointerSource(&text));
    build();
    auto* check = static_cast<CECheckBox*>(row(0)->getControl());
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(toUtf8(check->getCaption()), "");
    // Unlike setPosition() on a bar, toggle() makes the check box report by itself, so the
    // variable changes without a report() call.
    check->toggle();
    EXPECT_FALSE(boolValue);
    auto* s = rowAs<CEngineString>(1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(toUtf8(edit(s)->getCaption()), "hello");
    EXPECT_EQ(s->getValueLabel(), nullptr);
    type(edit(s), "world");
    EXPECT_EQ(toUtf8(text), "world");
}

TEST_F(EngineGUIRows, VectorRowsSplitTheValueAreaAndClampEachComponent)
{
    // The row gets three dimensions, so the fourth component, 9, serves as a marker that has to
    // survive an edit of the others.
    CVector4 v(1.5f, 2.0f, 3.0f, 9.0f);
    auto* vd = new CVectorDesc(root.get());
    vd->setDimension(3);
    vd->setMin(CVector4(0, 0, 0, 0));
    vd->setMax(CVector4(10, 10, 10, 10));
    vd->setSource(new CVector4PointerSource(&v));
    root->appendChild(vd);
    CIVector4 iv(1, 2, 3, 4);
    // Only y has a negative minimum, so the later "-9" in the second edit ends at -5 only if that
    // component's own bounds are used.
    auto* id = new CIVectorDesc(root.get());
    id->setDimension(2);
    id->setMin(CIVector4(0, -5, 0, 0));
    id->setMax(CIVector4(100, 5, 0, 0));
    id->setSource(new CTestIVectorSource(&iv));
    root->appendChild(id);
    // Rows 300 wide: a value area of 100 right of the 200-pixel caption.
    build(340, 400);
    auto* vec = rowAs<CEngineVector>(0);
    ASSERT_NE(vec, nullptr);
    ASSERT_EQ(vec->getEditCount(), 3);
    // A vector row has one edit for each component and no single control, so its fields are
    // reached through getEdit().
    EXPECT_EQ(vec->getControl(), nullptr);
    const int x0 = 20 + 200;
    // Thirds of 100 are rounded at the edges, 33.3 to 33 and 66.7 to 67, giving widths of 33, 34
    // and 33. Each edit starts where the one before ends, so no pixel is lost or used twice.
    const int edges[] = {0, 33, 67, 100};
    for (int i = 0; i < 3; ++i) {
        const CIntRect r = vec->getEdit(i)->getWindowRect();
        EXPECT_EQ(r.m_min.x - x0, edges[i]) << i;
        EXPECT_EQ(r.m_max.x - x0, edges[i + 1]) << i;
    }
    EXPECT_EQ(toUtf8(static_cast<CEEdit*>(vec->getEdit(0))->getCaption()), "1.500");
    // The value 25 is cut to the maximum 10 for y alone; x and w must come through the write
    // unchanged.
    type(static_cast<CEEdit*>(vec->getEdit(1)), "25");
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, 10.0f);
    EXPECT_EQ(v.w, 9.0f); // beyond the dimension: kept

    auto* ivec = rowAs<CEngineIVector>(1);
    ASSERT_NE(ivec, nullptr);
    ASSERT_EQ(ivec->getEditCount(), 2);
    EXPECT_EQ(toUtf8(static_cast<CEEdit*>(ivec->getEdit(1))->getCaption()), "2");
    type(static_cast<CEEdit*>(ivec->getEdit(1)), "-9");
    EXPECT_EQ(iv.y, -5);
    EXPECT_EQ(iv.x, 1);
}

TEST_F(EngineGUIRows, CaptionValueLabelAndKeyFieldsShareTheRow)
{
    root->addInt(u"n", 0, 10, new CIntPointerSource(&intValue));
    auto* kd = new CGeneralDesc<THotKey>(root.get());
    kd->setName(u"Jump");
    kd->setSource(new CGeneralPointerSource<THotKey>(&keys));
    root->appendChild(kd);
    // The second round builds new rows from the same descriptions, which shows that only the left
    // edge of the controls follows the caption width.
    for (int captionWidth : {200, 150}) {
        builder = new CEngineGUIBuilder(form, root.get());
        builder->setCaptionWidth(captionWidth);
        builder->build();
        builder->setBounds(0, 0, 640, 400); // rows from 20 to 620
        // The key row is as high as its fields need to show a key name: the
        // test font's line at the fields' size 12 and the 8 pixels that the
        // test skin's button frame takes above and below (28 > 20).
        const int keyBottom = 55 + 12 + 16;
        for (int i = 0; i < 2; ++i) {
            auto* r = static_cast<CEngineGUILabel*>(row(i));
            EXPECT_EQ(r->getCaptionLabel()->getWindowRect().width(), captionWidth);
            // The label keeps its width of 95 at the row's right end. The first row spans 30 to 50
            // and the second starts 5 pixels lower at 55, ending at 83 because of its taller
            // fields.
            EXPECT_EQ(r->getValueLabel()->getWindowRect(), CIntRect(525, 30 + 25 * i, 620, i == 0 ? 50 : keyBottom));
        }
        EXPECT_EQ(toUtf8(static_cast<CEngineGUILabel*>(row(1))->getCaptionLabel()->getText()), "Jump");
        EXPECT_EQ(row(0)->getControl()->getWindowRect(), CIntRect(20 + captionWidth, 30, 520, 50));
        // The two key fields share the space up to 520 with a gap of 20 around the middle. With a
        // caption of 200 the middle is (220 + 520) / 2 = 370, so they span 220 to 360 and 380 to
        // 520.
        const int mid = (20 + captionWidth + 520) / 2;
        EXPECT_EQ(row(1)->getControl()->getWindowRect(), CIntRect(20 + captionWidth, 55, mid - 10, keyBottom));
        EXPECT_EQ(row(1)->getSecondControl()->getWindowRect(), CIntRect(mid + 10, 55, 520, keyBottom));
        auto* field = static_cast<CEHotKey*>(row(1)->getControl());
        auto* painter = dynamic_cast<CEHotKeyPainter*>(field->getPainter());
        ASSERT_NE(painter, nullptr);
        // Of the field's 28 pixels the frame takes 16, which leaves exactly one line of 12 for the
        // key name.
        EXPECT_EQ(painter->getTextRect(field).height(), 12);
    }
}

// The value label is as wide as the longest text it can show, so a long
// item name is not cut off at the row's end (FixedTest: 6 pixels per
// character at the labels' size 12), but takes at most half the value area.
TEST_F(EngineGUIRows, TheValueLabelFitsTheLongestTextItCanShow)
{
    auto* items = new CBasicEnumeration();
    items->addItem(0, CQelString(u"SQ_NONE"));
    items->addItem(1, CQelString(u"SQ_PIXEL_DIFFUSION_SOFT")); // 23 characters
    root->addEnum(u"Shadow Quality", items, new CIntPointerSource(&intValue));
    auto* huge = new CBasicEnumeration();
    huge->addItem(0, CQelString(std::u16string(100, u'x').c_str()));
    // Both enumerations read the same variable, whose 0 is the first item of each. The first row
    // thus shows "SQ_NONE" but must already have room for its longer item.
    root->addEnum(u"Huge", huge, new CIntPointerSource(&intValue));
    root->addFloat(u"Scale", -100.0f, 100, new CFloatPointerSource(&floatValue)); // "-100.00"
    build(640, 400); // rows from 20 to 620, values from 220
    // The value area is 620 - 220 = 400, so a label may take 200. The first needs 23 * 6 + 5 =
    // 143. The second would need 605 and is held at 200. "-100.00" needs only 7 * 6 + 5 = 47, but
    // a label does not go below 95 here.
    const struct {
        int row;
        int width;
    } cases[] = {{0, 23 * 6 + 5}, {1, 200}, {2, 95}};
    for (const auto& c : cases) {
        auto* r = static_cast<CEngineGUILabel*>(row(c.row));
        EXPECT_EQ(r->getValueLabel()->getWindowRect().m_min.x, 620 - c.width) << "row " << c.row;
        EXPECT_EQ(r->getValueLabel()->getWindowRect().m_max.x, 620) << "row " << c.row;
        // The control gives up what the label takes, plus a gap of 5, so the two never overlap.
        EXPECT_EQ(r->getControl()->getWindowRect().m_max.x, 620 - c.width - 5) << "row " << c.row;
    }
}

// In a narrow window (the editor's Properties at 800 x 600) the value label
// takes half the value area, not its 95, and the field beside it keeps room
// for a number such as "64".
TEST_F(EngineGUIRows, ANarrowRowSharesItsValueAreaWithTheField)
{
    root->addInt(u"BitmapWidth", 0, 4096, new CIntPointerSource(&intValue));
    builder = new CEngineGUIBuilder(form, root.get());
    builder->setCaptionWidth(100);
    builder->build();
    builder->setBounds(0, 0, 260, 100); // rows from 20 to 240, values from 120
    auto* r = static_cast<CEngineGUILabel*>(row(0));
    // The value area runs from 120 to 240. Half of it is 60, less than the usual 95, so the label
    // starts at 180 and the field gets 120 to 175, a width of 55.
    EXPECT_EQ(r->getValueLabel()->getWindowRect(), CIntRect(240 - 60, 30, 240, 50));
    EXPECT_EQ(r->getControl()->getWindowRect().width(), 120 - 60 - 5);
    EXPECT_GE(r->getControl()->getWindowRect().width(), 2 * 6 + 16) << "no room for two digits and the frame";
}

// Adds one key row over the key pair and keeps its two fields at hand, with a count of the
// source's change signals. The count tells a skipped write from one that stores an equal pair,
// which the pair alone could not show.
class EngineGUIKeyRow : public EngineGUIRows {
protected:
    void SetUp() override
    {
        // The base has to run first, since the descriptions below are attached to the root it
        // provides.
        EngineGUIRows::SetUp();
        // The pair is set before build() so that both fields start out showing it.
        keys = THotKey(QelKey::letter('A'), QelKey::letter('B'));
        source = new CGeneralPointerSource<THotKey>(&keys);
        auto* kd = new CGeneralDesc<THotKey>(root.get());
        kd->setName(u"Jump");
        kd->setSource(source);
        root->appendChild(kd);
        source->signalChanged.connect([this](CQelOB*) { ++notices; });
        build();
        row0 = rowAs<CEngineGUIKey>(0);
        ASSERT_NE(row0, nullptr);
        first = static_cast<CEHotKey*>(row0->getControl());
        second = static_cast<CEHotKey*>(row0->getSecondControl());
    }

    CGeneralPointerSource<THotKey>* source = nullptr;
    int notices = 0;
    CEngineGUIKey* row0 = nullptr;
    CEHotKey* first = nullptr;
    CEHotKey* second = nullptr;
};

TEST_F(EngineGUIKeyRow, ShowsThePairAndWritesItOnlyWhenItChanged)
{
    EXPECT_EQ(first->getKeyCode(), QelKey::letter('A'));
    EXPECT_EQ(second->getKeyCode(), QelKey::letter('B'));
    EXPECT_EQ(valueText(row0), "");
    // The fields still hold the pair that is stored, so the row leaves the source alone and no
    // signal is sent.
    report(row0, first);
    EXPECT_EQ(notices, 0);
    second->setKeyCode(QelKey::letter('C'));
    // The row writes both fields as one pair: the first key A is carried along when only the
    // second changed.
    report(row0, second);
    EXPECT_EQ(keys, THotKey(QelKey::letter('A'), QelKey::letter('C')));
    EXPECT_EQ(notices, 1);
}

TEST_F(EngineGUIKeyRow, KeysAndClicksTypedIntoTheFieldsReachTheBinding)
{
    // Escape in the second field clears the alternate key.
    click(second, 10, 10);
    EXPECT_EQ(second->getKeyCode(), QelKey::letter('B')); // the focusing click only focuses
    EXPECT_EQ(notices, 0);
    desktop->keyDown(QelKey::Escape, 0);
    EXPECT_EQ(keys, THotKey(QelKey::letter('A'), QelKey::None));
    EXPECT_EQ(notices, 1);

    // This field gains the focus now, so the left click is again not taken as a key and A stays.
    click(first, 10, 10);
    EXPECT_EQ(keys.key, QelKey::letter('A'));
    desktop->keyDown(QelKey::Space, 0);
    EXPECT_EQ(keys, THotKey(QelKey::Space, QelKey::None));
    desktop->paint(0.6);
    // The field already has the focus, so this click is taken as input and the right mouse button
    // becomes the key.
    click(first, 10, 10, GuiButtonRight);
    EXPECT_EQ(keys, THotKey(QelKey::MouseRight, QelKey::None));
    // One each for Escape, Space and the right click; the two focusing clicks add none.
    EXPECT_EQ(notices, 3);
}

} // namespace
