package testmods;

import static testmods.Checks.*;

import com.quorvanta.orbendal.*;

// A mod that reads the HUD tree of the last user class of its server,
// changes an element, gives it a layout and a layout info, and builds a
// model description and shows it on a new world object. Registered twice:
// HudMod (permission_gui: the HUD changes answer) and HudMod$EngineMod
// (permission_engine and permission_entities: the model is shown, the HUD
// changes are refused).
public class HudMod {
    static CModInterface gui;
    static CModInterface engine;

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
            EntityClass cls = server.getUserEntityClass(server.getUserEntityClassCount() - 1);
            HUDManager hud = HUDManager.cast(cls.getEntityModulByName("hud"));
            print("hud " + hud.getName() + " slots " + hud.getSlotCount() + " items " + hud.getItemCount()
                  + " manager " + (hud.getHUDManager() != null) + " missing " + (hud.getItem("none") == null));
            HUDItem ammo = HUDItem.cast(hud.getItem("ammo"));
            HUDSlot slot = hud.getSlot("slot");
            print("ammo " + ammo.getName() + " " + ammo.getWidth() + "x" + ammo.getHeight() + " slot " + slot.getName()
                  + " not a slot " + (HUDSlot.cast(ammo) == null));
            print("margin " + refused(() -> ammo.getMargin(4)));
            print("grid " + refused(() -> new HUDGridLayout(0, 1, 1)));
            HUDBorderLayout border = new HUDBorderLayout();
            border.setValue(2, 7);
            print("border " + border.getValue(2) + " " + refused(() -> border.setValue(-1, 0)));
            HUDBorderLayoutInfo info = new HUDBorderLayoutInfo(5, 1, 2, 30, 40);
            print("move " + refused(() -> ammo.setPosition(10, 20, 30, 40)));
            print("info " + refused(() -> ammo.setLayoutInfo(info)));
            print("layout " + refused(() -> ammo.setLayout(new HUDGridLayout(3, 2, 2))));
            print("now " + ammo.getLeft() + "," + ammo.getTop() + " info " + (ammo.getLayoutInfo() != null)
                  + " layout " + (ammo.getLayout() != null));
            // The manager's lists by index.
            print("lists " + hud.getSlotAt(0).getName() + " " + hud.getItemAt(0).getName() + " "
                  + refused(() -> hud.getSlotAt(1)) + " " + refused(() -> hud.getItemAt(-1)));
            // Sources: modules of the element's own class, or none; one of
            // another class is refused.
            IValue_bool hidden = FixedModul_bool.cast(cls.getEntityModulByName("hidden")).getValueInterface();
            IValue_CQelString caption =
                FixedModul_CQelString.cast(cls.getEntityModulByName("caption")).getValueInterface();
            EntityClass other = server.getUserEntityClass(server.getUserEntityClassCount() - 2);
            IValue_bool foreign = FixedModul_bool.cast(other.getEntityModulByName("foreign")).getValueInterface();
            print("visible " + refused(() -> ammo.setVisible(hidden)) + " text " + refused(() -> ammo.setText(caption))
                  + " enabled " + refused(() -> ammo.setEnabled(null)) + " foreign "
                  + refused(() -> ammo.setEnabled(foreign)));
            print("sources " + (ammo.getVisible() != null) + " " + (ammo.getText() != null) + " "
                  + (ammo.getEnabled() == null) + " shown " + ammo.getVisibleValue(null) + " caption '"
                  + ammo.getCaption(null) + "'");
            // The inventory display's value switch and default.
            HUDInventory bag = HUDInventory.cast(cls.getEntityModulByName("bag"));
            print("switch " + refused(() -> bag.setInventoryValueDefault(4)) + " "
                  + refused(() -> bag.setInventoryValueEnabled(false)) + " now " + bag.isInventoryValueEnabled() + " "
                  + bag.getInventoryValueDefault() + " value " + bag.getValue(null));
            // Its set-up: only while its class is built, and only with an
            // element of its own class as partner.
            HUDInventory otherBag = HUDInventory.cast(other.getEntityModulByName("otherbag"));
            print("setup " + refused(() -> bag.setInventoryModul(null)) + " / "
                  + refused(() -> otherBag.setOtherHUDInventory(bag)) + " / "
                  + refused(() -> otherBag.setOtherHUDInventory(otherBag)) + " partner "
                  + (otherBag.getOtherHUDInventory() != null));

            // A model tree: a controller showing a model with a child and a
            // material substitution; cycles and empty elements are refused.
            CAdvancedMeshController root = new CAdvancedMeshController();
            CAdvModel model = new CAdvModel();
            model.setFileName("models/crate.obj");
            model.setName(3);
            model.setScal(new CVector3(2, 2, 2));
            root.setMesh(model);
            CAdvModel child = new CAdvModel();
            boolean added = model.addChildren(child) != null;
            boolean cycle = child.addChildren(root) == null;
            CAdvMaterialReplace swap = new CAdvMaterialReplace();
            swap.setMaterial_Old_InternName("wood");
            swap.setMaterial_New_PrecacheName("stone");
            model.addMaterialReplace(swap);
            print("model " + model.getFileName() + " " + text(model.getScal()) + " child " + added + " cycle refused " + cycle + " reaches "
                  + root.reaches(child) + " swaps " + model.getMaterialReplaceCount() + " outside "
                  + (model.getChildren(5) == null) + " null " + refused(() -> model.addChildren(null)));
            print("show " + refused(() -> {
                NetEntity shown = access.getNetSystem().createEntity(new CVector3(1, 2, 3));
                CAdvMeshControl control = shown.setModel(root);
                print("control " + (control == null ? "none" : "held"));
            }));
        }
    }

    public static void init(int version) {
        gui = registerServerMod(access -> new Server(access, "HudMod"));
    }

    public static class EngineMod {
        public static void init(int version) {
            engine = registerServerMod(access -> new Server(access, "HudEngine"));
        }
    }
}
