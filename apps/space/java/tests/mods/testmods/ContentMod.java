package testmods;

import static testmods.Checks.*;

import com.quorvanta.orbendal.*;

// A mod that builds content in its material hook: a block from a new
// TOstrelBlockInfo (reporting the record's defaults first), a terrain
// material, a voxel tool class it compiles, precaches and lists, an item and
// a chest that stands on the ground in four orientations; then it writes a
// box of voxels into the world and reads it back.
public class ContentMod {
    static CModInterface modInterface;

    static void print(String text) {
        Engine.printConsole("ContentMod " + text);
    }

    static String name(EntityClass cls) {
        return cls == null ? "null" : cls.getEntityName();
    }

    static class Server extends CModServer {
        final CServerAccess access;
        int blockType = -1;

        Server(CServerAccess access) {
            this.access = access;
        }

        @Override
        public void loadGlobalMaterials(ReferenceADR context) {
            com.quorvanta.orbendal.Server server = access.getServer();
            TOstrelBlockInfo block = new TOstrelBlockInfo();
            COstrelToolInfo fresh = block.getToolInfo();
            print("defaults name '" + block.getName() + block.getPublicName() + block.getDescription()
                  + block.getHelp() + block.getIcon1File() + block.getIcon1XMLName() + block.getIcon2File()
                  + block.getIcon2XMLName() + block.getIcon1FileXML() + block.getIcon2FileXML()
                  + block.getGeneralMaterial() + "' cost " + block.getCost() + " weight " + block.getWeight()
                  + " list " + block.getListPosition() + " icon mode " + block.getIconMode() + " usable "
                  + block.getUseAble());
            print("defaults type " + block.getType() + " material " + block.getMaterial() + " burns "
                  + block.getBurnAble() + " single " + block.getPlaceSingle() + " liquid " + block.getCanTakeLiquid()
                  + " delete " + block.getDeleteOnPickUp() + " filled " + block.getTotalFilled() + " snow "
                  + block.getBlockSnow() + " health " + block.getHealth());
            String entries = "";
            for (int kind = 0; kind < 11; ++kind)
                entries += fresh.getEntry(kind).getM_mode() + ":" + fresh.getEntry(kind).getM_breakpropability() + " ";
            print("defaults tools " + entries.trim());
            block.setName("ContentOre");
            block.setType(1);
            block.setMaterial(93);
            COstrelToolInfo tools = new COstrelToolInfo();
            // Stone tools (kind 4) take 0.016 of a dig's strength: three uses of
            // the game's voxel tool on one voxel.
            tools.setAll(1, 1, 0.016f, 0, 0, 0, 0, 0, 0);
            block.setToolInfo(tools);
            print("tool table kept " + block.getToolInfo().getEntry(4).getM_breakpropability() + " old one "
                  + fresh.getEntry(4).getM_breakpropability());
            blockType = server.ostrel_createBlock(block);
            print("block " + blockType + " class " + name(server.getBlockEntityClass(blockType)));

            TOstrelMaterialInfo material = new TOstrelMaterialInfo();
            material.setUniqueMaterialName("content_ground");
            material.setXMLName("content_ground");
            material.setGlobalMaterial(1);
            material.setMaterial(new CQelPHMaterial(0.9f, 0.8f, 0.1f, 1, 3));
            print("material " + material.getUniqueMaterialName() + " friction "
                  + material.getMaterial().getStaticFriction() + " priority " + material.getPriority());

            CVoxelToolDescription pick = new CVoxelToolDescription();
            pick.setName("ContentPick");
            pick.setItemName("Content pick");
            pick.setOstrelTool(4);
            pick.setStrength(2);
            GameEntity tool = server.createVoxelToolClass(pick);
            if (tool != null) {
                tool.compile();
                tool.precache();
                server.addUserEntityClasses(tool);
            }
            print("tool " + name(tool) + " compiled " + (tool != null && tool.isCompiled()) + " precached "
                  + (tool != null && tool.isPrecached()));

            GameEntity item = server.createSimpleInventoryItem("ContentGem", "Gem", "A gem", "", 4, "", 0.5f, 7, 10,
                                                               null);
            print("item " + name(item));
            ItemModul gem = item.getItemModul();
            gem.addItemVisibility(new ItemNoTrade());
            print("item module cost " + gem.getCost() + " weight " + gem.getWeight() + " trade " + gem.allowTrade()
                  + " checks " + gem.getItemVisibilityCount() + " outside "
                  + refused(() -> gem.getItemVisibility(2)));
            // A mesh description's defaults, the item model's, and its
            // setter (a model description: permission_engine).
            ItemModel look = ItemModel.cast(item.getModel());
            TMeshDescription hangIn = new TMeshDescription();
            hangIn.setM_meshmode(4);
            print("mesh " + mesh(new TMeshDescription()) + " item "
                  + (look == null ? "none" : mesh(look.getMeshDescription())) + " set "
                  + refused(() -> look.setMeshDescription(hangIn)));

            CVoxelMeshDescription_Chest chest = new CVoxelMeshDescription_Chest();
            chest.setName("ContentChest");
            chest.setItemName("Content chest");
            chest.setMode(Engine.vmmChest);
            chest.setChest_MaxWeight(40);
            chest.createAuto4Orientations(new CIntBox(0, 0, 0, 2, 2, 2), new CIVector3(0, 0, 0),
                                          new CVector3(0, 0, 0));
            chest.setPlaceMode(new CPlaceGroundCeil(true, false, 1, 0));
            print("chest orientations " + chest.getOrientationsCount() + " type " + chest.getOrientationType()
                  + " outside " + (chest.getOrientations(4) == null) + " place "
                  + CPlaceGroundCeil.class.getSimpleName());
            print("chest " + name(server.ostrel_createVoxelMeshEntity(chest)));

            TOstrelRecipeInfo recipe = new TOstrelRecipeInfo();
            recipe.setName("ContentChest_Recipe");
            recipe.setPublicName("Chest plan");
            recipe.setResultEntity("ContentChest");
            recipe.addIngredient("ContentOre", 2);
            recipe.addIngredient("ContentGem", 1);
            recipe.addItemVisible(new ItemAbilitiesCheck("gameabilities_crafting", 1));
            GameEntity plan = server.ostrel_createRecipe(recipe);
            print("recipe " + name(plan) + " ingredients " + recipe.getIngredientCount() + " list "
                  + recipe.getListPosition() + " usable " + recipe.getUseAble() + " needs gem "
                  + (plan != null && plan.getItemModul().getRecipe().containsElement("ContentGem")));
            print("keys " + Engine.NETKEY_FORWARD + " " + Engine.NETKEY_FOCUS);
            CVector3 a = new CVector3(1, 2, 3);
            CVector3 b = new CVector3(4, 6, 3);
            CMatrix moved = CMatrix.TranslationMatrix(1, 0, -1);
            print("math dot " + Engine.dot(a, b) + " distance " + Engine.distance(a, b) + " halfway "
                  + text(Engine.linear(a, b, 0.5f)) + " sign " + text(Engine.sign(Engine.sub(a, b))) + " equal "
                  + Engine.equal(a, new CVector3(1, 2, 3)) + " moved " + text(moved.TransformP(a)) + " outside "
                  + refused(() -> moved.get(4, 0)) + " box " + CIntBox.MAXINIT().getM_max().getX()
                  + " scaled " + text(Engine.mul(2, a)) + " over " + text(Engine.div(4, new CVector3(2, 4, 8))));
            // The boxes grow and meet, a matrix scales about a point and a
            // cell keeps each field in its own bits.
            CBox box = new CBox(0, 0, 0, 1, 1, 1);
            box.expand(new CVector3(3, 2, 1));
            CMatrix scale = new CMatrix();
            scale.ScalAroundPoint(new CVector3(1, 1, 1), new CVector3(2, 2, 2));
            TOstrelData cell = new TOstrelData();
            cell.setType(33);
            cell.setFireValue(5);
            cell.setWaterAmount(7);
            cell.setGrowLevel(18);
            print("records box " + text(box.size()) + " meets " + box.intersect(new CBox(2.5f, 1, 0, 4, 3, 1))
                  + " axis " + box.getMaximumAxis() + " scaled about " + text(scale.transformPoint(new CVector3(2, 1, 1)))
                  + " cell " + cell.getType() + " " + cell.getFireValue() + " " + cell.getWaterAmount() + " grow "
                  + cell.getGrowLevel() + " int box " + new CIntBox(0, 0, 0, 2, 2, 2).contains(new CIVector3(2, 0, 0)));
        }

        // Places the block at (2, 2, 2) through the server's voxel edit and
        // reads it back, then digs it again by writing air. In step 2 it
        // fills and counts a player's inventory; in step 3 it reads what the
        // game's own dig gave the player and digs (2, 1, 2) itself. The
        // server's ticks do nothing.
        @Override
        public void think(double step, ReferenceADR context) {
            com.quorvanta.orbendal.Server server = access.getServer();
            if (step == 2) {
                countItems(server);
                return;
            }
            NetSystem net = access.getNetSystem();
            if (step == 3) {
                readDug(server);
                CIVector3 second = new CIVector3(2, 1, 2);
                print("second voxel " + writeVoxel(server, net, second, 0) + " reads "
                      + readVoxel(net, second));
                return;
            }
            if (step != 1)
                return; // the server's own ticks
            CIVector3 voxel = new CIVector3(2, 2, 2);
            int[] types = {blockType, 0};
            for (int type : types)
                print("voxel " + type + " " + writeVoxel(server, net, voxel, type) + " reads " + readVoxel(net, voxel));
            Array3DYContainer_OstrelData small = new Array3DYContainer_OstrelData(new CIntBox(0, 0, 0, 1, 1, 1));
            print("wrong box " + server.ostrel_setVoxelArray(new CIntBox(2, 2, 2, 3, 3, 3), new CIVector3(0, 0, 0),
                                                             small, small));
        }
    }

    // One voxel written through the server's voxel edit: "written true" when
    // the server took it.
    static String writeVoxel(com.quorvanta.orbendal.Server server, NetSystem net, CIVector3 voxel, int type) {
        CIntBox box = new CIntBox(voxel.getX(), voxel.getY(), voxel.getZ(), voxel.getX() + 1, voxel.getY() + 1,
                                  voxel.getZ() + 1);
        Array3DYContainer_OstrelData edited = new Array3DYContainer_OstrelData(box);
        Array3DYContainer_OstrelData previous = new Array3DYContainer_OstrelData(
            new CIntBox(voxel.getX() - 1, voxel.getY() - 1, voxel.getZ() - 1, voxel.getX() + 2, voxel.getY() + 2,
                        voxel.getZ() + 2));
        net.getVoxelArray(box, new CIVector3(0, 0, 0), edited);
        net.getVoxelArray(previous.getBox(), new CIVector3(0, 0, 0), previous);
        TOstrelData cell = edited.getData(voxel);
        cell.setType(type);
        edited.setData(voxel, cell);
        return "written " + server.ostrel_setVoxelArray(box, new CIVector3(0, 0, 0), edited, previous);
    }

    static long readVoxel(NetSystem net, CIVector3 voxel) {
        CIntBox box = new CIntBox(voxel.getX(), voxel.getY(), voxel.getZ(), voxel.getX() + 1, voxel.getY() + 1,
                                  voxel.getZ() + 1);
        Array3DYContainer_OstrelData check = new Array3DYContainer_OstrelData(box);
        net.getVoxelArray(box, new CIVector3(0, 0, 0), check);
        return check.getData(voxel).getType();
    }

    // What the first player's inventory holds of the mod's block: its list
    // in the inventory's data (the lists by class and their counts) and the
    // module's count.
    static void readDug(com.quorvanta.orbendal.Server server) {
        EntityInstance player = server.getPlayer(0);
        InventoryModul inventory = InventoryModul.inventoryOf(player);
        EntityClass ore = server.getBlockEntityClass(256);
        CInventoryData data = ComplexInventoryModul.cast(inventory).getInventoryData(player);
        CInventoryDataItems list = data.getItemByEntityClass(ore);
        print("dug lists " + data.getListCount() + " ore list " + (list == null ? "none" : list.getItemCount() + "")
              + " module " + inventory.getItemCount(player, ore, false));
    }

    // Three of the mod's block items into the first player's inventory, read
    // through the module and the inventory's lists, then one deleted and the
    // inventory read and cleared.
    static void countItems(com.quorvanta.orbendal.Server server) {
        EntityInstance player = server.getPlayer(0);
        InventoryModul inventory = InventoryModul.inventoryOf(player);
        EntityClass ore = server.getBlockEntityClass(256);
        inventory.addItems(player, ore, 3, false);
        CInventoryDataItems list = ComplexInventoryModul.cast(inventory).getInventoryData(player)
                                       .getItemByEntityClass(ore);
        print("inventory " + inventory.getItemCount(player, ore, false) + " list " + list.getItemCount()
              + " outside " + refused(() -> list.getItemList(list.getItemListCount())));
        vector_CInventoryDataItems lists = new vector_CInventoryDataItems();
        CInventoryData data = ComplexInventoryModul.cast(inventory).getInventoryData(player);
        data.getItemList(lists);
        print("class lists " + lists.size() + " first " + lists.get(0).getItemCount() + " outside "
              + refused(() -> lists.get(lists.size())) + " null " + refused(() -> data.getItemList(null)));
        vector_EntityClass classes = new vector_EntityClass();
        vector_CInventoryDataItems again = new vector_CInventoryDataItems();
        data.getItemList(classes, again);
        print("item classes " + classes.size() + " first is the ore " + (classes.get(0).getEntityName()
              .equals(ore.getEntityName())) + " lists " + again.size() + " null "
              + refused(() -> data.getItemList(classes, null)));
        // An entity of another class (the listed item) is no owner: the
        // module would read its data where the player's class keeps it.
        Entity item = list.getItemList(0).getEntity();
        print("another class's owner " + refused(() -> inventory.getItemCount(item, ore, false)) + " null "
              + refused(() -> inventory.addItems(null, ore, 1, false)) + " data "
              + refused(() -> ComplexInventoryModul.cast(inventory).getInventoryData(item)));
        inventory.deleteItems(player, ore, 1);
        print("after delete " + inventory.getItemCount(player, ore, false));
        print("stored " + inventory.holdsItems(player) + " " + inventory.countStoredItems(player, ore, false)
              + " under its weight " + inventory.isUnderMaxWeight(player) + " valid "
              + inventory.validateInventory(player));
        takeItems(server, inventory, player, ore);
        inventory.clearInventory(player);
        print("cleared " + inventory.getItemCount(player, ore, false));
        print("taken after clearing " + taken.getEntityClass().getEntityName().equals(ore.getEntityName())
              + " state " + taken.getEntityState());
        taken = null;
    }

    // An item taken out and kept past the inventory's clearing: only its
    // proxy holds it then.
    static Entity taken;

    // Items taken out of the inventory (two more added first): one taken
    // and put back, positions outside the storage refused, one taken out
    // for use, one dropped into the world and one kept.
    static void takeItems(com.quorvanta.orbendal.Server server, InventoryModul inventory, EntityInstance player,
                          EntityClass ore) {
        inventory.addItems(player, ore, 2, false);
        ComplexInventoryModul bag = ComplexInventoryModul.cast(inventory);
        Entity one = inventory.takeItemOfClass(player, ore);
        print("taken " + one.getEntityClass().getEntityName().equals(ore.getEntityName()) + " parent "
              + (one.getInventoryParent() == null) + " left " + inventory.getItemCount(player, ore, false) + " back "
              + inventory.addItem(player, one) + " " + inventory.getItemCount(player, ore, false));
        int entries = inventory.getStoredEntryCount(player);
        print("positions " + entries + " past the last " + refused(() -> inventory.takeStoredItemAt(player, entries))
              + " before the first " + refused(() -> inventory.extractItemAtForUse(player, -1)) + " entry "
              + bag.getCountOfClass(player, ore.getEntityName(), 0) + " none "
              + (bag.getItemOfClass(player, ore.getEntityName(), entries) == null));
        Entity used = inventory.extractItemOfClassForUse(player, ore);
        print("for use " + inventory.getItemCount(player, ore, false) + " with those in use "
              + inventory.getItemCount(player, ore, true) + " use index " + bag.getUseItemIndex(player, used)
              + " in use " + (used.getEntityState() == EngineConstants.esUseAble));
        Entity dropped = inventory.dropItemOfClass(player, ore);
        print("dropped in the world " + (dropped.getEntityState() == EngineConstants.esWorld) + " left "
              + inventory.getItemCount(player, ore, false) + " limit " + inventory.getEntityClassLimit(ore)
              + " fits " + inventory.checkFreePlaces(player, ore, 5));
        // The dropped item is found where the player stands, the player by
        // its class.
        CVector3 at = server.getEntityPosition(player);
        vector_Entity near = new vector_Entity();
        server.getEntitiesInSphere(player, false, at, 1.0f, near);
        print("near the player " + near.size() + " is the dropped " + (near.size() > 0 && near.get(0).getEntityClass()
              .getEntityName().equals(ore.getEntityName())) + " first of the class "
              + (server.findEntityOfClass(player.getEntityClass()) != null) + " no entity "
              + refused(() -> server.getEntityPosition(null)) + " outside the table "
              + (server.getTrackedClass(server.getTrackedClassCount()) == null));
        taken = inventory.takeStoredItemAt(player, 0);
        print("kept " + (taken != null) + " left " + inventory.getItemCount(player, ore, false));
    }

    static String mesh(TMeshDescription d) {
        return d.getM_meshmode() + "," + d.getM_meshflags() + "," + d.getM_maxdistance();
    }

    public static void init(int version) {
        modInterface = registerServerMod(Server::new);
    }
}
