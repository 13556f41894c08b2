package testmods;

import static testmods.Checks.*;

import com.quorvanta.orbendal.*;

// A mod that reaches the game through its server access: when a player
// joins it reports the player's name and place, the world check constant and
// what the player's rules answer before and after hurting it, and what the
// binding refuses.
public class GameMod {
    static CModInterface modInterface;

    static void print(String text) {
        Engine.printConsole("GameMod " + text);
    }

    static class Server extends CModServer {
        final CServerAccess access;

        Server(CServerAccess access) {
            this.access = access;
        }

        @Override
        public void insertPlayer(NetPlayer player, EntityInterface entity, ReferenceADR context) {
            com.quorvanta.orbendal.Server server = access.getServer();
            print("world check " + Engine.VOXEL_WORLDCHECK + " = "
                  + ((1 << Engine.COLLIDE_CLASS_MONSTER) | (1 << Engine.COLLIDE_CLASS_PLAYER)
                     | (1 << Engine.COLLIDE_CLASS_SOLID) | (1 << Engine.COLLIDE_CLASS_PUSHABLE)));
            print("players " + server.getPlayersCount() + " name " + entity.getAbilityAsString("gameabilities_name")
                  + " at " + text(entity.ei_getPosition()));
            EntityInstance same = server.getPlayerByNet(player);
            print("same player " + (same != null && same.getAbilityAsString("gameabilities_name")
                                                        .equals(entity.getAbilityAsString("gameabilities_name"))));

            EntityInstance instance = EntityInstance.cast(entity);
            GameRulesModul rules = instance.getGameEntityClass().getGameRules();
            FirstPersonGameRules firstPerson = FirstPersonGameRules.cast(rules);
            float health = firstPerson.getHealth(entity);
            firstPerson.hurtNoSource(entity, 25, 0);
            print("health " + health + " -> " + firstPerson.getHealth(entity) + " dead " + rules.isDead(entity)
                  + " rules " + rules.getClassName());

            GameAbilities abilities = firstPerson.getAbilities();
            StringGameAbility name = StringGameAbility.cast(abilities.getAbilityByName("gameabilities_name"));
            name.setValue(entity, "Ana \u00e4");
            IntGameAbility strength = IntGameAbility.cast(abilities.getAbilityByName("gameabilities_strength"));
            strength.addValueAsInt(entity, 5);
            print("abilities " + entity.getAbilityAsString("gameabilities_name") + " strength "
                  + strength.getValue(entity) + " of " + strength.getDefaultValue() + " not a level "
                  + (LevelGameAbility.cast(strength) == null));

            // The class's place in the class tree, and its local parts read
            // through the anchor among its modules.
            EntityClass cls = instance.getGameEntityClass();
            print("class named " + cls.isOfClassNamed(cls.getEntityName()) + " empty " + cls.isOfClassNamed("")
                  + " other " + cls.isOfClassNamed("NoSuchClass"));
            EntityLocalModulAnchor anchor = EntityLocalModulAnchor.cast(cls.getEntityModulByName("gamemod_anchor"));
            EntityLocalModul local = anchor.getInstance(entity);
            print("local parts " + anchor.getName() + " creator " + anchor.getCreator().getClassName() + " global "
                  + anchor.getGlobalModul().getClassName() + " local " + local.getClassName() + " of "
                  + local.getEntity().getAbilityAsString("gameabilities_name") + " anchor "
                  + local.getAnchor().getName() + " shared " + local.getGlobalModul().getClassName() + " net "
                  + (local.getNetEntity() != null) + " " + (local.getNetSystem() != null) + " rules no anchor "
                  + (EntityLocalModulAnchor.cast(rules) == null) + " none " + (anchor.getInstance(null) == null));

            // The values of a remote call are the mod's own records.
            ForeignIntParam count = new ForeignIntParam();
            count.setData(7);
            ForeignFloatParam speed = new ForeignFloatParam();
            speed.setData(2.5f);
            ForeignBoolParam open = new ForeignBoolParam();
            open.setData(true);
            ForeignStringParam label = new ForeignStringParam();
            label.setData("Tor \u00e4");
            print("params " + count.getData() + " " + speed.getData() + " " + open.getData() + " " + label.getData()
                  + " " + label.getClassName() + " " + count.getClassName() + " write " + label.getM_write()
                  + " null " + refused(() -> label.setData(null)) + " kept " + label.getData());

            // A corner read from a box is a copy: changing it leaves the box;
            // setting one copies it in. The copy outlives its box.
            CBox box = new CBox(0, 0, 0, 1, 2, 3);
            CVector3 corner = box.getM_max();
            corner.setY(5);
            float before = box.getHeight();
            box.setM_max(corner);
            float after = box.getHeight();
            box.delete();
            print("box height " + before + " then " + after + " corner " + corner.getY());

            Array_CVector3 points = new Array_CVector3(2);
            points.set(1, new CVector3(1, 2, 3));
            print("array " + points.size() + " " + text(points.get(1)));
            print("index " + refused(() -> points.get(2)));
            print("size " + refused(() -> new Array_int(-1)));
            print("null vector " + refused(() -> server.getMinPlayerDistance(null)));
            print("null text " + refused(() -> server.hasEntityClass(null)));
            vector_Entity ofClass = new vector_Entity();
            server.getEntitiesOfClass(instance.getGameEntityClass(), ofClass);
            print("of class " + ofClass.size() + " " + refused(() -> ofClass.get(ofClass.size())));
            EntityClass playerClass = instance.getGameEntityClass();
            print("player class modules " + (playerClass.getModulCount() > 0) + " first "
                  + (playerClass.getModul(0) != null) + " past " + refused(() -> playerClass.getModul(
                      playerClass.getModulCount())) + " own " + (playerClass.getClassModulCount() >= 0)
                  + " serialize " + playerClass.getSerialize() + " compiled " + playerClass.isCompiled()
                  + " compiling " + playerClass.isCompiling() + " game " + playerClass.isGameEntity()
                  + " net " + (playerClass.getNetSystem() != null));
            GameEntity game = instance.getGameEntityClass();
            CVector3 place = game.getEntityPosition(entity);
            game.setEntityPosition(entity, new CVector3(place.getX(), place.getY() + 1, place.getZ()));
            print("through the class " + text(place) + " then " + text(game.getEntityPosition(entity)) + " slot 0 "
                  + GameEntity.slotName(0) + " outside '" + GameEntity.slotName(99) + "' " + (game.getSlot(99) == null)
                  + " null entity "
                  + refused(() -> game.getEntityPosition(null)));
            game.setEntityPosition(entity, place);
            SCode code = entity.getEntityCode();
            print("player code kept " + Engine.compareCode(code, entity.getEntityCode()) + " loaded "
                  + entity.isLoaded() + " created " + entity.isCreated() + " delete " + entity.getDeleteMe()
                  + " sub " + entity.getSubId());
            vector_EntityInstance instances = new vector_EntityInstance();
            server.getEntitiesOfClass(instance.getGameEntityClass(), instances);
            print("instances of class " + instances.size() + " the player "
                  + instances.get(0).getAbilityAsString("gameabilities_name") + " "
                  + refused(() -> instances.get(1)));
            print("other thread " + onOtherThread(() -> server.getPlayersCount()));
            CVector3 here = entity.ei_getPosition();
            print("field elsewhere " + onOtherThread(() -> here.getX()));
            print("upcast elsewhere " + onOtherThread(() -> EngineJNI.Entity_SWIGUpcast(0)));
            print("constant elsewhere " + onOtherThread(() -> EngineJNI.VOXEL_WORLDCHECK_get()));
            CVector3 record = new CVector3(1, 1, 1);
            CModControl counted = new CModControl();
            print("release elsewhere " + onOtherThread(() -> {
                record.delete();
                counted.delete();
            }));

            // An event of the rules made by its creator with its parameters'
            // defaults, sent to the player and to the player's rules module.
            EventCreator hurt = EventCreator.create("Event_FirstPersonGameRules_hurtNoSource");
            print("creator " + hurt.getParamCount() + " " + hurt.getParamName(0) + " " + hurt.getParamName(1) + " "
                  + hurt.getParamType(0) + " " + hurt.getParamType(1) + " outside '" + hurt.getParamName(2) + "' "
                  + hurt.getParamType(2) + " none " + (EventCreator.create("NoSuchEvent") == null));
            hurt.setParamSource(0, null);
            hurt.setParamSource(5, rules);
            Event event = hurt.createEvent(entity);
            float healthBefore = firstPerson.getHealth(entity);
            event.sendToEntity(entity, entity);
            float toEntity = firstPerson.getHealth(entity);
            hurt.createEvent(entity).sendToModul(null, entity, rules);
            float toModule = firstPerson.getHealth(entity);
            print("event " + event.getEventID() + " recursive " + event.isRecursive() + " hurt " + (healthBefore - toEntity)
                  + " then " + (toEntity - toModule));
            print("event null target " + refused(() -> event.sendToEntity(entity, null)));
            print("event module without target " + refused(() -> event.sendToModul(entity, null, rules)));
            print("event delayed without sender " + refused(() -> event.sendToEntityDelayed(null, entity, 1)));
            print("event null entity " + refused(() -> hurt.createEvent(null)));
        }

        // Its own block textures and a block of its own, with what the
        // binding refuses.
        @Override
        public void loadGlobalMaterials(ReferenceADR context) {
            com.quorvanta.orbendal.Server server = access.getServer();
            CAdditionalVoxelMaterial tile = new CAdditionalVoxelMaterial("mod_tile", "material/office/ground2.jpg", 50);
            CAdditionalVoxelMaterial wide =
                new CAdditionalVoxelMaterial("mod_wide", "material/office/ground3.jpg", 50, new CIVector4(16, 16, 16, 16));
            CAdditionalVoxelMaterial rough = new CAdditionalVoxelMaterial("mod_rough", "material/office/ground4.jpg", 17,
                                                                          new CIVector4(8, 8, 8, 8), 4);
            server.ostrel_addAdditionalVoxelMaterial(tile);
            server.ostrel_addAdditionalVoxelMaterial(wide);
            server.ostrel_addAdditionalVoxelMaterial(rough);
            wide.setGlobalRepeat(2);
            print("materials " + tile.getUniqueName() + " " + tile.getGlobalRepeat() + " " + tile.getBlockMapping().getX()
                  + " " + wide.getBlockMapping().getW() + " " + wide.getGlobalRepeat() + " " + rough.getBlockType() + " "
                  + rough.getFileName() + " " + rough.getClassName());
            print("null name " + refused(() -> new CAdditionalVoxelMaterial(null, "x.jpg", 50)));
            print("null mapping " + refused(() -> new CAdditionalVoxelMaterial("a", "x.jpg", 50, null)));
            TOstrelBlockInfo block = new TOstrelBlockInfo();
            block.setName("ModMarble");
            block.setMaterial(93);
            block.setGeneralMaterial("!stone");
            block.setToolValue(4, 0.5f);
            print("block " + server.ostrel_createBlock(block) + " again " + server.ostrel_createBlock(block));
        }

        // The player's node: the mod keeps a count and a child of its own.
        @Override
        public void savePlayer(EntityInterface player, CXNode node, ReferenceADR context) {
            node.setPropInt("gamemod_saves", node.getPropInt("gamemod_saves", 0) + 1);
            node.addNode("gamemod").setPropString("name", player.getAbilityAsString("gameabilities_name"));
            print("bad number " + refused(() -> node.getPropInt("gamemod_text", 0)));
            print("child " + refused(() -> node.getChild(node.getChildCount())));
        }
    }

    public static void init(int value) {
        modInterface = registerServerMod(Server::new);
    }
}
