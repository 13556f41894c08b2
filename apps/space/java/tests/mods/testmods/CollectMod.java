package testmods;

import static testmods.Checks.*;

import com.quorvanta.orbendal.*;

// A mod written as the guide's example is: it keeps nothing in a static
// field (the engine alone holds its interface), and each part keeps only
// the access object its factory was handed. Every hook ends with full
// collections of the heap, so the next hook meets what they left.
public class CollectMod {
    static void print(String text) {
        Engine.printConsole("CollectMod " + text);
    }

    static class Server extends CModServer {
        final CServerAccess access;

        Server(CServerAccess access) {
            this.access = access;
        }

        @Override
        public void think(double step, ReferenceADR context) {
            print("server " + step + " detached " + access.isDetached());
            collect();
        }
    }

    static class Client extends CModClient {
        final CClientAccess access;

        Client(CClientAccess access) {
            this.access = access;
        }

        @Override
        public void draw(double step, ReferenceADR context) {
            print("client " + step + " time " + access.getGameTime());
            collect();
        }
    }

    static class Interface extends CModInterface {
        @Override
        public CModServer createServer(CServerAccess access, ReferenceADR context) {
            return new Server(access);
        }

        @Override
        public CModClient createClient(CClientAccess access, ReferenceADR context) {
            return new Client(access);
        }
    }

    public static void init(int value) {
        Engine.setModInterface(new Interface());
        collect();
    }
}
