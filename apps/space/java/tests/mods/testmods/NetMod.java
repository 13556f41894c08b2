package testmods;

import static testmods.Checks.*;

import com.quorvanta.orbendal.*;

// A mod (permission_entities, permission_generationsystem_voxeltypes_entities
// and permission_engine) that uses the world objects' records in its think:
// step 1 casts a ray and reads its hit, moves, turns, drives and hangs world
// objects, reads the voxel world's figures and plays a sound; step 2 builds the ability checks of a class of its own
// and reads and extends the grades of the player's level ability; step 3
// files a tree and a small plant with the world population; step 4, once
// the population is frozen, tries to change them; step 5 gives a class of
// its own typed instance properties and uses them on an entity of it;
// step 6 gives a class of its own an item model and shows and hides an
// entity of it; step 7 makes a marker class and a marker under a new code,
// moves, renames and removes it, sets the game day and asks the net system
// for water, a random voxel and a model's polygons.
public class NetMod {
    static CModInterface modInterface;

    static void print(String text) {
        Engine.printConsole("NetMod " + text);
    }

    static String voxel(CIVector3 v) {
        return v.getX() + "," + v.getY() + "," + v.getZ();
    }

    static class Server extends CModServer {
        final CServerAccess access;
        COstrelTreeEntity tree;
        COstrelSimplePlantEntity plant;

        Server(CServerAccess access) {
            this.access = access;
        }

        @Override
        public void think(double step, ReferenceADR context) {
            com.quorvanta.orbendal.Server server = access.getServer();
            NetSystem net = access.getNetSystem();
            if (step == 1)
                records(net);
            else if (step == 2)
                abilities(server);
            else if (step == 3)
                population(server);
            else if (step == 4)
                frozen();
            else if (step == 5)
                properties(server);
            else if (step == 6)
                models(server);
            else if (step == 7)
                markers(net);
        }

        void records(NetSystem net) {
            NetRayControl control = new NetRayControl();
            control.setVoxelMode(true);
            control.setObjectMask(5);
            NetRayResult hit = new NetRayResult();
            print("before the ray " + hit.getDistance() + " object " + hit.hitsObject() + " mask "
                  + new NetRayControl().getObjectMask());
            net.throwRay(null, new CVector3(0, 0, 0), new CVector3(0, 0, 1), 10, control, hit);
            print("ray " + hit.getDistance() + " at " + text(hit.getPosition()) + " voxel "
                  + voxel(hit.getVoxelPosition()) + " normal " + text(hit.getNormal()) + " object "
                  + hit.hitsObject());

            NetEntity body = net.createEntity(new CVector3(1, 2, 3));
            NetEntity child = net.createEntity(new CVector3(0, 0, 0));
            NetRotationInfo turn = new NetRotationInfo();
            turn.setFlag(true);
            turn.setAngles(new CVector3(0, 90, 0));
            NetPositionData data = body.getPositionData();
            data.setVelocity(new CVector3(0, 0, 2));
            data.setRotation(turn);
            // A member read out is a copy: changing it leaves the record.
            data.getVelocity().setX(7);
            body.setPositionData(data);
            NetPositionData read = body.getPositionData();
            print("moved velocity " + text(read.getVelocity()) + " turned " + read.getRotation().getAngles().getY());
            body.setRotation(turn);
            print("rotation " + body.getRotation().getFlag() + " " + text(body.getRotation().getAngles()));
            TSelfMoveInfo motor = new TSelfMoveInfo();
            motor.setType(1);
            motor.setSelfMove(new CVector3(0, 0, 3));
            body.setSelfMoveInfo(motor);
            NetChildType hang = new NetChildType();
            print("hang defaults " + hang.getApplyPosition() + " " + hang.getApplyRotation());
            hang.setApplyRotation(false);
            hang.setSubPosition(new CVector3(0, 1, 0));
            body.addChild(child, hang);
            print("frames to world " + text(body.toWorld(new CVector3(0, 0, 1))) + " move type " + body.getMoveType()
                  + " collision " + body.getCollisionType() + " priority " + body.getPriority());

            NetVoxelStatistics figures = new NetVoxelStatistics();
            net.voxel_fillStatistics(figures);
            print("figures " + figures.getLoadedHeightSegments() + " " + figures.getLoadedBigSegments() + " voxels "
                  + voxel(figures.getVoxelBox().getM_max()));

            NetSoundDescription sound = new NetSoundDescription();
            print("sound defaults " + sound.getMax_gain() + " " + sound.getMaxdistance() + " " + sound.getPitch());
            sound.setPitch(2);
            net.playSound("a.wav", "A", 1, false, false, 0, body, new CVector3(0, 0, 0), 0, 1, 0, sound);
        }

        void abilities(com.quorvanta.orbendal.Server server) {
            EntityInstance player = server.getPlayer(0);
            GameEntity cls = new GameEntity(server, "NetModCheck");
            CheckAbilitiyModul strong = new CheckAbilitiyModul(cls);
            strong.setAbilityName("gameabilities_strength");
            strong.setMinValue(10);
            CheckAbilitiyModul stronger = new CheckAbilitiyModul(cls);
            stronger.setAbilityName("gameabilities_strength");
            stronger.setMinValue(11);
            print("strength at least 10 " + strong.getValue(player) + " 11 " + stronger.getValue(player)
                  + " nobody " + strong.getValue(null));
            AbilitiyToFloatModul speed = new AbilitiyToFloatModul(cls);
            speed.setAbilityName("gameabilities_Aikido");
            speed.addValue(0.5f);
            speed.addValue(1.5f);
            print("speed " + speed.getValue(player) + " of " + speed.getValueCount());

            FirstPersonGameRules rules = FirstPersonGameRules.cast(player.getGameEntityClass().getGameRules());
            LevelGameAbility aikido = LevelGameAbility.cast(rules.getAbilities().getAbilityByName("gameabilities_Aikido"));
            LevelGameAbilityName black = new LevelGameAbilityName("Black", 20);
            print("grades " + aikido.getStateNamesCount() + " first " + aikido.getStateNames(0).getPublicName()
                  + " outside " + (aikido.getStateNames(4) == null) + " null " + (aikido.addStateNames(null) == null));
            aikido.addStateNames(black);
            black.setLearningPoints(25);
            print("grades " + aikido.getStateNamesCount() + " last " + aikido.getStateNames(4).getPublicName() + " "
                  + aikido.getStateNames(4).getLearningPoints());
            // The player class's rules, changed for the game.
            rules.setMaxShield(30);
            print("rules shield " + rules.getMaxShield() + " next level after 2 " + rules.getLevelUp(player, 2)
                  + " points " + rules.getNewLearningPoints(player) + " aikido up to " + aikido.getMaxValue()
                  + " buys a grade " + aikido.canLevelUp(player, 1000000) + " for none " + aikido.canLevelUp(player, 0));
        }

        void population(com.quorvanta.orbendal.Server server) {
            tree = new COstrelTreeEntity();
            tree.setName("NetTree");
            tree.setTreeRadius(7);
            tree.setFir(true);
            print("tree " + tree.getTreeRadius() + " fir " + tree.getFir() + " heights " + tree.getStartHeight() + "-"
                  + tree.getEndHeight() + " models " + tree.getPlantsInstanceCount() + " trunk at least 8 "
                  + (tree.trunkHeightAt(new CIVector3(3, 0, 3)) >= 8));
            COstrelTreeEntity simple = server.getSimpleTree();
            print("simple tree " + simple.getName() + " same " + (server.getSimpleTree().getObjectID()
                                                                  == simple.getObjectID()));
            plant = new COstrelSimplePlantEntity();
            plant.setName("NetPlant");
            plant.setPlantType(44);
            server.ostrel_addEntity(tree);
            server.ostrel_addEntity(plant);
        }

        void properties(com.quorvanta.orbendal.Server server) {
            GameEntity cls = new GameEntity(server, "NetModCounter");
            cls.setMovement(new NoneMovementModul(cls));
            EntityInstanceIntProperty count = new EntityInstanceIntProperty(cls);
            count.setName("count");
            cls.registerModul(count);
            EntityInstanceEntityNoOwnProperty owner = new EntityInstanceEntityNoOwnProperty(cls);
            owner.setName("owner");
            cls.registerModul(owner);
            EntityInstanceVector3Property aim = new EntityInstanceVector3Property(cls);
            aim.setName("aim");
            cls.registerModul(aim);
            print("again " + refused(() -> cls.registerModul(count)));
            print("null " + refused(() -> cls.registerModul(null)));
            GameEntity other = new GameEntity(server, "NetModOther");
            print("other's " + refused(() -> cls.registerModul(new EntityInstanceBoolProperty(other))));
            cls.setNeedEntity(false);
            cls.compile();
            print("compiled " + refused(() -> cls.registerModul(new EntityInstanceBoolProperty(cls))));
            Entity made = server.createEntity("NetModCounter", new CVector3(0, 0, 0));
            print("new count " + count.getValue(made) + " owner " + (owner.getValue(made) == null));
            count.setValue(made, 5);
            owner.setValue(made, server.getPlayer(0));
            aim.setValue(made, new CVector3(1, 2, 3));
            EntityInstanceIntProperty found = EntityInstanceIntProperty.cast(cls.getEntityModulByName("count"));
            print("count " + found.getValue(made) + " owner " + owner.getValue(made).getAbilityAsString("gameabilities_name")
                  + " aim " + text(aim.getValue(made)) + " not a text " + (EntityInstanceStringProperty.cast(found) == null));
            Entity player = server.getPlayer(0);
            print("other class " + refused(() -> count.getValue(player)) + " / " + refused(() -> count.setValue(player, 1)));
            print("nobody " + count.getValue(null));
        }

        void models(com.quorvanta.orbendal.Server server) {
            GameEntity cls = new GameEntity(server, "NetModLamp");
            cls.setMovement(new NoneMovementModul(cls));
            ItemModel model = new ItemModel(cls);
            model.setModel("models/items/lamp.qel3d");
            model.addPrecacheModel("models/items/lampon.qel3d");
            model.setUseVisible(true);
            model.setBoundingBox(new CBox(0, 0, 0, 1, 2, 1));
            GameEntity other = new GameEntity(server, "NetModShade");
            print("other's model " + refused(() -> cls.setModel(new StaticModel(other))));
            cls.setModel(model);
            cls.setNeedEntity(false);
            cls.compile();
            print("compiled " + refused(() -> cls.setModel(new SkeletModelModul(cls))));
            Entity lamp = server.createEntity("NetModLamp", new CVector3(0, 0, 0));
            ModelModul held = cls.getModel();
            ItemModel item = ItemModel.cast(held);
            print("model " + item.getModel() + " box " + item.getBoundingBox().getM_max().getY() + " skeleton "
                  + (SkeletModelModul.cast(held) == null) + " visible " + item.isVisible(lamp));
            held.setVisible(EntityInstance.cast(lamp), false);
            print("hidden " + item.isVisible(lamp));
            held.swapVisible(EntityInstance.cast(lamp));
            print("swapped " + item.isVisible(lamp));
            EntityInstance player = server.getPlayer(0);
            print("player " + refused(() -> held.setVisible(player, false)) + " / " + refused(() -> item.isVisible(null)));
            SkeletModelModul skeleton = new SkeletModelModul(other);
            skeleton.setSkelet("models/monsters/toad.skel");
            skeleton.setInternScal(new CVector3(2, 2, 2));
            print("skeleton " + skeleton.getSkelet() + " scale " + text(skeleton.getInternScal()));
        }

        void markers(NetSystem net) {
            NetMarkerClassDescription goal = new NetMarkerClassDescription();
            goal.setName("netmodgoal");
            goal.setDescription("The mod's goal");
            goal.setMapIconRect(2, 64);
            net.createMarkerClass(goal);
            NetMarkerInfo info = new NetMarkerInfo();
            SCode code = Engine.createCode();
            info.setCode(code);
            info.setClassName("netmodgoal");
            info.setType(0);
            info.setText("Here");
            info.setPosition(new CVector3(1, 2, 3));
            net.addMarker(info, null);
            SCode copy = info.getCode();
            print("marker " + net.hasMarker(code) + " at " + text(net.getMarkerPosition(code)) + " same code "
                  + Engine.compareCode(copy, code) + " new code " + Engine.compareCode(Engine.createCode(), code)
                  + " null " + code.isNull() + " rect " + goal.getMapIconRect(2));
            net.setMarkerPosition(code, new CVector3(4, 5, 6));
            net.setMarkerText(code, "There");
            print("moved " + text(net.getMarkerPosition(code)) + " byte " + refused(() -> code.getByte(8)));
            net.removeMarker(code);
            print("removed " + !net.hasMarker(code));
            net.setCurrentDay(3);
            TWaterLevel water = net.getWaterLevel(new CBox(0, 0, 0, 1, 1, 1));
            CIVector3 voxel = new CIVector3(7, 7, 7);
            NetMesh mesh = net.createMeshFromFile("models/none.qel3d");
            print("day " + net.getCurrentDay() + " water " + water.getState() + " random " + net.voxel_getRandomPosition(2, voxel)
                  + " " + voxel(voxel) + " mesh " + (mesh == null ? "none" : mesh.getPolygonCount() + " polygons"));
        }

        void frozen() {
            print("frozen tree " + refused(() -> tree.setTreeRadius(9)) + " radius " + tree.getTreeRadius());
            print("frozen plant " + refused(() -> plant.setPlantType(45)) + " type " + plant.getPlantType());
        }
    }

    public static void init(int version) {
        modInterface = registerServerMod(Server::new);
    }
}
