/*
 * Implements the settings rows: a caption at the left and, beside it, one or more controls bound
 * to a single description. CEngineGUILabel makes the caption and the optional value label and
 * places everything; the derived rows add their controls and the conversions in both directions.
 * Data flows from the description through updateFromValue into the controls, and after a user
 * action through updateToValue back, parsed or rounded and, for numbers, clamped to the
 * description's limits. Each derived constructor must make its controls before it calls
 * updateFromValue, because that method uses them without a null check. Except in the plain label,
 * the description must not be null.
 */
#include "engine-gui/EngineGUIRows.h"

#include <algorithm>
#include <cmath>

#include "canvas/Canvas.h"
#include "control/CheckBox.h"
#include "control/Edit.h"
#include "control/HotKey.h"
#include "control/Label.h"
#include "control/ListBox.h"
#include "control/ScrollBar.h"
#include "core/HotKey.h"
#include "desktop/Desktop.h"
#include "font/QelFont.h"
#include "gui-description/Description.h"
#include "gui-description/DescriptionRows.h"
#include "painter/BlackListPainters.h"
#include "text/NumberFormat.h"
#include "window/Window.h"

namespace {

// One default-made access object shared by every value read and write in these rows.
const TSourceAccess kAccess{};

// Raised to the minimum, then lowered to the maximum, like the descriptions'
// own reads.
int clampInt(int value, int minimum, int maximum) { return std::min(std::max(value, minimum), maximum); }

// In single precision; a value that is not a number becomes the minimum.
float clampFloat(double value, double minimum, double maximum)
{
    // The limits are narrowed to float before the comparison, so the result can't lie outside them
    // in single precision, the form in which the rows pass it on.
    const float lo = static_cast<float>(minimum), hi = static_cast<float>(maximum);
    // Needed because every comparison with NaN is false: std::max and std::min would hand the NaN
    // through as the result.
    if (std::isnan(value))
        return lo;
    return std::min(std::max(static_cast<float>(value), lo), hi);
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. NaN and both infinities give 0.
int roundToInt(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Clamping comes before lround, whose result is unspecified when the rounded value does not
    // fit its return type.
    return static_cast<int>(std::lround(std::clamp(value, -2147483648.0, 2147483647.0)));
}

// Returns a reference, so callers can assign through it. Any index other than 0, 1 or 2 means w;
// componentCount keeps the callers' indices within 0 to 3.
float& component(CVector4& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }
int32_t& component(CIVector4& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }

// A dimension of 0 still gets one field and a dimension of 7 gets four, the most that component
// can address.
int componentCount(int dimension) { return std::clamp(dimension, 1, 4); }

CEDesktop* desktopOf(CEBaseWindow* window) { return window ? window->getDesktop() : nullptr; }

// The labels draw at the font size every desktop frame starts with.
constexpr float kLabelFontSize = 12.0f;

// The width of the widest text at the labels' font size; 0 without a canvas.
int widestText(CEBaseWindow* window, const std::vector<CQelString>& texts)
{
    // Each link from window to desktop, canvas and font may be null; a missing one ends in the
    // early return of 0.
    CEDesktop* desktop = desktopOf(window);
    CQelCanvas* canvas = desktop ? desktop->getCanvas() : nullptr;
    CQelFont* font = canvas ? canvas->Font() : nullptr;
    if (!font || texts.empty())
        return 0;
    // The font belongs to the canvas and is shared with other drawing, so its size is put back
    // after measuring.
    const float previous = font->getSize();
    font->setSize(kLabelFontSize);
    float widest = 0.0f;
    for (const CQelString& text : texts)
        widest = std::max(widest, canvas->TextWidth(text));
    font->setSize(previous);
    // Rounded up so that a fraction of a pixel does not cut the text: a width of 41.2 gives 42.
    return static_cast<int>(std::ceil(widest));
}

} // namespace

// ---------------------------------------------------------------------------
CEngineGUILabel::CEngineGUILabel(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CBaseDesc* description,
                                 bool valueLabel)
    : CEngineGUIElement(builder, parent, description)
{
    // The row's windows are siblings inside the parent element's control, not children of each
    // other, so each must be placed, shown and dropped separately.
    CEBaseWindow* window = parentWindow();
    auto* caption = new CELabel(desktopOf(window), window, builder ? builder->createLabelPainter() : nullptr);
    m_caption = caption;
    // During construction this reaches CEngineGUILabel's own updateCaption, even if a derived
    // class overrides it.
    updateCaption();
    if (valueLabel)
        createValueLabel();
}

// The two labels are members of this class, so they must be let go here, before the base
// destructor runs and the members are gone.
CEngineGUILabel::~CEngineGUILabel()
{
    dropWindow(m_caption);
    dropWindow(m_valueLabel);
}

// May be called again: the old label is dropped before its replacement is made. The new one is
// empty and has no place of its own until the next layout and setValueText.
void CEngineGUILabel::createValueLabel()
{
    if (!hasValueLabel())
        return;
    dropWindow(m_valueLabel);
    CEBaseWindow* window = parentWindow();
    auto* label = new CELabel(desktopOf(window), window, m_builder ? m_builder->createLabelPainter() : nullptr);
    label->setText(CQelString());
    m_valueLabel = label;
}

// Extends the base method with the two labels, which only this class holds. The value label may be
// null when the row has none.
void CEngineGUILabel::setShown(bool shown)
{
    CEngineGUIElement::setShown(shown);
    showWindow(m_caption.get(), shown);
    showWindow(m_valueLabel.get(), shown);
}

// Sizes the label for the widest text it may have to show, not for the current one, so the
// controls don't shift as the value changes. With a row from 0 to 600 and a caption width of 200,
// half is 200: a needed width of 40 gives 95, 120 gives 120, and 300 gives 200.
int CEngineGUILabel::getValueLabelWidth()
{
    // The 5 pixels are room beyond the measured text. Without a canvas or texts the measured part
    // is 0 and needed is just 5.
    const int needed = widestText(m_valueLabel.get(), getValueTexts()) + 5;
    // Negative when the row is narrower than the caption column; the outer max then turns the
    // width into 0.
    const int half = (m_rect.m_max.x - valueLeft()) / 2;
    // At least 95 where the row has room, but never more than half the value
    // area: in a narrow window (the editor's Properties at 800 x 600) the
    // floor left the field beside the label a few pixels, too few for "64".
    return std::max(0, std::min(std::max(95, std::min(needed, half)), half));
}

// A row without a description gets an empty caption.
void CEngineGUILabel::updateCaption()
{
    if (m_caption)
        m_caption->setText(m_description ? m_description->getName() : CQelString());
}

CELabel* CEngineGUILabel::getCaptionLabel() const { return static_cast<CELabel*>(m_caption.get()); }
CELabel* CEngineGUILabel::getValueLabel() const { return static_cast<CELabel*>(m_valueLabel.get()); }

// Does nothing in a row without a value label, so derived rows can call it unconditionally.
void CEngineGUILabel::setValueText(const CQelString& text)
{
    if (m_valueLabel)
        m_valueLabel->setText(text);
}

// Without a builder the 200 equals the builder's own default caption width.
int CEngineGUILabel::valueLeft() const { return m_rect.m_min.x + (m_builder ? m_builder->getCaptionWidth() : 200); }

// Works from the right edge inwards: the value label takes its width first and the controls share
// what is left. For a row from 0 to 600, a caption width of 200 and a label width of 95, the label
// spans 505 to 600 and the controls end at 500. A single control gets 200 to 500; two controls get
// 200 to 340 and 360 to 500.
void CEngineGUILabel::layout()
{
    const int left = m_rect.m_min.x, top = m_rect.m_min.y, right = m_rect.m_max.x, bottom = m_rect.m_max.y;
    const int valueL = valueLeft();
    int valueR = right;
    if (m_caption)
        m_caption->setBounds(CIntRect(left, top, valueL, bottom));
    if (m_valueLabel) {
        const int width = getValueLabelWidth();
        m_valueLabel->setBounds(CIntRect(right - width, top, right, bottom));
        // Leaves a gap of 5 pixels between the controls and the value label.
        valueR = right - width - 5;
    }
    if (m_secondControl) {
        // The two controls stay 10 pixels clear of the middle on either side, which makes a gap of
        // 20.
        const int mid = (valueL + valueR) / 2;
        if (m_control)
            m_control->setBounds(CIntRect(valueL, top, mid - 10, bottom));
        m_secondControl->setBounds(CIntRect(mid + 10, top, valueR, bottom));
    } else if (m_control) {
        m_control->setBounds(CIntRect(valueL, top, valueR, bottom));
    }
}

// ---------------------------------------------------------------------------
CEngineGUIInteger::CEngineGUIInteger(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CIntDesc* description)
    : CEngineGUILabel(builder, parent, description, true)
{
    CEBaseWindow* window = parentWindow();
    m_control = new CEEdit(desktopOf(window), window, builder ? builder->createEditPainter() : nullptr);
    m_control->keyHandler = this;
    // Fills the field at once, so the row shows the current value before the first updateAll.
    updateFromValue();
}

void CEngineGUIInteger::updateFromValue()
{
    // The cast is sound because the constructor accepts only a CIntDesc; the base class merely
    // keeps it as a CBaseDesc. The other rows rely on the same rule.
    auto* d = static_cast<CIntDesc*>(m_description);
    static_cast<CEEdit*>(m_control.get())->setCaption(fromInt(d->getValue(kAccess)));
}

// With limits 0 and 100, a typed 500 is stored as 100. This method changes only the description;
// the field's text is set by updateFromValue.
void CEngineGUIInteger::updateToValue()
{
    auto* d = static_cast<CIntDesc*>(m_description);
    const int v = clampInt(toInt(static_cast<CEEdit*>(m_control.get())->getCaption()), d->getMin(), d->getMax());
    d->setValue(kAccess, v);
}

// ---------------------------------------------------------------------------
CEngineGUISlider::CEngineGUISlider(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CIntDesc* description)
    : CEngineGUILabel(builder, parent, description, true)
{
    CEBaseWindow* window = parentWindow();
    auto* bar = new CEScrollBar(desktopOf(window), window, builder ? builder->createScrollBarPainter() : nullptr);
    m_control = bar;
    bar->keyHandler = this;
    // The limits are in place before updateFromValue sets the position, so the position is set
    // against the final range.
    bar->setMin(static_cast<float>(description->getMin()));
    bar->setMax(static_cast<float>(description->getMax()));
    bar->setSmallChange(1.0f);
    bar->setLargeChange(2.0f);
    updateFromValue();
}

// Measures only the two ends of the range, which stand in for all values between them: limits 0
// and 100 give the texts "0" and "100".
std::vector<CQelString> CEngineGUISlider::getValueTexts()
{
    auto* d = static_cast<CIntDesc*>(m_description);
    return {fromInt(d->getMin()), fromInt(d->getMax())};
}

void CEngineGUISlider::updateFromValue()
{
    auto* d = static_cast<CIntDesc*>(m_description);
    const int v = d->getValue(kAccess);
    static_cast<CEScrollBar*>(m_control.get())->setPosition(static_cast<float>(v));
    setValueText(fromInt(v));
}

// The bar's position is a float and may lie between integers: 3.6 is stored and shown as 4. The
// value label gets the clamped number, the same one that is written.
void CEngineGUISlider::updateToValue()
{
    auto* d = static_cast<CIntDesc*>(m_description);
    const int v = clampInt(roundToInt(static_cast<CEScrollBar*>(m_control.get())->getPosition()), d->getMin(),
                           d->getMax());
    d->setValue(kAccess, v);
    setValueText(fromInt(v));
}

// ---------------------------------------------------------------------------
CEngineGUIEnumSlider::CEngineGUIEnumSlider(CEngineGUIBuilder* builder, CEngineGUIElement* parent,
                                           CEnumDesc* description)
    : CEngineGUILabel(builder, parent, description, true)
{
    CEBaseWindow* window = parentWindow();
    auto* bar = new CEScrollBar(desktopOf(window), window, builder ? builder->createScrollBarPainter() : nullptr);
    m_control = bar;
    bar->keyHandler = this;
    bar->setMin(0.0f);
    // The bar works on item indices, not item values. Its range ends one past the last index, and
    // updateToValue brings that position back: with three items, position 3 selects index 2.
    bar->setMax(static_cast<float>(description->getItemCount()));
    bar->setSmallChange(1.0f);
    bar->setLargeChange(2.0f);
    updateFromValue();
}

namespace {

// The names come in index order; the value label is sized by the widest of them.
std::vector<CQelString> itemNames(CEnumDesc* d)
{
    std::vector<CQelString> names;
    for (int i = 0; i < d->getItemCount(); ++i)
        names.push_back(d->getItemName(i));
    return names;
}

} // namespace

std::vector<CQelString> CEngineGUIEnumSlider::getValueTexts()
{
    return itemNames(static_cast<CEnumDesc*>(m_description));
}

void CEngineGUIEnumSlider::updateFromValue()
{
    auto* d = static_cast<CEnumDesc*>(m_description);
    // A negative index names no item, so the row shows item 0 instead. Only the display changes;
    // the description keeps its value.
    const int i = std::max(0, d->getSelectedIndex(kAccess));
    static_cast<CEScrollBar*>(m_control.get())->setPosition(static_cast<float>(i));
    setValueText(d->getItemName(i));
}

// Turns the position into an index and stores that item's value, which need not equal the index.
void CEngineGUIEnumSlider::updateToValue()
{
    auto* d = static_cast<CEnumDesc*>(m_description);
    const int count = d->getItemCount();
    // Without this check an empty enumeration would clamp to -1, because clampInt lets the maximum
    // win, and item -1 would be looked up.
    if (count < 1)
        return;
    const int i = clampInt(roundToInt(static_cast<CEScrollBar*>(m_control.get())->getPosition()), 0, count - 1);
    d->setValue(kAccess, d->getItemValue(i));
    setValueText(d->getItemName(i));
}

// ---------------------------------------------------------------------------
CEngineGUIEnum::CEngineGUIEnum(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CEnumDesc* description)
    : CEngineGUILabel(builder, parent, description, true)
{
    CEBaseWindow* window = parentWindow();
    auto* list = new CEListBox(desktopOf(window), window, builder ? builder->createListBoxPainter() : nullptr);
    m_control = list;
    list->keyHandler = this;
    // The items are added before updateFromValue selects one, and in the description's order, so a
    // list index is also an item index.
    for (int i = 0; i < description->getItemCount(); ++i)
        list->addItem(description->getItemName(i));
    updateFromValue();
}

std::vector<CQelString> CEngineGUIEnum::getValueTexts() { return itemNames(static_cast<CEnumDesc*>(m_description)); }

void CEngineGUIEnum::updateFromValue()
{
    auto* d = static_cast<CEnumDesc*>(m_description);
    // As in the slider, a negative index is shown as item 0.
    const int i = std::max(0, d->getSelectedIndex(kAccess));
    static_cast<CEListBox*>(m_control.get())->setSelectedIndex(i);
    setValueText(d->getItemName(i));
}

void CEngineGUIEnum::updateToValue()
{
    auto* d = static_cast<CEnumDesc*>(m_description);
    const int count = d->getItemCount();
    if (count < 1)
        return;
    // A list with nothing selected that reports a negative index is taken as item 0.
    const int i = clampInt(static_cast<CEListBox*>(m_control.get())->getSelectedIndex(), 0, count - 1);
    d->setValue(kAccess, d->getItemValue(i));
    setValueText(d->getItemName(i));
}

// ---------------------------------------------------------------------------
CEngineGUIKey::CEngineGUIKey(CEngineGUIBuilder* builder, CEngineGUIElement* parent,
                             CGeneralDesc<THotKey>* description)
    : CEngineGUILabel(builder, parent, description, true)
{
    CEBaseWindow* window = parentWindow();
    const CVector3 white(1.0f, 1.0f, 1.0f);
    // Both fields use the black hot key painter whatever look the builder has, since the builder
    // offers no painter for this kind of control. The first field holds the main key, the second
    // the alternate.
    m_control = new CEHotKey(desktopOf(window), window, new CEBlackHotKeyPainter(white, CQelString()));
    m_control->keyHandler = this;
    m_secondControl = new CEHotKey(desktopOf(window), window, new CEBlackHotKeyPainter(white, CQelString()));
    m_secondControl->keyHandler = this;
    updateFromValue();
}

// The row grows beyond the standard height when the painter's field needs more room, and never
// falls below it.
int CEngineGUIKey::getRowHeight()
{
    const int standard = CEngineGUILabel::getRowHeight();
    return std::max(standard, CEBlackHotKeyPainter::requiredFieldHeight(desktopOf(m_control.get())));
}

void CEngineGUIKey::updateFromValue()
{
    auto* d = static_cast<CGeneralDesc<THotKey>*>(m_description);
    const THotKey pair = d->getValue(kAccess);
    static_cast<CEHotKey*>(m_control.get())->setKeyCode(pair.key);
    static_cast<CEHotKey*>(m_secondControl.get())->setKeyCode(pair.alternateKey);
}

// A notice from either field writes both keys as one pair, so the key that was not touched is
// carried along unchanged.
void CEngineGUIKey::updateToValue()
{
    auto* d = static_cast<CGeneralDesc<THotKey>*>(m_description);
    const THotKey pair(static_cast<CEHotKey*>(m_control.get())->getKeyCode(),
                       static_cast<CEHotKey*>(m_secondControl.get())->getKeyCode());
    // The description writes and announces only a changed pair.
    d->setValue(kAccess, pair);
}

// ---------------------------------------------------------------------------
CEngineBoolean::CEngineBoolean(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CBoolDesc* description)
    : CEngineGUILabel(builder, parent, description, true)
{
    CEBaseWindow* window = parentWindow();
    auto* box = new CECheckBox(desktopOf(window), window, builder ? builder->createCheckBoxPainter() : nullptr);
    m_control = box;
    box->keyHandler = this;
    // The box itself has no text, as the row's caption label already names the setting.
    box->setCaption(CQelString());
    updateFromValue();
}

void CEngineBoolean::updateFromValue()
{
    auto* d = static_cast<CBoolDesc*>(m_description);
    static_cast<CECheckBox*>(m_control.get())->setChecked(d->getValue(kAccess));
}

void CEngineBoolean::updateToValue()
{
    auto* d = static_cast<CBoolDesc*>(m_description);
    d->setValue(kAccess, static_cast<CECheckBox*>(m_control.get())->isChecked());
}

// ---------------------------------------------------------------------------
CEngineFloat::CEngineFloat(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CFloatDesc* description)
    : CEngineGUILabel(builder, parent, description)
{
    CEBaseWindow* window = parentWindow();
    m_control = new CEEdit(desktopOf(window), window, builder ? builder->createEditPainter() : nullptr);
    m_control->keyHandler = this;
    updateFromValue();
}

// The value is narrowed to float for the text, and updateToValue reads that text back. An action
// therefore stores what the field shows, not the description's former full precision.
void CEngineFloat::updateFromValue()
{
    auto* d = static_cast<CFloatDesc*>(m_description);
    static_cast<CEEdit*>(m_control.get())->setCaption(fromFloat(static_cast<float>(d->getValue(kAccess)), 0, 3));
}

// The typed number is parsed as a double and narrowed to float while being clamped; text that
// parses to NaN stores the minimum.
void CEngineFloat::updateToValue()
{
    auto* d = static_cast<CFloatDesc*>(m_description);
    const double typed = toDouble(static_cast<CEEdit*>(m_control.get())->getCaption());
    d->setValue(kAccess, clampFloat(typed, d->getMin(), d->getMax()));
}

// ---------------------------------------------------------------------------
CEngineFloatSlider::CEngineFloatSlider(CEngineGUIBuilder* builder, CEngineGUIElement* parent,
                                       CFloatDesc* description)
    : CEngineGUILabel(builder, parent, description, true)
{
    CEBaseWindow* window = parentWindow();
    auto* bar = new CEScrollBar(desktopOf(window), window, builder ? builder->createScrollBarPainter() : nullptr);
    m_control = bar;
    bar->keyHandler = this;
    // Unlike the integer slider, this one sets no step sizes and keeps the scroll bar's own.
    bar->setMin(static_cast<float>(description->getMin()));
    bar->setMax(static_cast<float>(description->getMax()));
    updateFromValue();
}

// Uses the same number format as the value label, so the measured width fits the texts shown at
// both ends.
std::vector<CQelString> CEngineFloatSlider::getValueTexts()
{
    auto* d = static_cast<CFloatDesc*>(m_description);
    return {fromFloat(static_cast<float>(d->getMin()), 0, 2), fromFloat(static_cast<float>(d->getMax()), 0, 2)};
}

void CEngineFloatSlider::updateFromValue()
{
    auto* d = static_cast<CFloatDesc*>(m_description);
    const double v = d->getValue(kAccess);
    static_cast<CEScrollBar*>(m_control.get())->setPosition(static_cast<float>(v));
    setValueText(fromFloat(static_cast<float>(v), 0, 2));
}

// The position is clamped but not rounded. The label shows the single precision number that was
// just written.
void CEngineFloatSlider::updateToValue()
{
    auto* d = static_cast<CFloatDesc*>(m_description);
    const float v = clampFloat(static_cast<CEScrollBar*>(m_control.get())->getPosition(), d->getMin(), d->getMax());
    d->setValue(kAccess, v);
    setValueText(fromFloat(v, 0, 2));
}

// ---------------------------------------------------------------------------
CEngineString::CEngineString(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CStringDesc* description)
    : CEngineGUILabel(builder, parent, description)
{
    CEBaseWindow* window = parentWindow();
    m_control = new CEEdit(desktopOf(window), window, builder ? builder->createEditPainter() : nullptr);
    m_control->keyHandler = this;
    updateFromValue();
}

void CEngineString::updateFromValue()
{
    auto* d = static_cast<CStringDesc*>(m_description);
    static_cast<CEEdit*>(m_control.get())->setCaption(d->getValue(kAccess));
}

// The text goes into the description as typed, with no limits applied here.
void CEngineString::updateToValue()
{
    auto* d = static_cast<CStringDesc*>(m_description);
    d->setValue(kAccess, static_cast<CEEdit*>(m_control.get())->getCaption());
}

// ---------------------------------------------------------------------------
CEngineVectorBase::CEngineVectorBase(CEngineGUIBuilder* builder, CEngineGUIElement* parent,
                                     CBaseDesc* description, int components)
    : CEngineGUILabel(builder, parent, description)
{
    CEBaseWindow* window = parentWindow();
    for (int i = 0; i < components; ++i) {
        auto* edit = new CEEdit(desktopOf(window), window, builder ? builder->createEditPainter() : nullptr);
        edit->keyHandler = this;
        // The fields live in m_edits and not in m_control, which is why this class has its own
        // destructor, setShown and layout.
        m_edits.emplace_back(edit);
    }
}

CEngineVectorBase::~CEngineVectorBase()
{
    for (auto& edit : m_edits)
        dropWindow(edit);
}

// Null for an index outside the fields.
CEBaseWindow* CEngineVectorBase::getEdit(int index) const
{
    return index >= 0 && index < getEditCount() ? m_edits[static_cast<size_t>(index)].get() : nullptr;
}

void CEngineVectorBase::setShown(bool shown)
{
    CEngineGUILabel::setShown(shown);
    for (auto& edit : m_edits)
        showWindow(edit.get(), shown);
}

// Replaces the label row's layout: the fields divide the whole value area among themselves,
// without gaps and without room for a value label.
void CEngineVectorBase::layout()
{
    const int left = m_rect.m_min.x, top = m_rect.m_min.y, right = m_rect.m_max.x, bottom = m_rect.m_max.y;
    const int valueL = valueLeft();
    if (m_caption)
        m_caption->setBounds(CIntRect(left, top, valueL, bottom));
    const int n = getEditCount();
    if (n == 0)
        return;
    // The step stays fractional and each edge is rounded on its own, so rounding errors don't add
    // up. An area from 200 to 300 with three fields gives the edges 200, 233, 267 and 300; each
    // field starts exactly where the previous one ends.
    const float step = static_cast<float>(right - valueL) / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        const int from = valueL + static_cast<int>(std::lround(i * step));
        const int to = valueL + static_cast<int>(std::lround((i + 1) * step));
        m_edits[static_cast<size_t>(i)]->setBounds(CIntRect(from, top, to, bottom));
    }
}

CEngineVector::CEngineVector(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CVectorDesc* description)
    : CEngineVectorBase(builder, parent, description, componentCount(description->getDimension()))
{
    updateFromValue();
}

void CEngineVector::updateFromValue()
{
    auto* d = static_cast<CVectorDesc*>(m_description);
    CVector4 v = d->getValue(kAccess);
    for (int i = 0; i < getEditCount(); ++i)
        static_cast<CEEdit*>(m_edits[static_cast<size_t>(i)].get())->setCaption(fromFloat(component(v, i), 0, 3));
}

// Every field is parsed again on each notice, and the components are written together in one
// setValue.
void CEngineVector::updateToValue()
{
    auto* d = static_cast<CVectorDesc*>(m_description);
    // Starts from the current value so that components without a field survive: a vector of
    // dimension 2 keeps its z and w.
    CVector4 v = d->getValue(kAccess);
    CVector4 lo = d->getMin(), hi = d->getMax();
    for (int i = 0; i < getEditCount(); ++i) {
        const double typed = toDouble(static_cast<CEEdit*>(m_edits[static_cast<size_t>(i)].get())->getCaption());
        // Each component has its own limits, taken from the same position in the minimum and
        // maximum vectors.
        component(v, i) = clampFloat(typed, component(lo, i), component(hi, i));
    }
    d->setValue(kAccess, v);
}

CEngineIVector::CEngineIVector(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CIVectorDesc* description)
    : CEngineVectorBase(builder, parent, description, componentCount(description->getDimension()))
{
    updateFromValue();
}

void CEngineIVector::updateFromValue()
{
    auto* d = static_cast<CIVectorDesc*>(m_description);
    CIVector4 v = d->getValue(kAccess);
    for (int i = 0; i < getEditCount(); ++i)
        static_cast<CEEdit*>(m_edits[static_cast<size_t>(i)].get())->setCaption(fromInt(component(v, i)));
}

// The integer counterpart of CEngineVector::updateToValue: components without a field keep their
// current value, the others are clamped one by one before a single write.
void CEngineIVector::updateToValue()
{
    auto* d = static_cast<CIVectorDesc*>(m_description);
    CIVector4 v = d->getValue(kAccess);
    CIVector4 lo = d->getMin(), hi = d->getMax();
    for (int i = 0; i < getEditCount(); ++i) {
        const int typed = toInt(static_cast<CEEdit*>(m_edits[static_cast<size_t>(i)].get())->getCaption());
        component(v, i) = clampInt(typed, component(lo, i), component(hi, i));
    }
    d->setValue(kAccess, v);
}
