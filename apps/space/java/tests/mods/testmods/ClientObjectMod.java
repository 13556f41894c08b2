package testmods;

import static testmods.Checks.*;

import com.quorvanta.orbendal.*;

// A mod that makes the client's objects through the net system and the
// first player: a joint, a light, a particle effect from its material and
// data with an instance of it, a free particle controller and a box marker
// (step 1), then destroys each and calls it again (step 2); on the local
// game's client it makes and destroys them (step 3), calls an instance the
// client ended by itself (step 6) and uses a kept light after the game ended
// (step 4); step 5 lets a light go to the finaliser. Registered twice:
// ClientObjectMod (permission_engine and permission_entities) and
// ClientObjectMod$Refused (no permission: making and changing are refused,
// reading is not).
public class ClientObjectMod {
    static CModInterface permitted;
    static CModInterface refused;
    // The light of the permitted mod, for the refused one to try: each mod
    // has a class loader of its own, so it is handed over where both see it
    // (the system properties, a map of the loader they share).
    static final String kShared = "testmods.ClientObjectMod.light";

    static void print(String text) {
        Engine.printConsole("ClientObjectMod " + text);
    }

    static class Server extends CModServer {
        final CServerAccess access;
        NetEntity body;
        NetJoint joint;
        NetLight light;
        NetEffect effect;
        NetEffectInstance instance;
        NetGraphicObject box;

        Server(CServerAccess access) {
            this.access = access;
        }

        @Override
        public void think(double step, ReferenceADR context) {
            if (step == 1)
                make();
            else if (step == 2)
                destroy();
            else if (step == 3)
                onTheClient();
            else if (step == 4)
                afterTheGame();
            else if (step == 6) {
                print("client flash after a tick " + refused(() -> flashed.setRotation(1)));
                flash.Destroy();
            }
            else if (step == 5) {
                dropped();
                for (int i = 0; i < 3; ++i) {
                    System.gc();
                    System.runFinalization();
                }
            }
        }

        // A light made and let go: its proxy's release comes from the
        // finaliser.
        void dropped() {
            access.getNetSystem().createLight(new CVector3(7, 7, 7)).setFactor(0.5f);
        }

        // On the local game's own client, whose lights and effects free
        // themselves in Destroy; one light is kept past the game's end.
        NetLight kept;
        // An instance of lifetime 0, which the client ends at its next tick.
        NetEffect flash;
        NetEffectInstance flashed;

        void onTheClient() {
            NetSystem net = access.getNetSystem();
            NetLight lamp = net.createLight(new CVector3(0, 1, 0));
            lamp.setDiffuse(new CVector4(1, 1, 1, 1));
            kept = net.createLight(new CVector3(0, 2, 0));
            NetEffect sparks = net.createSpriteEffect(new NetParticleMaterial(), new CVector4(0, 0, 1, 1), 0.5f, -1);
            NetEffectInstance shown = net.createEffectInstance(sparks, new CVector3(0, 0, 0));
            NetJoint hinge = net.createJoint();
            print("client made " + (lamp != null) + " " + (sparks != null) + " " + (shown != null) + " "
                  + (hinge != null));
            lamp.Destroy();
            print("client light " + refused(() -> lamp.setFactor(1)));
            sparks.Destroy();
            print("client effect " + refused(() -> sparks.setName("gone")) + " / its instance "
                  + refused(() -> shown.setRotation(1)));
            shown.Destroy();
            hinge.Destroy();
            print("client joint " + refused(() -> hinge.setJointType(1)));
            flash = net.createSpriteEffect(new NetParticleMaterial(), new CVector4(0, 0, 1, 1), 0.5f, 0);
            flashed = net.createEffectInstance(flash, new CVector3(0, 0, 0));
            print("client flash " + refused(() -> flashed.setRotation(2)));
            NetDynamicMaterial paint = net.createDynamicMaterial("clientobjectpaint", 64, 32, 1);
            NetSimpleGraphicObject layer = net.createSimpleGraphicObject(0);
            NetSimpleGraphicObject label = net.createSimpleGraphicObject(1);
            label.setText("Hi");
            layer.addChild(label);
            paint.setLayer(layer);
            print("client paint " + paint.getWidth() + "x" + paint.getHeight() + " children " + layer.getChildCount()
                  + " " + layer.getChild(0).getText() + " type " + label.getType() + " point "
                  + refused(() -> label.setPoint(3, new CVector2(1, 1))));
            paint.Destroy();
            print("client paint destroyed " + refused(() -> paint.getWidth()));
        }

        void afterTheGame() {
            print("after the game " + refused(() -> kept.setFactor(2)));
            kept.Destroy();
            print("after the game destroyed " + refused(() -> kept.setFactor(2)));
        }

        void make() {
            NetSystem net = access.getNetSystem();
            body = net.createEntity(new CVector3(0, 0, 0));

            joint = net.createJoint();
            joint.setJointType(7);
            joint.setEntity1(body);
            joint.setLowStop(0, -5);
            joint.setPosition_SpringRate(2.5f);
            print("joint axis " + refused(() -> joint.setHighStop(3, 1)) + " slider " + joint.getSliderPosition());

            light = net.createLight(new CVector3(1, 2, 3));
            light.setDiffuse(new CVector4(1, 0.5f, 0.25f, 1));
            light.setSpotCutoff(45);
            light.setParentFollow(body);
            light.setAppearance("mmnmmommommnonmmonqnmmo");
            System.getProperties().put(kShared, light);

            NetParticleMaterial material = new NetParticleMaterial();
            print("material defaults " + material.getBitmapType() + " " + material.getAlphaValue() + " "
                  + material.getBrightness() + " '" + material.getTextureFile() + "'");
            material.setTextureFile("effects/spark.png");
            material.setBlendingMode(2);
            NetParticleEffectData data = new NetParticleEffectData();
            print("data defaults life " + data.getLifeTime(0) + "-" + data.getLifeTime(1) + " size "
                  + data.getParticleSize(3) + " images " + data.getImages(0) + " uv " + data.getUVRect(2)
                  + " gravity " + data.getGravity().getY() + " quadratic " + data.getQuadratic() + " trail "
                  + data.getTrailSteps());
            data.setLifeTime(1, 2.5f);
            data.setImages(1, 4);
            // A vector read out is a copy: changing it leaves the record.
            data.getSize().setX(9);
            data.setSize(new CVector3(2, 2, 2));
            print("data index " + refused(() -> data.getLifeTime(2)) + " / " + refused(() -> data.setUVRect(-1, 0)));

            effect = net.createParticleEffect(material, new CVector4(0, 0, 0.5f, 0.5f), -1, data);
            effect.setName("sparks");
            instance = net.createEffectInstance(effect, new CVector3(4, 5, 6));
            instance.setParent(body);
            instance.setRotation(30);
            print("instance parent " + (instance.getParent() != null) + " free controller "
                  + net.createFree_ParticleController(material, data));

            NetPlayer player = access.getServer().getPlayer(0).ei_getPlayer();
            box = player.createBox(new CBox(0, 0, 0, 1, 2, 3), new CVector4(1, 0, 0, 1), 2);
            box.setGridSpacing(0.5f);
            print("box flags " + box.getFlags());
        }

        void destroy() {
            light.Destroy();
            print("light " + refused(() -> light.setFactor(2)) + " / again " + refused(() -> light.Destroy()));
            print("light from a thread " + onOtherThread(() -> light.setFactor(2)));
            joint.Destroy();
            print("joint " + refused(() -> joint.getSliderRate()));
            effect.Destroy();
            print("effect " + refused(() -> effect.setName("gone")) + " / instance of it "
                  + refused(() -> access.getNetSystem().createEffectInstance(effect, new CVector3(0, 0, 0))));
            instance.Destroy();
            print("instance " + refused(() -> instance.getParent()));
            box.Destroy();
            print("box " + refused(() -> box.getFlags()));
            // A destroyed object's proxy is released like any other.
            light.delete();
            light.delete();
            print("light deleted " + refused(() -> light.setFactor(1)));
        }
    }

    // Without a permission: making and changing are refused; the permitted
    // mod's light is read by nobody (a light has no reader) but changed by
    // no one else either.
    static class RefusedServer extends CModServer {
        final CServerAccess access;

        RefusedServer(CServerAccess access) {
            this.access = access;
        }

        @Override
        public void think(double step, ReferenceADR context) {
            print("refused make " + refused(() -> access.getNetSystem().createLight(new CVector3(0, 0, 0)))
                  + " / change " + refused(() -> ((NetLight) System.getProperties().get(kShared)).setFactor(3)));
        }
    }

    public static void init(int version) {
        permitted = registerServerMod(Server::new);
    }

    public static class Refused {
        public static void init(int version) {
            refused = registerServerMod(RefusedServer::new);
        }
    }
}
