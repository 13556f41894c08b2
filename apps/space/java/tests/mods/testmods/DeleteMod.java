package testmods;

import static testmods.Checks.*;

import com.quorvanta.orbendal.*;

// A mod (permission_entities) whose think calls what it deleted: step 1
// calls members and fields of deleted records, a template instance and a
// counted class of its own, also from a thread of its own and straight
// through EngineJNI, and then goes on with the engine; step 2 sets the
// movement of a class of its own, with the refusals of registerModul.
public class DeleteMod {
    static CModInterface modInterface;

    static void print(String text) {
        Engine.printConsole("DeleteMod " + text);
    }

    static class Server extends CModServer {
        final CServerAccess access;

        Server(CServerAccess access) {
            this.access = access;
        }

        @Override
        public void think(double step, ReferenceADR context) {
            com.quorvanta.orbendal.Server server = access.getServer();
            if (step == 1)
                deleted(server);
            else if (step == 2)
                movement(server);
        }

        void deleted(com.quorvanta.orbendal.Server server) {
            CVector3 v = new CVector3(1, 2, 3);
            v.delete();
            print("field " + refused(() -> v.getX()));
            print("method " + refused(() -> v.dotProduct(new CVector3(1, 0, 0))));
            print("other thread " + onOtherThread(() -> v.getX()));
            print("again " + refused(() -> v.delete()));
            print("straight " + refused(() -> EngineJNI.CVector3_x_get(0, null)) + " / release "
                  + refused(() -> EngineJNI.delete_CVector3(0)));
            CBox box = new CBox(0, 0, 0, 1, 1, 1);
            box.delete();
            print("member record " + refused(() -> box.getM_max()));
            Array_CVector3 corners = new Array_CVector3(4);
            corners.delete();
            print("template " + refused(() -> corners.size()));
            GameEntity cls = new GameEntity(server, "DeleteModClass");
            cls.delete();
            print("gated " + refused(() -> cls.compile()) + " / inherited " + refused(() -> cls.getEntityName()));
            print("made after " + server.createEntity("Player", new CVector3(0, 0, 0)).getEntityClass().getEntityName());
        }

        void movement(com.quorvanta.orbendal.Server server) {
            GameEntity cls = new GameEntity(server, "DeleteModWalker");
            GameEntity other = new GameEntity(server, "DeleteModOther");
            print("null " + refused(() -> cls.setMovement(null)));
            print("other's " + refused(() -> cls.setMovement(new NoneMovementModul(other))));
            NoneMovementModul own = new NoneMovementModul(cls);
            print("own " + refused(() -> cls.setMovement(own)));
            cls.setNeedEntity(false);
            cls.compile();
            print("compiled " + refused(() -> cls.setMovement(new NoneMovementModul(cls))));
        }
    }

    public static void init(int version) {
        modInterface = registerServerMod(Server::new);
    }
}
