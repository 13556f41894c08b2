package testmods;

import static testmods.Checks.*;

import com.quorvanta.orbendal.*;

// A mod without permissions that keeps data of its own in described blocks:
// a description with one item of each kind, a node written into a document
// node and read back into another node, the refusals of wrong calls, and a
// node that outlives every Java reference to its description through full
// collections.
public class DataMod {
    static CModInterface modInterface;

    static void print(String text) {
        Engine.printConsole("DataMod " + text);
    }

    static class Server extends CModServer {
        final CServerAccess access;
        CNode kept;
        CDefaultItem_CQelString keptName;

        Server(CServerAccess access) {
            this.access = access;
        }

        @Override
        public void think(double step, ReferenceADR context) {
            if (step == 1) {
                CNodeDescription layout = new CNodeDescription();
                CDefaultItem_int count = new CDefaultItem_int("count", 7, 3);
                CDefaultItem_float share = new CDefaultItem_float("share", 0, 0.5f);
                CDefaultItem_bool open = new CDefaultItem_bool("open", 0, true);
                CDefaultItem_TIME since = new CDefaultItem_TIME("since", 0, 1.25);
                CDefaultItem_QEL_UINT64 bits = new CDefaultItem_QEL_UINT64("bits", 0, 0);
                CDefaultItem_CQelString name = new CDefaultItem_CQelString("name", 0, "none");
                CDefaultItem_CVector place = new CDefaultItem_CVector("place", 0, new CVector3(1, 2, 3));
                for (CNodeItem item : new CNodeItem[] {count, share, open, since, bits, name, place})
                    layout.addItem(item);
                print("items " + layout.getItemCount() + " size " + layout.getDataSize() + " first "
                      + layout.getItem(0).getName() + " tag " + layout.getItem(0).getTag() + " parent "
                      + (count.getParent() == layout));
                CNode node = new CNode(layout);
                print("defaults " + count.get(node) + " " + share.get(node) + " " + open.get(node) + " "
                      + since.get(node) + " " + bits.get(node) + " " + name.get(node) + " " + text(place.get(node)));
                count.set(node, 42);
                share.set(node, 0.25f);
                open.set(node, false);
                since.set(node, 90.5);
                bits.set(node, 0x1122334455667788L);
                name.set(node, "Ferrous \u00e9");
                place.set(node, new CVector3(-4, 5.5f, 6));

                CXMLDocument document = new CXMLDocument();
                CXNode root = document.getRoot();
                node.xwrite(root, null);
                print("written " + root.getPropInt("count", 0) + " " + root.getPropString("name", "") + " "
                      + root.getPropBool("open", true));
                CNode back = new CNode(layout);
                back.xread(root, null);
                print("read " + count.get(back) + " " + share.get(back) + " " + open.get(back) + " " + since.get(back)
                      + " " + Long.toHexString(bits.get(back)) + " " + name.get(back) + " " + text(place.get(back)));

                CNodeDescription other = new CNodeDescription();
                CNode stranger = new CNode(other);
                print("other node " + refused(() -> count.get(stranger)));
                print("null node " + refused(() -> count.set(null, 1)));
                print("second description " + refused(() -> other.addItem(count)));
                print("item index " + refused(() -> layout.getItem(7)));
                CDefaultItem_int late = new CDefaultItem_int("late", 0, 9);
                layout.addItem(late);
                print("late item " + refused(() -> late.get(node)) + " new node " + late.get(new CNode(layout)));

                // Only the node and one item stay reachable; the
                // description goes out of reach of this code.
                kept = back;
                keptName = name;
                layout.delete();
            } else if (step == 2) {
                collect();
                print("kept " + keptName.get(kept) + " " + kept.getItemCount() + " "
                      + (kept.getDescription() == keptName.getParent()));
                keptName = null;
                kept.delete();
                kept = null;
                collect();
                print("released");
            } else if (step == 3) {
                ClassDescription source = ClassDescription.find("CAnimationSource_float");
                ClassDescription generator = source.getParent();
                print("class " + source.getName() + " of " + generator.getName() + " properties "
                      + source.getPropertyCount() + " value at " + generator.findPropertyIndex("Value") + " none "
                      + generator.findPropertyIndex("NoSuch") + " root " + (generator.getParent() == null)
                      + " owner " + (source.getOwnerClass() == null) + " unknown "
                      + (ClassDescription.find("NoSuchClass") == null));
            } else if (step == 4) {
                Array2D_float heights = new Array2D_float(3, 2);
                heights.fill(0.5f);
                heights.set(2, 1, 7.25f);
                heights.setSizeCopy(4, 2);
                Array2D_float copy = new Array2D_float();
                heights.copyToArray(copy);
                print("grid " + copy.width() + "x" + copy.height() + " " + copy.get(0, 0) + " " + copy.get(2, 1)
                      + " outside " + refused(() -> copy.get(4, 0)) + " below " + refused(() -> copy.set(0, -1, 1))
                      + " huge " + refused(() -> new Array2D_CVector4(4097, 4097)) + " negative "
                      + refused(() -> heights.setSize(-1, 2)));
                Array_uint words = new Array_uint(1);
                words.set(0, 4000000000L);
                Array_S3DPoint corners = new Array_S3DPoint(2);
                S3DPoint corner = new S3DPoint();
                corner.setPosition(new CVector3(1, 2, 3));
                corner.setValue(9);
                corners.set(1, corner);
                CNodeDescription holder = new CNodeDescription();
                CReferenceItemNull_ADR held = new CReferenceItemNull_ADR("held", 0);
                holder.addItem(held);
                CNode holding = new CNode(holder);
                CModControl control = new CModControl();
                boolean before = held.get(holding) == null;
                held.set(holding, control);
                print("held " + before + " " + held.get(holding).getClassName() + " other node "
                      + refused(() -> held.get(new CNode(new CNodeDescription()))));
                held.set(holding, null);
                print("words " + words.get(0) + " corner " + text(corners.get(1).position()) + " "
                      + corners.get(1).getValue() + " outside " + refused(() -> corners.get(2)));
            } else if (step == 5) {
                // A text the net system finds comes back in the array's
                // first element; none leaves it as it was.
                NetSystem net = access.getNetSystem();
                String[] text = {"unchanged"};
                print("group property " + net.findNetGroupProperty(null, "name", text) + " " + text[0] + " no room "
                      + refused(() -> net.findNetGroupProperty(null, "name", new String[0])) + " opaque "
                      + (net.getVoxelController() == null) + " " + (net.getEngineSettings() == null) + " "
                      + (net.getMarkers() == null));
            }
        }
    }

    public static void init(int value) {
        modInterface = registerServerMod(access -> new Server(access));
    }
}
