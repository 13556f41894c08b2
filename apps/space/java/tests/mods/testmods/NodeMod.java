package testmods;

import static testmods.Checks.*;

import com.quorvanta.orbendal.*;

// A mod that gives two block types of its own a node type: a small plant
// (a stem carrying a leaf cloud, with its growth and climate) and a cloud of
// leaf cards. Its think step 1 builds and defines them, step 2 tries to
// change them once the world uses them.
public class NodeMod {
    static CModInterface modInterface;

    static void print(String text) {
        Engine.printConsole("NodeMod " + text);
    }

    static class Server extends CModServer {
        final CServerAccess access;
        CSmallPlantInfo plant;
        CSmallPlantStem stem;
        CSmallPlantLeafCloud cloud;
        CLeaf2NodeInfo cards;
        TOstrelBlockInfo record;

        Server(CServerAccess access) {
            this.access = access;
        }

        @Override
        public void think(double step, ReferenceADR context) {
            com.quorvanta.orbendal.Server server = access.getServer();
            if (step == 1) {
                plant = server.ostrel_createSmallPlantInfo();
                plant.setParamA(0.25f);
                plant.setOrigin(new CVector3(0.5f, 1, 0.5f));
                plant.setGrowing(true);
                print("grow level 16 " + plant.setMaxGrowLevel(16) + " 12 " + plant.setMaxGrowLevel(12) + " period 0 "
                      + plant.setGrowPeriod(0) + " level " + plant.getMaxGrowLevel() + " period "
                      + plant.getGrowPeriod());
                plant.setGrowTemperature(new TOstrelClimateRange(-5, 0, 20, 25));
                stem = new CSmallPlantStem();
                stem.setHeight(0.75f);
                stem.setMaterial(130);
                cloud = new CSmallPlantLeafCloud();
                cloud.setAmount(3);
                cloud.setRadius(0.5f);
                print("cloud on stem " + (stem.addChildren(cloud) != null) + " stem in cloud "
                      + (cloud.addChildren(stem) == null) + " outside " + (stem.getChildren(1) == null));
                plant.addChildren(stem);
                print("plant parts " + plant.getChildrenCount() + " insert 3 " + plant.insertChildren(3, cloud)
                      + " temperature " + plant.getGrowTemperature().getFullTo());

                record = new TOstrelBlockInfo();
                print("no node info " + (record.getNodeInfo() == null));
                record.setName("NodeShrub");
                record.setMaterial(93);
                record.setType(2);
                record.setNodeInfo(plant);
                print("shrub " + server.ostrel_createBlock(record) + " frozen " + plant.isFrozen() + " "
                      + stem.isFrozen() + " " + cloud.isFrozen());

                cards = server.ostrel_createLeaf2Info();
                cards.setType(4);
                cards.setCardCount(10);
                cards.setMaterial(200);
                TOstrelBlockInfo leaves = new TOstrelBlockInfo();
                leaves.setName("NodeLeaves");
                leaves.setMaterial(93);
                leaves.setType(3);
                leaves.setNodeInfo(cards);
                print("leaves " + server.ostrel_createBlock(leaves) + " frozen " + cards.isFrozen());
            } else if (step == 2) {
                print("param " + refused(() -> plant.setParamA(1)) + " " + plant.getParamA());
                print("level " + refused(() -> plant.setMaxGrowLevel(3)) + " " + plant.getMaxGrowLevel());
                print("parts " + refused(() -> plant.clearChildren()) + " " + plant.getChildrenCount());
                print("cloud " + refused(() -> cloud.setAmount(9)) + " " + cloud.getAmount());
                print("stem " + refused(() -> stem.addChildren(new CSmallPlantFern())) + " "
                      + stem.getChildrenCount());
                print("cards " + refused(() -> cards.setType(1)) + " " + cards.getType());
                print("record again " + (record.getNodeInfo() != null));
                CSmallPlantRhombus fresh = new CSmallPlantRhombus();
                fresh.setSize(new CVector2(2, 3));
                print("fresh " + fresh.getSize().getY() + " " + fresh.isFrozen());
            }
        }
    }

    public static void init(int value) {
        modInterface = registerServerMod(Server::new);
    }
}
