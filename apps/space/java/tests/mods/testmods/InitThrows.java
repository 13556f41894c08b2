package testmods;

import com.quorvanta.orbendal.*;

// Registers an interface and then throws: the mod is skipped.
public class InitThrows {
    static CModInterface modInterface;

    public static void init(int value) {
        modInterface = new CModInterface();
        Engine.setModInterface(modInterface);
        throw new IllegalStateException("InitThrows gives up");
    }
}
