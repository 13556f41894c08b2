// The editor layer: the entity class editor over the running game. At
// start-up it makes the game description (the top of the mounted file
// system, scanned and loaded, saves into the user data folder), hands it to
// the module store with the registered module descriptions, and builds the
// game editor on the layer's canvas. While it is the current layer the
// editor thinks and paints; F4 (latch 5) returns to the game layer, or to
// the GUI layer when no game runs.
//
// It is the editor's host: the game speed is the application's m_paused,
// m_stepframe and m_timescale, which the game layer applies whenever it
// steps the session; the session does not advance while this layer is
// current.
#pragma once

#include "application/StateApplication.h"
#include "core/RefPtr.h"
#include "game/GameEditorHost.h"

class CGameApplication;

namespace QelEditor {
class CGameEditor;
}
namespace QelGame {
class GameInstance;
}

class CEditorLayer : public CAppLayer, public QelEditor::CGameEditorHost {
public:
    explicit CEditorLayer(CGameApplication* application);
    ~CEditorLayer() override;

    // At every start: the game description read (setPath(""), scan, load,
    // the user data folder as its save folder), the registered modules
    // described and the module store's game instance set; the editor is
    // built on the layer's canvas (at the first think when there was none).
    void init() override;
    void exit() override;
    void onThink(double dt) override;
    void paint(CQelCanvas* canvas) override;
    bool handlesInput() override { return true; }

    void setPaused(bool paused) override;
    bool isPaused() const override;
    void requestSingleStep() override;
    void setTimescale(float factor) override;
    float getTimescale() const override;
    CEngineData* getEngineData() override;
    CSoundEngineInterface* getSoundEngine() override;
    // The local player's eye and the direction it looks in, while the game
    // layer's session runs.
    bool getViewPoint(CVector3& origin, CVector3& direction) override;

    QelEditor::CGameEditor* getGameEditor() const { return m_editor.get(); }
    QelGame::GameInstance* getGameInstance() const { return m_game.get(); }

private:
    // The editor on the canvas once there is one.
    void buildEditor();

    CGameApplication* m_app;
    qel_refptr<QelGame::GameInstance> m_game;
    qel_refptr<QelEditor::CGameEditor> m_editor;
};
