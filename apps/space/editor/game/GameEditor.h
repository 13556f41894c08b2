// The entity class editor as a whole: a GUI desktop of its own on the editor
// layer's canvas (at least 640 x 480) with the "Properties" window, the
// "2D Editor" and the "Project Window", made and shown in that order so the
// project window starts on top. It thinks (desktop input, the menu's check
// marks) and paints in the batched 2D mode while the editor layer is
// current, and gives the other parts the running game's server.
//
// The property editor holds the object it shows by count when it is a
// counted object, so an object taken out by undo or any other path never
// dangles under the panel; the panel's rows of a deleted object leave it
// through the delete notices.
#pragma once

#include <string>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "desktop/ControlLog.h"
#include "view/TwoDEditor.h"

class CEDesktop;
class CEForm;
class CEngineGUIBuilder;
class CQelCanvas;

namespace QelGame {
class Server;
}

namespace QelEditor {

class CGameEditor;
class CGameEditorHost;
class CProjectWindow;

class CPropertyEditor : public ReferenceQelOB {
public:
    CPropertyEditor(CEDesktop* desktop, CGameEditor* editor);
    ~CPropertyEditor() override;

    // Makes the form on the first call, else shows it again.
    void show();
    // Nothing when the object is the one shown; null empties the panel.
    void setObject(CQelOB* object);
    // Empties the panel when it shows the object or anything below it.
    void forgetObject(CQelOB* object);
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

    CQelOB* getObject() const { return m_object; }
    CEForm* getForm() const { return m_form.get(); }
    CEngineGUIBuilder* getBuilder() const { return m_builder.get(); }

private:
    void dropPanel();
    void layoutPanel(int bottomMargin);

    CQelOB* m_object = nullptr;
    qel_refptr<ReferenceQelOB> m_held;
    qel_refptr<CEngineGUIBuilder> m_builder;
    qel_refptr<CEForm> m_form;
    CEDesktop* m_desktop;
    CGameEditor* m_editor;
};

class CGameEditor : public ReferenceQelOB, public CEditorObjectHost {
public:
    // The host may be null (no game speed, settings or sound).
    CGameEditor(CQelCanvas* canvas, CGameEditorHost* host);
    ~CGameEditor() override;

    void build();
    void think(double frameTime);
    void paint();

    // The running game's server, null when no game runs.
    QelGame::Server* getServer() const;
    // The game editor made last, null once it is destroyed.
    static CGameEditor* getGameEditor();

    void showObject(CQelOB* object) override;
    void forgetObject(CQelOB* object) override;
    // The host's, for the sound viewer.
    CSoundEngineInterface* getSoundEngine() override;
    // The running game's, for the model viewer.
    QelGame::NetSystem* getNetSystem() override;
    bool getViewPoint(CVector3& origin, CVector3& direction) override;

    // With the control log on, each paint logs the desktop rectangles of the
    // editor's forms, menu entries, toolbar buttons and of the open class's
    // module boxes and slot rows that changed since the last paint, as
    // "control <name> l,t,r,b" lines (for tests that drive the editor).
    void setControlLog(bool on) { m_controlLog = on; }
    // The lines of every control as the log would write them, one a line.
    std::string describeControls() const;

    bool isClosing() const { return m_closing; }
    double getFrameTime() const { return m_frameTime; }
    CQelCanvas* getCanvas() const { return m_canvas; }
    CGameEditorHost* getHost() const { return m_host; }
    CEDesktop* getDesktop() const { return m_desktop.get(); }
    C2DEditor* get2DEditor() const { return m_2dEditor.get(); }
    CProjectWindow* getProjectWindow() const { return m_projectWindow.get(); }
    CPropertyEditor* getPropertyEditor() const { return m_propertyEditor.get(); }

private:
    double m_frameTime = 0;
    bool m_closing = false;
    CQelCanvas* m_canvas;
    CGameEditorHost* m_host;
    qel_refptr<CEDesktop> m_desktop;
    qel_refptr<C2DEditor> m_2dEditor;
    qel_refptr<CProjectWindow> m_projectWindow;
    qel_refptr<CPropertyEditor> m_propertyEditor;
    bool m_controlLog = false;
    CEControlLog m_loggedControls;
    void logControls();
};

} // namespace QelEditor
