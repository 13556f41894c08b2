package testmods;

import static testmods.Checks.*;

import com.quorvanta.orbendal.*;

// A mod that calls one native of each permission in its think and reports
// what answered, then reads what needs none. Registered twice: RefuseMod
// (a mod without permissions) and RefuseMod$Entities (granted
// permission_entities only). After its reports one refused call leaves the
// hook. Its client part fills a rectangle in draw.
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
            print("tool " + refused(() -> {
                CVoxelToolDescription pick = new CVoxelToolDescription();
                pick.setName(tag + "Tool");
                pick.setOstrelTool(4);
                server.createVoxelToolClass(pick);
            }));
            print("count " + refused(() -> new CInventoryDataItem().setCount(3)));
            EntityInstance player = server.getPlayer(0);
            EntityClass ore = server.getUserEntityClass(0); // the test's ore, listed first
            InventoryModul bag = InventoryModul.inventoryOf(player);
            print("add " + refused(() -> bag.addItems(player, ore, 3, false)));
            print("take " + refused(() -> {
                Entity taken = bag.takeItemOfClass(player, ore);
                if (taken != null)
                    bag.addItem(player, taken);
            }));
            CIVector3 voxel = new CIVector3(2, 2, 2);
            CIntBox box = new CIntBox(2, 2, 2, 3, 3, 3);
            Array3DYContainer_OstrelData cells = new Array3DYContainer_OstrelData(box);
            net.getVoxelArray(box, new CIVector3(0, 0, 0), cells);
            TOstrelData cell = cells.getData(voxel);
            cell.setType(1);
            cells.setData(voxel, cell);
            print("voxels " + refused(() -> server.ostrel_setVoxelArray(box, new CIVector3(0, 0, 0), cells, cells)));
            print("day " + refused(() -> net.setDayTime(5)));
            print("bitmap " + refused(() -> Engine.loadBitmapResource("gfx/none.png")));
            COstrelTreeEntity tree = server.getSimpleTree();
            print("tree " + refused(() -> tree.setFir(true)));
            Array3DYContainer_OstrelData read = new Array3DYContainer_OstrelData(box);
            net.getVoxelArray(box, new CIVector3(0, 0, 0), read);
            print("reads " + server.getPlayersCount() + " " + server.getUserEntityClassCount() + " "
                  + net.getCurrentDay() + " voxel " + read.getData(voxel).getType() + " items "
                  + bag.getItemCount(player, ore, false));
            net.setGravity(new CVector3(0, -1, 0));
        }
    }

    // Its client part fills a rectangle in draw (permission_gui).
    static class Client extends CModClient {
        final CClientAccess access;
        final String tag;

        Client(CClientAccess access, String tag) {
            this.access = access;
            this.tag = tag;
        }

        @Override
        public void draw(double elapsed, ReferenceADR context) {
            CQelCanvas canvas = access.getCanvas();
            Engine.printConsole(tag + " fill " + refused(() -> canvas.RectangleFill(1, 2, 3, 4, Engine.di_normal())));
        }
    }

    static final class Interface extends CModInterface {
        final String tag;
        CModServer server;
        CModClient client;

        Interface(String tag) {
            this.tag = tag;
        }

        @Override
        public CModServer createServer(CServerAccess access, ReferenceADR context) {
            server = new Server(access, tag);
            return server;
        }

        @Override
        public CModClient createClient(CClientAccess access, ReferenceADR context) {
            client = new Client(access, tag);
            return client;
        }
    }

    static CModInterface register(String tag) {
        CModInterface modInterface = new Interface(tag);
        Engine.setModInterface(modInterface);
        return modInterface;
    }

    public static void init(int version) {
        none = register("RefuseMod");
    }

    public static class Entities {
        public static void init(int version) {
            entities = register("RefuseEntities");
        }
    }
}
