/*
 * Builds the settings dialog on the first open and keeps it for later ones: a description tree, an
 * updater that holds the pending edits, and a builder that turns the tree into rows. The two
 * buttons report to receiveEvent, which leads to ok or cancel; both hide the form first and then
 * commit or revert through the shared updater.
 */
#include "engine-gui/EngineSettingsDialog.h"

#include "control/Button.h"
#include "desktop/Desktop.h"
#include "desktop/DesktopLink.h"
#include "engine-gui/EngineGUI.h"
#include "form/Form.h"
#include "gui-description/DeferredSource.h"
#include "gui-description/Description.h"
#include "gui-description/Enumeration.h"
#include "gui-description/GUICreator.h"
#include "painter/BlackPainters.h"
#include "settings/EngineData.h"
#include "text/NumberFormat.h"
#include "text/Translation.h"

namespace {


} // namespace

CEngineSettingsDialog::CEngineSettingsDialog(CEDesktop* desktop, CEngineData* settings,
                                             std::vector<TScreenMode> modes, int32_t* chosenMode)
    : m_desktop(desktop ? desktop->getLink() : nullptr), m_settings(settings), m_modes(std::move(modes)),
      m_chosenMode(chosenMode)
{
}

CEngineSettingsDialog::~CEngineSettingsDialog()
{
    // The buttons belong to the form, which others may still hold after this object is gone, so
    // they must not keep a pointer to it. A handler that someone else has set since is left alone.
    if (m_ok && m_ok->keyHandler == this)
        m_ok->keyHandler = nullptr;
    if (m_cancel && m_cancel->keyHandler == this)
        m_cancel->keyHandler = nullptr;
    m_builder = nullptr;
}

int CEngineSettingsDialog::defaultModeIndex(const std::vector<TScreenMode>& modes)
{
    for (size_t i = 0; i < modes.size(); ++i)
        if (modes[i].width == 800 && modes[i].height == 600)
            return static_cast<int>(i);
    return -1;
}

CEForm* CEngineSettingsDialog::getForm() const { return static_cast<CEForm*>(m_form.get()); }

void CEngineSettingsDialog::create()
{
    CEDesktop* desktop = m_desktop ? m_desktop->get() : nullptr;
    // Without a desktop m_form stays null, so the next open tries again.
    if (!desktop)
        return;
    auto* form = new CEForm(desktop, nullptr, new CEBlackFormPainter(0, 0.3, 1.0f, CQelString(), CQelString()));
    m_form = form;
    form->setCaption(translated(u"Settings"));
    form->setBounds(CIntRect(0, 0, desktop->getWidth(), desktop->getHeight()));

    m_updater = new CSettingsUpdateControl();
    m_root = new CGroupDesc(nullptr);
    m_root->setLayoutKind(CGroupDesc::LayoutNotebook);
    {
        CGroupGUIGenerator generator(m_root.get());
        if (m_settings)
            m_settings->createGUI(&generator, m_updater.get(), 0);
    }
    if (auto* game = dynamic_cast<CGroupDesc*>(m_root->getChild(0))) {
        auto* items = new CBasicEnumeration();
        for (size_t i = 0; i < m_modes.size(); ++i) {
            const TScreenMode& m = m_modes[i];
            // The item's value is its index in m_modes, the same number that m_chosenMode holds; a
            // mode of 800, 600 and 32 reads "800 x 600 x 32".
            items->addItem(static_cast<int>(i), fromInt(m.width) + CQelString(u" x ") + fromInt(m.height) +
                                                    CQelString(u" x ") + fromInt(m.depth));
        }
        game->addEnum(CQelString(u"Video Resolution"), items,
                      new CIntDeferredPointerSource(m_updater.get(), m_chosenMode,
                                                    CSettingsUpdateInterface::UpdateDisplayMode,
                                                    defaultModeIndex(m_modes)));
    }

    m_builder = new CEngineGUIBuilder(form, m_root.get());
    m_builder->setShowPresets(true);
    m_builder->build();
    const CIntRect client = form->getInnerRect();
    const int w = client.width(), h = client.height();
    // With an inner height of 600 the pages take 0 to 560 and the buttons 570 to 595, which leaves
    // 10 pixels above them and 5 below.
    m_builder->setBounds(0, 0, w, h - kButtonStripHeight);

    const CVector3 white(1.0f, 1.0f, 1.0f);
    m_ok = new CEButton(desktop, form, new CEBlackButtonPainter(white, CQelString(), CQelString(), 0));
    m_ok->setCaption(translated(u"OK"));
    m_ok->setBounds(4, h - 30, 75, 25);
    m_ok->keyHandler = this;
    m_cancel = new CEButton(desktop, form, new CEBlackButtonPainter(white, CQelString(), CQelString(), 0));
    m_cancel->setCaption(translated(u"Cancel"));
    m_cancel->setBounds(84, h - 30, 75, 25);
    m_cancel->keyHandler = this;
}

void CEngineSettingsDialog::open()
{
    if (!m_form) {
        create();
    } else {
        // Reverting comes first because updateAll shows the current values; the other way round
        // the rows would still show the dropped edits.
        if (m_updater)
            m_updater->revertAll();
        if (m_builder)
            m_builder->updateAll();
    }
    if (CEForm* form = getForm())
        form->show(false);
}

void CEngineSettingsDialog::close()
{
    if (CEForm* form = getForm())
        form->hide();
}

int CEngineSettingsDialog::ok()
{
    // The commit handler may drop the last reference to this dialog, so self holds it until the
    // result is returned.
    CEWindowKeepAlive self(this);
    close();
    const int result = m_updater ? m_updater->commitAll() : 0;
    // Called even when the result is 0, and after the form is hidden.
    if (m_onCommit)
        m_onCommit(result);
    return result;
}

void CEngineSettingsDialog::cancel()
{
    CEWindowKeepAlive self(this);
    close();
    if (m_updater)
        m_updater->revertAll();
}

int CEngineSettingsDialog::receiveEvent(CQelOB* sender, int type, int /*param*/, CQelOB* /*object*/,
                                        bool* /*handled*/)
{
    if (type != 0)
        return 0;
    // The null test matters before the first open: m_ok and m_cancel are null then, and a null
    // sender would match.
    if (sender && sender == m_ok)
        ok();
    else if (sender && sender == m_cancel)
        cancel();
    return 0;
}
