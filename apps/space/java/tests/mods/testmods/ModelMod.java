package testmods;

import static testmods.Checks.*;

import com.quorvanta.orbendal.*;

// A mod that builds a plant model while the world's objects load (a trunk of
// wood segments whose branch offset follows a knot curve, with a leaf piece
// on it), hands it to a tree of its own and files the tree with the world's
// trees. In its think, once the world generation holds the population, it
// tries to change the model again. Its part Bare holds no permission.
public class ModelMod {
    static CModInterface modInterface;
    static CModInterface bareInterface;

    static void print(String text) {
        Engine.printConsole("ModelMod " + text);
    }

    // A ramp from v to v with both factors 1 (so it gives v).
    static CValueDefinition constant(float v) {
        CValueDefinition d = new CValueDefinition();
        d.setStart(v);
        d.setEnde(v);
        d.setStartScal(1);
        d.setEndeScal(1);
        return d;
    }

    static CVectorDefinition constant(float x, float y, float z) {
        CVectorDefinition d = new CVectorDefinition();
        d.setX(constant(x));
        d.setY(constant(y));
        d.setZ(constant(z));
        return d;
    }

    static CAnimatedSpline knot(float x, float y) {
        CAnimatedSpline k = new CAnimatedSpline();
        k.setPosition(new CVector2(x, y));
        k.setLastM(0.5f);
        k.setNextM(0.5f);
        return k;
    }

    static class Server extends CModServer {
        final CServerAccess access;
        COstrelTreeEntity tree;
        CALPlant plant;
        CALExtrusion trunk;
        CValueDefinition curve;
        CAnimatedSpline second;

        Server(CServerAccess access) {
            this.access = access;
        }

        @Override
        public void loadGenerateEntities(SOstrelDistributionInfo info, ReferenceADR context) {
            trunk = new CALExtrusion();
            trunk.setItemsCount(6);
            trunk.setShapeName("LSystem: Linked Circle");
            trunk.setBottomRadius(0.75f);
            trunk.setTopRadius(0.25f);
            trunk.setTranslation(constant(0, 1, 0));
            trunk.setSize(constant(1, 1, 1));
            trunk.setScale(constant(1, 1, 1));
            trunk.setBranches(constant(1));
            trunk.setElementCount(constant(1));
            trunk.setElementBranches(constant(1));
            trunk.setElementSize(constant(1, 1, 1));
            trunk.setElementTranslation(constant(1, 1, 1));
            trunk.setElementRotation(constant(1, 1, 1));
            trunk.setElementSubRotation(constant(1, 1, 1));
            trunk.setElementCSubRotation(constant(1, 1, 1));
            curve = constant(0);
            curve.setEnde(1);
            curve.setOperation(2);
            curve.addItems(knot(0, 0));
            second = knot(1, 0.5f);
            print("knot inserted " + curve.insertItems(1, second) + " outside " + curve.insertItems(5, second)
                  + " knots " + curve.getItemsCount() + " at " + curve.indexOfItems(second));
            trunk.setBranchMove(curve);
            CALSingleElement leaf = new CALSingleElement();
            leaf.setShapeName("Base: Leafs");
            leaf.setSize(new CVector3(1, 1, 1));
            trunk.addItems(leaf);
            print("own ancestor " + (trunk.addItems(trunk) == null) + " children " + trunk.getChildCount()
                  + " segments " + trunk.getItemsCount() + " outside " + (trunk.getItems(1) == null) + " "
                  + (trunk.getItems(-1) == null));

            plant = new CALPlant();
            plant.setElement(trunk);
            plant.setMovement(new CVector3(0, 0.5f, 0));
            CALPlant escaping = new CALPlant();
            escaping.setElement(new CALSingleElement());
            print("escape " + escaping.loadFromFile("../outside.xml") + " element " + (escaping.getElement() == null));

            tree = new COstrelTreeEntity();
            tree.setName("ModelTree");
            tree.setObjectID(78);
            tree.setWoodType(7);
            tree.setLeafType(40);
            tree.setDistributionType(info.getM_trees());
            print("added " + (tree.addPlantsInstance(plant) != null) + " null " + (tree.addPlantsInstance(null) == null)
                  + " models " + tree.getPlantsInstanceCount() + " outside " + (tree.getPlantsInstance(1) == null));
            access.getServer().ostrel_addEntity(tree);
        }

        @Override
        public void think(double step, ReferenceADR context) {
            if (step != 1)
                return;
            print("frozen " + plant.isFrozen() + " " + trunk.isFrozen() + " " + trunk.getItems(0).isFrozen() + " "
                  + curve.isFrozen() + " " + second.isFrozen() + " " + trunk.getTranslation().getY().isFrozen());
            print("segments " + refused(() -> trunk.setItemsCount(9)) + " " + trunk.getItemsCount());
            print("knot " + refused(() -> second.setNextM(3)) + " " + second.getNextM());
            print("knots " + refused(() -> curve.clearItems()) + " " + curve.getItemsCount());
            print("shared " + refused(() -> trunk.getTranslation().getY().setStart(5)));
            print("element " + refused(() -> plant.setElement(null)) + " kept " + (plant.getElement() != null));
            print("load " + refused(() -> plant.loadFromFile("models/plants/eiche.xml")));
            print("tree " + refused(() -> tree.addPlantsInstance(new CALPlant())) + " / "
                  + refused(() -> tree.clearPlantsInstance()) + " models " + tree.getPlantsInstanceCount());
            CValueDefinition fresh = new CValueDefinition();
            fresh.setStart(2);
            print("fresh " + fresh.getStart() + " " + fresh.isFrozen());
        }
    }

    // Without the population's permission a mod reads a model, and makes its
    // own, but changes none.
    static class BareServer extends CModServer {
        @Override
        public void think(double step, ReferenceADR context) {
            CValueDefinition d = new CValueDefinition(4);
            Engine.printConsole("ModelBare " + refused(() -> d.setStart(1)) + " start " + d.getStart());
        }
    }

    public static void init(int value) {
        modInterface = registerServerMod(Server::new);
    }

    public static class Bare {
        public static void init(int version) {
            bareInterface = registerServerMod(access -> new BareServer());
        }
    }
}
