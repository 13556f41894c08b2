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

    static class Interface extends CModInterface {
        final java.util.ArrayList<Object> parts = new java.util.ArrayList<>();

        @Override
        public CModServer createServer(CServerAccess access, ReferenceADR context) {
            Server server = new Server();
            parts.add(server);
            return server;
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
