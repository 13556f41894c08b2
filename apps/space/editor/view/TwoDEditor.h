// The "2D Editor" window: a form with a toolbar strip for the sub-editor's
// buttons and a scroll box in which the sub-editor of the open game file
// paints and gets the mouse (in model coordinates) and the keys. Each file
// keeps the view it had when it was left; the files are held by count while
// their views are kept, so a new file can never inherit the view of a freed
// one that had the same address.
#pragma once

#include <map>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "view/SubEditor.h"

class CEDesktop;
class CSoundEngineInterface;
class CEForm;
class CEPanel;
class CEScrollBox;

namespace QelGame {
class GameFile;
class NetSystem;
}

namespace QelEditor {

// The game editor as the views reach it: its property editor and what the
// viewers play sounds on.
class CEditorObjectHost {
public:
    virtual ~CEditorObjectHost() = default;
    // Shows the object's properties; null shows nothing.
    virtual void showObject(CQelOB* object) = 0;
    // Stops showing the object or anything below it.
    virtual void forgetObject(CQelOB* object) = 0;
    // The application's sound engine; null when it has none.
    virtual CSoundEngineInterface* getSoundEngine() { return nullptr; }
    // The running game's world (its server's net system); null when no
    // game runs.
    virtual QelGame::NetSystem* getNetSystem() { return nullptr; }
    // The local player's view origin and unit view direction in world
    // space; false without a player in a running game.
    virtual bool getViewPoint(CVector3& /*origin*/, CVector3& /*direction*/) { return false; }
};

class C2DEditor : public ReferenceQelOB {
public:
    // X key codes of the two Control and the two Shift keys.
    static constexpr int kControlLeft = 65507;
    static constexpr int kControlRight = 65508;
    static constexpr int kShiftLeft = 65505;
    static constexpr int kShiftRight = 65506;

    // No windows yet; the host may be null.
    C2DEditor(CEDesktop* desktop, CEditorObjectHost* host);
    ~C2DEditor() override;

    // Makes the window on the first call, else shows it again.
    void show();
    void layoutControls();
    // Switches to the sub-editor of the file's kind; null or a file of no
    // known kind leaves the editor empty.
    void openFile(QelGame::GameFile* file);
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

    CEForm* getForm() const { return m_form.get(); }
    CEScrollBox* getScrollBox() const { return m_scrollBox.get(); }
    CEPanel* getToolbar() const { return m_toolbar.get(); }
    CSubEditor* getSubEditor() const { return m_subEditor.get(); }
    QelGame::GameFile* getFile() const { return m_file.get(); }
    const SEditorView& getView() const { return m_view; }
    bool isPanning() const { return m_panning; }
    CEditorObjectHost* getObjectHost() const { return m_host; }
    CEDesktop* getDesktop() const { return m_desktop; }
    // The view kept for the file, null when none is.
    const SEditorView* findKeptView(QelGame::GameFile* file) const;
    int getKeptViewCount() const { return static_cast<int>(m_views.size()); }

protected:
    // The sub-editor of the file's kind, null for none.
    virtual qel_refptr<CSubEditor> createSubEditor(QelGame::GameFile* file);

private:
    class CPaintForwarder;
    struct KeptView {
        qel_refptr<QelGame::GameFile> file;
        SEditorView view;
    };

    bool m_panning = false;
    int32_t m_lastX = 0;
    int32_t m_lastY = 0;
    qel_refptr<CSubEditor> m_subEditor;
    qel_refptr<QelGame::GameFile> m_file;
    std::map<QelGame::GameFile*, KeptView> m_views;
    SEditorView m_view;
    // The document's top left corner: the scroll box's content begins there.
    float m_documentLeft = 0;
    float m_documentTop = 0;
    qel_refptr<CEForm> m_form;
    CEditorObjectHost* m_host;
    CEDesktop* m_desktop;
    qel_refptr<CEScrollBox> m_scrollBox;
    qel_refptr<CEPanel> m_toolbar;
    // The scroll box sends its paint to its key handler and its keys to both
    // handlers; this one passes on only the paint.
    CQelOB* m_paintForwarder = nullptr;
};

} // namespace QelEditor
