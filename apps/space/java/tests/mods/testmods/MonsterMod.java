package testmods;

import static testmods.Checks.*;

import com.quorvanta.orbendal.*;

// A mod that builds a monster of its own from a description when the
// classes are loaded, and reads a built-in monster's description: what the
// built class carries, and what the binding refuses.
public class MonsterMod {
    static CModInterface modInterface;

    static void print(String text) {
        Engine.printConsole("MonsterMod " + text);
    }

    static class Server extends CModServer {
        final CServerAccess access;

        Server(CServerAccess access) {
            this.access = access;
        }

        @Override
        public void loadNormalEntities(ReferenceADR context) {
            com.quorvanta.orbendal.Server server = access.getServer();
            CDefaultMonster toad = new CDefaultMonster();
            toad.setName("ModToad");
            toad.setVisibleName("Toad");
            toad.setHostile(5);
            toad.setHealth(90);
            toad.setShortRangeAttackEffect("frog_attack");
            toad.setAttackAnimation(new CDefaultMonster_AnimationData("BITE", "sound/monster/echse1.wav", 0.5f, 2));
            toad.setInventory(true);
            toad.addInventoryContent(new CDefaultMonster_Content("Item_RawMeat", 2, 1));
            CDefaultMonster_AnimationData bite = toad.getAttackAnimation();
            print("description " + toad.getName() + " hostile " + toad.getHostile() + " bite " + bite.getM_Animation()
                  + " " + bite.getM_Duration() + " loot " + toad.getInventoryContentCount() + " "
                  + toad.getInventoryContent(0).getInitialAmount() + " none " + (toad.getInventoryContent(1) == null));

            GameEntity made = server.createMonsterClass(toad);
            FirstPersonGameRules rules = FirstPersonGameRules.cast(made.getGameRules());
            print("class " + made.getEntityName() + " known " + server.hasEntityClass("ModToad") + " health "
                  + rules.getMaxHealth() + " emitter " + (made.getEntityModulByName("animationsounds_hit0") != null)
                  + " loot " + (made.getInventory() != null));
            print("again " + refused(() -> server.createMonsterClass(toad)));
            print("nameless " + refused(() -> server.createMonsterClass(new CDefaultMonster())));
            print("none " + refused(() -> server.createMonsterClass(null)));
            Entity one = server.createEntity("ModToad", new CVector3(1, 2, 3));
            print("entity " + (one != null));

            CDefaultMonster spider = server.describeBuiltInMonster(10);
            print("built-in " + spider.getName() + " " + spider.getHealth() + " outside "
                  + (server.describeBuiltInMonster(16) == null));
        }
    }

    public static void init(int value) {
        modInterface = registerServerMod(Server::new);
    }
}
