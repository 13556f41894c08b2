package testmods;

import com.quorvanta.orbendal.*;

// What the test mods report with: a vector as text, the answer of a call
// (allowed, or the exception it threw) and the answer of a call made on a
// thread of the mod's own.
final class Checks {
    private Checks() {}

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
