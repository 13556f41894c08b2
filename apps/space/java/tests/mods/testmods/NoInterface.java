package testmods;

import com.quorvanta.orbendal.Engine;

// Runs its init but registers no interface.
public class NoInterface {
    public static void init(int value) {
        Engine.printConsole("NoInterface init " + value);
    }
}
