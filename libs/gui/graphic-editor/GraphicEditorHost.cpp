#include "graphic-editor/GraphicEditorHost.h"

#include <map>

#include "application/Application.h"
#include "canvas/Canvas.h"
#include "graphic-editor/GraphicEditorDesc.h"
#include "graphic-editor/GraphicView.h"
#include "graphic-editor/PaintInterface.h"
#include "graphic-editor/PanelUpdate.h"
#include "graphic-editor/ViewControl.h"
#include "graphic-editor/ViewRegistry.h"
#include "gui-description/GUICreator.h"
#include "window/Window.h"

namespace {

struct NameLess {
    bool operator()(const CQelString& a, const CQelString& b) const
    {
        return std::u16string_view(a.c_str(), static_cast<size_t>(a.length())) <
               std::u16string_view(b.c_str(), static_cast<size_t>(b.length()));
    }
};

std::map<CQelString, QelGraphicViewBuilder, NameLess>& viewBuilders()
{
    static std::map<CQelString, QelGraphicViewBuilder, NameLess> builders;
    return builders;
}

// The registry lets its views go while the platform's canvas and GL context
// still live.
const bool kRegistryShutdownInstalled = [] {
    addPlatformShutdownHook([] { QelGraphicViewController::getInstance()->shutdown(); });
    return true;
}();

// Toolkit key modifier bits (the platform's key flags).
constexpr int kShift = 0x01;
constexpr int kControl = 0x02;
constexpr int kAlt = 0x04;

} // namespace

void setGraphicViewBuilder(const CQelString& name, QelGraphicViewBuilder builder)
{
    if (builder)
        viewBuilders()[name] = std::move(builder);
    else
        viewBuilders().erase(name);
}

QelGraphicView* findOrCreateGraphicView(const CQelString& name)
{
    (void)kRegistryShutdownInstalled;
    QelGraphicViewController* registry = QelGraphicViewController::getInstance();
    if (QelGraphicView* view = registry->findView(name))
        return view;
    qel_refptr<QelGraphicView> view = new QelGraphicView2D();
    auto it = viewBuilders().find(name);
    if (it != viewBuilders().end() && it->second) {
        it->second(view.get());
    } else {
        view->addSelectionRectOverlay();
        view->addDefaultTools(CQelString(u"Select"), 0);
    }
    view->initToolChooser();
    registry->registerView(name, view.get());
    return registry->findView(name);
}

// ---------------------------------------------------------------------------
class CEGraphicEditorWindow::ScrollHost : public QelScrollHost {
public:
    explicit ScrollHost(CEGraphicEditorWindow* window) : m_window(window) {}

    void getClientSize(int& width, int& height) override
    {
        if (m_window) {
            width = m_window->width();
            height = m_window->height();
        }
    }
    void setScrollBar(int which, int position, int page, int range) override
    {
        if (m_window && (which == 0 || which == 1)) {
            m_window->m_bars[which][0] = position;
            m_window->m_bars[which][1] = page;
            m_window->m_bars[which][2] = range;
        }
    }
    void forget() { m_window = nullptr; }

private:
    CEGraphicEditorWindow* m_window;
};

CEGraphicEditorWindow::CEGraphicEditorWindow(CEDesktop* desktop, CEBaseWindow* parent,
                                             CGraphicEditorDesc* description)
    : CEBaseWindow(desktop, parent, nullptr), m_description(description)
{
    if (!description)
        return;
    m_view = findOrCreateGraphicView(description->getName());
    m_scrollHost = new ScrollHost(this);
    m_transform = new QelStdTransform();
    // The host first: attaching the model asks it at once.
    m_transform->setHost(m_scrollHost.get());
    m_transform->setKeepAspect(description->getKeepAspect());
    m_transform->setMinZoom(description->getMinZoom());
    m_transform->setMaxZoom(description->getMaxZoom());
    m_transform->setZoomVector(description->getZoom());
    m_transform->setOffset(description->getOffset());
    QelPaintInterface* paint = description->getPaintInterface();
    if (paint && !paint->getTransform())
        paint->setTransform(m_transform.get());
    m_update = QelDefaultPanelUpdate::create(m_view.get(), description->getViewControl(), description->getModel(),
                                             paint, m_transform.get(), description);
}

CEGraphicEditorWindow::~CEGraphicEditorWindow()
{
    if (m_scrollHost)
        m_scrollHost->forget();
    if (m_transform)
        m_transform->setHost(nullptr);
    m_update = nullptr;
}

void CEGraphicEditorWindow::attachOnce()
{
    if (m_attached || !m_update)
        return;
    m_attached = true;
    m_update->onAttach();
}

void CEGraphicEditorWindow::paint()
{
    CEWindowKeepAlive keep(this);
    CQelCanvas* canvas = getCanvas();
    if (!canvas || !m_update || !isVisible())
        return;
    attachOnce();
    canvas->PushWindow(static_cast<float>(m_rect.m_min.x), static_cast<float>(m_rect.m_min.y),
                       static_cast<float>(m_rect.m_max.x), static_cast<float>(m_rect.m_max.y));
    // The control gets the canvas before the first paint: onPaint hands it
    // only to a default paint interface.
    if (QelViewControl* control = m_update->getViewControl())
        control->setCanvas(canvas);
    if (QelPaintInterface* paint = m_update->getPaintInterface())
        paint->setCanvas(canvas);
    m_update->onPaint(canvas);
    canvas->PopWindow();
}

void CEGraphicEditorWindow::setBounds(const CIntRect& rect)
{
    CEBaseWindow::setBounds(rect);
    if (m_update)
        m_update->onResize(CIVector2(width(), height()));
}

void CEGraphicEditorWindow::setVisible(bool visible)
{
    CEBaseWindow::setVisible(visible);
    if (visible)
        attachOnce();
}

void CEGraphicEditorWindow::sendButton(bool down, int x, int y, int button)
{
    if (!m_update)
        return;
    qel_refptr<QelDefaultPanelUpdate> update = m_update;
    QelToolEvent event;
    event.position = CVector2(static_cast<float>(x), static_cast<float>(y));
    event.pixel = event.position;
    for (int i = 0; i < 3; ++i)
        event.modifiers[i] = m_modifiers[i];
    // Left: the left hook, button code 0 (the code of the standard tools);
    // right: the second hook, code 2 (ends a click-mode polyline); middle:
    // the third hook, code 1.
    if (button == GuiButtonLeft) {
        event.button = 0;
        down ? update->OnLeftDown(event) : update->OnLeftUp(event);
    } else if (button == GuiButtonRight) {
        event.button = 2;
        down ? update->OnSecondDown(event) : update->OnSecondUp(event);
    } else {
        event.button = 1;
        down ? update->OnThirdDown(event) : update->OnThirdUp(event);
    }
}

void CEGraphicEditorWindow::onMouseDown(int x, int y, int button)
{
    CEWindowKeepAlive keep(this);
    CEBaseWindow::onMouseDown(x, y, button);
    sendButton(true, x, y, button);
}

void CEGraphicEditorWindow::onMouseUp(int x, int y, int button)
{
    CEWindowKeepAlive keep(this);
    CEBaseWindow::onMouseUp(x, y, button);
    sendButton(false, x, y, button);
}

void CEGraphicEditorWindow::onMouseMove(int x, int y, int button)
{
    CEWindowKeepAlive keep(this);
    CEBaseWindow::onMouseMove(x, y, button);
    if (!m_update)
        return;
    qel_refptr<QelDefaultPanelUpdate> update = m_update;
    QelToolEvent event;
    event.position = CVector2(static_cast<float>(x), static_cast<float>(y));
    event.pixel = event.position;
    for (int i = 0; i < 3; ++i)
        event.modifiers[i] = m_modifiers[i];
    update->OnMouseMove(event);
}

void CEGraphicEditorWindow::onKeyDown(int key, int modifiers)
{
    CEBaseWindow::onKeyDown(key, modifiers);
    setModifiers((modifiers & kControl) != 0, (modifiers & kAlt) != 0, (modifiers & kShift) != 0);
}

void CEGraphicEditorWindow::onKeyUp(int key, int modifiers)
{
    CEBaseWindow::onKeyUp(key, modifiers);
    setModifiers((modifiers & kControl) != 0, (modifiers & kAlt) != 0, (modifiers & kShift) != 0);
}

void CEGraphicEditorWindow::setModifiers(bool first, bool second, bool third)
{
    m_modifiers[0] = first;
    m_modifiers[1] = second;
    m_modifiers[2] = third;
}

void CEGraphicEditorWindow::getScrollBar(int which, int& position, int& page, int& range) const
{
    const int i = which == 1 ? 1 : 0;
    position = m_bars[i][0];
    page = m_bars[i][1];
    range = m_bars[i][2];
}

void CEGraphicEditorWindow::scrollTo(int which, float delta, float position)
{
    if (!m_update)
        return;
    if (which == 0)
        m_update->onScrollX(delta, position);
    else
        m_update->onScrollY(delta, position);
}

// ---------------------------------------------------------------------------
CEngineGUIGraphicEditor::CEngineGUIGraphicEditor(CEngineGUIBuilder* builder, CEngineGUIElement* parent,
                                                 CGraphicEditorDesc* description)
    : CEngineGUIElement(builder, parent, description)
{
    CEBaseWindow* window = parentWindow();
    m_control = new CEGraphicEditorWindow(window ? window->getDesktop() : nullptr, window, description);
}

CEngineGUIGraphicEditor::~CEngineGUIGraphicEditor() = default;

CEGraphicEditorWindow* CEngineGUIGraphicEditor::getEditorWindow() const
{
    return static_cast<CEGraphicEditorWindow*>(m_control.get());
}

// ---------------------------------------------------------------------------
qel_refptr<CEngineGUIBuilder> buildObjectPanel(CEBaseWindow* parentWindow, CQelOB* object,
                                               CUndoDocument* undoDocument)
{
    qel_refptr<CGroupDesc> root = new CGroupDesc();
    if (object) {
        qel_refptr<CGroupGUIGenerator> generator = new CGroupGUIGenerator(root.get(), undoDocument);
        object->createGUI(generator.get(), 0, 0);
    }
    qel_refptr<CEngineGUIBuilder> builder = new CEngineGUIBuilder(parentWindow, root.get());
    builder->build();
    return builder;
}
