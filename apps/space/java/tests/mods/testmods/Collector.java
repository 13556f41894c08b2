package testmods;

import com.quorvanta.orbendal.*;

// A mod that runs a full collection of the Java heap every three seconds
// of its server's ticks, as any mod may (System.gc(), or a heap that
// fills up): what other mods left to the engine must live through it.
public class Collector {
    static CModInterface modInterface;

    static class Server extends CModServer {
        double sinceLast;
        int collections;

        @Override
        public void think(double elapsed, ReferenceADR context) {
            sinceLast += elapsed;
            if (sinceLast < 3)
                return;
            sinceLast = 0;
            System.gc();
            System.runFinalization();
            Engine.printConsole("Collector collected " + ++collections);
        }
    }

    static class Interface extends CModInterface {
        @Override
        public CModServer createServer(CServerAccess access, ReferenceADR context) {
            return new Server();
        }
    }

    public static void init(int value) {
        modInterface = new Interface();
        Engine.setModInterface(modInterface);
    }
}
