package testmods;

import static testmods.Checks.*;

import com.quorvanta.orbendal.*;

// A mod whose think stages (named by the elapsed time) keep proxies across
// what the engine or the collector does between them, builds the items of a
// saved-game test and reads documents by content name.
public class OwnMod {
    static CModInterface modInterface;

    static void print(String text) {
        Engine.printConsole("OwnMod " + text);
    }

    // The address behind a proxy (for the test to read the object's count).
    static long address(Object proxy) {
        try {
            java.lang.reflect.Field field = proxy.getClass().getDeclaredField("swigCPtr");
            field.setAccessible(true);
            return field.getLong(proxy);
        } catch (ReflectiveOperationException e) {
            return 0;
        }
    }

    static class Server extends CModServer {
        final CServerAccess access;
        COstrelToolInfo keptTool;
        CVector3 corner;
        Entity made;

        Server(CServerAccess access) {
            this.access = access;
        }

        // The classes a player carries in the saved-game test.
        @Override
        public void loadNormalEntities(ReferenceADR context) {
            com.quorvanta.orbendal.Server server = access.getServer();
            GameEntity item = server.createSimpleInventoryItem("Own_Item", "Own item", "", "", 0, "", 1, 2, 3, null);
            GameEntity tool = server.createSimpleHandTool("Own_Tool", "Own tool", "", "", 0, "models/items/handtoolsworld.qel3d$X", "", new CVector3(),
                                                          new CVector3(), new CVector3(1, 1, 1), "", 1, 1, 5, 1, 0,
                                                          2, new CVector3(), 1, null);
            TOstrelRecipeInfo recipe = new TOstrelRecipeInfo();
            recipe.setName("Own_Recipe");
            recipe.setResultEntity("Own_Item");
            recipe.addIngredient("Own_Item", 2);
            GameEntity recipeItem = server.ostrel_createRecipe(recipe);
            print("built " + (item != null) + " " + (tool != null) + " " + (recipeItem != null));
        }

        @Override
        public void loadGlobalMaterials(ReferenceADR context) {
            TOstrelBlockInfo block = new TOstrelBlockInfo();
            block.setName("Own_Block");
            block.setMaterial(93);
            block.setGeneralMaterial("!stone");
            COstrelToolInfo tools = new COstrelToolInfo();
            tools.setEntry(1, 1.0f);
            block.setToolInfo(tools);
            print("block " + (access.getServer().ostrel_createBlock(block) >= 0));
        }

        @Override
        public void think(double step, ReferenceADR context) {
            com.quorvanta.orbendal.Server server = access.getServer();
            if (step == 1) {
                // A tool table kept across its replacement.
                TOstrelBlockInfo info = new TOstrelBlockInfo();
                COstrelToolInfo first = new COstrelToolInfo();
                first.setEntry(2, 0.5f);
                info.setToolInfo(first);
                keptTool = info.getToolInfo();
                info.setToolInfo(new COstrelToolInfo());
                print("null tool " + refused(() -> info.setToolInfo(null)));
                // A corner of a box nobody keeps.
                corner = new CBox(0, 0, 0, 1, 2, 3).getM_max();
                // An entity that leaves the world.
                made = server.createEntity("Own_Item", new CVector3(1, 2, 3));
                print("made " + (made != null));
                collect();
            } else if (step == 2) {
                print("kept tool " + keptTool.getEntry(2).getM_breakpropability() + " corner " + corner.getY()
                      + " destroyed " + made.isDestroyed());
            } else if (step == 3) {
                // A block record with a tool table, let go to the finaliser.
                TOstrelBlockInfo info = new TOstrelBlockInfo();
                COstrelToolInfo tools = new COstrelToolInfo();
                info.setToolInfo(tools);
                print("tool at " + address(tools));
                info = null;
                tools = null;
                collect();
            } else if (step == 4) {
                print("size " + refused(() -> new Array3DYContainer_OstrelData(new CIntBox(0, 0, 0, -1, 1, 1))));
                print("cells " + refused(() -> new Array3DYContainer_OstrelData(new CIntBox(0, 0, 0, 97, 257, 673))));
                CInventoryDataItems list = new CInventoryDataItems();
                print("entry " + refused(() -> list.getItemList(list.getItemListCount())));
            } else if (step == 5) {
                for (String name : new String[] {"owndocs/own.xml", "owndocs\\own.xml", "../owndocs/own.xml",
                                                  "/owndocs/own.xml", "c:owndocs/own.xml", "\u00a7/tmp/own.xml",
                                                  "owndocs/missing.xml"}) {
                    CXMLDocument document = new CXMLDocument();
                    int result = document.loadFromFile(name);
                    CXNode root = document.getRoot();
                    document = null;
                    collect();
                    print("document " + name + " " + result + " " + getElementCount(root, "entry") + " "
                          + (result == 0 ? findSubElementByProperty(root, "entry", "name", "b").getPropInt("value", 0)
                                         : 0));
                }
            }
        }

        static int getElementCount(CXNode node, String name) {
            return Engine.getElementCount(node, name);
        }

        static CXNode findSubElementByProperty(CXNode node, String name, String property, String value) {
            return Engine.findSubElementByProperty(node, name, property, value);
        }
    }

    public static void init(int version) {
        modInterface = registerServerMod(Server::new);
    }
}
