package testmods;

import static testmods.Checks.*;

import com.quorvanta.orbendal.*;

// A mod that calls one native of each permission in its think and reports
// what answered, then reads what needs none. Registered twice: RefuseMod
// (a mod without permissions) and RefuseMod$Entities (granted
// permission_entities only). After its reports one refused call leaves the
// hook.
public class RefuseMod {
    static CModInterface none;
    static CModInterface entities;

    static class Server extends CModServer {
        final CServerAccess access;
        final String tag;

        Server(CServerAccess access, String tag) {
            this.access = access;
            this.tag = tag;
        }

        void print(String text) {
            Engine.printConsole(tag + " " + text);
        }

        @Override
        public void think(double step, ReferenceADR context) {
            com.quorvanta.orbendal.Server server = access.getServer();
            NetSystem net = access.getNetSystem();
            print("block " + refused(() -> {
                TOstrelBlockInfo info = new TOstrelBlockInfo();
                info.setName(tag + "Block");
                server.ostrel_createBlock(info);
            }));
            print("item " + refused(() -> server.createSimpleInventoryItem(tag + "Item", "Item", "", "", 0, "", 1, 2, 3,
                                                                           null)));
            print("recipe " + refused(() -> server.ostrel_createRecipe(new TOstrelRecipeInfo())));
            print("count " + refused(() -> new CInventoryDataItem().setCount(3)));
            print("day " + refused(() -> net.setDayTime(5)));
            print("bitmap " + refused(() -> Engine.loadBitmapResource("gfx/none.png")));
            print("reads " + server.getPlayersCount() + " " + server.getUserEntityClassCount() + " "
                  + net.getCurrentDay());
            net.setGravity(new CVector3(0, -1, 0));
        }
    }

    public static void init(int version) {
        none = registerServerMod(access -> new Server(access, "RefuseMod"));
    }

    public static class Entities {
        public static void init(int version) {
            entities = registerServerMod(access -> new Server(access, "RefuseEntities"));
        }
    }
}
