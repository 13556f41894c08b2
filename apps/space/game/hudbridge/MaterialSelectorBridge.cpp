/*
 * Lets the player choose among the materials of a block type, shown as cells of an inventory box.
 * The HUD element supplies the block type and stores the choice; refresh() compares that type with
 * the cached one and has the cells rebuilt when it changes. A choice is a cell index and not a
 * material number, so the order in which rebuildMaterials() adds the cells is part of what the
 * element stores. Selecting a cell comes back as an action event, which writes the index to the
 * element.
 */
#include "hudbridge/MaterialSelectorBridge.h"

#include "bitmap/QelBitmap.h"
#include "desktop/Desktop.h"
#include "entity/Entity.h"
#include "hud/HUDMaterialSelector.h"
#include "inventory/InventoryBox.h"
#include "inventory/InventoryElement.h"
#include "server/NetInterfaces.h"
#include "server/ServerCore.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"
#include "window/Window.h"

namespace QelGame {

void MaterialSelectorHUDBridge::setupWidget()
{
    auto* hud = dynamic_cast<HUDMaterialSelector*>(m_element);
    CEDesktop* desktop = getDesktop();
    if (!hud || !desktop)
        return;
    auto* box = new CEInventoryBox(desktop, getParentWidget());
    box->setCellSize(48);
    box->eventReceiver = this;
    box->keyHandler = this;
    box->setFixedRows(0);
    setWidget(box);
    applyGeometry(box);
    // Must be set before the rebuild, which reads the cached type and does not ask the element.
    m_blockType = hud->getBlockType(getEntity());
    rebuildMaterials();
    BaseHUDBridge::setupWidget();
}

COstrelController* MaterialSelectorHUDBridge::controller()
{
    Entity* entity = getEntity();
    // The voxel controller is reached through the entity's server; with no entity, or a server
    // that is no ServerCore, the result is null and the box stays empty.
    auto* server = entity ? dynamic_cast<ServerCore*>(entity->getServer()) : nullptr;
    NetSystem* net = server ? server->getNetSystem() : nullptr;
    return net ? net->getVoxelController() : nullptr;
}

void MaterialSelectorHUDBridge::rebuildMaterials()
{
    auto* hud = dynamic_cast<HUDMaterialSelector*>(m_element);
    auto* box = dynamic_cast<CEInventoryBox*>(m_widget);
    if (!hud || !box)
        return;
    Entity* entity = getEntity();
    const bool visible = hud->getVisibleValue(entity);
    // Emptied and hidden first, so that each early return below leaves an empty, invisible box
    // instead of the previous type's cells.
    box->clearElements();
    box->fixedItems.clear();
    box->setVisible(false);
    if (m_blockType == -1)
        return;
    COstrelController* voxels = controller();
    // The controller answers type 0's record outside its table, so the
    // type is checked before it is asked.
    if (!voxels || m_blockType < 0 || m_blockType >= voxels->getBlockTypeCount())
        return;
    COstrelInfo* info = voxels->getBlockInfo(m_blockType);
    // With no additional materials there is nothing to choose, so the box stays hidden.
    if (!info || info->additionalMaterials.empty())
        return;
    box->setVisible(visible);
    // The block's own material is cell 0 and the additional ones follow. With material 5 and
    // additional 7 and 9, index 2 means 9.
    addMaterialElement(voxels, info->material);
    for (int32_t material : info->additionalMaterials)
        addMaterialElement(voxels, material);
    // Selected last, because the stored index refers to the cells just added.
    box->setSelected(hud->getMaterial(entity));
}

void MaterialSelectorHUDBridge::addMaterialElement(COstrelController* voxels, int material)
{
    auto* box = dynamic_cast<CEInventoryBox*>(m_widget);
    qel_refptr<CEInventoryBoxString> e(new CEInventoryBoxString());
    e->cost = 0.0f;
    e->count = 1;
    e->weight = 0.0f;
    e->iconMode = 0;
    e->useItem = false;
    e->itemDescription = CQelString();
    // A material outside the table keeps its cell (the choice is an index
    // into the list) but shows nothing of another record.
    if (material >= 0 && material < COstrelController::kMaterialCount) {
        if (COstrelMaterialInfo* m = voxels->getMaterialInfo(material)) {
            e->itemName = m->name;
            if (!m->layers.empty()) {
                const SOstrelSubLayer& s = m->layers[0].sub[0];
                e->bitmapOverride = s.bitmap;
                const float w = s.bitmap ? float(s.bitmap->getWidth()) : 0.0f;
                const float h = s.bitmap ? float(s.bitmap->getHeight()) : 0.0f;
                // Pixel edges become fractions of the bitmap: x0 of 64 on a width of 256 gives
                // 0.25. The test prevents a division by zero when there is no bitmap or it has no
                // size.
                if (w > 0 && h > 0)
                    e->bitmapRect = CRect(s.x0 / w, s.y0 / h, s.x1 / w, s.y1 / h);
            }
        }
    } else {
        e->itemName = CQelString();
    }
    box->addElement(e.get());
}

void MaterialSelectorHUDBridge::refresh(double /*dt*/)
{
    auto* hud = dynamic_cast<HUDMaterialSelector*>(m_element);
    if (!hud || !m_widget)
        return;
    const int type = hud->getBlockType(getEntity());
    if (type != m_blockType) {
        m_blockType = type;
        rebuildMaterials();
    }
    // Read after a possible rebuild and put back after the base's sync, so that a box hidden for
    // lack of choices is not shown again by it.
    const bool shown = m_widget->isVisible();
    syncVisibility();
    m_widget->setVisible(shown);
}

int MaterialSelectorHUDBridge::receiveEvent(CQelOB* sender, int type, int /*parameter*/, CQelOB* /*object*/,
                                            bool* /*handled*/)
{
    auto* hud = dynamic_cast<HUDMaterialSelector*>(m_element);
    auto* box = dynamic_cast<CEInventoryBox*>(m_widget);
    if (!hud || !box || sender != m_widget || type != GuiEventAction)
        return 0;
    const int index = box->getSelected();
    // -1 means that no cell is selected; the stored material is then left as it is.
    if (index != -1)
        hud->setMaterial(getEntity(), index);
    return 0;
}

} // namespace QelGame
