package testmods;

// No static init(int): only one without arguments.
public class NoInit {
    public static void init() {}
}
