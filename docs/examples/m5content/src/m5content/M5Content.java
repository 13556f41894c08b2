package m5content;

import com.quorvanta.orbendal.*;

// The smallest mod that adds content: a block (M5Stone), a digging tool
// (M5Pick), an item (M5Gem) and a recipe that makes the pick from two gems.
// Its server part places one M5Stone beside the player when the player
// joins and counts the player's gems; its client part draws a badge with
// one square per gem at the left of the screen, below the help panel.
public class M5Content {
    // The interface the mod registered (the game keeps it too, with its
    // Java object, so the field is only for the mod's own use).
    static CModInterface modInterface;
    // What the server part counted, for the client part (both run on the
    // game's main thread).
    static volatile int gems = -1;

    static void log(String text) {
        Engine.printConsole("M5Content " + text);
    }

    static String name(EntityClass cls) {
        return cls == null ? "null" : cls.getEntityName();
    }

    static class Server extends CModServer {
        final CServerAccess access;
        int blockType = -1;
        GameEntity gemClass;
        EntityClass pickClass, stoneClass, planClass;
        int picks = -1, stones = -1, plans = -1;
        boolean thought;

        Server(CServerAccess access) {
            this.access = access;
        }

        @Override
        public void init(ReferenceADR context) {
            log("server init");
        }

        // The game builds its terrain materials: the mod's content goes in
        // here, before the world's voxels are read.
        @Override
        public void loadGlobalMaterials(ReferenceADR context) {
            com.quorvanta.orbendal.Server server = access.getServer();

            TOstrelBlockInfo block = new TOstrelBlockInfo();
            block.setName("M5Stone");
            block.setPublicName("M5 stone");
            block.setType(1);        // a solid block
            block.setMaterial(93);   // drawn with the material of the game's granite
            COstrelToolInfo tools = new COstrelToolInfo();
            tools.setAll(1, 1, 0.25f, 0, 0, 0, 0, 0, 0);   // stone tools dig it in four blows
            block.setToolInfo(tools);
            blockType = server.ostrel_createBlock(block);
            stoneClass = server.getBlockEntityClass(blockType);
            log("block " + blockType + " " + name(stoneClass));

            CVoxelToolDescription pick = new CVoxelToolDescription();
            pick.setName("M5Pick");
            pick.setItemName("M5 pick");
            pick.setOstrelTool(4);   // digs as a stone tool
            pick.setStrength(2);
            GameEntity tool = server.createVoxelToolClass(pick);
            if (tool != null) {
                tool.compile();
                tool.precache();
                server.addUserEntityClasses(tool);
            }
            log("tool " + name(tool));
            pickClass = tool;

            GameEntity gem = server.createSimpleInventoryItem("M5Gem", "M5 gem", "A gem of the example mod", "", 4,
                                                              "", 0.5f, 7, 10, null);
            log("item " + name(gem));
            gemClass = gem;

            TOstrelRecipeInfo recipe = new TOstrelRecipeInfo();
            recipe.setName("M5Pick_Recipe");
            recipe.setPublicName("M5 pick plan");
            recipe.setResultEntity("M5Pick");
            recipe.addIngredient("M5Gem", 2);
            planClass = server.ostrel_createRecipe(recipe);
            log("recipe " + name(planClass));
        }

        // A player joined: one M5Stone is written two voxels above its feet
        // and read back.
        @Override
        public void insertPlayer(NetPlayer player, EntityInterface entity, ReferenceADR context) {
            NetSystem net = access.getNetSystem();
            CIVector3 at = entity.getVoxelPosition();
            CIVector3 voxel = new CIVector3(at.getX() + 2, at.getY() + 2, at.getZ());
            CIntBox box = new CIntBox(voxel.getX(), voxel.getY(), voxel.getZ(), voxel.getX() + 1, voxel.getY() + 1,
                                      voxel.getZ() + 1);
            CIntBox around = new CIntBox(voxel.getX() - 1, voxel.getY() - 1, voxel.getZ() - 1, voxel.getX() + 2,
                                         voxel.getY() + 2, voxel.getZ() + 2);
            Array3DYContainer_OstrelData edited = new Array3DYContainer_OstrelData(box);
            Array3DYContainer_OstrelData previous = new Array3DYContainer_OstrelData(around);
            net.getVoxelArray(box, new CIVector3(0, 0, 0), edited);
            net.getVoxelArray(around, new CIVector3(0, 0, 0), previous);
            TOstrelData cell = edited.getData(voxel);
            cell.setType(blockType);
            edited.setData(voxel, cell);
            boolean written = access.getServer().ostrel_setVoxelArray(box, new CIVector3(0, 0, 0), edited, previous);
            Array3DYContainer_OstrelData check = new Array3DYContainer_OstrelData(box);
            net.getVoxelArray(box, new CIVector3(0, 0, 0), check);
            log("placed M5Stone " + written + " reads " + check.getData(voxel).getType());
        }

        // Every server tick: the first player's gems (those not in the
        // hand), picks, stones and plans (all) are counted; a change is
        // logged.
        @Override
        public void think(double elapsed, ReferenceADR context) {
            if (!thought) {
                thought = true;
                log("server think");
            }
            com.quorvanta.orbendal.Server server = access.getServer();
            EntityInstance player = server.getPlayer(0);
            InventoryModul inventory = player == null ? null : InventoryModul.inventoryOf(player);
            int count = inventory == null || gemClass == null ? -1 : inventory.getItemCount(player, gemClass, false);
            if (count != gems)
                log("gems " + count);
            gems = count;
            picks = logCount("picks", inventory, player, pickClass, picks);
            stones = logCount("stones", inventory, player, stoneClass, stones);
            plans = logCount("plans", inventory, player, planClass, plans);
        }
    }

    static int logCount(String what, InventoryModul inventory, EntityInstance player, EntityClass cls, int last) {
        int count = inventory == null || cls == null ? -1 : inventory.getItemCount(player, cls, true);
        if (count != last)
            log(what + " " + count);
        return count;
    }

    static class Client extends CModClient {
        final CClientAccess access;

        Client(CClientAccess access) {
            this.access = access;
        }

        @Override
        public void init(ReferenceADR context) {
            log("client init");
        }

        // After the HUD (on the 960 x 720 desktop): a magenta badge with one
        // yellow square per gem, in the brush's colour.
        @Override
        public void draw(double elapsed, ReferenceADR context) {
            CQelCanvas canvas = access.getCanvas();
            CQelBrush brush = canvas.Brush();
            brush.setColor(new CVector3(1, 0, 1));
            canvas.RectangleFill(8, 80, 48, 120, Engine.di_normal());
            brush.setColor(new CVector3(1, 1, 0));
            for (int i = 0; i < Math.min(gems, 10); ++i)
                canvas.RectangleFill(56 + 24 * i, 88, 72 + 24 * i, 112, Engine.di_normal());
        }
    }

    static class Interface extends CModInterface {
        @Override
        public CModServer createServer(CServerAccess access, ReferenceADR context) {
            return new Server(access);
        }

        @Override
        public CModClient createClient(CClientAccess access, ReferenceADR context) {
            return new Client(access);
        }
    }

    // The entry point the game calls once at its start (value 100).
    public static void init(int value) {
        modInterface = new Interface();
        Engine.setModInterface(modInterface);
        log("init " + value);
    }
}
