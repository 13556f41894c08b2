// Server::createPlayerClass: the player's class, module by module. The
// order of creation is the order of the class's module list (and of every
// player's instance data), so the steps below keep it: the figure, the view
// switch, the movement with "bobbingvar", its three Aikido readers and
// "sendermodul"; the key module with its walking and looking keys; the use
// activator, "usemodifier" and "enemyactivator"; the inventory, the nine
// modifiers, "useitemactionmanager" and the use-item module; the
// abilities; the rules; the two body lights; the remote events; the
// regeneration reader; the menu control with the sense and audio
// receivers; the HUD (the always-visible part with the pen values, then
// the menu forms, then the status bar with the quick slots); the HUD
// manager and "inventoryentitycontroller".
#include "player/PlayerClassBuilder.h"

#include <string>
#include <utility>
#include <vector>

#include "action/ActionManager.h"
#include "audio/AudioPlayerReceiver.h"
#include "effect/EffectSenderModul.h"
#include "effect/LightEvents.h"
#include "effect/LightModul.h"
#include "entity/GameEntity.h"
#include "hud/BaseHUDEvents.h"
#include "hud/HUDControls.h"
#include "hud/HUDEffectEvents.h"
#include "hud/HUDEffectOverlay.h"
#include "hud/HUDForm.h"
#include "hud/HUDInventory.h"
#include "hud/HUDInventoryEvents.h"
#include "hud/HUDInventoryGrid.h"
#include "hud/HUDInventoryList.h"
#include "hud/HUDLabels.h"
#include "hud/HUDLandscape.h"
#include "hud/HUDLayout.h"
#include "hud/HUDManager.h"
#include "hud/HUDMaterialSelector.h"
#include "hud/HUDOneEffect.h"
#include "hud/HUDPanel.h"
#include "hud/HUDPropertyWindow.h"
#include "hud/HUDPropertyWindowEvents.h"
#include "hud/HUDSlot.h"
#include "hud/HUDViewers.h"
#include "inventory/ComplexInventoryModul.h"
#include "inventory/InventoryEntityController.h"
#include "item/HelpEvents.h"
#include "item/HelpModul.h"
#include "key/KeyToEventModul.h"
#include "logic/EntityModifiers.h"
#include "logic/LogicEvents.h"
#include "logic/PermanentLineAktivatorModul.h"
#include "logic/TriggerActivator.h"
#include "mapclass/MapWiring.h"
#include "model/ModelModulEvents.h"
#include "model/SkeletModelModul.h"
#include "monster/MonsterWiring.h"
#include "movement/MovementEvents.h"
#include "movement/WalkMovement.h"
#include "player/BobbingEngineAccess.h"
#include "position/PositionModuls.h"
#include "property/BoolInstanceProperty.h"
#include "property/PropertyEvents.h"
#include "property/PublicProperties.h"
#include "remote/RemoteEventReceiver.h"
#include "rules/AbilityChecks.h"
#include "rules/CommandModulEvents.h"
#include "rules/FirstPersonGameRules.h"
#include "rules/GameAbilities.h"
#include "rules/PlayerCommandMenuControl.h"
#include "sense/SenseReceiverModul.h"
#include "server/Server.h"
#include "terminal/CommandTerminalModul.h"
#include "terminal/PropertyWindowModul.h"
#include "text/StringCreator.h"
#include "text/TextConvert.h"
#include "text/Translation.h"
#include "useitem/UseItemEvents.h"
#include "useitem/UseItemModul.h"

namespace QelGame {

using namespace mapwiring;
using monsterwiring::bindParam;

namespace {

// The pen value modules: name, the value (their public property id) and
// the block type whose pen it is; the first one is no block's pen.
struct PenValue {
    const char16_t* name;
    int value;
    int blockType;
};
// Marks a pen without a block. In hudAndEffects() such a row gets the default 2 where the others
// get 0, and it adds nothing to m_penLinks.
constexpr int kNoBlock = -1;
// The row order is the order in which the property modules are created, and it is not numeric: the
// glass row with value 14 stands between 6 and 7. Sorting the table would therefore change the
// class's module list. Each value appears once, since it becomes the property's id.
constexpr PenValue kPenValues[] = {
    {u"publicpropozepen", 2, kNoBlock},   {u"publicpropconcrete", 3, 18},    {u"publicpropfloor", 4, 50},
    {u"publicpropbrick", 5, 17},          {u"publicpropplanks", 6, 46},      {u"publicpropglass", 14, 210},
    {u"publicpropmetalfloor", 7, 49},     {u"publicpropgranite", 8, 207},    {u"publicpropbrickround", 9, 47},
    {u"publicpropbrickstone", 10, 48},    {u"publicpropcobblestone", 11, 16}, {u"publicpropclay", 12, 15},
    {u"publicpropclaywall", 13, 20},
};

// The default item classes of the first three quick slots.
constexpr const char16_t* kQuickSlotDefaults[] = {u"Item_PickaxeOld", u"Item_ShovelOld", u"Item_AxeOld"};

// Holds the state of one build. The private steps leave raw pointers in the members for later
// steps: m_keys comes from walkingKeys(), m_inventory and m_useItem from inventoryAndModifiers(),
// m_rules from rules(), m_menus from senses(), m_hudManager from hudAndEffects(). Moving a step
// ahead of the one that fills its members would make it work with null. The modules belong to the
// class under construction and not to the builder.
class PlayerClassBuilder {
public:
    PlayerClassBuilder(Server* server, const PlayerBuildStepHook& hook) : m_server(server), m_hook(hook) {}

    GameEntity* build();

private:
    // Called before a step's work begins, so when something throws, the last number reported names
    // the step it happened in. An empty hook is skipped.
    void step(int number)
    {
        if (m_hook)
            m_hook(number);
    }
    // For module, file and ability names, which must stay the same in every language because other
    // code refers to them by this text.
    CQelString text(const char16_t* plain) const { return CQelString(plain, false); }
    // What a player reads passes the language system once, here.
    CQelString translated(const char16_t* plain) const
    {
        return CLanguageSystem::getInstance()->translate(CQelString(plain, false));
    }
    FixedModul<CQelString>* constantText(const CQelString& value) { return fixed(m_cls, value); }

    // One constant vector module for each distinct vector of the bindings.
    FixedModul<CVector3>* vector(const CVector3& v)
    {
        // The components are compared exactly, which is enough here because the vectors are typed
        // constants or their negations. Negating (4, 0, 0) gives -0.0 in y and z, and that
        // compares equal to 0.0, so the release of STRAFERIGHT finds the module of STRAFELEFT's
        // press. The eight movement keys make sixteen bindings but need just eight modules.
        for (const auto& [value, modul] : m_vectors)
            if (value.x == v.x && value.y == v.y && value.z == v.z)
                return modul;
        // The module is shared by later callers with the same vector, so changing its value for
        // one binding would change the others too.
        FixedModul<CVector3>* modul = fixed(m_cls, v);
        m_vectors.emplace_back(v, modul);
        return modul;
    }
    // The same sharing for whole numbers. The value 1, for instance, serves as an activator index,
    // as a use-item command and as a transfer amount, all through one module.
    FixedModul<int>* integer(int value)
    {
        for (const auto& [known, modul] : m_integers)
            if (known == value)
                return modul;
        FixedModul<int>* modul = fixed(m_cls, value);
        m_integers.emplace_back(value, modul);
        return modul;
    }

    // The key's reaction, made on first use: presses and releases of one
    // key share it.
    KeyReaction* reaction(uint64_t key)
    {
        // m_keys has to exist by now, so no key can be bound before walkingKeys() has created it.
        KeyReaction* found = m_keys->getKeyReaction(key);
        return found ? found : m_keys->addKeyReaction(key);
    }
    template <class E>
    void onPress(uint64_t key, EntityModul* target)
    {
        connect<E>(reaction(key)->getPressSource(), target);
    }
    template <class E>
    void onRelease(uint64_t key, EntityModul* target)
    {
        connect<E>(reaction(key)->getReleaseSource(), target);
    }
    // The pressed and released halves of a movement key.
    template <class E>
    void movementKey(uint64_t key, const CVector3& pressed)
    {
        // The release sends the exact negation of the press, so the two sum to zero: FORWARD sends
        // (0, 0, 4) when pressed and (0, 0, -4) when released. The scheme depends on both halves
        // being bound; a press without its release would leave its share behind.
        KeyReaction* keys = reaction(key);
        bindParam(connect<E>(keys->getPressSource(), m_movement), 0, vector(pressed));
        bindParam(connect<E>(keys->getReleaseSource(), m_movement), 0,
                  vector(CVector3(-pressed.x, -pressed.y, -pressed.z)));
    }
    void useItemCommand(EventSource* source, int command, bool up)
    {
        // The flag picks the event type while the command number stays the same, so PFIRE sends
        // command 0 when pressed and upcommand 0 when released. Both creators take the number as
        // parameter 0.
        EventCreator* creator = up ? connect<Event_UseItemModul_upcommand>(source, m_useItem)
                                   : connect<Event_UseItemModul_command>(source, m_useItem);
        bindParam(creator, 0, integer(command));
    }

    template <class H, class... A>
    H* hud(BaseHUD* parent, const char16_t* name, A... args)
    {
        // The parent goes into the constructor, so it has to exist before its children. That is
        // why the forms below are built from the outside in, starting at m_hudManager.
        auto* item = new H(m_cls, parent, args...);
        item->setName(text(name));
        return item;
    }
    HUDBorderLayoutInfo* borderInfo(int position, float shiftX, float shiftY, float sizeX, float sizeY)
    {
        return new HUDBorderLayoutInfo(position, shiftX, shiftY, sizeX, sizeY);
    }
    HUDForm* menuForm(const char16_t* name, IValue<bool>* visible);
    HUDButton* button(BaseHUD* parent, const char16_t* name, IValue<CQelString>* caption, float left, float top,
                      float width, float height);
    StringCreator* transferText(const char16_t* name, const char16_t* prefix, IValue<CQelString>* number);
    void colourTimes(HUDOneEffect* effect, float sustain, float release);

    void modelAndMovement();        // steps 2 to 6
    void walkingKeys();             // step 7
    void useKeys();                 // step 8
    void inventoryAndModifiers();   // step 9
    void useItemModul();            // step 10
    void abilities();               // step 11
    void rules();                   // step 12
    void lightsAndRemoteEvents();   // step 13
    void senses();                  // steps 14 and 15
    void hudAndEffects();           // step 16
    void menuForms();               // step 17
    void statusBar();               // step 18

    Server* m_server;
    // A reference and not a copy: the hook has to outlive the builder. In buildPlayerClass() it
    // does, because the builder is a temporary that is gone before the function returns.
    const PlayerBuildStepHook& m_hook;
    GameEntity* m_cls = nullptr;

    // The stores behind vector() and integer(). They last as long as the builder, so modules are
    // shared within one player class and not between two builds.
    std::vector<std::pair<CVector3, FixedModul<CVector3>*>> m_vectors;
    std::vector<std::pair<int, FixedModul<int>*>> m_integers;

    SkeletModelModul* m_model = nullptr;
    BoolInstanceProperty* m_viewMode = nullptr;
    PlayerMovement* m_movement = nullptr;
    KeyToEventModul* m_keys = nullptr;
    PermanentLineAktivatorModul* m_activator = nullptr;
    UseModifier* m_useModifier = nullptr;
    ComplexInventoryModul* m_inventory = nullptr;
    UseItemModul* m_useItem = nullptr;
    SpecialInventoryMode* m_inventoryMode = nullptr;
    TradeModifier* m_trade = nullptr;
    CommandModifier* m_command = nullptr;
    PropertyModifier* m_property = nullptr;
    GameAbilities* m_abilities = nullptr;
    LevelGameAbility* m_regeneration = nullptr;
    IntGameAbility* m_level = nullptr;
    FirstPersonGameRules* m_rules = nullptr;
    PlayerCommandMenuControl* m_menus = nullptr;
    HUDManager* m_hudManager = nullptr;
    HUDEffectOverlay* m_effects = nullptr;

    // The server writes, made once the class is whole.
    int m_primarySlot = -1;
    int m_shapeSlot = -1;
    // Pairs of block type and property id, gathered from the twelve rows of kPenValues that name a
    // block.
    std::vector<std::pair<int, int>> m_penLinks;
};

// The steps run inside a try block so that a failure in any of them does not leave a half-built
// class listed with the server. The slot indices and pen links are written after the block,
// because the handler would not take them back.
GameEntity* PlayerClassBuilder::build()
{
    step(1);
    // Created outside the try block, as the handler needs a complete object in m_cls. If this
    // constructor throws, the language frees the memory and there is no class to drop.
    m_cls = new GameEntity(m_server, CQelString(), m_server->getClassGroup(Server::groupPlayer));
    try {
        m_cls->setEntityName(text(u"Player"));
        modelAndMovement();
        step(7);
        walkingKeys();
        step(8);
        useKeys();
        step(9);
        inventoryAndModifiers();
        step(10);
        useItemModul();
        step(11);
        abilities();
        step(12);
        rules();
        step(13);
        lightsAndRemoteEvents();
        // Reports steps 14 and 15 itself, just as modelAndMovement() reports 2 to 6, so no step()
        // call stands in front of it.
        senses();
        step(16);
        hudAndEffects();
        step(17);
        menuForms();
        step(18);
        statusBar();

        step(19);
        // The manager is handed over once hudAndEffects(), menuForms() and statusBar() have hung
        // their forms on it.
        m_cls->setHUDManager(m_hudManager);
        auto* controller = add<InventoryEntityController>(m_cls, u"inventoryentitycontroller");
        controller->setDropBackPack(true);
        controller->inventory = m_inventory;
    } catch (...) {
        // The class owns every module made so far: they go with it, once
        // the server no longer lists it.
        qel_refptr<GameEntity> drop(m_cls);
        // The local reference keeps the class alive during this call and lets go of it when the
        // rethrow leaves the handler. Dropping it first would leave the server listing a class
        // that may already be destroyed.
        m_server->untrackEntityClass(m_cls);
        throw;
    }
    m_server->setItemSlotIndices(m_primarySlot, m_shapeSlot);
    // The brick row, for example, links block type 17 to property id 5.
    for (const auto& [blockType, value] : m_penLinks)
        m_server->addIntLink(blockType, value);
    return m_cls;
}

void PlayerClassBuilder::modelAndMovement()
{
    step(2);
    m_model = new SkeletModelModul(m_cls);
    m_model->setSkelet(text(playerSkeletFile));
    m_model->setSkin(text(playerSkinFile), TMeshDescription{bmMonster, -1, -1.0f});
    // A box centred on the origin, 0.8125 wide and deep and 1.6875 high.
    m_model->setBounds(CBox(-0.40625f, -0.84375f, -0.40625f, 0.40625f, 0.84375f, 0.40625f));
    m_cls->setModel(m_model);

    step(3);
    m_viewMode = add<BoolInstanceProperty>(m_cls, u"firstpersonviewmode");
    m_model->setFirstPersonView(m_viewMode);
    m_viewMode->setDefaultValue(true);
    // Both directions of the switch lead to the same event, so the model is refreshed whichever
    // way the view changes. With one of the two missing, the model would not hear of that change.
    connect<Event_SkeletModelModul_updateViewMode>(m_viewMode->getTrueSource(), m_model);
    connect<Event_SkeletModelModul_updateViewMode>(m_viewMode->getFalseSource(), m_model);

    step(4);
    m_movement = new PlayerMovement(m_cls);
    m_cls->setMovement(m_movement);
    m_movement->setBobbing(add<BobbingEngineAccess>(m_cls, u"bobbingvar"));
    m_movement->setAllowCrouch(true);

    step(5);
    auto* jump = add<AbilitiyToFloatModul>(m_cls, u"player_jumpstrength");
    // The ability does not exist yet; abilities() makes it in step 11. Just its name is given
    // here, so this text and the one there have to stay identical. The same holds for the two fall
    // damage readers.
    jump->setAbilityName(text(u"gameabilities_Aikido"));
    for (float value : {1.75f, 2.0f, 2.25f, 2.5f})
        jump->addValue(value);
    m_movement->setJumpHeight(jump);
    auto* begin = add<AbilitiyToFloatModul>(m_cls, u"player_beginfalldamage");
    begin->setAbilityName(text(u"gameabilities_Aikido"));
    auto* dead = add<AbilitiyToFloatModul>(m_cls, u"player_deadfalldamage");
    dead->setAbilityName(text(u"gameabilities_Aikido"));
    // One loop feeds both readers so that their entries stay paired by position: the first entry
    // is 15 to begin and 45 for death, the last 45 and 100. In every pair the beginning lies below
    // the deadly value.
    for (const auto& [b, d] : {std::pair{15.0f, 45.0f}, {20.0f, 55.0f}, {30.0f, 75.0f}, {45.0f, 100.0f}}) {
        begin->addValue(b);
        dead->addValue(d);
    }
    m_movement->setBeginFallDamage(begin);
    m_movement->setDeadFallDamage(dead);

    step(6);
    auto* sender = add<EffectSenderModul>(m_cls, u"sendermodul");
    // The footsteps go out through it.
    m_movement->setStep(sender);
    sender->setEffectName(text(u"monsterstep"));
}

// Creates the key module that useKeys(), useItemModul(), menuForms() and statusBar() also bind
// their keys to, and wires looking, walking, crouching and jumping to the movement made in step 4.
void PlayerClassBuilder::walkingKeys()
{
    m_keys = new KeyToEventModul(m_cls);
    // Mouse motion: its second value is the look's first parameter.
    KeyToEventModul::MouseSource* mouse = m_keys->getMouseSource();
    EventCreator* look = connect<Event_MovementModul_addLook>(mouse, m_movement);
    // The crossing agrees with the keys below: UP and DOWN act on the first component, LEFT and
    // RIGHT on the second. So vertical mouse motion belongs in the first parameter and horizontal
    // motion in the second.
    look->setParamSource(0, mouse->getParamSourceAccess(1).get());
    look->setParamSource(1, mouse->getParamSourceAccess(0).get());

    // Bound to the press alone. A swap on the release as well would undo the change as soon as the
    // key is let go.
    onPress<Event_BoolInstanceProperty_swap>(NetKey::SWAPVIEW, m_viewMode);
    movementKey<Event_MovementModul_addLookMovement>(NetKey::FORWARD, CVector3(0, 0, 4));
    movementKey<Event_MovementModul_addLookMovement>(NetKey::BACKWARD, CVector3(0, 0, -4));
    movementKey<Event_MovementModul_addLookMovement>(NetKey::STRAFERIGHT, CVector3(4, 0, 0));
    movementKey<Event_MovementModul_addLookMovement>(NetKey::STRAFELEFT, CVector3(-4, 0, 0));
    // These four use the speed event with 120 in place of 4, but the same cancelling scheme: LEFT
    // sends (0, -120, 0) on the press and (0, 120, 0) on the release, which is also what pressing
    // RIGHT sends.
    movementKey<Event_MovementModul_addLookSpeed>(NetKey::LEFT, CVector3(0, -120, 0));
    movementKey<Event_MovementModul_addLookSpeed>(NetKey::RIGHT, CVector3(0, 120, 0));
    movementKey<Event_MovementModul_addLookSpeed>(NetKey::UP, CVector3(-120, 0, 0));
    movementKey<Event_MovementModul_addLookSpeed>(NetKey::DOWN, CVector3(120, 0, 0));
    // Crouching is a state with a start and an end, so it needs both halves of the key. It also
    // relies on setAllowCrouch(true) from step 4.
    onPress<Event_MovementModul_beginCrouch>(NetKey::DUCK, m_movement);
    onRelease<Event_MovementModul_endCrouch>(NetKey::DUCK, m_movement);
    // A held jump goes through at most every 0.2 seconds.
    reaction(NetKey::JUMP)
        ->getHeldSource()
        ->addEventToModul(m_movement, new Event_MovementModul_dojumpCreator(), 0, 0.2);
    m_cls->setKeyModul(m_keys);
}

void PlayerClassBuilder::useKeys()
{
    // USEITEM sends the plain activation, while the other two keys send an index, 1 or 2. The
    // activator has no targets yet; inventoryAndModifiers() adds them once the modifiers exist.
    m_activator = add<PermanentLineAktivatorModul>(m_cls, u"useactivator");
    onPress<Event_AktuatorModul_activate>(NetKey::USEITEM, m_activator);
    bindParam(connect<Event_AktuatorModul_activateIndex>(reaction(NetKey::USEITEM1)->getPressSource(),
                                                         m_activator),
              0, integer(1));
    bindParam(connect<Event_AktuatorModul_activateIndex>(reaction(NetKey::USEITEM2)->getPressSource(),
                                                         m_activator),
              0, integer(2));
    // Created before the other modifiers but added as a target after them, so its place in the
    // module list and its rank for a use differ.
    m_useModifier = add<UseModifier>(m_cls, u"usemodifier");
    auto* enemy = add<EnemyActivator>(m_cls, u"enemyactivator");
    enemy->setTriggerClass(m_server->getHumanTriggerClass());
    enemy->setSwitchOnCondition(fixed(m_cls, true));
}

// Makes the inventory, the use-item module and the modifiers, and then gives the activator its
// targets. It also completes wiring that earlier steps had to leave open, because the key module
// and the activator are older than the inventory.
void PlayerClassBuilder::inventoryAndModifiers()
{
    m_inventory = new ComplexInventoryModul(m_cls);
    m_inventory->setMaxWeightSource(fixed(m_cls, 2000.0f));
    // The key module takes the inventory's overweight state as its block source, measured against
    // the constant limit of 2000 set above. This could not be wired in walkingKeys(), where no
    // inventory existed.
    m_keys->setKeyBlockSource(m_inventory->getOverMaxWeightSource());
    m_cls->setInventory(m_inventory);

    m_useItem = new UseItemModul(m_cls);
    // The returned indices stay in the builder until build() passes them to the server after the
    // last step.
    m_primarySlot = m_useItem->addItemSlot(text(u"PRIMARYSLOT"));
    m_shapeSlot = m_useItem->addItemSlot(text(u"SHAPESLOT"));
    m_useItem->setInventoryModul(m_inventory);
    m_useItem->setAutoUseOnPickUp(true);

    auto* pickUp = add<PickUpModifier>(m_cls, u"pickupmodifier");
    pickUp->setUseItemModul(m_useItem);
    auto* gravity = add<GravityModifier>(m_cls, u"gravitymodifier");
    gravity->setStrength(fixed(m_cls, 100.0f));
    auto* transform = add<TransformModul>(m_cls, u"gravitytransform");
    // The hold point is a fixed offset of 1.3 along z, the axis the FORWARD key moves on, sent
    // through a transform that follows the view. The gravity modifier reads the transform's
    // output, so the point turns with the player's look.
    transform->setInput(fixed(m_cls, CVector3(0, 0, 1.3f)));
    transform->setMode(TransformModul::viewFollowing);
    gravity->setHoldPoint(transform->getOutput());
    auto* special = add<SpecialMovementModifier>(m_cls, u"specialmovement");
    auto* push = add<PushModifier>(m_cls, u"pushmodifier");
    m_inventoryMode = add<SpecialInventoryMode>(m_cls, u"specialinventorymode");
    m_trade = add<TradeModifier>(m_cls, u"trademodifier");
    m_command = add<CommandModifier>(m_cls, u"commandmodifier");
    m_property = add<PropertyModifier>(m_cls, u"propertymodifier");

    // The first modifier that accepts a use takes it; the second and third
    // use keys skip one or two.
    m_activator->setStopAtFirst(true);
    // The order here is the order of precedence and is separate from the order of creation: push
    // comes third although it was made after special. Moving a row changes which modifier wins
    // where several would accept the same object. The label is translated once, when the target is
    // added.
    const std::pair<IModifier*, const char16_t*> targets[] = {
        {pickUp, u"PickUp"},         {gravity, u"Drag"},          {push, u"Push"},
        {special, u"Use"},           {m_inventoryMode, u"Use"},   {m_trade, u"Open"},
        {m_command, u"Use"},         {m_property, u"Edit"},       {m_useModifier, u"Use"},
    };
    for (const auto& [target, label] : targets)
        m_activator->addTarget(target, translated(label));
}

void PlayerClassBuilder::useItemModul()
{
    // Commands 0 and 1 are bound to press and release. Commands 2, 3 and 4 are bound to the press
    // alone, so no upcommand goes out for them from here.
    useItemCommand(reaction(NetKey::PFIRE)->getPressSource(), 0, false);
    useItemCommand(reaction(NetKey::SFIRE)->getPressSource(), 1, false);
    useItemCommand(reaction(NetKey::PFIRE)->getReleaseSource(), 0, true);
    useItemCommand(reaction(NetKey::SFIRE)->getReleaseSource(), 1, true);
    useItemCommand(reaction(NetKey::RELOAD)->getPressSource(), 2, false);
    useItemCommand(reaction(NetKey::PREVWEAPON)->getPressSource(), 3, false);
    useItemCommand(reaction(NetKey::NEXTWEAPON)->getPressSource(), 4, false);
    auto* actions = add<ActionManager>(m_cls, u"useitemactionmanager");
    m_useItem->setActionManager(actions);
    // The module was constructed in step 9, but the class receives it only now, after its slots,
    // inventory and action manager are set.
    m_cls->setUseItemModul(m_useItem);
}

// Builds the ability tree: three groups registered with m_abilities, and the abilities registered
// with their group. Other modules find abilities by name, such as the Aikido readers, the
// regeneration reader and the check for the material selector, so renaming one here means renaming
// it there too.
void PlayerClassBuilder::abilities()
{
    m_abilities = add<GameAbilities>(m_cls, u"gameabilities");
    auto group = [this](const char16_t* name) {
        auto* g = new GameAbilityGroup(m_cls);
        g->setName(text(name));
        m_abilities->registerModul(g);
        return g;
    };
    // The last argument is there for its type alone. Callers pass a null pointer cast to the
    // wanted class, from which the compiler deduces A; the pointer itself is never read. This
    // spares naming the template argument of a lambda's call operator explicitly.
    auto ability = [this]<class A>(GameAbilityGroup* parent, const char16_t* name, const char16_t* publicName,
                                   A* made) {
        (void)made;
        auto* a = new A(m_cls);
        a->setName(text(name));
        parent->registerModul(a);
        // A null public name leaves it unset, which the precision ability uses to set its own name
        // later.
        if (publicName)
            a->setPublicName(translated(publicName));
        return a;
    };
    // Takes a point number for each level name. Its sibling below gives 10 points to every name in
    // the list and, despite its name, does not check that there are four.
    auto levels = [this](LevelGameAbility* a, std::initializer_list<std::pair<const char16_t*, int>> names) {
        for (const auto& [name, points] : names)
            a->addStateNames(new LevelGameAbilityName(translated(name), points));
    };
    auto fourLevels = [&](LevelGameAbility* a, std::initializer_list<const char16_t*> names) {
        for (const char16_t* name : names)
            a->addStateNames(new LevelGameAbilityName(translated(name), 10));
    };

    GameAbilityGroup* character = group(u"gameabilitiesgroup_character");
    character->setViewMode(3);
    auto* name = ability(character, u"gameabilities_name", u"Name", static_cast<StringGameAbility*>(nullptr));
    name->setDefaultValue(translated(u"Tovak"));
    auto* health = ability(character, u"gameabilities_health", u"Health", static_cast<IntGameAbility*>(nullptr));
    health->setLearningPoints(0);
    health->setDefaultValue(100);
    // Kept in a member because hudAndEffects() ties the level-up picture to its change event.
    m_level = ability(character, u"gameabilities_level", u"Level", static_cast<IntGameAbility*>(nullptr));
    m_level->setLearningPoints(0);
    auto* exp = ability(character, u"gameabilities_exp", u"Exp", static_cast<IntGameAbility*>(nullptr));
    exp->setLearningPoints(0);
    // Set on the experience value and on no other ability in this tree.
    exp->setCheckForLevelUp(true);
    auto* points = ability(character, u"gameabilities_learningpoints", u"Learning Points",
                           static_cast<IntGameAbility*>(nullptr));
    points->setDefaultValue(0);
    points->setLearningPoints(0);
    points->setDisplayMessage(false);
    // Strength and agility get a default of 10 but no setLearningPoints() call, unlike the values
    // above them, so they keep whatever the ability class starts with.
    auto* strength = ability(character, u"gameabilities_strength", u"Strength", static_cast<IntGameAbility*>(nullptr));
    strength->setDefaultValue(10);
    auto* agility = ability(character, u"gameabilities_agility", u"Agility", static_cast<IntGameAbility*>(nullptr));
    agility->setDefaultValue(10);
    m_regeneration = ability(character, u"gameabilities_regeneration", u"Regeneration",
                             static_cast<LevelGameAbility*>(nullptr));
    // Five level names, a maximum of 5 below and five values in the reader made by senses(). The
    // three belong together, so adding a level means touching each of them.
    levels(m_regeneration, {{u"1 points per second", 10},
                            {u"2 points per second", 5},
                            {u"3 points per second", 8},
                            {u"4 points per second", 10},
                            {u"5 points per second", 12}});
    m_regeneration->setShowInPage(false);
    m_regeneration->setMaxValue(5);
    m_regeneration->setViewMode(2);

    GameAbilityGroup* body = group(u"gameabilitiesgroup_body");
    // The group is shown as "General", while its internal name says body. Code has to use the
    // internal one.
    body->setPublicName(translated(u"General"));
    body->setShowFalse(true);
    body->setViewMode(1);
    ability(body, u"gameabilities_FasterLearning", u"Faster Learning", static_cast<BoolGameAbility*>(nullptr));
    auto* aikido = ability(body, u"gameabilities_Aikido", u"Aikido", static_cast<LevelGameAbility*>(nullptr));
    // The four belts pair up in number with the four entries in each of the Aikido readers from
    // step 5, which set the jump height and the two fall damage limits.
    fourLevels(aikido, {u"White", u"Yellow", u"Orange", u"Green"});
    aikido->setMaxValue(4);
    aikido->setViewMode(2);

    GameAbilityGroup* building = group(u"gameabilitiesgroup_building");
    building->setPublicName(translated(u"Building"));
    building->setShowFalse(true);
    building->setViewMode(1);
    // Listed nowhere: its name comes after the hidden flag.
    auto* precision =
        ability(building, u"gameabilities_Building_Precision", nullptr, static_cast<LevelGameAbility*>(nullptr));
    precision->setShowInPage(false);
    precision->setPublicName(translated(u"Precision"));
    fourLevels(precision, {u"Novice", u"Intermediate", u"Expert", u"Master"});
    precision->setMaxValue(4);
    precision->setViewMode(1);
    auto* technology = ability(building, u"gameabilities_Building_Technology", u"Technology",
                               static_cast<LevelGameAbility*>(nullptr));
    fourLevels(technology, {u"Middleage", u"20th Century", u"21th Century", u"Singularity"});
    technology->setMaxValue(4);
    technology->setViewMode(1);
    auto* collection = ability(building, u"gameabilities_Building_Resource_Collection", u"Resource collection",
                               static_cast<LevelGameAbility*>(nullptr));
    fourLevels(collection, {u"Novice", u"Intermediate", u"Expert", u"Master"});
    collection->setMaxValue(4);
    collection->setViewMode(1);
    ability(building, u"gameabilities_Building_MasterOfMaterials", u"Master of Materials",
            static_cast<BoolGameAbility*>(nullptr));
}

// Has to follow abilities(), whose result it hands over, and to come before senses(),
// hudAndEffects() and statusBar(), which take events and values from m_rules.
void PlayerClassBuilder::rules()
{
    m_rules = new FirstPersonGameRules(m_cls);
    m_rules->setHurtAble(true);
    // This just turns regeneration on. Its strength follows in senses(), because the reader that
    // supplies it is created after the rules.
    m_rules->setRegeneration(true);
    m_rules->setAbilities(m_abilities);
    m_rules->setResurrectionTime(fixed(m_cls, 5.0f));
    m_rules->setResurrectionType(0); // rtResurrect
    m_cls->setGameRules(m_rules);
}

// Builds two lights that start switched off. Each has a bool property as its active source, and a
// pair of remote events sets that property and tells the light to update. The settings are
// constant modules, as the light takes sources and not plain values.
void PlayerClassBuilder::lightsAndRemoteEvents()
{
    auto* bodyActive = add<BoolInstanceProperty>(m_cls, u"bodylightmodul_active");
    bodyActive->setDefaultValue(false);
    auto* body = add<LightModul>(m_cls, u"bodylightmodul");
    body->setActiveSource(bodyActive);
    body->setPositionSource(fixed(m_cls, CVector3(0, 0, 0)));
    body->setAttenuationSource(fixed(m_cls, CVector3(0, 0, 0.08f)));
    body->setShadowSource(fixed(m_cls, false));
    body->setMaxDistanceSource(fixed(m_cls, 6.0f));

    auto* frontActive = add<BoolInstanceProperty>(m_cls, u"bodyfrontlightmodul_active");
    frontActive->setDefaultValue(false);
    auto* front = add<LightModul>(m_cls, u"bodyfrontlightmodul");
    front->setActiveSource(frontActive);
    front->setPositionSource(fixed(m_cls, CVector3(0, 0, 0)));
    front->setAttenuationSource(fixed(m_cls, CVector3(0, 0, 0.05f)));
    front->setShadowSource(fixed(m_cls, false));
    front->setMaxDistanceSource(fixed(m_cls, 16.0f));
    // The cone settings and the follow flag go to the front light alone. Its direction is +z, the
    // axis the FORWARD key moves on. The body light has the shorter reach, 6 against 16, and
    // leaves these settings at their defaults.
    front->setSpotDirectionSource(fixed(m_cls, CVector3(0, 0, 1)));
    front->setSpotCutoffSource(fixed(m_cls, 45.0f));
    front->setSpotExponentSource(fixed(m_cls, 16.0f));
    front->setFollowTransformSource(fixed(m_cls, true));

    auto* receiver = new RemoteEventReceiver(m_cls);
    m_cls->setRemoteReceiver(receiver);
    // Makes two connections from one remote event. The property is connected first and the light
    // second, so the update stands behind the change it has to pick up. As in abilities(), the
    // last argument is a null pointer that carries a type.
    auto lightEvent = [&]<class E>(const char16_t* name, BoolInstanceProperty* active, LightModul* light, E*) {
        EventSource* source = remoteEvent(receiver, name);
        connect<E>(source, active);
        connect<Event_LightModul_updateLight>(source, light);
    };
    lightEvent(u"enableBodyLight", bodyActive, body, static_cast<Event_BoolInstanceProperty_setTrue*>(nullptr));
    lightEvent(u"disableBodyLight", bodyActive, body, static_cast<Event_BoolInstanceProperty_setFalse*>(nullptr));
    lightEvent(u"enableBodyFrontLight", frontActive, front, static_cast<Event_BoolInstanceProperty_setTrue*>(nullptr));
    lightEvent(u"disableBodyFrontLight", frontActive, front,
               static_cast<Event_BoolInstanceProperty_setFalse*>(nullptr));
}

// Supplies what the rules and the menus still need. The regeneration reader can be attached now
// that m_rules exists, and the menu control must be ready before menuForms(), where each form
// takes its visibility from it.
void PlayerClassBuilder::senses()
{
    step(14);
    auto* regeneration = add<AbilitiyToFloatModul>(m_cls, u"regenerationreader");
    regeneration->setAbilityName(text(u"gameabilities_regeneration"));
    // From 0.2 to 1.0 in steps of 0.2, five entries for the five regeneration levels.
    for (float value : {0.2f, 0.4f, 0.6f, 0.8f, 1.0f})
        regeneration->addValue(value);
    m_rules->setRegenerationStrength(regeneration);

    step(15);
    m_menus = add<PlayerCommandMenuControl>(m_cls, u"playercommandmenucontrol");
    auto* senses = add<SenseReceiverModul>(m_cls, u"sensereceiver");
    auto* audio = add<AudioPlayerReceiver>(m_cls, u"audioplayer");
    // The audio receiver is made before this call because it is registered as the unit for the
    // server's audio trigger class.
    senses->registerUnit(m_server->getAudioTriggerClass(), audio);
}

// Not limited to colours: the texture and shake effects use it too. It sets the sustain and
// release times and leaves attack and decay as they are.
void PlayerClassBuilder::colourTimes(HUDOneEffect* effect, float sustain, float release)
{
    effect->setSustainTimeSource(fixed(m_cls, sustain));
    effect->setReleaseTimeSource(fixed(m_cls, release));
}

// Creates the HUD manager, so it has to run before menuForms() and statusBar(), which add their
// forms to the same one. It then builds the effects and ties them to the rules, and creates the
// pen properties along the way.
void PlayerClassBuilder::hudAndEffects()
{
    m_hudManager = new HUDManager(m_cls);
    auto* form = hud<HUDForm>(m_hudManager, u"form");
    form->setLayout(new HUDLayerLayout());
    form->setPlacement(3);
    form->setAnimatedLook(0);
    form->setFrameStyle(0);
    form->setFixedOrder(true);
    hud<HUDMarkerViewer>(form, u"markerviewer");

    m_effects = hud<HUDEffectOverlay>(form, u"effectoverlay");
    // The single effects are built first and grouped further down. e4 is a member of both
    // HURT_ABOVE_25 and DIE_NORMAL, so changing its times or amplitude shows in both groups.
    auto* e1 = new HUDColorEffect();
    colourTimes(e1, 0.1f, 0.1f);
    e1->setColorSource(fixed(m_cls, CVector4(1, 0.3f, 0.3f, 0.4f)));
    auto* e2 = new HUDTextureEffect();
    e2->setTextureName(text(u"hud/bloodscreen.png"));
    e2->setAlphaSource(fixed(m_cls, 1.0f));
    colourTimes(e2, 5.0f, 5.0f);
    e2->setTextureMode(1);
    auto* e3 = new HUDColorEffect();
    e3->setColorSource(fixed(m_cls, CVector4(1, 0.3f, 0.3f, 0.8f)));
    auto* e4 = new HUDShakeEffect();
    e4->setFrequencySource(fixed(m_cls, 20.0f));
    e4->setAmplitudeSource(fixed(m_cls, 0.05f));
    colourTimes(e4, 0.1f, 0.1f);
    auto* e5 = new HUDShakeEffect();
    e5->setFrequencySource(fixed(m_cls, 20.0f));
    e5->setAmplitudeSource(fixed(m_cls, 0.2f));
    colourTimes(e5, 1.0f, 0.1f);
    auto* e6 = new HUDColorEffect();
    // Shaped by attack and decay and not by sustain and release. The decay of 3600 is 1200 times
    // the attack of 3, so once the effect has reached its level of 1 it fades only very slowly.
    // The next effect works the same way with a faster attack of 0.5.
    e6->setAttackTimeSource(fixed(m_cls, 3.0f));
    e6->setSustainStartLevelSource(fixed(m_cls, 1.0f));
    e6->setDecayTimeSource(fixed(m_cls, 3600.0f));
    auto* e7 = new HUDDieEffect();
    e7->setAttackTimeSource(fixed(m_cls, 0.5f));
    e7->setSustainStartLevelSource(fixed(m_cls, 1.0f));
    e7->setDecayTimeSource(fixed(m_cls, 3600.0f));
    auto* e8 = new HUDTextureEffect();
    e8->setTextureName(text(u"hud/levelupimage.png"));
    e8->setAlphaSource(fixed(m_cls, 1.0f));
    colourTimes(e8, 5.0f, 5.0f);
    e8->setTextureMode(1);
    const std::pair<const char16_t*, std::vector<HUDOneEffect*>> groups[] = {
        {u"HURT_ABOVE_25", {e1, e4}},
        {u"HURT_BELOW_25", {e3, e2, e5}},
        {u"DIE_NORMAL", {e7, e6, e4}},
        {u"LEVEL_UP", {e8}},
    };
    for (const auto& [name, members] : groups) {
        // The group's name is the key by which activate() refers to it below, so the texts in both
        // places have to match exactly.
        HUDEffect* effect = m_effects->createEffect(text(name));
        for (HUDOneEffect* member : members)
            effect->addOneEffect(member);
    }
    // The rules pick the last made event of a kind that fits, so the wide
    // ranges come first.
    auto activate = [this](EventSource* source, const char16_t* group) {
        // The event takes its group name as a parameter source, so the text is wrapped in a
        // constant module first.
        bindParam(connect<Event_HUDEffectOverlay_activateEffect>(source, m_effects), 0, constantText(text(group)));
    };
    activate(m_rules->createGameEvent(FirstPersonGameRules::eventDied, 0, -1000.0f, 1000.0f, true)->getSource(),
             u"DIE_NORMAL");
    // The two hurt ranges meet at 0.25. A value of 0.1 falls into this one and leads to
    // HURT_BELOW_25, while 0.6 falls into the next and leads to HURT_ABOVE_25. If the boundary
    // itself counts for both, the later one is picked.
    activate(m_rules->createGameEvent(FirstPersonGameRules::eventHurt, 0, 0.0f, 0.25f, true)->getSource(),
             u"HURT_BELOW_25");
    activate(m_rules->createGameEvent(FirstPersonGameRules::eventHurt, 0, 0.25f, 1000.0f, true)->getSource(),
             u"HURT_ABOVE_25");
    // This comes from the level ability and not from the rules, so it hangs on the value's change
    // event, whatever caused the change.
    activate(m_level->getChangeEventSource(), u"LEVEL_UP");

    auto* list = hud<HUDInventoryList>(form, u"hudinventorylist");
    m_inventory->setHUDInventoryList(list);
    auto* help = add<HelpModul>(m_cls, u"helpcollecteditems");
    // The number tells the help modules apart: 2 here, 1 for the one shown when the inventory
    // opens.
    help->setHelpNumberSource(fixed(m_cls, 2));
    help->setTextSource(constantText(m_server->getHelpText(Server::helpCollectedItems)));
    connect<Event_HelpModul_show>(list->getEventSource(), help);
    list->setPosition(20, 20, 300, 420);

    auto* base = hud<HUDPanel>(form, u"basepanel");
    base->setLayout(new HUDBorderLayout());
    auto* weapons = hud<HUDPanel>(base, u"weaponpanel");
    weapons->setLayoutInfo(borderInfo(2, 0, 0, 64, 64));
    weapons->setHeight(100);
    weapons->setLayout(new HUDTextLayout(0, 0));
    auto* compass = hud<HUDCompassLabel>(weapons, u"compass");
    compass->setLeft(0);
    compass->setWidth(64);
    compass->setHeight(64);

    // Traced for the concrete row: a property named "publicpropconcrete" with id 3 and default 0,
    // plus the link from block type 18 to 3. The links are just collected here; build() sends them
    // to the server after the last step.
    for (const PenValue& pen : kPenValues) {
        auto* property = add<PublicWriteAbleIntProperty>(m_cls, pen.name);
        property->setPropertyID(pen.value);
        property->setDefault(pen.blockType == kNoBlock ? 2 : 0);
        if (pen.blockType != kNoBlock)
            m_penLinks.emplace_back(pen.blockType, pen.value);
    }

    auto* cross = hud<HUDSlot>(form, u"CROSS");
    cross->setLeft(300);
    cross->setHeight(64);
    cross->setWidth(256);
    auto* crossPanel = hud<HUDPanel>(form, u"crosspanel");
    crossPanel->setLayout(new HUDBorderLayout());
    auto* crossView = hud<HUDLabel>(crossPanel, u"crossview");
    crossView->setLayoutInfo(borderInfo(5, 0, 20, 100, 30));
    crossView->setPosition(80, 50, 60, 30);
    crossView->setPainter(4);
    // The label reads the activator's status source, so its text follows the activator without an
    // event of its own.
    crossView->setText(m_activator->getStatusStringSource());
}

// The settings shared by the four menu forms. Visibility comes in as a source from the menu
// control, so a form opens and closes through m_menus and not by a call on the form itself.
HUDForm* PlayerClassBuilder::menuForm(const char16_t* name, IValue<bool>* visible)
{
    auto* form = hud<HUDForm>(m_hudManager, name);
    form->setInteractive(true);
    form->setVisible(visible);
    form->setShowsPointer(true);
    form->setAnimatedLook(1);
    form->setFrameStyle(3);
    return form;
}

// Sets caption and place but no reaction. Callers connect the button's event source themselves,
// and without that a click does nothing.
HUDButton* PlayerClassBuilder::button(BaseHUD* parent, const char16_t* name, IValue<CQelString>* caption, float left,
                                      float top, float width, float height)
{
    auto* b = hud<HUDButton>(parent, name);
    b->setText(caption);
    b->setPosition(left, top, width, height);
    return b;
}

// The parts are joined in the order they are added: with the prefix "=> " and a source that reads
// 8, the caption is "=> 8". It stays a live source, so the number follows the selection.
StringCreator* PlayerClassBuilder::transferText(const char16_t* name, const char16_t* prefix,
                                                IValue<CQelString>* number)
{
    auto* creator = add<StringCreator>(m_cls, name);
    creator->addText(text(prefix));
    creator->addString(number);
    return creator;
}

// Builds the command, property, trade and inventory forms on one pattern: a modifier's event opens
// the form through m_menus, and a data module or inventory fills it. It needs the modifiers from
// step 9, the abilities from step 11 and the menu control from step 15.
void PlayerClassBuilder::menuForms()
{
    // The command form: a terminal's commands as a list.
    HUDForm* commandForm = menuForm(u"commandform", m_menus->getCommandMenuSource());
    commandForm->setLayout(new HUDBorderLayout());
    commandForm->setPlacement(12);
    commandForm->setWidth(700);
    commandForm->setHeight(156);
    commandForm->setText(constantText(translated(u"Select an option")));
    auto* foreignCommand = add<ForeignCommandTerminalModul>(m_cls, u"foreigncommand");
    m_command->setForeignCommandTerminal(foreignCommand);
    connect<Event_PlayerCommandMenuControl_openCommand>(m_command->getEventSource(), m_menus);
    // The list box does not read the foreign terminal directly. The relay stands between them: it
    // is given the terminal and offers the data model that the list shows.
    auto* relay = add<ListRelayTerminalModul>(m_cls, u"listrelay");
    relay->setTerminal(foreignCommand);
    auto* commandList = hud<HUDListBox>(commandForm, u"commandlist");
    commandList->setDataModel(relay->getListBoxDataModel());
    commandList->setLayoutInfo(borderInfo(4, 0, 0, 64, 64));
    commandList->setPosition(0, 0, 600, 150);
    // The list's own event closes the menus, so choosing a command also dismisses the form.
    connect<Event_PlayerCommandMenuControl_hideAll>(commandList->getEventSource(), m_menus);

    // The property form: an object's editable properties.
    HUDForm* propertyForm = menuForm(u"propertyform", m_menus->getPropertyMenuSource());
    propertyForm->setLayout(new HUDBorderLayout());
    propertyForm->setPlacement(2);
    propertyForm->setWidth(700);
    propertyForm->setHeight(306);
    propertyForm->setText(constantText(translated(u"Select an option")));
    auto* foreignProperty = add<ForeignPropertyWindowModul>(m_cls, u"foreignproperty");
    m_property->setForeignPropertyWindow(foreignProperty);
    connect<Event_PlayerCommandMenuControl_openProperty>(m_property->getEventSource(), m_menus);
    auto* container = hud<HUDPropertyWindow>(propertyForm, u"propertycontainer");
    container->setPropertyModul(foreignProperty);
    container->setLayoutInfo(borderInfo(4, 0, 0, 64, 64));
    container->setPosition(0, 0, 600, 240);
    // A second listener on the event that opens the form, so that the window's view is updated
    // whenever the property modifier fires.
    connect<Event_HUDPropertyWindow_updateView>(m_property->getEventSource(), container);
    // OK and Cancel both lead to the same closing event. Any difference between them lies in the
    // property module and not in this wiring.
    connect<Event_PlayerCommandMenuControl_hideAll>(foreignProperty->getOKSource(), m_menus);
    connect<Event_PlayerCommandMenuControl_hideAll>(foreignProperty->getCancelSource(), m_menus);

    // The trade form: two inventories and the transfer buttons between.
    HUDForm* tradeForm = menuForm(u"tradeform", m_menus->getTradeMenuSource());
    tradeForm->setPlacement(0);
    tradeForm->setText(constantText(translated(u"Trade")));
    tradeForm->setPosition(0, 0, 960, 626);
    tradeForm->setMargins(0, 0, 1, 1);
    connect<Event_PlayerCommandMenuControl_openTrade>(m_trade->getEventSource(), m_menus);
    auto* mine = hud<HUDInventory>(tradeForm, u"myinventory");
    mine->setInventoryModul(m_inventory);
    mine->setPosition(20, 20, 386, 540);
    mine->setMargins(0, 0, 0.5f, 1);
    auto* other = hud<HUDInventory>(tradeForm, u"otherinventory");
    // It starts out on the player's own inventory, like its neighbour. The trade modifier receives
    // this view below and can direct it to the foreign entity, and closing the trade sends the
    // reset event.
    other->setInventoryModul(m_inventory);
    other->setPosition(526, 20, 386, 540);
    other->setMargins(0.5f, 0, 1, 1);
    auto* myWeight = hud<HUDLabel>(tradeForm, u"hudmyweightlabel");
    myWeight->setPosition(20, 1, 386, 18);
    myWeight->setPainter(6);
    myWeight->setMargins(0, 0, 0.5f, 0);
    auto* myWeightText = add<StringCreator>(m_cls, u"hudmytooltype_label");
    myWeightText->addText(translated(u" Weight: "));
    myWeightText->addReadableFloat(mine->getWeightSource(), 1);
    myWeightText->addText(text(u"/"));
    myWeightText->addReadableFloat(mine->getMaxWeightExternSource(), 1);
    myWeight->setText(myWeightText);
    auto* otherWeight = hud<HUDLabel>(tradeForm, u"hudotherweightlabel");
    otherWeight->setPainter(6);
    otherWeight->setPosition(526, 1, 386, 18);
    otherWeight->setMargins(0.5f, 0, 1, 0);
    auto* otherWeightText = add<StringCreator>(m_cls, u"hudothertooltype_label");
    otherWeightText->addText(translated(u" Weight: "));
    otherWeightText->addReadableFloat(other->getWeightSource(), 1);
    otherWeightText->addText(translated(u"/"));
    otherWeightText->addReadableFloat(other->getMaxWeightExternSource(), 1);
    otherWeight->setText(otherWeightText);
    connect<Event_HUDInventory_resetForeignEntity>(m_menus->getTradeClosedSource(), other);
    m_trade->setHUDInventory(other);
    // The link is needed in both directions: a transfer button sends its event to the view it
    // takes from, and that view has to know where the goods go.
    mine->setOtherHUDInventory(other);
    other->setOtherHUDInventory(mine);

    // One row for each transfer button. The amount is a selector and not a count: 0, 1 and 2 go
    // with the number sources for 1, 8 and 64.
    struct Transfer {
        const char16_t* name;
        float top;
        HUDInventory* from;
        const char16_t* textName; // null: a constant caption
        const char16_t* prefix;
        int amount; // -1: everything
    };
    const Transfer transfers[] = {
        {u"copyalltoother", 60, mine, nullptr, u"=>", -1},
        {u"copy1toother", 90, mine, u"copy1toother_string", u"=> ", 0},
        {u"copy8toother", 120, mine, u"copy8toother_string", u"=> ", 1},
        {u"copy64toother", 150, mine, u"copy64toother_string", u"=> ", 2},
        {u"copyalltome", 240, other, nullptr, u"<= (all)", -1},
        {u"copy1tome", 270, other, u"copy1tome_string", u"<= ", 0},
        {u"copy8tome", 300, other, u"copy8tome_string", u"<= ", 1},
        {u"copy64tome", 330, other, u"copy64tome_string", u"<= ", 2},
    };
    // Traced for "copy8toother": the amount 1 takes the caption from the number-8 source of mine,
    // the enabled state from getSelectedSource8(), and the click sends the move event to mine with
    // parameter 1.
    for (const Transfer& t : transfers) {
        IValue<CQelString>* caption = nullptr;
        IValue<bool>* enabled = nullptr;
        if (!t.textName) {
            // "=>" stays as it is; "<= (all)" is read.
            caption = constantText(t.from == mine ? text(t.prefix) : translated(t.prefix));
            // Null here means that setEnabled() is not called and the button keeps its initial
            // state. Of the eight rows that holds for "copyalltoother"; its counterpart depends on
            // a selection in the other inventory.
            enabled = t.from == mine ? nullptr : t.from->getSelectedSource();
        } else if (t.amount == 0) {
            caption = transferText(t.textName, t.prefix, t.from->getSelectedNumber1Source());
            enabled = t.from->getSelectedSource();
        } else if (t.amount == 1) {
            caption = transferText(t.textName, t.prefix, t.from->getSelectedNumber8Source());
            enabled = t.from->getSelectedSource8();
        } else {
            // Any remaining amount lands here, which in this table is just 2. A further selector
            // would need a branch of its own, or it would show the numbers for 64.
            caption = transferText(t.textName, t.prefix, t.from->getSelectedNumber64Source());
            enabled = t.from->getSelectedSource64();
        }
        // The buttons stand in the gap between the inventories: the left one ends at 20 + 386 =
        // 406, a button spans 416 to 486, and the right one begins at 526.
        HUDButton* b = button(tradeForm, t.name, caption, 416, t.top, 70, 25);
        b->setMargins(0.5f, 0, 0.5f, 0);
        if (enabled)
            b->setEnabled(enabled);
        // A negative amount means everything and takes the event without a parameter.
        if (t.amount < 0)
            connect<Event_HUDInventory_moveAllToOther>(b->getEventSource(), t.from);
        else
            bindParam(connect<Event_HUDInventory_moveIntelligentSelectedToOther>(b->getEventSource(), t.from), 0,
                      integer(t.amount));
    }

    // The inventory form: a notebook of the inventory, the character, the
    // map and the manual.
    HUDForm* inventoryForm = menuForm(u"inventoryform", m_menus->getInventoryMenuSource());
    inventoryForm->setPlacement(0);
    inventoryForm->setWidth(960);
    inventoryForm->setHeight(626);
    inventoryForm->setLeft(0);
    inventoryForm->setTop(0);
    inventoryForm->setMargins(0, 0, 1, 1);
    inventoryForm->setText(constantText(translated(u"Inventory")));
    inventoryForm->setLayout(new HUDLayerLayout());
    inventoryForm->setLayout(new HUDBorderLayout());
    auto* notebook = hud<HUDNotebook>(inventoryForm, u"notebook");
    notebook->setLayoutInfo(borderInfo(4, 0, 0, 64, 64));
    // The four children below are created in the order of these captions, and no other line here
    // ties a child to its page. Keep both orders in step when adding a page.
    for (const char16_t* page : {u"Inventory", u"Character", u"Map", u"Help"})
        notebook->addPage(translated(page));
    auto* inventoryPanel = hud<HUDPanel>(notebook, u"inventorypanel");
    auto* character = hud<HUDHtmlViewer>(notebook, u"htmlviewer");
    // The ability module itself is the text source, so the character page shows what the module
    // supplies and not a copied text.
    character->setText(m_abilities);
    auto* landscape = hud<HUDLandscape>(notebook, u"landscape");
    addPlayerGoalMarker(m_cls, landscape);
    auto* manual = hud<HUDHtmlViewer>(notebook, u"helpviewer");
    manual->setPageSource(constantText(text(u"manual/basics")));

    auto* main = hud<HUDInventory>(inventoryPanel, u"maininventory");
    main->setInventoryModul(m_inventory);
    main->setPosition(20, 20, 560, 540);
    main->setMargins(0, 0, 1, 1);
    m_inventoryMode->setHUDInventory(main);
    // Buttons are 150 wide, so the columns at 590 and 750 leave a gap of 10. The caption is
    // translated here and the name is not.
    auto inventoryButton = [&](const char16_t* name, const char16_t* caption, float left, float top) {
        HUDButton* b = button(inventoryPanel, name, constantText(translated(caption)), left, top, 150, 25);
        b->setMargins(1, 1, 1, 1);
        return b;
    };
    connect<Event_HUDInventory_useSelectedItem>(inventoryButton(u"UseButton", u"Equip", 590, 360)->getEventSource(),
                                                main);
    HUDButton* drop = inventoryButton(u"ThrowAwayButton", u"Drop", 750, 360);
    drop->setVisible(fixed(m_cls, false));
    connect<Event_HUDInventory_throwAwaySelectedItem>(drop->getEventSource(), main);
    HUDButton* erase = inventoryButton(u"EraseButton", u"Erase", 750, 390);
    erase->setVisible(fixed(m_cls, true));
    connect<Event_HUDInventory_eraseSelectedItem>(erase->getEventSource(), main);
    HUDButton* craft = inventoryButton(u"CraftSingle", u"Craft", 590, 390);
    craft->setEnabled(main->getAutomaticCraftingSource());
    // Both craft buttons send the same event and share one enabling source. They differ in the
    // number bound to it, 64 here and 64000 for the other.
    bindParam(connect<Event_HUDInventory_automaticCraftItem>(craft->getEventSource(), main), 0, integer(64));
    HUDButton* craftAll = inventoryButton(u"CraftAllAvailable", u"Craft all available", 590, 420);
    craftAll->setEnabled(main->getAutomaticCraftingSource());
    bindParam(connect<Event_HUDInventory_automaticCraftItem>(craftAll->getEventSource(), main), 0, integer(64000));
    connect<Event_HUDInventory_hideCurrentItem>(inventoryButton(u"HideTool", u"Hide Tool", 750, 420)->getEventSource(),
                                                main);

    auto* selector = hud<HUDMaterialSelector>(inventoryPanel, u"materialselector");
    selector->setPosition(590, 450, 310, 80);
    selector->setMargins(1, 1, 1, 1);
    selector->setHUDInventory(main);
    auto* expert = add<CheckAbilitiyModul>(m_cls, u"checkformaterialexpert");
    expert->setAbilityName(text(u"gameabilities_Building_MasterOfMaterials"));
    // The selector is visible through this check, which asks for a value of at least 1 in the
    // ability made by abilities(). It depends on the name matching there.
    expert->setMinValue(1);
    selector->setVisible(expert);

    auto* tool = hud<HUDLabel>(inventoryPanel, u"tooltype");
    tool->setPosition(590, 0, 120, 30);
    tool->setMargins(1, 0, 1, 0);
    tool->setText(main->getCraftingToolLabel());
    auto* time = hud<HUDLabel>(inventoryPanel, u"timelabel");
    time->setPosition(20, 1, 560, 18);
    time->setMargins(0, 0, 1, 0);
    time->setPainter(6);
    auto* timeText = add<StringCreator>(m_cls, u"tooltype_label");
    timeText->addTime();
    timeText->addText(translated(u" Weight: "));
    // The weight comes straight from the inventory module. The trade form reads its weights from
    // the two inventory views, since one of them can show a foreign inventory.
    timeText->addReadableFloat(m_inventory->getWeightSource(), 1);
    timeText->addText(text(u"/"));
    timeText->addReadableFloat(m_inventory->getMaxWeightExternSource(), 1);
    time->setText(timeText);
    auto* itemInfo = hud<HUDHtmlViewer>(inventoryPanel, u"htmlviewer2");
    itemInfo->setPosition(590, 20, 310, 330);
    itemInfo->setText(main->getItemHtmlInfoSource());
    itemInfo->setMargins(1, 0, 1, 1);
    // The viewer is told of each new selection, because its text source stays the same object
    // while the selected item behind it changes.
    connect<Event_BaseHUD_notifyDataChange>(main->getSelectionEventSource(), itemInfo);

    // Both keys go to the menu control and not to a form, so the decision what to open or close
    // stays in one place.
    onPress<Event_PlayerCommandMenuControl_escape>(NetKey::ESCAPE, m_menus);
    onPress<Event_PlayerCommandMenuControl_tab>(NetKey::TAB, m_menus);
    connect<Event_HUDInventory_updateDescription>(m_menus->getInventoryOpenedSource(), main);
    connect<Event_PlayerCommandMenuControl_openInventory>(m_inventoryMode->getEventSource(), m_menus);
    auto* help = add<HelpModul>(m_cls, u"helpinventoryopen");
    help->setHelpNumberSource(fixed(m_cls, 1));
    help->setTextSource(constantText(m_server->getHelpText(Server::helpOpenInventory)));
    connect<Event_HelpModul_show>(m_menus->getInventoryOpenedSource(), help);
    // The counterpart to the opening events above: the crafting tool type is reset on closing, so
    // it does not carry over to the next opening.
    connect<Event_HUDInventory_resetCraftingToolType>(m_menus->getInventoryClosedSource(), main);
}

// Builds the bar at the bottom, from 668 down to 668 + 52 = 720, with health, ammunition and the
// ten quick slots. The slots feed the use-item module through the number keys, so both m_useItem
// and m_keys have to be in place.
void PlayerClassBuilder::statusBar()
{
    auto* status = hud<HUDForm>(m_hudManager, u"statusform");
    status->setPlacement(0);
    status->setAnimatedLook(1);
    status->setFrameStyle(0);
    status->setPosition(0, 668, 960, 52);
    status->setMargins(0, 1, 1, 1);
    status->setText(constantText(translated(u"Status")));
    status->setLayout(new HUDBorderLayout());
    auto* grids = hud<HUDPanel>(status, u"inventorygridpanel");
    grids->setWidth(520);
    grids->setHeight(52);
    grids->setLayoutInfo(borderInfo(5, 0, 0, 520, 52));
    auto* health = hud<HUDHealthLabel>(status, u"healthlabel");
    health->setWidth(224);
    health->setHeight(52);
    // Health and air are passed as sources from the rules, so the label follows them without
    // events.
    health->setHealthSource(m_rules->getHealthProcentSource());
    health->setAirSource(m_rules->getRestAirProcentSource());
    health->setLayoutInfo(borderInfo(0, 0, 0, 64, 64));
    auto* ammo = hud<HUDSlot>(status, u"AMMO");
    ammo->setLayoutInfo(borderInfo(1, 0, 0, 64, 64));
    ammo->setHeight(52);
    ammo->setWidth(224);

    // Ten grids of one cell each, 52 apart. The first starts at 2 and the last at 9 * 52 + 2 =
    // 470, ending at 518 within the panel's 520.
    for (int n = 0; n < 10; ++n) {
        auto* grid = new HUDInventoryGrid(m_cls, grids, 1, 1);
        grid->setPosition(static_cast<float>(n * 52 + 2), 2, 48, 48);
        grid->setInventoryModul(m_inventory);
        // The labels run 1 to 9 and then 0: the slot with n = 9 gives 10 % 10 = 0. The internal
        // names below count from 0 instead, so the slot labelled 1 is "MainCrafting0".
        grid->setText(constantText(fromUtf8(std::to_string((n + 1) % 10))));
        grid->setGuiOption(1);
        grid->setName(CQelString(u"MainCrafting") + fromUtf8(std::to_string(n)));
        // The 3 has to equal the length of kQuickSlotDefaults; a larger bound would read past its
        // end. Slots from n = 3 on get an empty default.
        grid->setDefaultElement(n < 3 ? text(kQuickSlotDefaults[n]) : CQelString());
        // The key is bound to the cell's source and not to its present content, so a press uses
        // whatever class name the slot supplies at that moment.
        bindParam(connect<Event_UseItemModul_useByEntityClassString>(
                      reaction(NetKey::slot(n))->getPressSource(), m_useItem),
                  0, static_cast<IValue<CQelString>*>(grid->getElement00Source()));
    }
}

} // namespace

// Without a server it answers null and never calls the hook. An exception from a step reaches the
// caller after build() has withdrawn the class from the server.
GameEntity* buildPlayerClass(Server* server, const PlayerBuildStepHook& hook)
{
    if (!server)
        return nullptr;
    return PlayerClassBuilder(server, hook).build();
}

// Passes no hook of its own and leaves that to the default argument.
GameEntity* Server::createPlayerClass()
{
    return buildPlayerClass(this);
}

} // namespace QelGame
