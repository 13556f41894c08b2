package org.example.deep;

import com.quorvanta.orbendal.*;

// An init class in a package of several levels.
public class DottedMod {
    static CModInterface modInterface;

    public static void init(int value) {
        Engine.printConsole("DottedMod init " + value);
        modInterface = new CModInterface();
        Engine.setModInterface(modInterface);
    }
}
