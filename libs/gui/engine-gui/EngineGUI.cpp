/*
 * Turns a tree of descriptions into a tree of elements that own the matching windows. The builder
 * drops its old tree and calls createEngineGUIElement for the root; panels and notebooks call it
 * again for their children, so the recursion follows the description groups. Their constructors
 * place nothing, so setBounds has to follow build and then passes rectangles down the tree. Values
 * move both ways: updateAll lets each element reread its value, while control events arrive in
 * receiveEvent and lead to updateToValue. An element is counted as a user of its description as
 * long as it lives.
 */
#include "engine-gui/EngineGUI.h"

#include <algorithm>
#include <cstdint>

#include "control/Button.h"
#include "control/Label.h"
#include "control/Notebook.h"
#include "control/ScrollBar.h"
#include "engine-gui/EngineGUIRows.h"
#include "form/Form.h"
#include "graphic-editor/GraphicEditorDesc.h"
#include "graphic-editor/GraphicEditorHost.h"
#include "gui-description/Description.h"
#include "gui-description/DescriptionRows.h"
#include "gui-description/SettingsUpdate.h"
#include "painter/BlackListPainters.h"
#include "painter/BlackPainters.h"
#include "painter/StdButtonPainters.h"
#include "painter/StdEditPainters.h"
#include "painter/StdListPainters.h"
#include "painter/StdScrollPainters.h"
#include "window/Window.h"

namespace {

const CVector3 kWhite(1.0f, 1.0f, 1.0f);

// The page of a notebook child that has no element of its own: an empty
// panel, so that every title keeps its page.
class CEngineGUIEmptyPage : public CEngineGUIElement {
public:
    CEngineGUIEmptyPage(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CBaseDesc* description)
        : CEngineGUIElement(builder, parent, description)
    {
        CEBaseWindow* window = parentWindow();
        m_control = new CEPanel(window ? window->getDesktop() : nullptr, window, new CEBlackPanelPainter());
    }
    // Without a fixed height setBounds keeps the full rectangle the notebook hands out, so the
    // empty panel fills its page instead of shrinking to one row.
    bool hasFixedHeight() override { return false; }
    // The description has no row here, so nothing reaches its source.
    void applyPreset(int /*level*/) override {}
};

} // namespace

// ---------------------------------------------------------------------------
CEngineGUIElement::CEngineGUIElement(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CBaseDesc* description)
    : m_description(description), m_builder(builder), m_parent(parent)
{
    // Paired with one removeUser, either in the base destructor or in the builder's own
    // destructor, which then nulls m_description.
    if (m_description)
        m_description->addUser();
}

CEngineGUIElement::~CEngineGUIElement()
{
    if (m_description)
        m_description->removeUser();
    // Taken out of their parents first, released after the children.
    qel_refptr<CEBaseWindow> control = m_control, second = m_secondControl;
    // The local references keep both windows alive here, so these calls detach them without being
    // the last release.
    dropWindow(m_control);
    dropWindow(m_secondControl);
    // Child elements take their windows out of this element's control as they die; the local
    // reference still holds that control.
    m_children.clear();
    second = nullptr;
    control = nullptr;
}

// Ends the tie between an element and one of its windows. Others may hold the window longer than
// the element lives, so handler pointers that name this element are cleared, while handlers set to
// something else stay. The member is null afterwards, and a second call does nothing.
void CEngineGUIElement::dropWindow(qel_refptr<CEBaseWindow>& window)
{
    if (!window)
        return;
    if (window->keyHandler == this)
        window->keyHandler = nullptr;
    if (window->eventReceiver == this)
        window->eventReceiver = nullptr;
    // False for the builder, whose control is the caller's window and must stay in its own parent.
    if (m_ownsWindows) {
        if (CEBaseWindow* parent = window->getParent())
            parent->removeChild(window.get());
    }
    window = nullptr;
}

// Touches the window only when its visibility really changes. Hiding a control that has the focus
// also takes the focus away from its form.
void CEngineGUIElement::showWindow(CEBaseWindow* window, bool shown)
{
    if (!window || window->isVisible() == shown)
        return;
    window->setVisible(shown);
    auto* control = dynamic_cast<CEBaseControl*>(window);
    if (shown || !control || !control->hasFocus())
        return;
    // Keys must not reach a field nobody sees.
    if (CEForm* form = control->getForm(); form && form->getFocusedControl() == control)
        form->setFocusedControl(nullptr);
}

void CEngineGUIElement::setShown(bool shown)
{
    showWindow(m_control.get(), shown);
    showWindow(m_secondControl.get(), shown);
}

int CEngineGUIElement::receiveEvent(CQelOB* /*sender*/, int type, int /*param*/, CQelOB* /*object*/,
                                    bool* /*handled*/)
{
    if (type == GuiEventAction || type == GuiEventScrollChanged) {
        // Writing the value can set off reactions that drop this tree, so the element is held
        // until updateToValue has returned.
        CEWindowKeepAlive self(this);
        updateToValue();
    }
    return 0;
}

// The default gives the whole rectangle to the main control; m_secondControl is not placed here.
void CEngineGUIElement::layout()
{
    if (m_control)
        m_control->setBounds(m_rect);
}

int CEngineGUIElement::getRowHeight() { return m_builder ? m_builder->getStandardRowHeight() : 20; }

// For a fixed-height element the given bottom is ignored: with top 30, bottom 400 and a row height
// of 20, the rectangle ends at 50. m_rect is final before layout runs, because layout reads it.
void CEngineGUIElement::setBounds(int left, int top, int right, int bottom)
{
    m_rect = CIntRect(left, top, right, bottom);
    if (hasFixedHeight())
        m_rect.m_max.y = top + getRowHeight();
    layout();
}

void CEngineGUIElement::applyPreset(int level)
{
    // A source that does not implement the settings interface is passed over, yet the children are
    // still visited.
    if (m_description) {
        if (auto* settings = dynamic_cast<CSettingsUpdateInterface*>(m_description->getSource()))
            settings->applyPreset(level);
    }
    // A counted copy is walked because applying a preset may change m_children, which would
    // invalidate the loop's iterators or free the child being called.
    const std::vector<qel_refptr<CEngineGUIElement>> children = m_children;
    for (const auto& child : children)
        child->applyPreset(level);
}

void CEngineGUIElement::updateAll()
{
    // An element refreshes itself before its children; the list is copied for the same reason as
    // in applyPreset.
    updateFromValue();
    const std::vector<qel_refptr<CEngineGUIElement>> children = m_children;
    for (const auto& child : children)
        child->updateAll();
}

CEngineGUIElement* CEngineGUIElement::getChild(int index) const
{
    return index >= 0 && index < getChildCount() ? m_children[static_cast<size_t>(index)].get() : nullptr;
}

// Element constructors ask this for the window to create their controls in, so a parent must have
// set m_control before it makes its children.
CEBaseWindow* CEngineGUIElement::parentWindow() const { return m_parent ? m_parent->getControl() : nullptr; }

void CEngineGUIElement::appendChild(CEngineGUIElement* child)
{
    // createEngineGUIElement returns null for a description it has no element for; such a child is
    // simply left out.
    if (!child)
        return;
    // Room grows by at least 20 entries at a time, so a long panel does not reallocate for each
    // row.
    if (m_children.size() == m_children.capacity())
        m_children.reserve(m_children.size() + 20);
    m_children.emplace_back(child);
}

// ---------------------------------------------------------------------------
CEngineGUIBuilder::CEngineGUIBuilder(CEBaseWindow* parentWindow, CBaseDesc* root)
    : CEngineGUIElement(nullptr, nullptr, root), m_rootDescription(root)
{
    // The caller's window stands in as the builder's control, so the root element finds it through
    // parentWindow like any other child.
    m_control = parentWindow;
    m_ownsWindows = false;
}

CEngineGUIBuilder::~CEngineGUIBuilder()
{
    // The tree goes while m_control still references the window its controls hang in.
    m_rootElement = nullptr;
    // The parent window stays where it is.
    m_control = nullptr;
    // The root description goes with the builder's own members, before the
    // base would leave its users.
    if (m_description) {
        m_description->removeUser();
        // With the pointer null the base destructor skips its own removeUser, so the user count
        // drops once and not twice.
        m_description = nullptr;
    }
}

CQelString CEngineGUIBuilder::getClassName() { return CQelString(u"CEngineGUIBuilder"); }

void CEngineGUIBuilder::build()
{
    // The old tree goes first, so its windows have left the parent window
    // before the new ones join it.
    clear();
    if (!m_rootDescription)
        return;
    // The builder is passed twice, as builder and as parent. An unsupported root gives null, and
    // setBounds and updateAll then do nothing.
    m_rootElement = createEngineGUIElement(this, this, m_rootDescription.get());
}

void CEngineGUIBuilder::clear()
{
    // Moved into a local first, so code reached from the dying elements already finds the builder
    // without a tree.
    qel_refptr<CEngineGUIElement> old = std::move(m_rootElement);
    m_rootElement = nullptr;
    old = nullptr;
}

// The rectangle goes straight to the root and is not stored in the builder, so a new tree needs
// another setBounds call after build. The local reference holds the root if the tree is replaced
// during the call.
void CEngineGUIBuilder::setBounds(int left, int top, int right, int bottom)
{
    if (qel_refptr<CEngineGUIElement> root = m_rootElement)
        root->setBounds(left, top, right, bottom);
}

void CEngineGUIBuilder::updateAll()
{
    if (qel_refptr<CEngineGUIElement> root = m_rootElement)
        root->updateAll();
}

// This and the next four methods choose between the black and the standard painters by m_blackLook
// and make a new painter on each call. Panels, preset buttons and notebooks create their black
// painters directly and do not depend on the flag.
CEBasePainter* CEngineGUIBuilder::createLabelPainter()
{
    if (m_blackLook)
        return new CEBlackLabelPainter(0, kWhite);
    return new CEStdLabelPainter();
}

CEBasePainter* CEngineGUIBuilder::createEditPainter()
{
    if (m_blackLook)
        return new CEBlackEditPainter(kWhite, CQelString());
    return new CEStdEditPainter();
}

CEScrollBarPainter* CEngineGUIBuilder::createScrollBarPainter()
{
    if (m_blackLook)
        return new CEBlackScrollBarPainter(CVector3(0.5f, 0.5f, 0.5f));
    return new CEStdScrollBarPainter();
}

CEBasePainter* CEngineGUIBuilder::createListBoxPainter()
{
    if (m_blackLook)
        return new CEBlackListBoxPainter(kWhite, CQelString());
    return new CEStdListBoxPainter();
}

CEBasePainter* CEngineGUIBuilder::createCheckBoxPainter()
{
    if (m_blackLook)
        return new CEBlackCheckBoxPainter(0, kWhite, CQelString(), CQelString());
    return new CEStdCheckBoxPainter(0);
}

// ---------------------------------------------------------------------------
CEngineGUIPanel::CEngineGUIPanel(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CGroupDesc* group)
    : CEngineGUIElement(builder, parent, group)
{
    CEBaseWindow* window = parentWindow();
    CEDesktop* desktop = window ? window->getDesktop() : nullptr;
    auto* panel = new CEPanel(desktop, window, new CEBlackPanelPainter());
    // Set before the rows are created, since they use this panel as their parent window.
    m_control = panel;
    if (builder && builder->getShowPresets()) {
        // The index is the preset level: it selects the slot in m_presets and is the number
        // applyPreset receives, so "Reset" is 0 and "Ultra" is 4. Reordering the captions would
        // change what the buttons apply.
        static const char16_t* const kCaptions[kPresetCount] = {u"Reset", u"Low", u"Middle", u"High", u"Ultra"};
        for (int level = 0; level < kPresetCount; ++level) {
            auto* button =
                new CEButton(desktop, panel, new CEBlackButtonPainter(kWhite, CQelString(), CQelString(), 0));
            button->setCaption(CQelString(kCaptions[level]));
            button->keyHandler = this;
            m_presets[level] = button;
        }
    }
    for (int i = 0; group && i < group->getChildCount(); ++i) {
        CBaseDesc* child = group->getChild(i);
        // Visibility is read while the panel is built; a description hidden at that moment gets no
        // row.
        if (child && child->isVisible())
            appendChild(createEngineGUIElement(builder, this, child));
    }
    // The wheel over the panel and over the rows' captions scrolls the rows.
    panel->eventReceiver = this;
    // Runs after the rows exist, because their captions are among the panel's children by then. A
    // label that already has a receiver keeps it.
    for (int i = 0; i < panel->getChildCount(); ++i) {
        CEBaseWindow* window = panel->getChild(i);
        if (dynamic_cast<CELabel*>(window) && !window->eventReceiver)
            window->eventReceiver = this;
    }
}

CEngineGUIPanel::~CEngineGUIPanel()
{
    // The desktop may hold a caption (hovered) beyond the rows.
    if (CEBaseWindow* panel = m_control.get()) {
        for (int i = 0; i < panel->getChildCount(); ++i)
            if (CEBaseWindow* window = panel->getChild(i); window && window->eventReceiver == this)
                window->eventReceiver = nullptr;
    }
    // Rows, buttons and the bar leave the panel window here, before the base destructor lets go of
    // m_control.
    m_children.clear();
    for (auto& button : m_presets)
        dropWindow(button);
    dropWindow(m_scrollBar);
}

// Replaces the base handling, as a panel has no value of its own to write: the wheel and the bar
// move the rows, and a preset button changes the settings below the panel.
int CEngineGUIPanel::receiveEvent(CQelOB* sender, int type, int param, CQelOB* /*object*/, bool* /*handled*/)
{
    CEWindowKeepAlive self(this);
    if (type == GuiEventMouseWheel) {
        scrollBySteps(param);
        return 0;
    }
    if (type == GuiEventScrollChanged && sender && sender == m_scrollBar.get()) {
        placeAgain();
        return 0;
    }
    if (type != GuiEventAction && type != GuiEventScrollChanged)
        return 0;
    for (int level = 0; level < kPresetCount; ++level) {
        // The slot is tested before the comparison, so a null sender cannot match an empty slot
        // when the presets are not shown.
        if (m_presets[level] && m_presets[level].get() == sender) {
            applyPreset(level);
            // The presets change the sources behind the rows, so the rows must read their values
            // again to show them.
            updateAll();
            break;
        }
    }
    return 0;
}

// Works out the row rectangles in panel coordinates without moving anything, which lets setBounds
// run it a second time with a smaller width. Returns the lowest bottom edge over all columns, or
// kRowsTop when there are no rows.
int CEngineGUIPanel::placeRows(int width, int height, std::vector<SSlot>& slots) const
{
    slots.clear();
    const int spacing = m_builder ? m_builder->getRowSpacing() : 0;
    const int margin = m_builder ? m_builder->getColumnMargin() : 0;
    auto* group = dynamic_cast<CGroupDesc*>(m_description);
    const int columns = std::max(1, group ? group->getColumns() : 1);
    // Integer division leaves a remainder unused at the right: width 401 with 2 columns gives 200
    // each, and with a margin of 5 the second column's rows run from 205 to 395.
    const int columnWidth = width / columns;
    const auto rowAt = [&](CEngineGUIElement* child, int column, int top) {
        const int h = child->hasFixedHeight() ? child->getRowHeight() : 20;
        return CIntRect(column * columnWidth + margin, top, (column + 1) * columnWidth - margin, top + h);
    };
    int column = 0;
    int y = kRowsTop;
    int lowest = kRowsTop;
    for (const auto& child : m_children) {
        CIntRect r = rowAt(child.get(), column, y);
        y = r.m_max.y + spacing;
        // A row that reaches the bottom starts the next column; in the last
        // column the rows go on below it (the panel then scrolls): starting
        // its top again would draw them over the first rows.
        if (y >= height && column + 1 < columns) {
            ++column;
            r = rowAt(child.get(), column, kRowsTop);
            y = r.m_max.y + spacing;
        }
        slots.push_back({child.get(), r});
        lowest = std::max(lowest, r.m_max.y);
    }
    return lowest;
}

void CEngineGUIPanel::setBounds(int left, int top, int right, int bottom)
{
    m_rect = CIntRect(left, top, right, bottom);
    if (m_control)
        m_control->setBounds(m_rect);
    // From here on coordinates are relative to the panel, and each side counts as at least 5: left
    // 10 and right 12 give a width of 5.
    const int width = std::max(right, left + 5) - left;
    const int height = std::max(bottom, top + 5) - top;

    // "Reset" at the right edge, then Ultra, High, Middle and Low leftwards.
    static const int kSlot[kPresetCount] = {0, 4, 3, 2, 1};
    for (int level = 0; level < kPresetCount; ++level) {
        if (!m_presets[level])
            continue;
        // With a width of 300, Reset covers 250 to 300, Ultra 200 to 250 and Low 50 to 100.
        const int right0 = width - 50 * kSlot[level];
        m_presets[level]->setBounds(CIntRect(right0 - 50, 0, right0, 25));
    }

    CEWindowKeepAlive self(this);
    std::vector<SSlot> slots;
    int lowest = placeRows(width, height, slots);
    // The first pass uses the full width to find out whether a bar is needed; rows that end
    // exactly at the panel's height still fit.
    const bool scrolls = lowest > height && m_control;
    if (scrolls) {
        // The bar is made the first time the rows overflow, then kept and merely hidden when they
        // fit again.
        if (!m_scrollBar) {
            CEBaseWindow* panel = m_control.get();
            auto* bar = new CEScrollBar(panel->getDesktop(), panel,
                                        m_builder ? m_builder->createScrollBarPainter() : nullptr);
            bar->setOrientation(false);
            bar->keyHandler = this;
            bar->eventReceiver = this;
            m_scrollBar = bar;
        }
        auto* bar = static_cast<CEScrollBar*>(m_scrollBar.get());
        // The rows leave the bar's strip at the right edge free.
        const int barWidth = std::max(bar->getButtonSize().x, 5);
        // Placed again in the narrower width, so the slots and the lowest edge below belong to the
        // layout with a bar.
        lowest = placeRows(width - barWidth, height, slots);
        bar->setBounds(CIntRect(width - barWidth, kRowsTop, width, height));
        const int step = (m_builder ? m_builder->getStandardRowHeight() + m_builder->getRowSpacing() : 20);
        bar->setMin(0.0f);
        // The range is the overflow in pixels: rows ending at 520 in a panel 400 high can scroll
        // from 0 to 120.
        bar->setMax(static_cast<float>(lowest - height));
        bar->setSmallChange(static_cast<float>(step));
        // A page is the visible row area less one row step, which keeps some overlap between
        // pages; in a short panel it is never less than one step.
        bar->setLargeChange(static_cast<float>(std::max(height - kRowsTop - step, step)));
        showWindow(bar, true);
        // Read back after the range is set, so the rows follow the position the bar actually
        // holds.
        m_scrollOffset = static_cast<int>(bar->getPosition());
    } else {
        if (auto* bar = static_cast<CEScrollBar*>(m_scrollBar.get())) {
            // Back to the top before hiding, so a later overflow does not start at an old
            // position.
            bar->setPosition(0.0f);
            showWindow(bar, false);
        }
        m_scrollOffset = 0;
    }
    for (const SSlot& slot : slots) {
        const CIntRect& r = slot.rect;
        slot.child->setBounds(r.m_min.x, r.m_min.y - m_scrollOffset, r.m_max.x, r.m_max.y - m_scrollOffset);
        // Asked from the child, because a fixed-height row sets its own bottom edge in setBounds.
        const CIntRect placed = slot.child->getRect();
        // While scrolling, a row that is only partly inside is hidden whole: in a panel 400 high,
        // a row from 390 to 410 disappears. When everything fits, all rows are shown again.
        slot.child->setShown(!scrolls || (placed.m_min.y >= kRowsTop && placed.m_max.y <= height));
    }
}

void CEngineGUIPanel::scrollBySteps(int steps)
{
    auto* bar = static_cast<CEScrollBar*>(m_scrollBar.get());
    if (!bar || !bar->isVisible())
        return;
    // Positive steps move towards the top: from position 60 with a small change of 25, one step
    // gives 35 and minus one gives 85.
    bar->setPosition(bar->getPosition() - static_cast<float>(steps) * bar->getSmallChange());
    // Places the rows directly, so they follow without depending on an event from the bar.
    placeAgain();
}

void CEngineGUIPanel::placeAgain()
{
    // Where the panel window is now: a notebook's own layout pass may have
    // resized its page since the builder placed it.
    const CIntRect r = m_control ? m_control->getWindowRect() : m_rect;
    setBounds(r.m_min.x, r.m_min.y, r.m_max.x, r.m_max.y);
}

// Null for a level outside the presets, and for each level when the builder does not show presets.
CEButton* CEngineGUIPanel::getPresetButton(int level) const
{
    if (level < 0 || level >= kPresetCount)
        return nullptr;
    return static_cast<CEButton*>(m_presets[level].get());
}

CEScrollBar* CEngineGUIPanel::getScrollBar() const { return static_cast<CEScrollBar*>(m_scrollBar.get()); }

// ---------------------------------------------------------------------------
CEngineGUINotebook::CEngineGUINotebook(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CGroupDesc* group)
    : CEngineGUIElement(builder, parent, group)
{
    CEBaseWindow* window = parentWindow();
    CEDesktop* desktop = window ? window->getDesktop() : nullptr;
    const CVector3 red(1.0f, 0.0f, 0.0f);
    auto* notebook =
        new CENotebook(desktop, window, new CEBlackNotebookPainter(desktop, red, red, CQelString(), CQelString()));
    // Set before the loop, since the page elements take the notebook as their parent window.
    m_control = notebook;
    for (int i = 0; group && i < group->getChildCount(); ++i) {
        CBaseDesc* child = group->getChild(i);
        if (!child)
            continue;
        // Unlike the panel, this does not ask isVisible: each child that is not null gets a title
        // and a page.
        notebook->addPage(child->getName());
        CEngineGUIElement* element = createEngineGUIElement(builder, this, child);
        // Titles and pages pair by index: a child without an element still
        // gets a page, or every later title would show the wrong page.
        if (!element)
            element = new CEngineGUIEmptyPage(builder, this, child);
        appendChild(element);
    }
}

void CEngineGUINotebook::setBounds(int left, int top, int right, int bottom)
{
    m_rect = CIntRect(left, top, right, bottom);
    if (!m_control)
        return;
    m_control->setBounds(m_rect);
    auto* notebook = static_cast<CENotebook*>(m_control.get());
    const CIntRect inner = notebook->getInnerRect();
    const std::vector<qel_refptr<CEngineGUIElement>> children = m_children;
    // The pages share one size and start at 0, 0, as their coordinates are relative to the
    // notebook's inner area. All of them are placed, including those not in front.
    for (const auto& child : children)
        child->setBounds(0, 0, inner.width(), inner.height());
}

// ---------------------------------------------------------------------------
CEngineGUIElement* createEngineGUIElement(CEngineGUIBuilder* builder, CEngineGUIElement* parent,
                                          CBaseDesc* description)
{
    // The first cast that succeeds below decides the element, so the order of the tests counts if
    // a description matches more than one.
    if (!description)
        return nullptr;
    if (auto* group = dynamic_cast<CGroupDesc*>(description)) {
        if (group->getLayoutKind() == CGroupDesc::LayoutNotebook)
            return new CEngineGUINotebook(builder, parent, group);
        return new CEngineGUIPanel(builder, parent, group);
    }
    if (auto* d = dynamic_cast<CIntDesc*>(description)) {
        // Widened to 64 bits because the full int range spans 4294967295, more than an int holds.
        // A range of 0 to 127 still gets the slider, 0 to 128 the integer element.
        if (int64_t(d->getMax()) - int64_t(d->getMin()) > 127)
            return new CEngineGUIInteger(builder, parent, d);
        return new CEngineGUISlider(builder, parent, d);
    }
    if (auto* d = dynamic_cast<CGeneralDesc<THotKey>*>(description))
        return new CEngineGUIKey(builder, parent, d);
    if (auto* d = dynamic_cast<CStringDesc*>(description))
        return new CEngineString(builder, parent, d);
    if (auto* d = dynamic_cast<CBoolDesc*>(description))
        return new CEngineBoolean(builder, parent, d);
    if (auto* d = dynamic_cast<CFloatDesc*>(description)) {
        // The limit itself is excluded: 0 to 999.5 gives a slider, 0 to 1000 a CEngineFloat.
        if (d->getMax() - d->getMin() < 1000.0)
            return new CEngineFloatSlider(builder, parent, d);
        return new CEngineFloat(builder, parent, d);
    }
    if (auto* d = dynamic_cast<CVectorDesc*>(description))
        return new CEngineVector(builder, parent, d);
    if (auto* d = dynamic_cast<CIVectorDesc*>(description))
        return new CEngineIVector(builder, parent, d);
    if (auto* d = dynamic_cast<CEnumDesc*>(description)) {
        // Up to 10 items use the slider; from 11 on the other element is taken.
        if (d->getItemCount() < 11)
            return new CEngineGUIEnumSlider(builder, parent, d);
        return new CEngineGUIEnum(builder, parent, d);
    }
    if (auto* d = dynamic_cast<CGraphicEditorDesc*>(description))
        return new CEngineGUIGraphicEditor(builder, parent, d);
    // No element for this kind: a panel leaves the row out, a notebook puts an empty page in its
    // place.
    return nullptr;
}
