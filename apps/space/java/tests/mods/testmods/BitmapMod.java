package testmods;

import static testmods.Checks.*;

import com.quorvanta.orbendal.*;

// A mod whose init calls a native that needs permission_gui and no running
// game, and reports what answered.
public class BitmapMod {
    public static void init(int version) {
        Engine.printConsole("BitmapMod bitmap " + refused(() -> Engine.loadBitmapResource("gfx/none.png")));
    }
}
