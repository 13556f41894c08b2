// The permission table: every native that builds or changes game content
// names the permission element a mod's description must hold for it to
// answer. Reading needs none, nor do making and changing a mod's own
// records and releasing. The calling mod is the mod whose code runs (its
// init, or a hook of a part its interface made); a native called while no
// mod's code runs has no permission.
//
// These are declarations between cooperating mods, not a sandbox: a mod is
// trusted native-level code, and its handles stay raw addresses.
//
// Included before the declarations it names. A declaration here that also
// checks its arguments uses ORB_NEEDS_CHECKED, never ORB_CHECKED elsewhere
// (a later %exception replaces an earlier one). Names of members the binding
// does not show (yet) make no native and cost nothing.

// ---- permission_entities: entity classes, entities, their state and
// inventories, events, the monster spawn system
%define ORB_ENTITIES(Declaration)
ORB_NEEDS(MOD_PERMISSION_ENTITIES, Declaration)
%enddef
%define ORB_ENTITIES_BUILDS(Declaration)
ORB_NEEDS_BUILDS(MOD_PERMISSION_ENTITIES, Declaration)
%enddef
ORB_ENTITIES(QelGame::FirstPersonGameRules::hurtNoSource)
ORB_ENTITIES(QelGame::FirstPersonGameRules::setHealth)
ORB_ENTITIES(QelGame::GameRulesModul::createGameEvent)
ORB_ENTITIES(QelGame::GameRulesModul::fireGameEvent)
ORB_ENTITIES(QelGame::BoolGameAbility::setValue)
ORB_ENTITIES(QelGame::IntGameAbility::setValue)
ORB_ENTITIES(QelGame::LevelGameAbility::setValue)
ORB_ENTITIES(QelGame::StringGameAbility::setValue)
ORB_ENTITIES(QelGame::BaseGameAbility::addValueAsInt)
ORB_ENTITIES(QelGame::GameAbilities::addIntToAbility)
ORB_ENTITIES(QelGame::Entity::addIntToAbility)
ORB_ENTITIES(QelGame::Entity::ei_setPosition)
ORB_ENTITIES(QelGame::NetEntity::setPosition)
ORB_ENTITIES(QelGame::NetEntity::setSelfMove)
ORB_ENTITIES(QelGame::NetEntity::addLinearImpulse)
ORB_ENTITIES(QelGame::NetSystem::createEntity)
ORB_ENTITIES(QelGame::FixedModul<int>::setValue)
ORB_ENTITIES(QelGame::FixedModul<float>::setValue)
ORB_ENTITIES(QelGame::FixedModul<double>::setValue)
ORB_ENTITIES(QelGame::FixedModul<bool>::setValue)
ORB_ENTITIES(QelGame::FixedModul<uint64_t>::setValue)
ORB_ENTITIES(QelGame::FixedModul<CQelString>::setValue)
ORB_ENTITIES(QelGame::FixedModul<CVector3>::setValue)
ORB_ENTITIES(QelGame::FixedModul<CVector4>::setValue)
// A mod's own entity classes and their modules.
ORB_ENTITIES(QelGame::GameEntity::GameEntity)
ORB_ENTITIES(QelGame::GameEntity::compile)
// GameEntity::setMovement and setModel: checked with their class in BindMembers.i.
ORB_ENTITIES(QelGame::GameEntity::setNeedEntity)
ORB_ENTITIES(QelGame::NoneMovementModul::NoneMovementModul)
ORB_ENTITIES(QelGame::EntityClass::compile)
ORB_ENTITIES(QelGame::EntityClass::precache)
// The server's builders and entities.
ORB_ENTITIES_BUILDS(QelGame::Server::createSimpleInventoryItem)
ORB_ENTITIES_BUILDS(QelGame::Server::createBookItem)
ORB_ENTITIES_BUILDS(QelGame::Server::finishedBookItem)
ORB_ENTITIES_BUILDS(QelGame::Server::ostrel_createRecipe)
ORB_ENTITIES_BUILDS(QelGame::Server::ostrel_createVoxelMeshEntity)
ORB_ENTITIES_BUILDS(QelGame::Server::createSimpleHandTool)
ORB_ENTITIES_BUILDS(QelGame::Server::createSimpleBullet)
ORB_ENTITIES_BUILDS(QelGame::Server::createInventoryEntity)
ORB_ENTITIES_BUILDS(QelGame::Server::createVoxelToolClass)
ORB_ENTITIES_BUILDS(QelGame::Server::createInfoEntity)
ORB_ENTITIES_BUILDS(QelGame::Server::createDefaultMonster)
ORB_ENTITIES_BUILDS(QelGame::Server::addUserEntityClasses)
ORB_ENTITIES(QelGame::Server::createMonsterClass)
ORB_ENTITIES(QelGame::Server::createEntity)
ORB_ENTITIES(QelGame::Server::addOnGameStart)
ORB_ENTITIES(QelGame::Server::ostrel_getAutomaticSpawnSystem)
// Inventories: the entries of an entity's lists and the inventory module.
ORB_ENTITIES(QelGame::CInventoryDataItem::setItem)
ORB_ENTITIES(QelGame::CInventoryDataItem::setCount)
ORB_ENTITIES(QelGame::CInventoryDataItems::clearItemList)
ORB_NEEDS_CHECKED(MOD_PERMISSION_ENTITIES, QelGame::CInventoryDataItems::deleteItemList,
                  arg2 < 0 || arg2 >= arg1->getItemListCount(), SWIG_JavaIndexOutOfBoundsException,
                  "list index out of range")
// No empty entry joins a list (the inventory's readers expect items).
ORB_NEEDS_CHECKED(MOD_PERMISSION_ENTITIES, QelGame::CInventoryDataItems::addItemList, !arg2,
                  SWIG_JavaNullPointerException, "null inventory item")
%exception QelGame::CInventoryDataItems::insertItemList {
    ORB_THREAD_CHECK
    ORB_PERMISSION_CHECK(MOD_PERMISSION_ENTITIES)
    if (arg2 < 0 || arg2 > arg1->getItemListCount()) {
        SWIG_JavaThrowException(jenv, SWIG_JavaIndexOutOfBoundsException, "list index out of range");
        return $null;
    }
    if (!arg3) {
        SWIG_JavaThrowException(jenv, SWIG_JavaNullPointerException, "null inventory item");
        return $null;
    }
    ORB_CALL
}
ORB_ENTITIES(QelGame::InventoryModul::addItem)
ORB_ENTITIES(QelGame::InventoryModul::removeItem)
ORB_ENTITIES(QelGame::InventoryModul::addItems)
ORB_ENTITIES(QelGame::InventoryModul::deleteItems)
ORB_ENTITIES(QelGame::InventoryModul::dropItem)
ORB_ENTITIES(QelGame::InventoryModul::moveItemTo)
ORB_ENTITIES(QelGame::InventoryModul::registerEntityClassLimit)
ORB_ENTITIES(QelGame::InventoryModul::addItemFromWorld)
ORB_ENTITIES(QelGame::InventoryModul::addItemFromUse)
ORB_ENTITIES(QelGame::InventoryModul::markChanged)
ORB_ENTITIES(QelGame::InventoryModul::clearInventory)
ORB_ENTITIES(QelGame::InventoryModul::validateInventory)
ORB_ENTITIES(QelGame::InventoryModul::storeItem)
ORB_ENTITIES(QelGame::InventoryModul::unstoreItem)
// The player: its messages, view and place.
ORB_ENTITIES(QelGame::NetPlayer::sendMessageString)
ORB_ENTITIES(QelGame::NetPlayer::updatePlayerPosition)
ORB_ENTITIES(QelGame::NetPlayer::setEyePos)
ORB_ENTITIES(QelGame::NetPlayer::setViewMode)
ORB_ENTITIES(QelGame::NetPlayer::changeToMenu)
ORB_ENTITIES(QelGame::Entity::sendMessageString)
// The item module of a class (any class's, the game's own too): what its
// items cost, weigh, show and when they are visible.
%define ORB_ITEM_NEEDS(Name)
ORB_ENTITIES(QelGame::ItemModul::set##Name)
%enddef
ORB_ITEM_NEEDS(UseType)
ORB_ITEM_NEEDS(OzeBlockType)
ORB_ITEM_NEEDS(PickUpTime)
ORB_ITEM_NEEDS(DropTime)
ORB_ITEM_NEEDS(EquipTime)
ORB_ITEM_NEEDS(UnEquipTime)
ORB_ITEM_NEEDS(UseTime)
ORB_ITEM_NEEDS(UnUseTime)
ORB_ITEM_NEEDS(Item_Icon_Primary)
ORB_ITEM_NEEDS(Item_Icon_Secondary)
ORB_ITEM_NEEDS(Item_Icon_Mode)
ORB_ITEM_NEEDS(Cost)
ORB_ITEM_NEEDS(Weight)
ORB_ITEM_NEEDS(GroupAble)
ORB_ITEM_NEEDS(ListPosition)
ORB_ITEM_NEEDS(ItemName)
ORB_ITEM_NEEDS(ItemDescription)
ORB_ITEM_NEEDS(ItemIsBook)
ORB_ITEM_NEEDS(ItemBookText)
ORB_ITEM_NEEDS(HelpString)
ORB_ITEM_NEEDS(InventoryTool)
ORB_ITEM_NEEDS(InventoryMode)
ORB_ITEM_NEEDS(UseAble)
ORB_ITEM_NEEDS(Priority)
ORB_ENTITIES(QelGame::ItemModul::addItemVisibility)
ORB_ENTITIES(QelGame::ItemModul::removeItemVisibility)
ORB_ENTITIES(QelGame::ItemModul::clearItemVisibility)
ORB_NEEDS_CHECKED(MOD_PERMISSION_ENTITIES, QelGame::ItemModul::deleteItemVisibility,
                  arg2 < 0 || arg2 >= arg1->getItemVisibilityCount(), SWIG_JavaIndexOutOfBoundsException,
                  "list index out of range")
ORB_NEEDS_CHECKED(MOD_PERMISSION_ENTITIES, QelGame::ItemModul::insertItemVisibility,
                  arg2 < 0 || arg2 > arg1->getItemVisibilityCount(), SWIG_JavaIndexOutOfBoundsException,
                  "list index out of range")
// The world's monster spawn system (reached through the checked
// Server.ostrel_getAutomaticSpawnSystem).
ORB_ENTITIES(QelGame::CAutomaticMonsterSpawnSystem::addEntityClasses)
ORB_ENTITIES(QelGame::CAutomaticMonsterSpawnSystem::insertEntityClasses)
ORB_ENTITIES(QelGame::CAutomaticMonsterSpawnSystem::removeEntityClasses)
ORB_ENTITIES(QelGame::CAutomaticMonsterSpawnSystem::deleteEntityClasses)
ORB_ENTITIES(QelGame::CAutomaticMonsterSpawnSystem::clearEntityClasses)
ORB_ENTITIES(QelGame::CAutomaticMonsterSpawnSystem::setNextSpawnTime)

// ---- permission_generationsystem_voxeltypes_entities: block types,
// materials, small plants and leaf infos, the world population
%define ORB_GENERATION(Declaration)
ORB_NEEDS(MOD_PERMISSION_GENERATIONSYSTEM_VOXELTYPES_ENTITIES, Declaration)
%enddef
ORB_NEEDS_BUILDS(MOD_PERMISSION_GENERATIONSYSTEM_VOXELTYPES_ENTITIES, QelGame::Server::ostrel_createBlock)
ORB_GENERATION(QelGame::Server::ostrel_addAdditionalVoxelMaterial)
ORB_GENERATION(QelGame::Server::ostrel_createMaterial)
ORB_GENERATION(QelGame::Server::ostrel_createGlobalMaterial)
ORB_GENERATION(QelGame::Server::ostrel_createSmallPlantInfo)
ORB_GENERATION(QelGame::Server::ostrel_createLeaf2Info)
// A name the world does not know is given a new id in its material file.
ORB_GENERATION(QelGame::Server::getMaterialID)
ORB_GENERATION(QelGame::Server::getGlobalMaterialID)
// Server::ostrel_addEntity: checked with its freeze in BindWorld.i.
// The changes of plant models and of a tree's model list, and those of a
// mod's small plants and leaf cards: checked with their freeze in
// BindPlantModels.i and BindSmallPlants.i.

// ---- permission_lowlevelengineaccess: voxels and the voxel structure
// written directly, explosions
%define ORB_LOWLEVEL(Declaration)
ORB_NEEDS(MOD_PERMISSION_LOWLEVELENGINEACCESS, Declaration)
%enddef
ORB_LOWLEVEL(QelGame::Server::ostrel_setVoxelArray)
ORB_LOWLEVEL(QelGame::Server::ostrel_detonation)
ORB_LOWLEVEL(QelGame::Server::ostrel_addToVoxelStructure)
ORB_LOWLEVEL(QelGame::Server::ostrel_removeFromVoxelStructure)
ORB_LOWLEVEL(QelGame::NetSystem::setVoxelArray)

// ---- permission_engine: gravity, day time, sounds to precache, the
// server's god, fly, no-target and aux settings
%define ORB_ENGINE(Declaration)
ORB_NEEDS(MOD_PERMISSION_ENGINE, Declaration)
%enddef
ORB_ENGINE(QelGame::NetSystem::setGravity)
ORB_ENGINE(QelGame::NetSystem::setDayTime)
ORB_ENGINE(QelGame::NetSystem::precacheSound)
ORB_ENGINE(QelGame::Server::setGodMode)
ORB_ENGINE(QelGame::Server::setFlyMode)
ORB_ENGINE(QelGame::Server::setNoTarget)
ORB_ENGINE(QelGame::Server::setAuxValue)

// ---- permission_gui: bitmaps (and, with the client, the canvas and HUD)
%define ORB_GUI(Declaration)
ORB_NEEDS(MOD_PERMISSION_GUI, Declaration)
%enddef
ORB_GUI(Orbendal::loadBitmapResource)
ORB_GUI(Orbendal::loadBitmapResourceRGBA)
ORB_GUI(Orbendal::loadBitmapResourceColorMask)
ORB_GUI(Orbendal::loadBitmapResourceMask)
ORB_GUI(Orbendal::loadBitmapResourceAlpha)

// permission_generationsystem_generator gates nothing: the binding shows no
// terrain generator.

// ---- the client side: the HUD's elements changed (permission_gui), the
// shown models changed (permission_engine). The canvas with its pen, brush
// and font checks permission_gui with its drawing phase (BindClient.i,
// BindDrawing.i).
ORB_GUI(QelGame::BaseHUD::setMargins)
ORB_GUI(QelGame::BaseHUD::setPosition)
ORB_GUI(QelGame::BaseHUD::setLeft)
ORB_GUI(QelGame::BaseHUD::setTop)
ORB_GUI(QelGame::BaseHUD::setWidth)
ORB_GUI(QelGame::BaseHUD::setHeight)
ORB_GUI(QelGame::BaseHUD::setPainter)
ORB_GUI(QelGame::BaseHUD::setInteractive)
ORB_GUI(QelGame::BaseHUD::setLayoutInfo)
ORB_GUI(QelGame::BaseHUD::notifyDataChange)
ORB_GUI(QelGame::HUDContainer::setLayout)
ORB_GUI(QelGame::HUDSlot::setSlot)
ORB_GUI(QelGame::HUDManager::loadSlot)
ORB_GUI(QelGame::HUDManager::unloadSlot)
ORB_GUI(QelGame::HUDInventory::setInventoryMode)
ORB_GUI(QelGame::HUDInventory::setInventoryValue)
ORB_GUI(QelGame::HUDInventory::setInventoryValueEnabled)
ORB_GUI(QelGame::HUDInventory::setInventoryValueDefault)
ORB_NEEDS_CHECKED(MOD_PERMISSION_GUI, QelGame::BaseHUD::setText, !Orbendal::hudSourceFits(arg2, arg1),
                  SWIG_JavaIllegalArgumentException, "a HUD source is a module of the element's class")
ORB_NEEDS_CHECKED(MOD_PERMISSION_GUI, QelGame::BaseHUD::setVisible, !Orbendal::hudSourceFits(arg2, arg1),
                  SWIG_JavaIllegalArgumentException, "a HUD source is a module of the element's class")
ORB_NEEDS_CHECKED(MOD_PERMISSION_GUI, QelGame::BaseHUD::setEnabled, !Orbendal::hudSourceFits(arg2, arg1),
                  SWIG_JavaIllegalArgumentException, "a HUD source is a module of the element's class")
// Selecting may use or craft the selected item: an entity is needed.
ORB_NEEDS_CHECKED(MOD_PERMISSION_GUI, QelGame::HUDInventory::selectItem, !arg2, SWIG_JavaNullPointerException,
                  "null entity")
ORB_GUI(QelGame::HUDInventory::setForeignEntity)
ORB_GUI(QelGame::HUDInventoryList::addItem)
ORB_ENGINE(QelGame::NetEntity::setModel)
ORB_ENGINE(CAdvMeshControl::setModelProperty3f)
ORB_ENGINE(CAdvMeshControl::setModelPropertyb)
ORB_ENGINE(CAdvMeshControl::setMaterialReplace)
