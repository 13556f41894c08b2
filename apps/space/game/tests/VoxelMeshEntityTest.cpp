// Placeable voxel-mesh objects: the class a description becomes, by mode
// (its modules, electronic node type, damage, pick-up, commands), the
// copies of its orientations, its place tool and HUD, what is refused, and
// doors used on a map.
#include <gtest/gtest.h>

#include "voxeltool/TimerModul.h"

#include <set>
#include <string>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "content/VoxelMeshDescription.h"
#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "event/FrameworkEvents.h"
#include "hud/HUDDisplays.h"
#include "resource/XMLBitmap.h"
#include "hud/HUDItem.h"
#include "hud/HUDManager.h"
#include "item/ItemModul.h"
#include "model/ItemModel.h"
#include "model/ModelModulEvents.h"
#include "movement/DoorControl.h"
#include "movement/LineMovementModul.h"
#include "movement/SolidMovementModul.h"
#include "rules/FirstPersonGameRules.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "support/CrosshairCells.h"
#include "support/ContentWorld.h"
#include "support/MapWorld.h"
#include "terminal/CommandTerminalModul.h"
#include "text/TextConvert.h"
#include "voxeltool/VoxelMeshModul.h"
#include "voxeltool/VoxelModul.h"

namespace {

using namespace QelGame;
using Mode = CVoxelMeshDescription::ModeKind;

// Converts to UTF-8 so that expectations can compare with plain literals and a failure prints
// readable text.
std::string text(const CQelString& s) { return toUtf8(s); }
// A missing module gives "(none)" rather than a crash, so a command without a target simply fails
// the name comparison.
std::string moduleName(EntityModul* m) { return m ? text(m->getName()) : "(none)"; }

// Names come in index order with repeats kept, so comparing two of these lists with == also
// compares the order in which the modules were added.
std::vector<std::string> modulNames(EntityClass* cls)
{
    std::vector<std::string> named;
    for (int i = 0; i < cls->getEntityModulCount(); ++i)
        named.push_back(moduleName(cls->getEntityModulByIndex(i)));
    return named;
}

// The first module with the name decides: if it is not an M, the cast gives null and the search
// ends there. Null therefore means either absent or of another type. With EntityModul as M it is a
// plain test of presence.
template <class M>
M* modulNamed(EntityClass* cls, const char* name)
{
    for (int i = 0; i < cls->getEntityModulCount(); ++i)
        if (moduleName(cls->getEntityModulByIndex(i)) == name)
            return dynamic_cast<M*>(cls->getEntityModulByIndex(i));
    return nullptr;
}

bool has(const std::vector<std::string>& names, const char* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A new description of the kind the mode reads, named, with a model.
qel_refptr<CVoxelMeshDescription> describe(int mode, const char* name)
{
    // The class has to fit the mode, because building refuses a light mode on a plain description,
    // as the test of broken descriptions shows.
    qel_refptr<CVoxelMeshDescription> d;
    switch (mode) {
    case Mode::vmmLight:
    case Mode::vmmElectronicLight:
    case Mode::vmmCampFire:
        d = new CVoxelMeshDescription_Light();
        break;
    case Mode::vmmLadder:
        d = new CVoxelMeshDescription_Ladder();
        break;
    case Mode::vmmConstructionSet:
        d = new CVoxelMeshDescription_ConstructionSet();
        break;
    case Mode::vmmSwingDoor:
    case Mode::vmmDoor:
    case Mode::vmmSlidingDoor:
    case Mode::vmmElectronicDoor:
        d = new CVoxelMeshDescription_Door();
        break;
    case Mode::vmmChest:
        d = new CVoxelMeshDescription_Chest();
        break;
    case Mode::vmmSign:
        d = new CVoxelMeshDescription_Sign();
        break;
    case Mode::vmmDetonator:
        d = new CVoxelMeshDescription_Detonator();
        break;
    case Mode::vmmBoat:
        d = new CVoxelMeshDescription_Boat();
        break;
    // Modes without a description class of their own land here, and so do numbers outside the
    // list, such as 99 or -1, which the tests pass on purpose.
    default:
        d = new CVoxelMeshDescription();
    }
    // Set explicitly because one class serves several modes: the door description, for example,
    // stands for four of them.
    d->setMode(mode);
    d->setName(fromUtf8(name));
    d->setItemName(fromUtf8(std::string("Item ") + name));
    // A model is given by default since a sign without one is refused. Tests that want none clear
    // it afterwards with an empty string.
    d->setWorldMesh(u"models/items/voxelentitiesB.qel3d$TEST");
    return d;
}

struct VoxelMeshEntityTest : gametest::ContentWorld {
    GameEntity* build(CVoxelMeshDescription* d) { return content()->createVoxelMeshEntity(d); }
    GameEntity* build(int mode, const char* name)
    {
        // The fixture keeps the description, so its pointer is still valid for comparison after
        // the class is returned. The newest is last, which makes back() the description of the
        // class just built.
        descriptions.push_back(describe(mode, name));
        return build(descriptions.back().get());
    }
    std::vector<qel_refptr<CVoxelMeshDescription>> descriptions;
};

// The modules of each mode beyond the common ones, and its node type.
struct ModeCase {
    // A plain int, so that bare numbers such as 13 can stand in the table beside the enumerators.
    int mode;
    int electronicType;
    // A lower bound only: the test looks for these names and accepts further modules that the row
    // does not list.
    std::vector<const char*> modules; // named modules of the mode
    bool pickUp = false;
};

// Builds one class per row and checks it against the row and against what all modes share. A row
// states only the differences, so a new mode needs just its number, node type and module names.
TEST_F(VoxelMeshEntityTest, EachModeAddsItsModulesAndNodeType)
{
    const ModeCase cases[] = {
        {Mode::vmmNone, 0, {}},
        {Mode::vmmLight, 0, {"lightmodul"}},
        {Mode::vmmElectronicLight, 6, {"lightmodul"}},
        {Mode::vmmLadder, 0, {"default_specialmovement"}},
        {Mode::vmmConstructionSet, 0, {"chestmarker"}},
        {Mode::vmmBed, 0, {"sleepmode", "default_commandterminalmodul", "chestmarker"}},
        {Mode::vmmSwingDoor, 0, {}},
        {Mode::vmmDoor, 0, {"control", "opendoor", "lockchecker", "alreadychecker", "trytouse"}},
        {Mode::vmmSlidingDoor, 0, {"opendoor", "lockchecker", "alreadychecker", "trytouse"}},
        {Mode::vmmChest, 0, {"default_inventory", "chestmarker"}},
        {Mode::vmmSwitch, 5, {"boolinst"}},
        {Mode::vmmSign, 0, {"default_propertywindowmodul", "mat"}},
        {Mode::vmmElectronicOutput, 6, {}},
        {13, 0, {}},
        {Mode::vmmStatic, 0, {}},
        {Mode::vmmOrigin, 0, {}},
        {Mode::vmmInhibitor, 0, {"inhibitormodul"}},
        {Mode::vmmDetonator, 6,
         {"destroymodul", "pointuseactivator", "sendermodul", "timermodul", "default_commandterminalmodul"}},
        {Mode::vmmLogicNot, 1, {}},
        {Mode::vmmLogicAnd, 2, {}},
        {Mode::vmmLogicOr, 3, {}},
        {Mode::vmmLogicNand, 4, {}},
        {Mode::vmmElectronicDoor, 6, {"control"}},
        {Mode::vmmClock, 7, {}},
        {Mode::vmmFlipFlop, 8, {}},
        {Mode::vmmBoat, 0, {"default_specialmovement"}, true},
        {Mode::vmmCampFire, 0, {"lightmodul", "chestmarker"}},
    };
    const std::vector<std::string> common = {"default_voxelmeshmodul", "iec", "default_itemmodul", "inparent",
                                             "voxelmodul", "placeeffect", "hiteffect", "noplaceeffect",
                                             "default_hudmanager"};
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        // The mode goes into the name, giving "Object13" for 13, because a name that is already
        // taken is refused and all the classes live in the same content.
        GameEntity* cls = build(c.mode, ("Object" + std::to_string(c.mode)).c_str());
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->getClassDescription(), content()->getClassGroup(Server::groupDamageAble));
        const std::vector<std::string> names = modulNames(cls);
        for (const std::string& name : common)
            EXPECT_TRUE(has(names, name.c_str())) << name;
        for (const char* name : c.modules)
            EXPECT_TRUE(has(names, name)) << name;
        EXPECT_EQ(cls->getVoxelMeshModul()->getElectronicType(), c.electronicType);
        ItemModul* item = cls->getItemModul();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->getAllowPickUpValue(nullptr), c.pickUp);
        // Both values hang on the same flag: what can be picked up has inventory mode 4,
        // everything else 6.
        EXPECT_EQ(item->getInventoryMode(), c.pickUp ? 4 : 6);
        // Doors of all four kinds and the boat must not have the fixed movement. The other modes
        // must have it, with type 1.
        const bool ownMovement = c.mode == Mode::vmmSwingDoor || c.mode == Mode::vmmDoor ||
                                 c.mode == Mode::vmmSlidingDoor || c.mode == Mode::vmmElectronicDoor ||
                                 c.mode == Mode::vmmBoat;
        auto* fixedMovement = dynamic_cast<FixedMovementModul*>(cls->getMovement());
        // Comparing the two flags checks both directions at once: a door with fixed movement
        // fails, and so does a lamp without it.
        EXPECT_EQ(fixedMovement != nullptr, !ownMovement);
        if (fixedMovement) {
            EXPECT_EQ(fixedMovement->getType(), 1);
        }
        // The class refers to the very description it was built from, by pointer. Its
        // orientations, in contrast, are copies, which a later test checks.
        EXPECT_EQ(cls->getVoxelMeshModul()->getDescription(), descriptions.back().get());
    }
}

TEST_F(VoxelMeshEntityTest, ModesWithoutModulesOfTheirOwnGiveTheSameClass)
{
    // The full ordered list for mode 0 is the reference, so a missing, additional or reordered
    // module in the other modes fails the comparison.
    const std::vector<std::string> reference = modulNames(build(Mode::vmmNone, "Plain0"));
    for (int mode : {13, 14, 15, 99, -1}) {
        SCOPED_TRACE(mode);
        // Adding 10 avoids a minus sign and keeps the names distinct: -1 becomes "Plain9" and 99
        // becomes "Plain109". None of them meets "Plain0" of the reference, which would be refused
        // as a duplicate.
        GameEntity* cls = build(mode, ("Plain" + std::to_string(mode + 10)).c_str());
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(modulNames(cls), reference);
        EXPECT_EQ(cls->getVoxelMeshModul()->getElectronicType(), 0);
    }
}

// Goes through damage types 0 to 15 twice, once with the fire-only rule and once without, and
// compares the factor that the built game rules give for each.
TEST_F(VoxelMeshEntityTest, OnlyFireAndBlastReachAFireOnlyObjectAndFiveTypesNeverReachAny)
{
    for (bool fireOnly : {true, false}) {
        SCOPED_TRACE(fireOnly);
        qel_refptr<CVoxelMeshDescription> d = describe(Mode::vmmNone, fireOnly ? "FireOnly" : "AllDamage");
        d->setGameRules_OnlyFireDamage(fireOnly);
        d->setGameRules_HurtAble(true);
        // One health value in the description has to arrive as both the starting and the maximum
        // health.
        d->setGameRules_Health(42.0f);
        GameEntity* cls = build(d.get());
        auto* rules = dynamic_cast<FirstPersonGameRules*>(cls->getGameRules());
        ASSERT_NE(rules, nullptr);
        EXPECT_TRUE(rules->getHurtAble());
        EXPECT_EQ(rules->getStartHealth(), 42.0f);
        EXPECT_EQ(rules->getMaxHealth(), 42.0f);
        for (int type = 0; type < 16; ++type) {
            SCOPED_TRACE(type);
            // Type 6 gives 1 in both rounds. Type 7 gives 0 for the fire-only object and 1 for the
            // other.
            float expected = fireOnly ? (type == 6 || type == 8 ? 1.0f : 0.0f) : 1.0f;
            // Applied last, so it overrides both rounds: type 12 is 0 whether or not the object is
            // fire-only.
            if (type >= 10 && type <= 14)
                expected = 0.0f;
            EXPECT_EQ(rules->getDamageFactor(type), expected);
        }
    }
}

TEST_F(VoxelMeshEntityTest, OrientationsAreCopiedWithOnlyTheVoxelArraysShared)
{
    qel_refptr<CVoxelMeshDescription> d = describe(Mode::vmmLogicAnd, "Gate");
    qel_refptr<Array3DYContainer<TOstrelData>> cells(new Array3DYContainer<TOstrelData>());
    // The array has the same 3 x 1 x 3 size as the box handed to createAuto4Orientations below.
    cells->m_array.setSize(3, 1, 3);
    MeshBoxList contacts;
    // The tag 171 is there to be recognised again: it has to come out as the tag of the wire box
    // in all four orientations.
    contacts.pushBack(new CVoxelMeshDescription_MeshBox(CIVector3(0, 0, 0), 171));
    d->createAuto4Orientations(CIntBox(0, 0, 0, 3, 1, 3), CIVector3(0, 0, 0), CVector3(0.5f, 0, 0.5f), cells.get(),
                               &contacts);
    d->setOrientationType(1);
    d->setExpandBox(0.25f);
    GameEntity* cls = build(d.get());
    ASSERT_NE(cls, nullptr);
    VoxelMeshModul* mesh = cls->getVoxelMeshModul();
    // First compared with the description, then with the literal 4. The second check matters for
    // the loop below, which indexes orientations 0 to 3 without asking for null.
    ASSERT_EQ(mesh->getOrientationCount(), d->getOrientationsCount());
    ASSERT_EQ(mesh->getOrientationCount(), 4);
    EXPECT_EQ(mesh->getOrientationType(), 1);
    EXPECT_EQ(mesh->getExpandBox(), 0.25f);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        CVoxelMeshDescription_Orientation* from = d->getOrientations(i);
        VoxelMeshBoxOrientation* to = mesh->getOrientation(i);
        ASSERT_EQ(to->getBoxCount(), from->getBoxCount());
        EXPECT_EQ(to->getBox(0)->getBox(), from->getBox(0)->getBox());
        ASSERT_EQ(to->getWireBoxCount(), 1);
        // What the description calls a connector box arrives in the class as a wire box, with its
        // box and tag unchanged.
        EXPECT_EQ(to->getWireBox(0)->getBox(), from->getConnectorBox(0)->getBox());
        EXPECT_EQ(to->getWireBox(0)->getTag(), 171);
        EXPECT_EQ(to->getModelShift(), from->getModelShift());
        EXPECT_EQ(to->getOrigin(), from->getOrigin());
        // This compares pointers, not contents. The voxel array is the one part that both sides
        // hold in common, while boxes, shift and origin are compared by value.
        EXPECT_EQ(to->getVoxelTemplate(), from->getVoxelData()) << "the array is shared";
    }
    // A later change of the description does not reach the class.
    d->getOrientations(0)->getBox(0)->setBox(CIntBox(9, 9, 9, 10, 10, 10));
    // The description's box is now exactly (9, 9, 9) to (10, 10, 10), so finding that value here
    // would mean that the class still looks at the description's own box object.
    EXPECT_NE(mesh->getOrientation(0)->getBox(0)->getBox(), CIntBox(9, 9, 9, 10, 10, 10));
}

TEST_F(VoxelMeshEntityTest, TheActiveModelFollowsTheElectronicStateOnlyWithAModel)
{
    qel_refptr<CVoxelMeshDescription> lamp = describe(Mode::vmmElectronicLight, "Lamp");
    lamp->setWorldMeshActive(u"models/items/voxelentitiesB.qel3d$LAMPON");
    lamp->setUseBBox(true);
    lamp->setMaxDistance(32.0f);
    GameEntity* cls = build(lamp.get());
    auto* model = dynamic_cast<ItemModel*>(cls->getModel());
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->getUseBBox());
    EXPECT_EQ(model->getMeshDescription().m_maxdistance, 32.0f);
    // -1 has all bits set, so no mesh flag is switched off.
    EXPECT_EQ(model->getMeshDescription().m_meshflags, -1);
    EXPECT_NE(modulNamed<EntityModul>(cls, "dynamicmodel"), nullptr);
    EXPECT_EQ(text(model->getModelInput()->getValue(nullptr)), "models/items/voxelentitiesB.qel3d$TEST")
        << "off without an entity";
    // The event may carry other receivers too, so the list is searched instead of reading a fixed
    // index. An entry counts only if it has the right creator and also targets this very model.
    EventSource* changed = cls->getVoxelMeshModul()->getElectronicChangedEvent();
    bool updatesModel = false;
    for (int i = 0; i < changed->getEventCount(); ++i)
        updatesModel |= dynamic_cast<Event_ItemModel_updateModelCreator*>(changed->getEvent(i).creator.get()) &&
                        changed->getEvent(i).targetModul == model;
    EXPECT_TRUE(updatesModel);

    // Has a model for the active state but none for the normal one. The active model alone must
    // produce neither a model nor the module that would switch between the two.
    qel_refptr<CVoxelMeshDescription> bare = describe(Mode::vmmElectronicLight, "BareLamp");
    bare->setWorldMesh(CQelString());
    bare->setWorldMeshActive(u"models/items/voxelentitiesB.qel3d$LAMPON");
    GameEntity* noModel = build(bare.get());
    ASSERT_NE(noModel, nullptr);
    EXPECT_EQ(noModel->getModel(), nullptr);
    EXPECT_EQ(modulNamed<EntityModul>(noModel, "dynamicmodel"), nullptr);
}

// Follows the path of a use: item command 0 leads to the place tool, the tool casts a ray as long
// as the use distance and places the class's own voxel mesh, and its hit event plays the hand
// animation.
TEST_F(VoxelMeshEntityTest, UsingTheItemPlacesTheObjectThroughItsOwnTool)
{
    qel_refptr<CVoxelMeshDescription> d = describe(Mode::vmmChest, "Box");
    d->setUseDistance(6.0f);
    GameEntity* cls = build(d.get());
    auto* tool = modulNamed<VoxelModul>(cls, "voxelmodul");
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->getRayLengthSource()->getValue(nullptr), 6.0f);
    EXPECT_EQ(tool->getPlaceObject(), cls->getVoxelMeshModul());
    EXPECT_TRUE(tool->getPhysicalPlacementSource()->getValue(nullptr));
    ItemModul* item = cls->getItemModul();
    ASSERT_NE(item->findCommand(0), nullptr);
    // Compared without tolerance, so the interval has to be the double 0.3. A value that had
    // passed through float would differ.
    EXPECT_EQ(item->findCommand(0)->getInterval(), 0.3);
    EventSource* command = item->getCommandSource(0);
    // Exactly one receiver: using the item must start the tool and nothing else.
    ASSERT_EQ(command->getEventCount(), 1);
    EXPECT_EQ(command->getEvent(0).targetModul, tool);
    EventSource* hit = tool->getHitEventSource();
    ASSERT_EQ(hit->getEventCount(), 1);
    // The receiver is checked by its kind, the model, and not by a module pointer as for the
    // command above.
    EXPECT_EQ(hit->getEvent(0).kind, EventSource::tkModel);
    EXPECT_NE(dynamic_cast<Event_ModelModul_playFirstPersonAnimationCreator*>(hit->getEvent(0).creator.get()),
              nullptr);
    EXPECT_EQ(item->getItemVisibilityCount(), 1);
}

TEST_F(VoxelMeshEntityTest, TheCrosshairTakesTheIconRectangleTruncatedOrThePlainOne)
{
    // One name that the icon atlas should not know and one ordinary one. Both go through the same
    // checks, and the branch further down picks the expectation that fits.
    for (const char16_t* icon : {u"NoSuchIcon", u"Apple"}) {
        SCOPED_TRACE(text(CQelString(icon)));
        qel_refptr<CVoxelMeshDescription> d = describe(Mode::vmmNone, icon[0] == u'N' ? "NoIcon" : "WithIcon");
        // Both classes are made in the same content, so each round needs its own class name. The
        // first letter of the icon tells the rounds apart.
        d->setPrimaryIcon(icon);
        GameEntity* cls = build(d.get());
        ASSERT_NE(cls, nullptr);
        cls->compile();
        auto* cross = dynamic_cast<HUDItem*>(cls->getHUDManager()->getItem(u"DIRTCROSS"));
        ASSERT_NE(cross, nullptr);
        auto* bitmap = dynamic_cast<HUDBitmap*>(cross->getModul(0));
        ASSERT_NE(bitmap, nullptr);
        ASSERT_EQ(bitmap->getRectCount(), 2);
        ASSERT_NE(cls->getHUDManager()->getItem(u"PISTOLEAMMO"), nullptr);
        const ItemModul* item = cls->getItemModul();
        // The branch follows what the item really received, not the icon name asked for. An empty
        // bitmap file means that no icon was found, and the crosshair then falls back to the plain
        // picture with kind 4 instead of 1.
        if (item->getBitmapFileName().isEmpty()) {
            EXPECT_EQ(text(bitmap->getImageName()), "hud/crosshairs1.png");
            EXPECT_EQ(bitmap->getKind(), 4);
            EXPECT_EQ(bitmap->getSourceRect(nullptr), gametest::crosshairRect(0));
        } else {
            EXPECT_EQ(bitmap->getImageName(), item->getBitmapFileName());
            EXPECT_EQ(bitmap->getKind(), 1);
            const CRect r = item->getBitmapRect();
            // Each of x, y, w and h truncated toward zero.
            const int x = int(r.m_min.x), y = int(r.m_min.y);
            // Width and height are truncated on their own, not taken from truncated corners. With
            // x from 10.7 to 26.5, x is 10 and the width int(15.8) = 15, so the right edge is 25,
            // whereas truncating the corner would give 26.
            const CIntRect expected{x, y, x + int(r.m_max.x - r.m_min.x), y + int(r.m_max.y - r.m_min.y)};
            EXPECT_EQ(bitmap->getSourceRect(nullptr), expected);
        }
    }
}

TEST_F(VoxelMeshEntityTest, TheBedTranslatesItsCommandsAndTheDetonatorKeepsItsOwn)
{
    GameEntity* bed = build(Mode::vmmBed, "Bed");
    auto* terminal = dynamic_cast<EventCommandTerminalModul*>(bed->getCommandTerminalModul());
    ASSERT_NE(terminal, nullptr);
    // Asserted before the names are read, because the indices 0 and 4 used below are the first and
    // last of these five commands.
    ASSERT_EQ(terminal->getCommandCount(nullptr), 5);
    EXPECT_EQ(text(terminal->getCommandName(nullptr, 0)), "Sleep till dawn (8:00)");
    EXPECT_EQ(text(terminal->getCommandName(nullptr, 4)), "Abort");
    EventSource* dawn = terminal->getCommandSource(0);
    ASSERT_EQ(dawn->getEventCount(), 1);
    // The command ends at the module that carries out the sleeping, not at the terminal itself.
    EXPECT_EQ(moduleName(dawn->getEvent(0).targetModul), "sleepmode");

    GameEntity* detonator = build(Mode::vmmDetonator, "Detonator");
    auto* countdown = dynamic_cast<EventCommandTerminalModul*>(detonator->getCommandTerminalModul());
    ASSERT_NE(countdown, nullptr);
    ASSERT_EQ(countdown->getCommandCount(nullptr), 4);
    EXPECT_EQ(text(countdown->getCommandName(nullptr, 2)), "Detonate now (could hurt you :-) )");
    auto* rules = dynamic_cast<FirstPersonGameRules*>(detonator->getGameRules());
    EXPECT_TRUE(rules->getHurtAble());
    // Few health points together with being hurtable: the detonator can be destroyed, which is
    // what leads to the timer check below.
    EXPECT_EQ(rules->getMaxHealth(), 5.0f);
    EXPECT_EQ(moduleName(countdown->getCommandSource(0)->getEvent(0).targetModul), "timermodul");
    // Its death starts the timer (trigger on notify): it goes off within a
    // tenth of a second.
    TimerModul* timer = nullptr;
    // Searched by type instead of name, and the loop stops at the first timer it finds.
    for (int i = 0; i < detonator->getEntityModulCount() && !timer; ++i)
        timer = dynamic_cast<TimerModul*>(detonator->getEntityModulByIndex(i));
    ASSERT_NE(timer, nullptr);
    // The timer keeps its state per entity, so an entity in the world is needed. The class alone
    // has no running timer to ask about.
    EntityInstance* placed = spawnInWorld(detonator);
    // Makes sure that the trigger time read afterwards comes from the notification and not from an
    // earlier start.
    EXPECT_FALSE(timer->isRunning(placed));
    // The notification is sent directly, so the test does not depend on damage or on how health
    // runs out.
    detonator->notifyAll(placed, 0, nullptr);
    EXPECT_GE(timer->getTriggerTime(placed), 0.0);
    EXPECT_LE(timer->getTriggerTime(placed), 0.1);
}

TEST_F(VoxelMeshEntityTest, BrokenDescriptionsAreRefusedBeforeAnyClassIsMadeOrListed)
{
    testsupport::LogCapture log;
    const int listed = content()->getUserEntityClassCount();
    // Takes the name for the duplicate case and shows that a good description adds exactly one
    // class to the list. The refused ones are measured against the count after it.
    ASSERT_NE(build(Mode::vmmNone, "Taken"), nullptr);
    const int afterFirst = content()->getUserEntityClassCount();
    EXPECT_EQ(afterFirst, listed + 1);

    qel_refptr<CVoxelMeshDescription> duplicate = describe(Mode::vmmNone, "Taken");
    qel_refptr<CVoxelMeshDescription> notItem = describe(Mode::vmmNone, "NotItem");
    notItem->setIsItem(false);
    qel_refptr<CVoxelMeshDescription> plainLight = describe(Mode::vmmNone, "PlainLight");
    // The object stays a plain description while its mode now asks for a light, so the class and
    // the mode contradict each other. The builder has to notice this from the object's real type.
    plainLight->setMode(Mode::vmmLight); // a plain description read as a light
    qel_refptr<CVoxelMeshDescription> bareSign = describe(Mode::vmmSign, "BareSign");
    bareSign->setWorldMesh(CQelString());
    qel_refptr<CVoxelMeshDescription> nameless = describe(Mode::vmmNone, "");
    // Each entry has a single defect, and the last is no description at all. The cast on nullptr
    // is needed because all elements of the braced list must have the same type.
    for (CVoxelMeshDescription* d :
         {duplicate.get(), notItem.get(), plainLight.get(), bareSign.get(), nameless.get(),
          static_cast<CVoxelMeshDescription*>(nullptr)}) {
        EXPECT_EQ(content()->ostrel_createVoxelMeshEntity(d), nullptr);
    }
    EXPECT_EQ(content()->getUserEntityClassCount(), afterFirst);
    // One line per refusal, six in all. The capture has been running since before the first build,
    // so the accepted description must not have logged anything either.
    EXPECT_EQ(log.lines.size(), 6u);
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.rfind("createVoxelMeshEntity: ", 0), 0u) << line;
    // The message has to name the mode number, the class it needs and the class it got, so that a
    // wrong description can be found from the log alone.
    EXPECT_TRUE(log.contains("mode 1 needs a CVoxelMeshDescription_Light, not a CVoxelMeshDescription"));
    EXPECT_TRUE(log.contains("a sign needs a model"));
}

// ---- doors on a map

struct VoxelDoorTest : ::testing::Test {
    // Makes a door class, registers it and puts one entity on the map. Returns null if the class
    // or the entity could not be made, so callers have to assert on the result.
    EntityInstance* placeDoor(int mode, const char* name, const CQelString& sound)
    {
        qel_refptr<CVoxelMeshDescription> d = describe(mode, name);
        // The cast is unchecked and relies on describe() making a door description for the door
        // modes. Other modes must not be passed in.
        auto* door = static_cast<CVoxelMeshDescription_Door*>(d.get());
        door->setDoor_Sound(sound);
        // The open position lies 3 along z from the closed one. The sliding door test uses the
        // same offset to report the arrival, so the two have to be changed together.
        door->setDoor_End(CVector3(0, 0, 3));
        GameEntity* cls = world.server->createVoxelMeshEntity(d.get());
        // EXPECT instead of ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a pointer. The check that follows does the early return.
        EXPECT_NE(cls, nullptr);
        if (!cls)
            return nullptr;
        cls->compile();
        // The factory must know the class before place() asks for it. It is registered under the
        // class's entity name but placed by the description's name, so this works only while the
        // two are equal.
        world.server->getEntityFactory()->addEntityClass(cls->getEntityName(), cls->getEntityName(), cls);
        EntityInstance* entity = world.place(d->getName().c_str(), {});
        if (entity)
            entity->init();
        return entity;
    }
    // Fires the use event of the door's rules directly, without a player or a ray. The door's
    // class must have first-person rules, since the cast result is used at once.
    void use(EntityInstance* door)
    {
        dynamic_cast<FirstPersonGameRules*>(gameClassOf(door)->getGameRules())->getUseEventSource()->sendEvents(door);
    }
    // Declared before the world, so it is constructed first and destroyed last and covers the
    // world's start and shutdown as well.
    testsupport::QuietLog quiet;
    gametest::MapWorld world;
};

TEST_F(VoxelDoorTest, ASlidingDoorOpensOnUseAndReturnsTenSecondsAfterArriving)
{
    EntityInstance* door = placeDoor(Mode::vmmSlidingDoor, "SlideDoor", CQelString());
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(modulNamed<EntityModul>(gameClassOf(door), "audiotrigger2"), nullptr) << "no sound, no emitter";
    EXPECT_EQ(world.movementState(door), SolidMovementModul::atSource);
    use(door);
    EXPECT_EQ(world.movementState(door), SolidMovementModul::movingToDest);
    use(door); // moving: the checker lets nothing through
    EXPECT_EQ(world.movementState(door), SolidMovementModul::movingToDest);
    // The arrival is reported by hand at the start position plus the offset of the door's end. No
    // time passes for the journey, so the ten seconds count from here.
    world.arriveAt(door, world.netOf(door)->position + CVector3(0, 0, 3));
    ASSERT_EQ(world.movementState(door), SolidMovementModul::atDest);
    // The two ticks add up to the ten seconds: after 9.5 the door must still be open, and the last
    // 0.5 sends it back. One tick of 10 would not show that it waits.
    world.tick(9.5);
    EXPECT_EQ(world.movementState(door), SolidMovementModul::atDest);
    world.tick(0.5);
    EXPECT_EQ(world.movementState(door), SolidMovementModul::movingToSource);
}

TEST_F(VoxelDoorTest, ADoorWithASoundTogglesThroughItsUseChain)
{
    EntityInstance* door = placeDoor(Mode::vmmDoor, "SwingingDoor", u"sound/objects/doormove.wav");
    ASSERT_NE(door, nullptr);
    GameEntity* cls = gameClassOf(door);
    // With a sound the class gets the emitter that the silent sliding door lacks, and using the
    // door must still reach the control.
    ASSERT_NE(modulNamed<EntityModul>(cls, "audiotrigger2"), nullptr);
    auto* control = modulNamed<DoorControl>(cls, "control");
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->getState(door), DoorControl::closed);
    use(door);
    EXPECT_EQ(control->getState(door), DoorControl::opening);
    // A second use while the door is opening turns it round, unlike the sliding door, which
    // ignores a use while it moves.
    use(door);
    EXPECT_EQ(control->getState(door), DoorControl::closing);
}

// ---- marker classes

// A server whose icon atlas a test may replace.
struct AtlasServer : Server {
    using Server::Server;
    using ServerCore::setIconAtlas;
};

// Shared by the tests with and without icons. With fallback set it also checks that each map icon
// is the whole substitute picture.
void checkMarkerClasses(const std::vector<NetMarkerClassDescription>& made, bool fallback)
{
    ASSERT_EQ(made.size(), 5u);
    // The order counts: index 2 is read as the chest and index 4 as the target further down.
    const char* names[] = {"constructionset", "campfire", "chest", "bed", "playertargetmarker"};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(text(made[i].Name), names[i]);
        // Only the target marker shows in the view, and its map icon is twice as large as those of
        // the placed objects.
        EXPECT_EQ(made[i].ShowInView, i == 4);
        EXPECT_EQ(made[i].MapIconScale, i == 4 ? 0.5f : 0.25f);
        EXPECT_TRUE(made[i].ShowOnMap);
        EXPECT_TRUE(made[i].UseClassDescription);
        EXPECT_FALSE(made[i].Reserved);
        EXPECT_FALSE(made[i].MapIconFile.isEmpty());
        if (fallback) {
            EXPECT_EQ(text(made[i].MapIconFile), "hud/ozeitems1.png");
            EXPECT_EQ(made[i].MapIconRect[0], 0.0f);
            EXPECT_EQ(made[i].MapIconRect[1], 0.0f);
            EXPECT_EQ(made[i].MapIconRect[2], 64.0f);
            EXPECT_EQ(made[i].MapIconRect[3], 64.0f);
        }
    }
    EXPECT_EQ(text(made[2].Description), "Chest");
    const NetMarkerClassDescription& target = made[4];
    EXPECT_EQ(text(target.Description), "Your current goal!");
    EXPECT_EQ(target.ViewDistance, 1e10f);
    EXPECT_TRUE(target.ShowDistance);
    EXPECT_TRUE(target.Pulse);
    EXPECT_FALSE(target.Clickable);
    EXPECT_EQ(target.ViewIconScale, 0.5f);
    EXPECT_FALSE(target.PulseIconFile.isEmpty());
}

TEST_F(VoxelMeshEntityTest, TheMarkerClassesTakeTheirIconsFromTheAtlas)
{
    // Anything recorded while the fixture was set up would spoil the count of exactly five, so the
    // list starts empty before the descriptions are made again.
    net->markerClasses.clear();
    testsupport::LogCapture log;
    content()->createSpecialDescriptions();
    checkMarkerClasses(net->markerClasses, false);
    EXPECT_FALSE(log.contains("Icon not found: Chest"));
    EXPECT_FALSE(log.contains("Icon not found: EmitIcon"));
}

TEST(MarkerClassesTest, WithoutTheIconsTheMarkersTakeTheAtlasPictureAndSaySo)
{
    testsupport::QuietLog quiet;
    // Created outside the inner block, so it outlives the server that uses it and still holds the
    // recorded marker classes.
    qel_refptr<entitytest::RecordingNetSystem> net(new entitytest::RecordingNetSystem());
    {
        AtlasServer server(net.get(), nullptr, Server::Content::none);
        // A fresh controller with nothing loaded into it, so the icon lookups fail and the
        // fallback is used.
        server.setIconAtlas(new CXMLBitmapController());
        testsupport::LogCapture log;
        server.createSpecialDescriptions();
        checkMarkerClasses(net->markerClasses, true);
        EXPECT_TRUE(log.contains("Icon not found: Chest"));
        EXPECT_TRUE(log.contains("Icon not found: EmitIcon"));
        // Six misses for five markers, because the target has a pulse icon besides its map icon.
        EXPECT_EQ(log.countStartingWith("Icon not found: "), 6);
        EXPECT_EQ(net->markerClasses[4].PulseIconRect[2], 64.0f);
    }
}

} // namespace
