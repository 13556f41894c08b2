package testmods;

import com.quorvanta.orbendal.*;
import java.lang.management.GarbageCollectorMXBean;
import java.lang.management.ManagementFactory;

// Tells what the VM it runs in was given (its collectors and its largest
// heap), and a server part whose think asks for more heap than there is.
public class HeapMod {
    static CModInterface modInterface;

    static class Server extends CModServer {
        long[] kept;

        @Override
        public void think(double elapsed, ReferenceADR context) {
            kept = new long[1 << 28];
        }
    }

    static class Interface extends CModInterface {
        @Override
        public CModServer createServer(CServerAccess access, ReferenceADR context) {
            return new Server();
        }
    }

    public static void init(int value) {
        StringBuilder collectors = new StringBuilder();
        for (GarbageCollectorMXBean bean : ManagementFactory.getGarbageCollectorMXBeans())
            collectors.append(collectors.length() > 0 ? "," : "").append(bean.getName());
        Engine.printConsole("HeapMod collectors " + collectors + " max heap " + Runtime.getRuntime().maxMemory()
                            + " processors " + Runtime.getRuntime().availableProcessors());
        modInterface = new Interface();
        Engine.setModInterface(modInterface);
    }
}
