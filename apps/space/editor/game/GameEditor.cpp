/*
 * Builds the editor's desktop with its three windows and drives them each frame. think stores the
 * frame time and handles input, and paint then draws with that stored time; until build has made
 * the desktop, neither does more than that. Objects to inspect arrive through showObject and leave
 * through forgetObject, both passed on to the property editor, which rebuilds its panel for each
 * new object.
 */
#include "game/GameEditor.h"

#include <algorithm>

#include "canvas/Canvas.h"
#include "desktop/Desktop.h"
#include "engine-gui/EngineGUI.h"
#include "form/Form.h"
#include "game/GameEditorHost.h"
#include "game/ProjectWindow.h"
#include "graphic-editor/GraphicEditorHost.h"
#include "painter/StdPainters.h"
#include "server/Server.h"
#include "store/GeneralStore.h"
#include "text/Translation.h"

using namespace QelGame;

namespace QelEditor {

namespace {

// Not an owning pointer: the constructor sets it, and the destructor clears it.
CGameEditor* s_gameEditor = nullptr;

// The desktop works on at least this area, whatever the canvas.
constexpr int kMinDesktopWidth = 640;
constexpr int kMinDesktopHeight = 480;
constexpr int kPropertiesWidth = 250;

} // namespace

// --- property editor ------------------------------------------------------

CPropertyEditor::CPropertyEditor(CEDesktop* desktop, CGameEditor* editor) : m_desktop(desktop), m_editor(editor) {}

CPropertyEditor::~CPropertyEditor()
{
    // Cut first, so the form cannot send events to a property editor that is being destroyed.
    if (m_form)
        m_form->eventReceiver = nullptr;
    dropPanel();
}

void CPropertyEditor::show()
{
    if (m_form) {
        m_form->show(false);
        return;
    }
    const int width = m_desktop ? m_desktop->getWidth() : kMinDesktopWidth;
    const int height = m_desktop ? m_desktop->getHeight() : kMinDesktopHeight;
    m_form = new CEForm(m_desktop, nullptr, new CEStdFormPainter());
    m_form->setSizeable(true);
    // Docked to the right edge at full height: a desktop 1024 wide puts the form at x = 774.
    m_form->setBounds(width - kPropertiesWidth, 0, kPropertiesWidth, height);
    m_form->setCaption(CLanguageSystem::getInstance()->translate(CQelString(u"Properties")));
    m_form->show(false);
    // Set after the first show, so events raised while the form is being made do not reach
    // receiveEvent.
    m_form->eventReceiver = this;
}

void CPropertyEditor::dropPanel()
{
    // The order matters: the rows are cleared while the object still exists, and m_held goes last
    // because it may be the final reference to that object.
    if (m_builder)
        m_builder->clear();
    m_builder = nullptr;
    m_object = nullptr;
    m_held = nullptr;
}

void CPropertyEditor::layoutPanel(int bottomMargin)
{
    if (!m_builder || !m_form)
        return;
    const CIntRect client = m_form->getInnerRect();
    // A third of the inner width, cut to whole pixels: 250 gives 83.
    m_builder->setCaptionWidth(static_cast<int>(client.width() / 3.0));
    // The limit keeps the height from going negative when the form is lower than the margin.
    m_builder->setBounds(0, 0, client.width(), std::max(0, client.height() - bottomMargin));
}

void CPropertyEditor::setObject(CQelOB* object)
{
    if (object == m_object)
        return;
    // The new object is held before the old one goes: it may live below it.
    qel_refptr<ReferenceQelOB> held(dynamic_cast<ReferenceQelOB*>(object));
    dropPanel();
    m_object = object;
    // Null for an object that is not reference counted. Such an object must be reported through
    // forgetObject before it dies, since nothing here keeps it alive.
    m_held = held;
    if (!object || !m_form)
        return;
    m_builder = buildObjectPanel(m_form.get(), object, EntityGeneralStore::getInstance()->getUndoDocument());
    // The standard look: the panel sits inside a standard form.
    m_builder->setBlackLook(false);
    m_builder->build();
    layoutPanel(0);
}

void CPropertyEditor::forgetObject(CQelOB* object)
{
    if (!m_object || !object)
        return;
    // The parent test covers a panel that shows a child of the object going away: forgetting an
    // entity also empties the panel of a module below it.
    if (m_object == object || m_object->hasParent(object))
        dropPanel();
}

int CPropertyEditor::receiveEvent(CQelOB* sender, int type, int /*param*/, CQelOB* /*object*/, bool* /*handled*/)
{
    if (sender == m_form.get() && type == GuiEventChanged)
        layoutPanel(40);
    return 0;
}

// --- game editor ----------------------------------------------------------

CGameEditor::CGameEditor(CQelCanvas* canvas, CGameEditorHost* host) : m_canvas(canvas), m_host(host)
{
    s_gameEditor = this;
}

CGameEditor::~CGameEditor()
{
    // Set before anything is released, so code that runs while the windows go can ask isClosing.
    m_closing = true;
    // The windows are released before the desktop because they were made on it, and the property
    // editor keeps only a raw pointer to it.
    m_propertyEditor = nullptr;
    m_projectWindow = nullptr;
    m_2dEditor = nullptr;
    m_desktop = nullptr;
    // A later editor may have taken the place, and its entry must stay.
    if (s_gameEditor == this)
        s_gameEditor = nullptr;
}

CGameEditor* CGameEditor::getGameEditor()
{
    return s_gameEditor;
}

void CGameEditor::build()
{
    if (m_desktop)
        return;
    m_desktop = new CEDesktop(m_canvas);
    m_desktop->setSoundInterface(m_host ? m_host->getSoundEngine() : nullptr);
    // Each side is raised separately: a 320 x 1080 desktop becomes 640 x 1080.
    m_desktop->setWidth(std::max(m_desktop->getWidth(), kMinDesktopWidth));
    m_desktop->setHeight(std::max(m_desktop->getHeight(), kMinDesktopHeight));

    m_propertyEditor = new CPropertyEditor(m_desktop.get(), this);
    m_2dEditor = new C2DEditor(m_desktop.get(), this);
    m_projectWindow = new CProjectWindow(m_desktop.get(), this);

    m_propertyEditor->show();
    m_2dEditor->show();
    m_projectWindow->show();
}

void CGameEditor::think(double frameTime)
{
    m_frameTime = frameTime;
    if (!m_desktop)
        return;
    m_desktop->handleInput();
    // Done after the input, so a mode switched by a menu click shows its new check mark in the
    // next paint.
    if (m_projectWindow)
        m_projectWindow->updateMenuChecks();
}

void CGameEditor::paint()
{
    if (!m_desktop || !m_canvas)
        return;
    m_canvas->setDrawMode(3);
    m_desktop->paint(m_frameTime);
    m_canvas->setDrawMode(0);
    if (m_controlLog)
        logControls();
}

QelGame::Server* CGameEditor::getServer() const
{
    return getGlobalServer();
}

void CGameEditor::showObject(CQelOB* object)
{
    if (m_propertyEditor)
        m_propertyEditor->setObject(object);
}

CSoundEngineInterface* CGameEditor::getSoundEngine()
{
    return m_host ? m_host->getSoundEngine() : nullptr;
}

QelGame::NetSystem* CGameEditor::getNetSystem()
{
    QelGame::Server* server = getServer();
    return server ? server->getNetSystem() : nullptr;
}

bool CGameEditor::getViewPoint(CVector3& origin, CVector3& direction)
{
    // The net system serves as the test for a running game; without it the host is not asked and
    // both vectors stay as they were.
    return getNetSystem() && m_host && m_host->getViewPoint(origin, direction);
}

void CGameEditor::forgetObject(CQelOB* object)
{
    if (m_propertyEditor)
        m_propertyEditor->forgetObject(object);
}

} // namespace QelEditor
