package testmods;

import com.quorvanta.orbendal.*;

// What the test mods report with: a vector as text, the answer of a call
// (allowed, or the exception it threw) and the answer of a call made on a
// thread of the mod's own; and the registration of a mod that has a server
// part only.
final class Checks {
    private Checks() {}

    // A mod interface whose factory makes the server part for the access it
    // is handed (and keeps it: the engine holds no Java object).
    static final class ServerInterface extends CModInterface {
        final java.util.function.Function<CServerAccess, CModServer> make;
        CModServer server;

        ServerInterface(java.util.function.Function<CServerAccess, CModServer> make) {
            this.make = make;
        }

        @Override
        public CModServer createServer(CServerAccess access, ReferenceADR context) {
            server = make.apply(access);
            return server;
        }
    }

    // Registers the interface; the mod keeps it in a field.
    static CModInterface registerServerMod(java.util.function.Function<CServerAccess, CModServer> make) {
        CModInterface modInterface = new ServerInterface(make);
        Engine.setModInterface(modInterface);
        return modInterface;
    }

    // Full collections of the heap, with the finalisers they leave run.
    static void collect() {
        for (int i = 0; i < 3; ++i) {
            System.gc();
            System.runFinalization();
        }
    }

    static String text(CVector3 v) {
        return v.getX() + "," + v.getY() + "," + v.getZ();
    }

    static String refused(Runnable call) {
        try {
            call.run();
            return "allowed";
        } catch (RuntimeException e) {
            return e.getClass().getName() + ": " + e.getMessage();
        }
    }

    static String onOtherThread(Runnable call) {
        final String[] answer = {"not run"};
        Thread other = new Thread(() -> answer[0] = refused(call));
        other.start();
        try {
            other.join();
        } catch (InterruptedException e) {
            return "interrupted";
        }
        return answer[0];
    }
}
