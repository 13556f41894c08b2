/*
 * Shows an HTML page in a toolkit window and keeps real push buttons in step with the callback
 * tags the renderer meets. The constructor builds the windows hidden; setHtml only parses, layout
 * measures the page to set the scroll range, and paintPage draws it at the scroll position, then
 * lets syncElements create, move or drop the buttons. Events of the child windows come back
 * through receiveEvent, which tells them apart by sender. A button click goes another way: its
 * CHtmlGUIElement receives it and hands the id to the owner's callback. Both destructors clear the
 * handler links before the windows leave their parents.
 */
#include "html/HtmlView.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "canvas/Canvas.h"
#include "canvas/PenBrush.h"
#include "control/Button.h"
#include "desktop/Desktop.h"
#include "control/ListBox.h"
#include "control/ScrollBar.h"
#include "font/QelFont.h"
#include "form/Form.h"
#include "html/HtmlDocument.h"
#include "html/HtmlRenderer.h"
#include "core/Log.h"
#include "io/FileSystem.h"
#include "io/MemoryStream.h"
#include "painter/BlackListPainters.h"
#include "painter/BlackPainters.h"
#include "painter/StdButtonPainters.h"
#include "painter/StdPainters.h"
#include "text/TextConvert.h"
#include "text/TextFile.h"
#include "text/Translation.h"
#include "window/Window.h"

namespace {

// Converts edge by edge, so two page rectangles that share an edge still share it as window
// bounds.
CIntRect truncated(const CVector4& r)
{
    return CIntRect(htmlTrunc(r.x), htmlTrunc(r.y), htmlTrunc(r.z), htmlTrunc(r.w));
}

// Canvas units of one wheel step and the page's inset in the paint box.
constexpr float kSmallChange = 32.0f;
// The wheel handler reads this value back from the scroll bar, so one unit of the wheel's param
// moves the page by 128.
constexpr float kLargeChange = 128.0f;
// Counted twice in the page width and in the content height, once in the paint matrix; layout and
// paintPage have to agree on it.
constexpr int kInset = 4;

// A page of the list, read from the archive that lists it; empty (and
// logged) when none serves it.
CQelString loadPage(const CQelString& name)
{
    // A missing file and a failed read leave the same way. The empty string is harmless to the
    // callers: htmlPageTitle finds no title in it and gives its fallback.
    CMemoryStream bytes;
    if (!fileExists(name) || bytes.loadFromFileSystem(name) != CMemoryStream::ResultOk) {
        qelLogLine(CQelString(u"Could not load the file: ") + name);
        return CQelString();
    }
    return decodeTextFileBytes(reinterpret_cast<const char*>(bytes.getData()), bytes.getSize());
}

// The text between the first opening tag named `name` and its closing tag,
// inner tags left out and white space joined; empty when there is none.
std::string textOfFirst(const std::string& html, const std::string& lower, const std::string& name)
{
    // Offsets found in lower index html below, so lower must have the same length, byte for byte.
    const size_t open = lower.find("<" + name);
    if (open == std::string::npos)
        return {};
    const size_t begin = lower.find('>', open);
    const size_t end = begin == std::string::npos ? begin : lower.find("</" + name, begin);
    // An opening tag without '>' has already made end npos, so this one test covers both the
    // unclosed tag and the missing closing tag.
    if (end == std::string::npos)
        return {};
    std::string text;
    bool inTag = false, space = false;
    for (size_t i = begin + 1; i < end; ++i) {
        const char c = html[i];
        if (c == '<' || c == '>') {
            inTag = c == '<';
            continue;
        }
        if (inTag)
            continue;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            // A gap is only remembered here and written before the next visible character. Leading
            // and trailing white space therefore vanish, and a gap on both sides of a tag counts
            // once: " a <b> c</b> " gives "a c".
            space = !text.empty();
            continue;
        }
        if (space)
            text += ' ';
        space = false;
        text += c;
    }
    // "&amp;" comes last so that its result is not decoded again: "&amp;lt;" becomes "&lt;" and
    // stays so. Searching on from at + 1 does the same for "&amp;amp;", which ends as "&amp;".
    for (const auto& [entity, plain] : {std::pair<const char*, const char*>{"&lt;", "<"}, {"&gt;", ">"},
                                        {"&quot;", "\""}, {"&nbsp;", " "}, {"&amp;", "&"}})
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::char_traits<char>::length(entity), plain);
    return text;
}

} // namespace

CQelString htmlPageTitle(const CQelString& page, const CQelString& fallback)
{
    const std::string html = toUtf8(page);
    std::string lower = html;
    // Only A to Z change; the bytes of multi-byte UTF-8 characters pass untouched, which keeps the
    // offsets equal to those in html.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    // The order is by tag, not by place in the page: an "h1" wins over an "h2" that stands before
    // it. A "title" that is present but blank falls through to the headings.
    for (const char* name : {"title", "h1", "h2", "h3", "h4", "h5", "h6"}) {
        const std::string text = textOfFirst(html, lower, name);
        if (!text.empty())
            return fromUtf8(text);
    }
    return fallback;
}

float prepareControlCanvas(CQelCanvas* canvas, CEBaseWindow* root)
{
    canvas->Font()->setColor(CVector3(1, 1, 1));
    canvas->Pen()->setColor(CVector3(1, 1, 1));
    canvas->Brush()->setColor(CVector3(0, 0, 0));
    float alpha = 1.0f;
    // A null root, a root without a painter and a form painter of another kind all keep the
    // opacity at 1.
    if (CEBasePainter* painter = root ? root->getPainter() : nullptr)
        if (auto* black = dynamic_cast<CEBlackFormPainter*>(painter->getFormPainter()))
            alpha = black->getContentAlpha();
    canvas->Font()->setAlpha(alpha);
    return alpha;
}

CHtmlGUIElement::CHtmlGUIElement(CHtmlView* view, const CVector4& rectangle, const CQelString& id,
                                 const CQelString& type, const CQelString& caption, CEBaseWindow* parent)
    : m_view(view), m_id(id), m_type(type), m_caption(caption), m_rectangle(rectangle), m_parent(parent)
{
    // Without a parent, or for another type, m_button stays null; the element then only holds its
    // data under its id in the view's map.
    if (!parent || !type.equals(CQelString(u"button")))
        return;
    m_button = new CEButton(parent->getDesktop(), parent, new CEStdButtonSmallFontPainter());
    m_button->setBounds(truncated(rectangle));
    m_button->setCaption(caption);
    m_button->keyHandler = this;
    m_button->eventReceiver = this;
}

CHtmlGUIElement::~CHtmlGUIElement()
{
    // The parent's child list may keep the button alive longer than this object, so the links back
    // are cut before the button is taken out.
    if (m_button) {
        m_button->keyHandler = nullptr;
        m_button->eventReceiver = nullptr;
        if (m_parent)
            m_parent->removeChild(m_button.get());
    }
}

void CHtmlGUIElement::update(const CVector4& rectangle, const CQelString& caption)
{
    // An element without a button keeps the rectangle and caption it was constructed with.
    if (!m_button)
        return;
    m_button->setBounds(truncated(rectangle));
    m_button->setCaption(caption);
    m_rectangle = rectangle;
    m_caption = caption;
}

int CHtmlGUIElement::receiveEvent(CQelOB* sender, int type, int, CQelOB*, bool*)
{
    // The callback is looked up at the moment of the click, so an owner set after the button was
    // made still hears of it.
    if (type == GuiEventAction && sender == m_button.get() && m_view && m_view->getCallback())
        m_view->getCallback()->onCallback(m_id);
    return 0;
}

CHtmlView::CHtmlView(CEDesktop* desktop, CEBaseWindow* parent, int32_t width, int32_t height,
                     const CQelString& folder)
    : m_width(width), m_height(height), m_folder(folder), m_parent(parent), m_desktop(desktop),
      m_renderer(new CHtmlPageRenderer())
{
    buildWindows();
}

CHtmlView::~CHtmlView()
{
    // Must come first: each element holds m_window as a plain pointer and removes its button from
    // it. Left to member destruction, m_window would be released before m_elements, because it is
    // declared later.
    m_elements.clear();
    for (CEBaseWindow* window :
         {m_window.get(), static_cast<CEBaseWindow*>(m_paintBox.get()), static_cast<CEBaseWindow*>(m_scrollBar.get()),
          static_cast<CEBaseWindow*>(m_pageList.get())})
        if (window) {
            window->keyHandler = nullptr;
            window->eventReceiver = nullptr;
        }
    // The parent, if there is one, may still hold the window, so dropping m_window alone would not
    // take it off the screen.
    if (m_window)
        m_window->removeFromParent();
}

CEBaseWindow* CHtmlView::getWindow() const { return m_window.get(); }

void CHtmlView::buildWindows()
{
    // The windows are built once; a second call changes nothing.
    if (m_window)
        return;
    if (m_parent) {
        m_window = new CEPanel(m_desktop, m_parent, new CEBlackPanelPainter());
    } else {
        auto* form = new CEForm(m_desktop, nullptr, new CEStdFormPainter());
        form->setSizeable(false);
        m_window = form;
    }
    m_window->setBounds(0, 0, m_width, m_height);
    if (auto* control = dynamic_cast<CEBaseControl*>(m_window.get()))
        control->setCaption(CLanguageSystem::getInstance()->translate(CQelString(u"Text")));
    m_window->keyHandler = this;
    m_window->eventReceiver = this;
    m_window->setVisible(false);

    m_paintBox = new CEPaintBox(m_desktop, m_window.get());
    m_paintBox->keyHandler = this;
    m_paintBox->eventReceiver = this;

    // Only a view with a folder has a list, so m_pageList may be null everywhere else. The list is
    // made before the scroll bar, which works because setHtml touches no window.
    if (!m_folder.isEmpty()) {
        m_pageList = new CEListBox(m_desktop, m_window.get(), new CEBlackListBoxPainter(CVector3(1, 1, 1), CQelString()));
        m_pageList->keyHandler = this;
        m_pageList->setBounds(0, 0, 200, 400);
        CFileInfoMap names;
        CFileSystem::getInstance()->findFiles(m_folder, CQelString(u".html"), names, true, false);
        // The folder's "index.html" first, then the others in name order;
        // each is listed by its page's title, a file name only without one.
        std::vector<CQelString> files;
        for (const auto& entry : names)
            files.push_back(entry.first);
        // The partition is stable, so the other files keep the order of the map. The match is
        // exact: "Index.html" is not moved to the front.
        std::stable_partition(files.begin(), files.end(),
                              [](const CQelString& name) { return toUtf8(name) == "index.html"; });
        for (const CQelString& file : files) {
            // Both lists grow together, one item for one file, since receiveEvent uses the
            // selected index directly on m_pageFiles. Each page is read here just for its title
            // and read again when selected.
            m_pageFiles.push_back(file);
            m_pageList->addItem(htmlPageTitle(loadPage(m_folder + CQelString(u"/") + file), file));
        }
        // The view opens on its first page, the list showing which.
        if (!m_pageFiles.empty()) {
            m_pageList->setSelectedIndex(0);
            setHtml(loadPage(m_folder + CQelString(u"/") + m_pageFiles.front()));
        }
    }

    m_scrollBar = new CEScrollBar(m_desktop, m_window.get(), new CEBlackScrollBarPainter(CVector3(0.5f, 0.5f, 0.5f)));
    m_scrollBar->keyHandler = this;
    m_scrollBar->setOrientation(false);
    m_scrollBar->setSmallChange(kSmallChange);
    m_scrollBar->setLargeChange(kLargeChange);
    // Needs the paint box and the scroll bar to exist, and comes after setHtml so that the first
    // page is already measured for the scroll range.
    layout();
    m_scrollBar->setPosition(0.0f);
}

// Places the list at the left, the bar at the right and the paint box between them. With an inner
// width of 600, a list of 200 and bar buttons 16 wide, the paint box gets 384.
void CHtmlView::layout()
{
    auto* container = dynamic_cast<CEBaseContainer*>(m_window.get());
    m_inner = container ? container->getInnerRect() : CIntRect(0, 0, m_width, m_height);
    const int W = m_inner.width(), H = m_inner.height();
    const CIVector2 button = m_scrollBar->getButtonSize();
    const int L = m_pageList ? m_pageList->getWidth() : 0;
    if (m_pageList)
        m_pageList->setBounds(0, 0, L, H);
    m_paintBox->setBounds(L, 0, W - button.x - L, H);
    // Measuring only; paintPage switches painting on again before it draws.
    m_renderer->setPaint(false);
    float content = 100.0f;
    CQelCanvas* desktopCanvas = m_desktop ? m_desktop->getCanvas() : nullptr;
    // Without a page or a desktop canvas nothing can be measured and the content height stays at
    // 100. The width passed has to match the one in paintPage, or lines would break differently
    // and the scroll range would be off.
    if (m_root && desktopCanvas) {
        content = static_cast<float>(m_renderer->renderHeight(desktopCanvas, m_root.get(),
                                                              static_cast<float>(m_paintBox->getWidth() - 2 * kInset),
                                                              CMatrix(), CVector4(1, 1, 1, 1), CVector4(0, 0, 0, 0)) +
                                     2 * kInset);
    }
    m_scrollBar->setBounds(W - button.x, 0, button.x, H);
    m_scrollBar->setMin(0.0f);
    // The range is what does not fit: a page 500 high makes a content of 508, and a paint box of
    // 300 leaves a maximum of 208. A page that fits still gets a range of 1, so minimum and
    // maximum never coincide.
    m_scrollBar->setMax(std::max(m_scrollBar->getMin() + 1.0f, content - static_cast<float>(m_paintBox->getHeight())));
}

void CHtmlView::setHtml(const CQelString& text)
{
    m_text = text;
    m_root = parseScreenPage(text);
}

void CHtmlView::paintPage(CQelCanvas* canvas)
{
    if (!canvas)
        return;
    auto* container = dynamic_cast<CEBaseContainer*>(m_window.get());
    const CIntRect inner = container ? container->getInnerRect() : m_inner;
    // The inner rectangle can change without a layout in between; comparing with the one last laid
    // out catches that before anything is drawn.
    if (inner.m_min.x != m_inner.m_min.x || inner.m_min.y != m_inner.m_min.y || inner.m_max.x != m_inner.m_max.x ||
        inner.m_max.y != m_inner.m_max.y)
        layout();
    const float alpha = prepareControlCanvas(canvas, m_window.get());
    // Scrolling down moves the page up: position 40 gives s = -40, and the page's top edge is
    // drawn at -36 once the inset is added.
    const int32_t s = htmlTrunc(-m_scrollBar->getPosition());
    if (m_root) {
        CMatrix matrix;
        matrix.m[3] = static_cast<float>(kInset);
        matrix.m[7] = static_cast<float>(s + kInset);
        m_renderer->setPaint(true);
        m_renderer->renderHeight(canvas, m_root.get(), static_cast<float>(m_paintBox->getWidth() - 2 * kInset), matrix,
                                 CVector4(1, 1, 1, alpha), CVector4(1, 1, 1, alpha));
        // Has to follow the drawing pass, because it reads the callback entries the renderer holds
        // after it.
        syncElements();
    }
    if (m_callback)
        m_callback->paint(m_paintBox.get(), canvas, CVector2(0, 0), CVector2(0, static_cast<float>(s)),
                          CVector2(1, -1));
}

// Matches the live elements to the renderer's entries by id. An element whose id appears again is
// reused, so its button survives repaints; when two entries share an id, the later one sets the
// rectangle and caption.
void CHtmlView::syncElements()
{
    std::set<CQelString> seen;
    CCallbackInfo* info = m_renderer->getCallbackInfo();
    for (int i = 0; i < info->getCount(); ++i) {
        const CCallbackInfoEntry* entry = info->getEntry(i);
        seen.insert(entry->id);
        const CVector4 rectangle(entry->x1, entry->y1, entry->x2, entry->y2);
        auto found = m_elements.find(entry->id);
        if (found != m_elements.end())
            found->second->update(rectangle, entry->caption);
        else
            m_elements[entry->id] =
                new CHtmlGUIElement(this, rectangle, entry->id, entry->type, entry->caption, m_window.get());
    }
    // erase returns the next iterator, which keeps the loop valid while elements go. Dropping an
    // element lets its destructor take its button off the window.
    for (auto it = m_elements.begin(); it != m_elements.end();)
        it = seen.count(it->first) ? std::next(it) : m_elements.erase(it);
}

int CHtmlView::receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled)
{
    if (sender == m_window.get() && type == GuiEventChanged) {
        layout();
        return 0;
    }
    // The test for m_pageList matters in a view without a list, where a null sender would
    // otherwise equal the null pointer.
    if (m_pageList && sender == m_pageList.get() && type == GuiEventAction) {
        const int index = m_pageList->getSelectedIndex();
        // An index outside the file list, such as a negative one for no selection, keeps the
        // current page.
        if (index >= 0 && static_cast<size_t>(index) < m_pageFiles.size())
            setHtml(loadPage(m_folder + CQelString(u"/") + m_pageFiles[static_cast<size_t>(index)]));
        if (handled)
            *handled = true;
        return 0;
    }
    if (sender != m_paintBox.get())
        return 0;
    // The object depends on the event: mouse data for mouse events, the canvas for a paint. The
    // cast gives null for the wrong kind, and the cases below test for it.
    auto* mouse = dynamic_cast<CEMouseEventData*>(object);
    switch (type) {
    case GuiEventPaint:
        paintPage(dynamic_cast<CQelCanvas*>(object));
        break;
    case GuiEventMouseDown:
        if (mouse) {
            m_dragging = true;
            m_dragX = mouse->x;
            m_dragY = mouse->y;
        }
        break;
    case GuiEventMouseUp:
        m_dragging = false;
        break;
    case GuiEventMouseMove:
        if (mouse && m_dragging) {
            // Dragging pulls the page along: a move of 10 down lowers the position by 10. The
            // start point is then renewed, so each event adds only its own step.
            m_scrollBar->setPosition(m_scrollBar->getPosition() - static_cast<float>(mouse->y - m_dragY));
            m_dragX = mouse->x;
            m_dragY = mouse->y;
        }
        break;
    case GuiEventMouseWheel:
        m_scrollBar->setPosition(m_scrollBar->getPosition() + m_scrollBar->getLargeChange() * static_cast<float>(param));
        break;
    default:
        break;
    }
    return 0;
}
