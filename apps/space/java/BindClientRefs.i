// The counted classes of the HUD and the model descriptions (BindHud.i,
// BindMeshes.i), declared before the game's classes: members that hand them
// out are added to classes declared earlier (GameEntity.getHUDManager,
// NetEntity.setModel), and a typemap only reaches declarations after it.
class CAdvMaterialReplace;
class CAdvBaseMesh;
class CAdvModel;
class CAdvancedMeshController;
class CAdvMeshControl;
ORB_COUNTED(CAdvMaterialReplace)
ORB_COUNTED(CAdvBaseMesh)
ORB_COUNTED(CAdvModel)
ORB_COUNTED(CAdvancedMeshController)
ORB_COUNTED(CAdvMeshControl)

namespace QelGame {

class BaseHUD;
class HUDManager;
class HUDContainer;
class HUDItem;
class HUDSlot;
class HUDInventory;
class HUDInventoryList;
class HUDLayout;
class HUDBorderLayout;
class HUDLayerLayout;
class HUDGridLayout;
class HUDTextLayout;
class HUDLayoutInfo;
class HUDNoLayoutInfo;
class HUDLayerLayoutInfo;
class HUDBorderLayoutInfo;
ORB_COUNTED(BaseHUD)
ORB_COUNTED(HUDManager)
ORB_COUNTED(HUDContainer)
ORB_COUNTED(HUDItem)
ORB_COUNTED(HUDSlot)
ORB_COUNTED(HUDInventory)
ORB_COUNTED(HUDInventoryList)
ORB_COUNTED(HUDLayout)
ORB_COUNTED(HUDBorderLayout)
ORB_COUNTED(HUDLayerLayout)
ORB_COUNTED(HUDGridLayout)
ORB_COUNTED(HUDTextLayout)
ORB_COUNTED(HUDLayoutInfo)
ORB_COUNTED(HUDNoLayoutInfo)
ORB_COUNTED(HUDLayerLayoutInfo)
ORB_COUNTED(HUDBorderLayoutInfo)

} // namespace QelGame
