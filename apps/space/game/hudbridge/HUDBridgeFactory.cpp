/*
 * Turns a HUD element into its bridge in two steps: a run of dynamic_casts gives a row number, and
 * a switch on that number news the bridge. The table and the switch are tied together by position
 * alone, so a row inserted or moved in one has to be inserted or moved in the other. Nothing is
 * kept between calls. The caller gets a bare pointer and does the joining to the tree and the
 * widget setup itself.
 */
#include "hudbridge/HUDBridgeFactory.h"

#include "hud/HUDControls.h"
#include "hud/HUDDisplays.h"
#include "hud/HUDEdit.h"
#include "hud/HUDEffectOverlay.h"
#include "hud/HUDForm.h"
#include "hud/HUDInventory.h"
#include "hud/HUDInventoryGrid.h"
#include "hud/HUDInventoryList.h"
#include "hud/HUDLabels.h"
#include "hud/HUDLandscape.h"
#include "hud/HUDMaterialSelector.h"
#include "hud/HUDPanel.h"
#include "hud/HUDPropertyWindow.h"
#include "hud/HUDSlot.h"
#include "hud/HUDViewers.h"
#include "hudbridge/BaseHUDBridge.h"
#include "hudbridge/ContainerBridges.h"
#include "hudbridge/ControlBridges.h"
#include "hudbridge/EffectBridges.h"
#include "hudbridge/InventoryBridges.h"
#include "hudbridge/LandscapeBridge.h"
#include "hudbridge/LabelBridges.h"
#include "hudbridge/MarkerViewerBridge.h"
#include "hudbridge/MaterialSelectorBridge.h"
#include "hudbridge/PropertyWindowBridge.h"

namespace QelGame {

namespace {

// dynamic_cast needs the complete class, which is why the header of each listed element is
// included above. It also accepts classes derived from T, so a row covers a whole family, and a
// null element gives false.
template <class T>
bool is(BaseHUD* element)
{
    return dynamic_cast<T*>(element) != nullptr;
}

// The order is part of the design: the first match decides.
using RowTest = bool (*)(BaseHUD*);
// The array length is fixed by rowCount. Too many entries do not compile, but too few leave null
// function pointers at the end, which rowOf would call, so rowCount changes together with the
// list.
constexpr RowTest kRows[HUDBridgeFactory::rowCount] = {
    is<HUDForm>,           is<HUDLabel>,         is<HUDHealthLabel>,     is<HUDWeaponLabel>,
    is<HUDCompassLabel>,   is<HUDButton>,        is<HUDPanel>,           is<HUDPropertyWindow>,
    is<HUDListBox>,        is<HUDCheckBox>,      is<HUDScrollBar>,       is<HUDBitmap>,
    is<HUDEffectOverlay>,  is<HUDProgressBar>,   is<HUDEdit>,            is<HUDSlot>,
    is<HUDNotebook>,       is<HUDInventory>,     is<HUDInventoryList>,   is<HUDLandscape>,
    is<HUDMarkerViewer>,   is<HUDHtmlViewer>,    is<HUDMaterialSelector>, is<HUDInventoryGrid>,
};

} // namespace

// Row numbers start at 1 so that 0 can mean no match: an element first accepted at index 5, the
// HUDButton test, gives row 6, and createBridge answers with a ButtonHUDBridge.
int HUDBridgeFactory::rowOf(BaseHUD* element)
{
    if (!element)
        return 0;
    for (int i = 0; i < rowCount; ++i)
        if (kRows[i](element))
            return i + 1;
    return 0;
}

BaseHUDBridge* HUDBridgeFactory::createBridge(BaseHUDBridge* parent, MainHUDBridge* root, BaseHUD* element)
{
    // A null element and an unlisted class both arrive here as 0 and leave through the default, so
    // callers have to test the result before they use it.
    switch (rowOf(element)) {
    case 1: return new FormHUDBridge(parent, root, element);
    case 2: return new LabelHUDBridge(parent, root, element);
    case 3: return new HealthLabelHUDBridge(parent, root, element);
    case 4: return new WeaponLabelHUDBridge(parent, root, element);
    case 5: return new CompassLabelHUDBridge(parent, root, element);
    case 6: return new ButtonHUDBridge(parent, root, element);
    case 7: return new PanelHUDBridge(parent, root, element);
    case 8: return new PropertyWindowHUDBridge(parent, root, element);
    case 9: return new ListBoxHUDBridge(parent, root, element);
    case 10: return new CheckBoxHUDBridge(parent, root, element);
    case 11: return new ScrollBarHUDBridge(parent, root, element);
    case 12: return new BitmapHUDBridge(parent, root, element);
    case 13: return new EffectHUDBridge(parent, root, element);
    case 14: return new ProgressBarHUDBridge(parent, root, element);
    case 15: return new EditHUDBridge(parent, root, element);
    case 16: return new SlotHUDBridge(parent, root, element);
    case 17: return new NotebookHUDBridge(parent, root, element);
    case 18: return new InventoryHUDBridge(parent, root, element);
    case 19: return new InventoryListHUDBridge(parent, root, element);
    case 20: return new LandscapeHUDBridge(parent, root, element);
    case 21: return new MarkerViewerHUDBridge(parent, root, element);
    case 22: return new HtmlHUDBridge(parent, root, element);
    case 23: return new MaterialSelectorHUDBridge(parent, root, element);
    case 24: return new InventoryGridHUDBridge(parent, root, element);
    default: return nullptr;
    }
}

} // namespace QelGame
