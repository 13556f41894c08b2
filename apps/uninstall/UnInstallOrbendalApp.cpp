// The uninstaller program: a wxWidgets application without a window of its
// own. Its start-up logs the game's folders, asks twice with Yes/No boxes and
// deletes the player's data and settings (Uninstaller.h); then it ends. The
// exit status is 0 when the data was deleted or the user declined, 1 when
// the delete failed or was refused.
#include <wx/app.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "Uninstaller.h"
#include "core/Report.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"

namespace {

int g_exitStatus = 1;

wxString toWx(const CQelString& text) { return wxString::FromUTF8(toUtf8(text)); }

} // namespace

class UnInstallOrbendalApp : public wxApp {
public:
    bool OnInit() override;
};

bool UnInstallOrbendalApp::OnInit()
{
    // The "Error deleting files." box and other reports of the base library.
    qelSetMessageBoxHandler([](const CQelString& text, const CQelString& title) {
        wxMessageBox(toWx(text), toWx(title), wxOK | wxCENTRE);
    });
    const UninstallPaths paths = computeUninstallPaths(sysGetCurrentDirectory());
    sysSetCurrentDirectory(paths.gamePath); // usually absent; only a convenience
    logUninstallPaths(paths);
    const UninstallResult result = runUninstall(paths, [](const CQelString& caption, const CQelString& text) {
        return wxMessageBox(toWx(text), toWx(caption), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE) == wxYES;
    });
    g_exitStatus = uninstallExitStatus(result);
    qelSetMessageBoxHandler(nullptr);
    // No window: the program ends here.
    return false;
}

wxIMPLEMENT_APP_NO_MAIN(UnInstallOrbendalApp);

int main(int argc, char** argv)
{
    wxDISABLE_DEBUG_SUPPORT();
    wxLog::SetLogLevel(wxLOG_Info);
    // wxEntry reports a start-up that returned false as a failure; the
    // outcome of the work is kept apart.
    wxEntry(argc, argv);
    return g_exitStatus;
}
