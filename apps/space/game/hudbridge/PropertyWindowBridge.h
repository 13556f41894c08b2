// The property window: one row per property of the entity's property window
// module (a caption and a control by the property's kind), then "OK" and
// "Cancel". The rows are made anew whenever the HUD element reports a data
// change. OK writes the controls into the module, Cancel puts the module's
// values back into them; both fire the element's matching output and close
// the window through the module.
#pragma once

#include <vector>

#include "hudbridge/BaseHUDBridge.h"

class CEButton;

namespace QelGame {

class PropertyWindowModul;

class PropertyWindowHUDBridge : public BaseHUDBridge {
public:
    // Rows: y = 5 + 30 i, caption 100 x 25 at x 5, control at x 105 over
    // the rest of the width; the buttons 150 x 25 at x 5 and 160.
    static constexpr int rowTop = 5;
    static constexpr int rowStep = 30;
    static constexpr int rowHeight = 25;
    static constexpr int captionWidth = 100;
    static constexpr int buttonWidth = 150;

    using BaseHUDBridge::BaseHUDBridge;
    CQelString getClassName() override { return CQelString(u"PropertyWindowHUDBridge"); }

    // OK and Cancel (consumed), and the element's data change (20000).
    int receiveEvent(CQelOB* sender, int type, int parameter, CQelOB* object, bool* handled) override;
    void setupWidget() override;

    void rebuildRows();
    // Both walk only the properties that have a row; a control that does
    // not fit the property's kind is left alone.
    void loadValues();
    void storeValues();

    // One slot per row; null for a property without a control.
    int getControlCount() const { return static_cast<int>(m_controls.size()); }
    CEBaseWindow* getControl(int index) const;
    CEButton* getOkButton() const { return m_okButton; }
    CEButton* getCancelButton() const { return m_cancelButton; }

private:
    PropertyWindowModul* modul();

    std::vector<CEBaseWindow*> m_controls; // the panel holds them
    CEButton* m_okButton = nullptr;
    CEButton* m_cancelButton = nullptr;
};

} // namespace QelGame
