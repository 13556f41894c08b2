package testmods;

import com.quorvanta.orbendal.*;

// A server part whose think throws every time.
public class ThinkThrows {
    static CModInterface modInterface;

    static class Server extends CModServer {
        @Override
        public void think(double elapsed, ReferenceADR context) {
            throw new RuntimeException("ThinkThrows at " + elapsed);
        }
    }

    static class Interface extends CModInterface {
        Server server;

        @Override
        public CModServer createServer(CServerAccess access, ReferenceADR context) {
            server = new Server();
            return server;
        }
    }

    public static void init(int value) {
        modInterface = new Interface();
        Engine.setModInterface(modInterface);
    }
}
