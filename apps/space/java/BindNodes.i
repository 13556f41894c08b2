// Described data blocks a mod builds for its own data: a CNodeDescription
// lists named, typed items (CDefaultItem_<type>, each with a default), a
// CNode is one block laid out by a description, read and written through
// the items and archived into a document node (the player's node that
// savePlayer hands over, say). They are the mod's own records: nothing of
// the game changes through them.
//
// Lifetimes: a new item is Java's until a description takes it (addItem),
// then the description's; an item proxy and a node proxy keep their
// description's proxy alive. A description is freed by the collector once
// none of them is reachable (its delete() leaves it to the collector), and
// a description released while nodes laid out by it live stays until the
// last of them goes (the collector's releases come in any order).
//
// Left out of the declarations: the description's and the item's
// create/destroy and readItems/writeItems (they construct and destruct the
// members in a node's raw block, which twice or out of turn frees a text
// twice; a node's own construction, deletion, xread and xwrite do it),
// CNode::getData (the raw block), setPosition/setParent (the layout is the
// description's) and the row members of table items (no exposed class
// makes a table item, so they would only ever answer none).
%{
#include <unordered_map>
#include <unordered_set>

#include "io/NodeItem.h"

namespace Orbendal {

// The nodes Java made, by description, and the descriptions Java released
// while some of them lived. Main thread only, as every release.
struct NodeLifetimes {
    std::unordered_map<const CNodeDescription*, int> nodes;
    std::unordered_set<const CNodeDescription*> released;
};
inline NodeLifetimes& nodeLifetimes()
{
    static auto* lifetimes = new NodeLifetimes();
    return *lifetimes;
}
template <>
inline void javaReleaseOnMainThread<CNodeDescription>(CNodeDescription* description)
{
    NodeLifetimes& lifetimes = nodeLifetimes();
    if (lifetimes.nodes.count(description))
        lifetimes.released.insert(description);
    else
        delete description;
}
template <>
inline void javaReleaseOnMainThread<CNode>(CNode* node)
{
    CNodeDescription* description = node->getDescription();
    delete node;
    NodeLifetimes& lifetimes = nodeLifetimes();
    const auto found = lifetimes.nodes.find(description);
    if (found != lifetimes.nodes.end() && --found->second == 0) {
        lifetimes.nodes.erase(found);
        if (lifetimes.released.erase(description))
            delete description;
    }
}
inline CNode* newJavaNode(CNodeDescription* description)
{
    auto* node = new CNode(description);
    ++nodeLifetimes().nodes[description];
    return node;
}

} // namespace Orbendal
%}

%typemap(javacode) CNodeItem %{
  // The description that owns this item, once one took it.
  Object swigOwner;

  void swigGiveTo(Object owner) {
    swigCMemOwn = false;
    swigOwner = owner;
  }
%}
%typemap(javacode) CNode %{
  // The description the node is laid out by.
  Object swigOwner;
%}
// An item a description hands out is its own: the proxy keeps it. The
// item it took is its own from then on (a refused one stays as it was).
%typemap(javaout) CNodeItem* getItem {
    long cPtr = $jnicall;
    if (cPtr == 0)
      return null;
    CNodeItem held = new CNodeItem(cPtr, false);
    held.swigOwner = this;
    return held;
  }
%typemap(javaout) CNodeItem* addItem {
    long cPtr = $jnicall;
    if (cPtr == 0)
      return null;
    item.swigGiveTo(this);
    CNodeItem held = new CNodeItem(cPtr, false);
    held.swigOwner = this;
    return held;
  }
%typemap(javaout) CNodeDescription* getDescription, CNodeDescription* getParent {
    long cPtr = $jnicall;
    return cPtr == 0 ? null : (CNodeDescription) swigOwner;
  }
%typemap(javaconstruct) CNode {
    this($imcall, true);
    swigOwner = description;
  }
%typemap(javadestruct_derived, methodname="delete", methodmodifiers="public synchronized") CNodeDescription {
    // Its items and nodes hold this proxy: the collector frees the
    // description once none of them is reachable.
  }
%typemap(javafinalize) CNodeDescription %{
  @SuppressWarnings("deprecation")
  protected void finalize() {
    synchronized (this) {
      if (swigCPtr != 0 && swigCMemOwn) {
        swigCMemOwn = false;
        EngineJNI.delete_CNodeDescription(swigCPtr);
      }
      swigCPtr = 0;
    }
  }
%}

ORB_CHECKED(CNodeDescription::addItem, !arg2 || arg2->getParent(), SWIG_JavaIllegalArgumentException,
            "null item or an item of a description already")
ORB_CHECKED(CNodeDescription::getItem, arg2 < 0 || arg2 >= arg1->getItemCount(), SWIG_JavaIndexOutOfBoundsException,
            "no item at that index")
class CNodeDescription : public CQelOB {
public:
    CNodeDescription();
    // Places the item and takes it; answers the same item.
    CNodeItem* addItem(CNodeItem* item);
    int getDataSize() const;
    int getItemCount() const;
    CNodeItem* getItem(int index) const;
};

%nodefaultctor CNodeItem;
%nodefaultdtor CNodeItem;
class CNodeItem : public CQelOB {
public:
    virtual CQelString getName();
    // Bytes of the member in a node's block, and their alignment.
    virtual int getSize();
    virtual int getAlignment();
    // The description that took the item; null before.
    virtual CNodeDescription* getParent();
    // Where the member starts in a node's block (0 before a description took it).
    int getPosition() const;
    int32_t getTag() const;
};

ORB_CHECKED(CNode::CNode, !arg1, SWIG_JavaNullPointerException, "null description")
ORB_CHECKED(CNode::xread, !arg2, SWIG_JavaNullPointerException, "null document node")
ORB_CHECKED(CNode::xwrite, !arg2, SWIG_JavaNullPointerException, "null document node")
%nodefaultctor CNode;
class CNode : public CQelOB {
public:
    // Reads every member from the document node (a missing one takes its
    // default); writes every member as properties of it. The context may
    // be null.
    void xread(CXNode* node, CWriteReadInterface* info);
    void xwrite(CXNode* node, CWriteReadInterface* info);
    CNodeDescription* getDescription();
    int getSize() const;
    // The description's items when the node was made: an item added later
    // has no room in this block.
    int getItemCount() const;
};
%extend CNode {
    // A block laid out by the description, each member at its default.
    CNode(CNodeDescription* description) { return Orbendal::newJavaNode(description); }
}

// A typed member with a default. get and set take a node laid out by the
// item's description that has room for it; another node is refused.
%define ORB_NODE_MEMBER_CHECK(Member)
ORB_CHECKED(Member,
            !arg2 || !arg1->getParent() || arg2->getDescription() != arg1->getParent() ||
                arg1->getPosition() + arg1->getSize() > arg2->getSize(),
            SWIG_JavaIllegalArgumentException, "null node or a node the item has no member in")
%enddef
ORB_NODE_MEMBER_CHECK(CDefaultItem::get)
ORB_NODE_MEMBER_CHECK(CDefaultItem::set)
// 64-bit members are Java longs, as uint64_t everywhere in the binding.
%apply long long { unsigned long, unsigned long long };
%apply const long long& { const uint64_t&, const unsigned long&, const unsigned long long& };
template <class T>
class CDefaultItem : public CNodeItem {
public:
    CDefaultItem(const CQelString& name, int32_t tag, const T& def);
    T get(CNode* node);
    void set(CNode* node, const T& value);
    T getDefault() const;
};
%template(CDefaultItem_int) CDefaultItem<int>;
%template(CDefaultItem_float) CDefaultItem<float>;
%template(CDefaultItem_bool) CDefaultItem<bool>;
// Times are seconds.
%template(CDefaultItem_TIME) CDefaultItem<double>;
%template(CDefaultItem_QEL_UINT64) CDefaultItem<uint64_t>;
%template(CDefaultItem_CQelString) CDefaultItem<CQelString>;
%template(CDefaultItem_CVector) CDefaultItem<CVector3>;
%clear unsigned long, unsigned long long, const uint64_t&, const unsigned long&, const unsigned long long&;

// A member holding a counted object for the run (never saved, untouched by
// xread): set takes a reference to the new object and gives back the old
// one's; a node's end gives back its object's. Checked like the typed
// items.
%{
#include "io/ReferenceItem.h"
%}
ORB_NODE_MEMBER_CHECK(CReferenceItemNull::get)
ORB_NODE_MEMBER_CHECK(CReferenceItemNull::set)
template <class T>
class CReferenceItemNull : public CNodeItem {
public:
    CReferenceItemNull(const CQelString& name, int32_t tag);
    T* get(CNode* node);
    void set(CNode* node, T* object);
};
%template(CReferenceItemNull_ADR) CReferenceItemNull<ReferenceADR>;
