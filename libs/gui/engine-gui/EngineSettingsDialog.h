// The settings dialog of the engine settings: a black form over the whole
// desktop with the caption "Settings", the seven pages that CEngineData
// describes (engine-gui/EngineGUI.h builds them, preset buttons on), the
// "Video Resolution" row appended to the first page, and the buttons "OK"
// and "Cancel" under the pages. Edits change only pending values: OK commits
// them all and hands the largest update class to the commit handler (above 1
// the game tells the player to restart, 4 means the display mode is applied
// again), Cancel reverts them. Opening the dialog again reverts whatever is
// still pending and shows the current values.
//
// The game application wires it: it gives the desktop, its engine settings,
// the screen's display modes and its chosen-mode index, and a commit handler.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "platform/Platform.h"

class CEBaseWindow;
class CEButton;
class CEDesktop;
class CEDesktopLink;
class CEForm;
class CEngineData;
class CEngineGUIBuilder;
class CGroupDesc;
class CSettingsUpdateControl;

class CEngineSettingsDialog : public ReferenceQelOB {
public:
    static constexpr int kButtonStripHeight = 40;

    // chosenMode: the application's index into modes (the "Video Resolution"
    // row edits it); may be null. Nothing is made before the first open.
    CEngineSettingsDialog(CEDesktop* desktop, CEngineData* settings, std::vector<TScreenMode> modes,
                          int32_t* chosenMode);
    ~CEngineSettingsDialog() override;

    // First time: makes the form and everything on it. Later: reverts the
    // pending values, shows them, and shows the form again.
    void open();
    // Hides the form and commits every pending value; the largest update
    // class, also given to the commit handler.
    int ok();
    // Hides the form and reverts every pending value.
    void cancel();

    // OK and Cancel are the form's buttons; their actions arrive here.
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

    void setCommitHandler(std::function<void(int)> handler) { m_onCommit = std::move(handler); }

    // The index of the first 800 x 600 mode of any depth, -1 without one.
    static int defaultModeIndex(const std::vector<TScreenMode>& modes);

    CEForm* getForm() const;
    CEngineGUIBuilder* getBuilder() const { return m_builder.get(); }
    CSettingsUpdateControl* getUpdater() const { return m_updater.get(); }
    CGroupDesc* getRoot() const { return m_root.get(); }
    CEButton* getOKButton() const { return m_ok; }
    CEButton* getCancelButton() const { return m_cancel; }

private:
    void create();
    void close();

    qel_refptr<CEDesktopLink> m_desktop;
    qel_refptr<CEngineData> m_settings;
    std::vector<TScreenMode> m_modes;
    int32_t* m_chosenMode;
    qel_refptr<CEBaseWindow> m_form;
    qel_refptr<CSettingsUpdateControl> m_updater;
    qel_refptr<CGroupDesc> m_root;
    qel_refptr<CEngineGUIBuilder> m_builder;
    CEButton* m_ok = nullptr;     // held by the form
    CEButton* m_cancel = nullptr; // held by the form
    std::function<void(int)> m_onCommit;
};
