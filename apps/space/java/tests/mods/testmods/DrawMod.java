package testmods;

import static testmods.Checks.*;

import com.quorvanta.orbendal.*;

// A mod with a client part that draws in draw: a filled rectangle, a line, a
// text in a font and a bitmap of the loaders; the same calls from think are
// refused. It reports the camera from its access object and the mouse events
// of its hooks.
public class DrawMod {
    static CModInterface modInterface;

    static void print(String text) {
        Engine.printConsole("DrawMod " + text);
    }

    static class Client extends CModClient {
        final CClientAccess access;
        CQelCanvas kept;
        CBitmapReference picture;

        Client(CClientAccess access) {
            this.access = access;
        }

        @Override
        public void draw(double elapsed, ReferenceADR context) {
            CQelCanvas canvas = access.getCanvas();
            kept = canvas;
            print("canvas " + canvas.getWidth() + "x" + canvas.getHeight());
            DrawInfo info = Engine.di_normal();
            info.setColor(new CVector3(1, 0, 0));
            canvas.RectangleFill(10, 20, 110, 70, info);
            canvas.Line(0, 0, 30, 40);
            CQelFont font = canvas.Font();
            font.setSize(14);
            font.setColor(new CVector3(0, 1, 0));
            canvas.TextOutXY(5, 6, "Hello from Java");
            if (picture == null)
                picture = Engine.loadBitmapResource("textures/drawmod.png");
            CQelBitmap bitmap = picture == null ? null : picture.getBitmap();
            print("bitmap " + (bitmap != null));
            if (bitmap != null)
                canvas.Draw(200, 100, bitmap, Engine.di_normal());
        }

        @Override
        public void think(double elapsed, ReferenceADR context) {
            print("camera " + text(access.getCameraPosition()));
            if (kept != null) {
                print("fill in think " + refused(() -> kept.RectangleFill(0, 0, 1, 1, Engine.di_normal())));
                print("font in think " + refused(() -> kept.Font()));
            }
            CQelCanvas later = access.getCanvas();
            print("canvas in think " + (later == null ? "null" : "handed out") + " detached " + access.isDetached());
            if (later != null)
                print("line in think " + refused(() -> later.Line(0, 0, 1, 1)));
        }

        @Override
        public void mouseDown(NetMouseEvent event) {
            print("mouse down " + event.getX() + "," + event.getY() + " " + event.getFx() + "," + event.getFy()
                  + " button " + event.getButton());
        }
    }

    static class Interface extends CModInterface {
        Client client;

        @Override
        public CModClient createClient(CClientAccess access, ReferenceADR context) {
            client = new Client(access);
            return client;
        }
    }

    public static void init(int version) {
        modInterface = new Interface();
        Engine.setModInterface(modInterface);
    }
}
