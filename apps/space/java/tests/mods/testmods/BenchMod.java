package testmods;

import com.quorvanta.orbendal.*;

// Parts whose hooks only count (for the benchmarks of hook calls).
public class BenchMod {
    static CModInterface modInterface;
    static long calls;

    static class Server extends CModServer {
        @Override
        public void think(double elapsed, ReferenceADR context) { ++calls; }
    }

    static class Client extends CModClient {
        @Override
        public void think(double elapsed, ReferenceADR context) { ++calls; }
        @Override
        public void draw(double elapsed, ReferenceADR context) { ++calls; }
        @Override
        public void predraw(double elapsed, ReferenceADR context) { ++calls; }
    }

    // think(3, ..): a thousand calls of a native the permission table gates
    // (the entry's setCount, permission_entities, which the bench grants);
    // think(4, ..): a thousand of its ungated twin on the same entry
    // (getCount).
    // think(1, ..): a thousand counted results handed to Java (each a proxy
    // holding a reference, released through the queue); think(2, ..): the
    // same object's handle a thousand times, raw.
    // The handle of a proxy (getCPtr is the proxies' own).
    static final class Handle extends CPlaceGroundCeil {
        static long of(CPlaceGroundCeil place) {
            return getCPtr(place);
        }
    }

    static class Results extends CModGUI {
        final CVoxelMeshDescription description = new CVoxelMeshDescription();
        final CPlaceGroundCeil place = new CPlaceGroundCeil(true, false, 0, 0);
        final CInventoryDataItem entry = new CInventoryDataItem();

        Results() {
            description.setPlaceMode(place);
        }

        @Override
        public void think(double elapsed, ReferenceADR context) {
            if (elapsed == 3) {
                for (int i = 0; i < 1000; ++i)
                    entry.setCount(i);
            } else if (elapsed == 4) {
                for (int i = 0; i < 1000; ++i)
                    calls += entry.getCount();
            } else if (elapsed == 1) {
                for (int i = 0; i < 1000; ++i) {
                    CPlaceSystem held = description.getPlaceMode();
                    held.delete();
                }
            } else {
                long handle = Handle.of(place);
                for (int i = 0; i < 1000; ++i)
                    calls += EngineJNI.CPlaceGroundCeil_SWIGUpcast(handle) == 0 ? 0 : 1;
            }
        }
    }

    static class Interface extends CModInterface {
        final java.util.ArrayList<Object> parts = new java.util.ArrayList<>();

        @Override
        public CModServer createServer(CServerAccess access, ReferenceADR context) {
            Server server = new Server();
            parts.add(server);
            return server;
        }

        @Override
        public CModGUI createGUI(CGUIAccess access, ReferenceADR context) {
            Results results = new Results();
            parts.add(results);
            return results;
        }

        @Override
        public CModClient createClient(CClientAccess access, ReferenceADR context) {
            Client client = new Client();
            parts.add(client);
            return client;
        }
    }

    public static void init(int value) {
        modInterface = new Interface();
        Engine.setModInterface(modInterface);
    }
}
