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
        boolean reported;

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
            // A blue quad of four corners; arrays of another length are
            // refused before anything is drawn.
            Array_CVector2 corners = new Array_CVector2(4);
            Array_CVector4 colours = new Array_CVector4(4);
            for (int i = 0; i < 4; ++i) {
                corners.set(i, new CVector2(300 + 10 * (i & 1), 300 + 10 * (i >> 1)));
                colours.set(i, new CVector4(0, 0, 1, 1));
            }
            canvas.drawQuad(corners, colours, Engine.di_normal());
            if (!reported) {
                reported = true;
                print("short quad " + refused(() -> canvas.drawQuad(new Array_CVector2(3), colours, Engine.di_normal())));
                print("long texture " + refused(() -> canvas.drawTexturedQuad(corners, new Array_CVector2(5), bitmap,
                                                                               Engine.di_normal())));
                CValueRect texture = new CValueRect(new CVector3(0, 0, 0), new CVector3(1, 1, 1));
                CVector4 last = texture.getValue(7);
                print("corner " + last.getX() + "," + last.getY() + "," + last.getZ() + " "
                      + refused(() -> texture.getValue(8)));
                // Rotated by the corner values; without a bitmap nothing.
                canvas.DrawRotate(new CVector2(400, 300), new CVector2(20, 0), new CVector2(0, 20), texture, bitmap,
                                  Engine.di_normal());
                canvas.DrawRotate(new CVector2(0, 0), new CVector2(1, 0), new CVector2(0, 1), texture, null,
                                  Engine.di_normal());
                print("bitmap functions " + Engine.getBitmapFileExtension(4) + " " + Engine.getBitmapFileExtension(9)
                      + " " + Engine.getCombinerArg(4) + " " + Engine.getBitmapSize(4, 2, 1, 3, false) + " "
                      + refused(() -> Engine.getBitmapSize(-1, 1, 1, 3, false)) + " "
                      + refused(() -> Engine.getBitmapSize(1 << 30, 1 << 30, 1 << 30, 12, false)));
                TPenInfo pen = new TPenInfo();
                print("pen " + pen.getM_joint() + " " + pen.getM_width() + " " + pen.getM_miterlimit());
            }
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
