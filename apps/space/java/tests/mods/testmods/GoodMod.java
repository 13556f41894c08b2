package testmods;

import com.quorvanta.orbendal.*;

// A mod with a server part (think, beforeDestroy, init) and a client part
// (keyPress); its init reports what the engine's calls answer.
public class GoodMod {
    static CModInterface modInterface;

    static class Server extends CModServer {
        @Override
        public void think(double elapsed, ReferenceADR context) {
            Engine.printConsole("GoodMod think " + elapsed + " context " + (context == null ? "none" : "some"));
        }

        // Lets go of the Java proxy's reference to this part.
        @Override
        public void beforeDestroy(ReferenceADR context) {
            delete();
            Engine.printConsole("GoodMod released its part");
        }

        // A call from a thread of the mod's own is refused.
        @Override
        public void init(ReferenceADR context) {
            final String[] answer = {"allowed"};
            Thread other = new Thread(() -> {
                try {
                    new CModControl();
                } catch (IllegalStateException e) {
                    answer[0] = "refused: " + e.getMessage();
                }
            });
            other.start();
            try {
                other.join();
            } catch (InterruptedException e) {
                answer[0] = "interrupted";
            }
            Engine.printConsole("GoodMod other thread " + answer[0]);
        }
    }

    static class Client extends CModClient {
        @Override
        public void keyPress(int character, SWIGTYPE_p_void context) {
            Engine.printConsole("GoodMod keyPress " + character);
        }
    }

    static class Interface extends CModInterface {
        Server server;
        Client client;

        @Override
        public CModServer createServer(CServerAccess access, ReferenceADR context) {
            server = new Server();
            return server;
        }

        @Override
        public CModClient createClient(CClientAccess access, ReferenceADR context) {
            client = new Client();
            return client;
        }
    }

    public static void init(int value) {
        Engine.printConsole("GoodMod init " + value);
        Engine.printConsole("GoodMod world check " + Engine.VOXEL_WORLDCHECK);
        Engine.printConsole("GoodMod versions [" + Engine.getGameVersion() + "] [" + Engine.getEngineVersion() + "]");
        CModControl control = new CModControl();
        String empty = control.getModName();
        Engine.printConsole("GoodMod empty name [" + empty + "] " + (empty == null ? "null" : "not null"));
        String text = "Gr\u00fc\u00dfe \u03bb \u20ac \ud83d\ude00";
        control.setModName(text);
        Engine.printConsole("GoodMod round trip " + text.equals(control.getModName()) + " " + control.getModName());
        try {
            Engine.printConsole(null);
        } catch (NullPointerException e) {
            Engine.printConsole("GoodMod null text: " + e.getMessage());
        }
        modInterface = new Interface();
        Engine.setModInterface(modInterface);
    }
}
