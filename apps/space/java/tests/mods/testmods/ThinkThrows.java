package testmods;

import com.quorvanta.orbendal.*;

// A server part whose think throws every time. It says how often it was
// called (the first three calls, then every twentieth), which shows the
// game going on calling it.
public class ThinkThrows {
    static CModInterface modInterface;

    static class Server extends CModServer {
        int calls;

        @Override
        public void think(double elapsed, ReferenceADR context) {
            ++calls;
            if (calls <= 3 || calls % 20 == 0)
                Engine.printConsole("ThinkThrows call " + calls);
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
