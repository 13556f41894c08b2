package testmods;

import static testmods.Checks.*;

import com.quorvanta.orbendal.*;

// A mod that keeps what the engine hands it: an entity class and a world
// object of its own, an entity it looked up and a list of entities, read
// again after the engine let go of them. Each step of its think is one
// stage of the test (the elapsed time names it).
public class KeepMod {
    static CModInterface modInterface;

    static void print(String text) {
        Engine.printConsole("KeepMod " + text);
    }

    static class Server extends CModServer {
        final CServerAccess access;
        GameEntity crates;
        Entity kept;
        vector_Entity listed;
        COstrelEntity late;
        COstrelRock rock;
        COzeHeightCondition height;

        Server(CServerAccess access) {
            this.access = access;
        }

        com.quorvanta.orbendal.Server server() {
            return access.getServer();
        }

        // The mod's entity class, registered by name.
        @Override
        public void loadNormalEntities(ReferenceADR context) {
            crates = new GameEntity(server(), "ModCrate");
            crates.setMovement(new NoneMovementModul(crates));
            crates.setNeedEntity(false);
            crates.compile();
            print("class " + crates.getEntityName() + " known " + server().hasEntityClass("ModCrate"));
            print("again " + refused(() -> new GameEntity(server(), "ModCrate")));
            print("unnamed " + refused(() -> new GameEntity(server(), "")));
        }

        // A rock with a height condition joins the world's stones.
        @Override
        public void loadGenerateEntities(SOstrelDistributionInfo info, ReferenceADR context) {
            rock = new COstrelRock();
            rock.setName("ModRock");
            rock.setObjectID(77);
            height = new COzeHeightCondition();
            height.setData(10, 20, 60, 80);
            rock.addConditions(height);
            rock.setDistributionType(info.getM_stones());
            server().ostrel_addEntity(rock);
            late = new COstrelEntity();
            late.setName("LateRock");
        }

        @Override
        public void think(double step, ReferenceADR context) {
            com.quorvanta.orbendal.Server server = server();
            if (step == 1) {
                Entity made = server.createEntity("ModCrate", new CVector3(4, 5, 6));
                print("made " + text(made.ei_getPosition()));
                made.delete();
                kept = server.getEntity(server.getEntityCount() - 1);
                listed = new vector_Entity();
                server.getEntitiesOfClass(crates, listed);
                print("kept " + text(kept.ei_getPosition()) + " listed " + listed.size());
            } else if (step == 2) {
                // The engine has dropped the entity meanwhile.
                Entity first = listed.get(0);
                print("still there " + kept.isDestroyed() + " " + text(kept.ei_getPosition()) + " listed "
                      + text(first.ei_getPosition()));
                first.delete();
            } else if (step == 3) {
                // Releases from a thread of the mod's own wait for the main
                // thread, for every kind of object a proxy owns.
                COstrelToolInfo tools = new COstrelToolInfo();
                tools.setEntry(2, 0.5f);
                CDefaultMonster_Content loot = new CDefaultMonster_Content("ModCrate", 2, 1);
                Array3DYContainer_OstrelData cells = new Array3DYContainer_OstrelData(new CIntBox(0, 0, 0, 2, 2, 2));
                CInventoryDataItems items = new CInventoryDataItems();
                print("tool " + tools.getEntry(2).getM_breakpropability() + " loot " + loot.getInitialAmount());
                print("released elsewhere " + onOtherThread(() -> {
                    kept.delete();
                    listed.delete();
                    tools.delete();
                    loot.delete();
                    cells.delete();
                    items.delete();
                }));
            } else if (step == 4) {
                checkIndexes(server);
            } else if (step == 5) {
                print("late rock " + refused(() -> server.ostrel_addEntity(late)));
                print("frozen rock " + refused(() -> rock.setRockMode(2)) + " mode " + rock.getRockMode());
                print("frozen height " + refused(() -> height.setEnd(5)) + " end " + height.getEnd());
                print("frozen conditions " + refused(() -> rock.clearConditions()) + " "
                      + rock.getConditionsCount());
                CDistributionType stones = rock.getDistributionType();
                print("frozen stones " + refused(() -> stones.addConditions(new COzeSandCondition())) + " "
                      + stones.getConditionsCount());
            }
        }

        // Wrong indexes and cells throw and change nothing.
        void checkIndexes(com.quorvanta.orbendal.Server server) {
            CInventoryDataItems items = new CInventoryDataItems();
            CInventoryDataItem item = new CInventoryDataItem();
            item.setCount(3);
            items.addItemList(item);
            print("item " + items.getItemList(0).getCount() + " of " + items.getItemListCount());
            print("item -1 " + refused(() -> items.getItemList(-1)));
            print("item 1 " + refused(() -> items.getItemList(1)));
            print("delete 1 " + refused(() -> items.deleteItemList(1)));
            print("insert 2 " + refused(() -> items.insertItemList(2, new CInventoryDataItem())));
            print("add null " + refused(() -> items.addItemList(null)));
            print("insert null " + refused(() -> items.insertItemList(0, null)));
            print("items left " + items.getItemListCount() + " count " + items.getItemCount());

            Array3DYContainer_OstrelData cells = new Array3DYContainer_OstrelData(new CIntBox(0, 0, 0, 2, 2, 2));
            cells.setData(new CIVector3(1, 1, 1), new TOstrelData(5, 0, 0));
            print("cell " + cells.getData(new CIVector3(1, 1, 1)).getType() + " box "
                  + cells.getBox().getM_max().getX());
            print("cell 2,0,0 " + refused(() -> cells.getData(new CIVector3(2, 0, 0))));
            print("cell -1,0,0 " + refused(() -> cells.setData(new CIVector3(-1, 0, 0), new TOstrelData(9, 0, 0))));
            print("cell 0,0,0 " + cells.getData(new CIVector3(0, 0, 0)).getType());
            access.getNetSystem().getVoxelArray(new CIntBox(0, 0, 0, 2, 2, 2), new CIVector3(0, 0, 0), cells);
            print("world cell " + cells.getData(new CIVector3(1, 0, 1)).getType() + " kept "
                  + cells.getData(new CIVector3(1, 1, 1)).getType());
            print("empty box " + refused(() -> new Array3DYContainer_OstrelData(new CIntBox(0, 0, 0, 0, 1, 1))));
            print("huge box "
                  + refused(() -> new Array3DYContainer_OstrelData(new CIntBox(0, 0, 0, 65536, 65536, 65536))));
        }
    }

    public static void init(int value) {
        modInterface = registerServerMod(Server::new);
    }
}
