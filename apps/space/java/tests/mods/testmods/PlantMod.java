package testmods;

import static testmods.Checks.*;

import com.quorvanta.orbendal.*;

// A mod that reads the world's plant life cycles when the classes are
// loaded: their names and order, and each phase of one cycle.
public class PlantMod {
    static CModInterface modInterface;

    static void print(String text) {
        Engine.printConsole("PlantMod " + text);
    }

    static String phases(PlantLifeCycle cycle) {
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < cycle.getPhaseCount(); ++i) {
            PlantOneLifeCycle phase = cycle.getPhase(i);
            out.append(" [").append(phase.getKind()).append(' ').append(phase.getBlockType()).append(' ')
                .append(phase.getMaterial()).append(' ').append(phase.getGrows()).append(' ')
                .append(phase.getGrowsIntoType()).append(' ').append(phase.getAfterPickUpType()).append(' ')
                .append(phase.getDeleteOnPickUp()).append(']');
        }
        return out.toString();
    }

    static class Server extends CModServer {
        final CServerAccess access;

        Server(CServerAccess access) {
            this.access = access;
        }

        @Override
        public void loadNormalEntities(ReferenceADR context) {
            com.quorvanta.orbendal.Server server = access.getServer();
            int count = server.getPlantLifeCycleCount();
            print("cycles " + count + " first " + server.getPlantLifeCycle(0).getName() + " last "
                  + server.getPlantLifeCycle(count - 1).getName() + " outside "
                  + (server.getPlantLifeCycle(count) == null) + " " + (server.getPlantLifeCycle(-1) == null));
            PlantLifeCycle corn = server.getPlantLifeCycle(1);
            print(corn.getName() + phases(corn) + " outside " + (corn.getPhase(corn.getPhaseCount()) == null));
            PlantLifeCycle vine = server.getPlantLifeCycle(5);
            print(vine.getName() + phases(vine));
        }
    }

    public static void init(int value) {
        modInterface = registerServerMod(Server::new);
    }
}
