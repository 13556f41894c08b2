// The voxel tools: the modules that dig, collect and place blocks with a
// tool (shared by the basic voxel tools and the voxel hand tools), and the
// basic voxel tool classes made from their descriptions.
#include <cmath>
#include <string>

#include "content/ContentDescriptions.h"
#include "core/Log.h"
#include "entity/GameEntity.h"
#include "hud/HUDItem.h"
#include "hud/HUDLabels.h"
#include "hud/HUDManager.h"
#include "inventory/InventoryEntityController.h"
#include "item/HelpEvents.h"
#include "item/HelpModul.h"
#include "item/ItemModul.h"
#include "item/ItemVisibility.h"
#include "itemclass/ItemClassKit.h"
#include "logic/LogicEvents.h"
#include "mapclass/MapWiring.h"
#include "model/ItemModel.h"
#include "model/ModelModulEvents.h"
#include "property/IntInstanceProperty.h"
#include "property/IntPropertyEvents.h"
#include "server/Server.h"
#include "text/TextConvert.h"
#include "voxeltool/VoxelModul.h"
#include "voxeltool/VoxelModulEvents.h"
#include "voxeltool/VoxelToolPenState.h"

namespace QelGame {

using mapwiring::connect;
using mapwiring::fixed;

namespace {

// The public property of the holder that keeps the pen state.
constexpr int kPenStateProperty = 2;
// Commands that step the pen state: once per press, at most this often.
constexpr double kPenStateInterval = 0.3;
// How far a voxel tool reaches.
constexpr float kVoxelToolReach = 4.0f;
// The inventory views tools are listed in.
constexpr int kToolInventoryMode = 3;
// The help id of the general tool page.
constexpr int kGeneralToolHelp = 8;
// The power of a basic voxel tool.
constexpr float kBasicToolPower = 50.0f;

// One row ties a tool kind to the text of its page and to the matching help id. The two are stored
// together because setupVoxelTool hands both to its caller, and a text shown under another page's
// id would not match.
struct ToolHelp {
    int kind;
    Server::HelpText page;
    int helpId;
};
// The tool pages by tool kind; other kinds show the general page.
constexpr ToolHelp kToolHelp[] = {
    {0, Server::helpEarthTool, 6},     {1, Server::helpUniversalTool, 3},
    {3, Server::helpPlantTool, 5},     {4, Server::helpStoneTool, 7},
    {10, Server::helpUniversalToolSecond, 4},
};

} // namespace

// Both checks run before the first module is added, so a false return leaves the class as it was
// and the output parameters as the caller set them. On success helpText, helpKind, controller and
// penState are all filled in. The caller creates commandSource on the item beforehand; it becomes
// the trigger of the tool.
bool Server::setupVoxelTool(GameEntity* cls, ItemModul* item, EventSource* commandSource, float strength, int kind,
                            CQelString& helpText, int& helpKind, InventoryEntityController*& controller,
                            ReadForeignPropertyInt_VoxelTool*& penState, IValue<float>* powerSource)
{
    if (!cls || !item || !commandSource) {
        qelLogLine("setupVoxelTool: no class, item module or command; nothing built");
        return false;
    }
    // NaN and both infinities are turned down here because the strength is baked into a fixed
    // source below and is not looked at again.
    if (!std::isfinite(strength)) {
        qelLogLine("setupVoxelTool: the strength of " + toUtf8(cls->getEntityName()) +
                   " is no finite number; nothing built");
        return false;
    }
    auto* iec = mapwiring::add<InventoryEntityController>(cls, u"iec");
    iec->itemClass = cls;
    controller = iec;

    auto* pen = mapwiring::add<ReadForeignPropertyInt_VoxelTool>(cls, u"penstate");
    auto* holder = mapwiring::add<InventoryEntitySource>(cls, u"inparent");
    // The pen module reads a property of another entity, so it needs the source of that entity as
    // well as the property id set next.
    pen->setForeignEntity(holder);
    pen->setPropertyID(kPenStateProperty);
    // The pen state module wraps below its maximum: 0 .. 8.
    pen->setMinValue(0);
    pen->setMaxValue(ReadForeignPropertyInt_VoxelTool::penStateCount);
    penState = pen;
    connect<Event_ReadForeignPropertyInt_decrement>(item->addCommand(3, true, kPenStateInterval), pen);
    connect<Event_ReadForeignPropertyInt_increment>(item->addCommand(4, true, kPenStateInterval), pen);

    VoxelModul* voxel = createVoxelModul(cls, iec, false, nullptr, kVoxelToolReach);
    // The power source is passed on as given and not tested, unlike the strength, which comes as a
    // plain number and is wrapped in a fixed source.
    voxel->setDigStrengthSource(powerSource);
    voxel->setPenStateSource(pen);
    voxel->setStrengthSource(fixed(cls, strength));
    // Tied to the item's un-use event, so that the paint box does not outlast the use of the tool.
    connect<Event_VoxelModul_disablePaintBox>(item->getOnUnUseSource(), voxel);

    // The general page is set first and a matching row replaces it. Kind 3 ends with the plant
    // page and id 5; kind 2 has no row and keeps the general page with id 8. No kind has two rows,
    // so the order of the table does not matter.
    helpText = getHelpText(helpTool);
    helpKind = kGeneralToolHelp;
    for (const ToolHelp& help : kToolHelp)
        if (help.kind == kind) {
            helpText = getHelpText(help.page);
            helpKind = help.helpId;
        }

    item->setInventoryMode(kToolInventoryMode);
    item->addItemVisibility(new ItemCheckInventoryMode());
    voxel->setToolKindSource(fixed(cls, kind));
    auto* fire = new Event_ModelModul_playFirstPersonAnimationCreator();
    fire->setParamSource(0, fixed(cls, CQelString(u"FIRE1")));
    // The animation hangs on the voxel module's hit event and not on the command, so pressing the
    // command does not by itself start FIRE1.
    voxel->getHitEventSource()->addEventToTarget(EventSource::tkModel, fire, 0, 0);
    connect<Event_AktuatorModul_activate>(commandSource, voxel);
    // Command 1 steps the pen state forward exactly as command 4 does; only command 3 steps it
    // back.
    connect<Event_ReadForeignPropertyInt_increment>(item->addCommand(1, true, kPenStateInterval), pen);
    return true;
}

// Every check that can turn the description down comes before newItemClass, so a null result means
// that no class was created. After that point the class is always returned.
GameEntity* Server::createVoxelToolClass(CVoxelToolDescription* description)
{
    if (!description) {
        qelLogLine("createVoxelToolClass: no description; nothing built");
        return nullptr;
    }
    // setupVoxelTool makes the same test, but only once the class exists. Testing here keeps a bad
    // strength from leaving a named class without its voxel modules.
    if (!std::isfinite(description->getStrength())) {
        qelLogLine("createVoxelToolClass: the strength of " + toUtf8(description->getName()) +
                   " is no finite number; nothing built");
        return nullptr;
    }
    if (!isFreeClassName(this, description->getName(), "createVoxelToolClass"))
        return nullptr;
    GameEntity* cls = newItemClass(this, description->getName(), CQelString(u"models/weapons/PistoleLowColl.qel3d"));
    // The cast is unchecked: it relies on newItemClass giving the class an ItemModel.
    auto* model = static_cast<ItemModel*>(cls->getModel());
    setHangInMesh(model);
    model->addPrecacheModel(CQelString(u"models/weapons/PistoleNeuHigh.qel3d"));
    model->addPrecacheSkelet(CQelString(u"models/weapons/PistoleNeuSkelet.qel3d"));

    ItemModul* item = createToolItemModul(cls, description->getName(), 4, description, -1);
    ItemCommandModul::Source* fire = item->addCommand(0, false, 0.3);
    CQelString helpText;
    int helpKind = HelpModul::noHelp;
    InventoryEntityController* iec = nullptr;
    ReadForeignPropertyInt_VoxelTool* pen = nullptr;
    // The result is not tested, as the strength was checked above. The code below depends on
    // success: the label calls iec directly and takes pen as a source, and the help module needs
    // the page chosen here.
    setupVoxelTool(cls, item, fire, description->getStrength(), description->getOstrelTool(), helpText, helpKind,
                   iec, pen, fixed(cls, kBasicToolPower));

    auto* help = mapwiring::add<HelpModul>(cls, u"helpplaceobject");
    help->setHelpNumberSource(fixed(cls, helpKind));
    help->setTextSource(fixed(cls, helpText));
    connect<Event_HelpModul_show>(item->getOnUseSource(), help);

    auto* hud = new HUDManager(cls);
    addHUDBitmapItem(hud, cls, CQelString(u"DIRTCROSS"), CQelString(u"hud/crosshairs1.png"), 24, 0, 24, 24, 0, 72,
                     24, 24, 4);
    cls->setHUDManager(hud);
    HUDWeaponLabel* label = addWeaponLabel(hud, cls);
    label->setDisplayModeSource(fixed(cls, item->getItem_Icon_Mode()));
    label->setSecondaryValueSource(iec->getParentCountSource());
    label->setTextSource(fixed(cls, description->getItemName()));
    // The label reads the same pen module that the voxel module uses, so the size shown and the
    // size applied come from one state.
    label->setSizeIndexSource(pen);
    return cls;
}

} // namespace QelGame
