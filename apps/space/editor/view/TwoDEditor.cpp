/*
 * Runs one window in which the sub-editor of the open game file paints and takes input. openFile
 * removes the old sub-editor's controls, keeps its view under the old file, then builds the new
 * sub-editor and fills the shared scroll box and toolbar. Window events come in through
 * receiveEvent, which sorts them by sender: the form causes a new layout, the scroll box feeds
 * mouse, keys and paint to the sub-editor. Paint derives the offset in m_view from the scroll
 * position, and mouse events use that same m_view to turn pixels into model coordinates.
 */
#include "view/TwoDEditor.h"

#include <cmath>

#include "application/Application.h"
#include "canvas/Canvas.h"
#include "control/ScrollBox.h"
#include "desktop/Desktop.h"
#include "form/Form.h"
#include "gamedir/GameFile.h"
#include "painter/StdPainters.h"
#include "platform/Platform.h"
#include "store/Instances.h"
#include "text/Translation.h"
#include "view/EntityClassEditor.h"
#include "view/Viewers.h"
#include "window/Window.h"

using namespace QelGame;

namespace QelEditor {

namespace {

// The view of an empty editor, and of a file for which no view is kept.
const SEditorView kStartView;

// A null keyboard counts as no key held, so mouse events still work without one.
bool keyHeld(CQelKeyboard* keyboard, int a, int b)
{
    return keyboard && (keyboard->isKeyDown(a) || keyboard->isKeyDown(b));
}

} // namespace

// Fills the scroll box's keyHandler slot while the editor itself is its eventReceiver. Events
// other than paint end here with 0, so a key sent to both slots is handled once.
class C2DEditor::CPaintForwarder : public CQelOB {
public:
    explicit CPaintForwarder(C2DEditor* editor) : m_editor(editor) {}
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override
    {
        if (type == GuiEventPaint)
            return m_editor->receiveEvent(sender, type, param, object, handled);
        return 0;
    }

private:
    // Not counted: the editor deletes this object in its destructor, and a count held here would
    // keep that destructor from ever running.
    C2DEditor* m_editor;
};

C2DEditor::C2DEditor(CEDesktop* desktop, CEditorObjectHost* host) : m_host(host), m_desktop(desktop) {}

C2DEditor::~C2DEditor()
{
    // The windows outlive the editor on the desktop: they no longer call it.
    if (m_scrollBox) {
        m_scrollBox->eventReceiver = nullptr;
        m_scrollBox->keyHandler = nullptr;
    }
    if (m_form)
        m_form->eventReceiver = nullptr;
    delete m_paintForwarder;
}

void C2DEditor::show()
{
    if (m_form) {
        m_form->show(false);
        return;
    }
    CEDesktop* desktop = m_desktop;
    m_form = new CEForm(desktop, nullptr, new CEStdFormPainter());
    m_form->setSizeable(true);
    // The window sits at the canvas's lower edge: a canvas 1080 high puts its top at 1080 - 300 =
    // 780. Without a canvas the height counts as 300 and the top is 0.
    const int canvasHeight = desktop && desktop->getCanvas() ? desktop->getCanvas()->getHeight() : 300;
    m_form->setBounds(0, canvasHeight - 300, 600, 300);
    m_form->setCaption(CLanguageSystem::getInstance()->translate(CQelString(u"2D Editor")));
    m_form->show(false);
    // The form's events reach the editor only from here on, after the bounds were set, so the
    // first layout is called directly at the end.
    m_form->eventReceiver = this;

    m_scrollBox = new CEScrollBox(desktop, m_form.get(), true, true, new CEStdPanelPainter());
    m_scrollBox->setContentSize(1000, 1000);
    m_scrollBox->setTranslateMouse(false);
    m_scrollBox->eventReceiver = this;
    if (!m_paintForwarder)
        m_paintForwarder = new CPaintForwarder(this);
    m_scrollBox->keyHandler = m_paintForwarder;
    m_toolbar = new CEPanel(desktop, m_form.get(), new CEStdPanelPainter());
    layoutControls();
}

void C2DEditor::layoutControls()
{
    if (!m_form)
        return;
    // The form's client area: its rectangle inside the frame and caption.
    const CIntRect client = m_form->getInnerRect();
    const int w = client.width();
    const int h = client.height();
    if (m_toolbar)
        m_toolbar->setBounds(0, 0, w, 20);
    // Below the 20 pixels of the toolbar: a client area of 590 x 270 leaves the scroll box 590 x
    // 250.
    if (m_scrollBox)
        m_scrollBox->setBounds(0, 20, w, h - 20);
}

// Entity classes and images are told by their dynamic type, sounds and models by their kind value.
// The file must not be null; openFile tests that before the call.
qel_refptr<CSubEditor> C2DEditor::createSubEditor(GameFile* file)
{
    if (auto* entityFile = dynamic_cast<GameEntityFile*>(file))
        return qel_refptr<CSubEditor>(new CEntityClassEditor(this, entityFile->getObject()));
    if (auto* image = dynamic_cast<GameImage*>(file))
        return qel_refptr<CSubEditor>(new CImageEditor(this, image));
    if (file->getKind() == GameFileKind::Sound)
        return qel_refptr<CSubEditor>(new CSoundViewer(this, file));
    if (file->getKind() == GameFileKind::Model)
        return qel_refptr<CSubEditor>(new CModelViewer(this, file));
    return nullptr;
}

// The result points into m_views. Map nodes do not move, so it survives later insertions, but
// leaving the same file again overwrites the view behind it.
const SEditorView* C2DEditor::findKeptView(GameFile* file) const
{
    auto it = m_views.find(file);
    return it == m_views.end() ? nullptr : &it->second.view;
}

void C2DEditor::openFile(GameFile* file)
{
    if (file == m_file.get())
        return;
    // Held for the call: the caller's file may have no other holder.
    qel_refptr<GameFile> held(file);
    if (m_subEditor) {
        m_subEditor->destroyControls(m_scrollBox.get(), m_toolbar.get());
        // Must come before m_file is replaced, since the old file is the key. A file that had no
        // sub-editor gets no kept view.
        if (m_file)
            m_views[m_file.get()] = KeptView{m_file, m_view};
    }
    m_file = file;
    qel_refptr<CSubEditor> made = file ? createSubEditor(file) : nullptr;
    if (!made) {
        // A file of unknown kind still stays in m_file, so getFile returns it although nothing is
        // shown.
        m_subEditor = nullptr;
        m_view = kStartView;
        m_documentLeft = m_documentTop = 0;
        if (m_scrollBox)
            m_scrollBox->setContentSize(1000, 1000);
        return;
    }
    m_subEditor = made;
    const SEditorView* kept = findKeptView(file);
    m_view = kept ? *kept : kStartView;
    const CRect r = m_subEditor->getDocumentRect();
    m_documentLeft = r.m_min.x;
    m_documentTop = r.m_min.y;
    if (m_scrollBox) {
        m_scrollBox->setTranslateMouse(m_subEditor->isViewer());
        m_scrollBox->clearChildren();
        m_subEditor->createControls(m_scrollBox.get(), m_toolbar.get());
        m_scrollBox->setContentSize(static_cast<int>(std::trunc(r.getWidth())), static_cast<int>(std::trunc(r.getHeight())));
    } else {
        m_subEditor->createControls(nullptr, m_toolbar.get());
    }
}

int C2DEditor::receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* /*handled*/)
{
    CQelComputer* computer = getComputer();
    CQelKeyboard* keyboard = computer ? computer->getKeyboard(0) : nullptr;
    const bool ctrl = keyHeld(keyboard, kControlLeft, kControlRight);
    const bool shift = keyHeld(keyboard, kShiftLeft, kShiftRight);
    // Held for the call: a sub-editor may open another file.
    qel_refptr<C2DEditor> keep(this);
    // openFile, called from within a handler, replaces m_subEditor; this second count keeps alive
    // the object whose method is still running.
    qel_refptr<CSubEditor> sub(m_subEditor);

    if (m_form && sender == m_form.get()) {
        if (type == GuiEventChanged)
            layoutControls();
        return 0;
    }
    if (!m_scrollBox || sender != m_scrollBox.get())
        return 0;
    switch (type) {
    case GuiEventMouseMove:
    case GuiEventMouseDown:
    case GuiEventMouseUp: {
        auto* mouse = dynamic_cast<CEMouseEventData*>(object);
        if (!mouse)
            return 0;
        SEditorMouseEvent e;
        // Undoes the zoom, then the offset: at zoom 2 with m_view.x = 50, a mouse x of 300 gives
        // 300 / 2 - 50 = 100.
        e.x = static_cast<float>(mouse->x) / m_view.zoom - m_view.x;
        e.y = static_cast<float>(mouse->y) / m_view.zoom - m_view.y;
        e.button = mouse->button;
        e.ctrl = ctrl;
        e.shift = shift;
        if (type == GuiEventMouseMove) {
            if (sub)
                sub->mouseMove(&e, &m_view);
            if (m_panning) {
                // Passes the last position minus the current one: a move from 200 to 190 scrolls
                // by +10. The last position then moves on, so the next event scrolls only by its
                // own step.
                m_scrollBox->scrollBy(static_cast<float>(m_lastX - mouse->x), static_cast<float>(m_lastY - mouse->y));
                m_lastX = mouse->x;
                m_lastY = mouse->y;
            }
        } else if (type == GuiEventMouseDown) {
            if (sub && mouse->button == GuiButtonLeft)
                sub->mouseDown(&e, &m_view);
            if (mouse->button == GuiButtonRight) {
                m_panning = true;
                m_lastX = mouse->x;
                m_lastY = mouse->y;
            }
        } else {
            // Unlike mouseDown, which is passed on for the left button only, a release of any
            // button reaches the sub-editor and ends the panning.
            if (sub)
                sub->mouseUp(&e, &m_view);
            m_panning = false;
        }
        break;
    }
    case GuiEventKeyDown:
        if (sub) {
            SEditorKey key;
            key.key = param;
            sub->keyDown(&key);
        }
        break;
    case GuiEventKeyUp:
        if (sub) {
            SEditorKey key;
            key.key = param;
            sub->keyUp(&key);
        }
        break;
    // Only the offset is set here, the zoom stays. With the document's left edge at -50 and a
    // scroll of 30, x becomes 30 + 50 = 80.
    case GuiEventPaint:
        // Unscrolled, the view shows the document's top left corner.
        m_view.x = static_cast<float>(m_scrollBox->getScrollX()) - m_documentLeft;
        m_view.y = static_cast<float>(m_scrollBox->getScrollY()) - m_documentTop;
        if (sub)
            sub->setView(dynamic_cast<CQelCanvas*>(object), &m_view);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace QelEditor
