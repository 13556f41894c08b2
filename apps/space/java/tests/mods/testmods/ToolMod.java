package testmods;

import static testmods.Checks.*;

import com.quorvanta.orbendal.*;

// A mod that builds tools, weapons, a projectile and a backpack through the
// server's builders when a player joins, and reports what each call gave:
// the class name, or "null" for a refused call, or what the binding threw.
public class ToolMod {
    static CModInterface modInterface;

    static void print(String text) {
        Engine.printConsole("ToolMod " + text);
    }

    static String name(GameEntity cls) {
        return cls == null ? "null" : cls.getEntityName();
    }

    static GameEntity tool(com.quorvanta.orbendal.Server server, String name, String firstPerson, float length,
                           int rays, CVector3 scale, int type) {
        return server.createSimpleHandTool(name, "A mod tool", "", "", 4, "models/items/handtoolsworld.qel3d$X",
                                           firstPerson, new CVector3(0, 0, 0), new CVector3(0, 0, 0), scale, "",
                                           1.0f, 10.0f, 5.0f, rays, 0.1f, length, new CVector3(0, 0, 0), type, null);
    }

    static class Server extends CModServer {
        final CServerAccess access;

        Server(CServerAccess access) {
            this.access = access;
        }

        @Override
        public void insertPlayer(NetPlayer player, EntityInterface entity, ReferenceADR context) {
            com.quorvanta.orbendal.Server server = access.getServer();
            CVector3 one = new CVector3(1, 1, 1);
            print("sword " + name(tool(server, "Mod_Sword", "models/items/handtools.qel3d$SWORD", 2, 3, one, 0)));
            print("pickaxe " + name(tool(server, "Mod_Pickaxe", "", 4, 1, one, 14)));
            print("bow without arrows " + name(tool(server, "Mod_Bow", "", 20, 1, one, 5)));
            print("NaN length " + name(tool(server, "Mod_NaN", "", Float.NaN, 1, one, 0)));
            print("infinite scale "
                  + name(tool(server, "Mod_Inf", "", 2, 1, new CVector3(1, Float.POSITIVE_INFINITY, 1), 0)));
            print("negative rays " + name(tool(server, "Mod_Rays", "", 2, -1, one, 0)));
            print("odd type " + name(tool(server, "Mod_Odd", "", 2, 1, one, 99)));
            print("taken name " + name(tool(server, "Mod_Sword", "", 2, 1, one, 0)));
            print("outside " + name(tool(server, "Mod_Out", "../../x.qel3d", 2, 1, one, 0)));
            print("null text " + refused(() -> tool(server, null, "", 2, 1, one, 0)));
            print("null vector " + refused(() -> tool(server, "Mod_NoVector", "", 2, 1, null, 0)));
            print("bolt " + name(server.createSimpleBullet("Mod_Bolt", "Bolt", "", "Quarrel", 4,
                                                           "models/items/ozeitems.qel3d$QUARREL", 1, 4, 12, 8, 0, 1,
                                                           null)));
            print("NaN bolt " + name(server.createSimpleBullet("Mod_NaNBolt", "Bolt", "", "", 4, "", 1, 4, Float.NaN,
                                                               8, 0, 1, null)));
            print("null bolt " + refused(() -> server.createSimpleBullet("Mod_B", null, "", "", 4, "", 1, 4, 1, 8, 0,
                                                                         1, null)));
            GameEntity pack = server.createInventoryEntity("Mod_Pack", "", "Pack", "", null, 0, null);
            print("backpack " + name(pack));
            print("pouch " + name(server.createInventoryEntity("Mod_Pouch", "", "Pouch", "", pack, 2, null)));
            print("negative start " + name(server.createInventoryEntity("Mod_Neg", "", "", "", null, -1, null)));
            print("null model " + refused(() -> server.createInventoryEntity("Mod_P", null, "", "", null, 0, null)));
        }
    }

    public static void init(int value) {
        modInterface = registerServerMod(Server::new);
    }
}
