// The class lists of an entity's inventory data (vector_CInventoryDataItems,
// filled by CInventoryData.getItemList; a list's class is that of its
// entries' entity) and the mesh description an item's model hands the
// client with its model (mode, flags, maximum distance).
%rename(vector_CInventoryDataItems) Orbendal::CJavaInventoryLists;
ORB_CHECKED(Orbendal::CJavaInventoryLists::get, arg2 < 0 || arg2 >= arg1->size(),
            SWIG_JavaIndexOutOfBoundsException, "vector index out of range")
namespace Orbendal {
class CJavaInventoryLists {
public:
    CJavaInventoryLists();
    int size() const;
    bool isEmpty() const;
    void clear();
    void add(QelGame::CInventoryDataItems* list);
    QelGame::CInventoryDataItems* get(int index) const;
};
} // namespace Orbendal

namespace QelGame {

// The lists are added to the mod's list (which it may have filled before).
// With a class list, the class of each list is added to it, in the same
// order.
ORB_CHECKED(CInventoryData::getItemList(Orbendal::CJavaInventoryLists*), !arg2, SWIG_JavaNullPointerException,
            "null list")
ORB_CHECKED(CInventoryData::getItemList(Orbendal::CJavaEntityClassList*, Orbendal::CJavaInventoryLists*),
            !arg2 || !arg3, SWIG_JavaNullPointerException, "null list")
%extend CInventoryData {
    void getItemList(Orbendal::CJavaInventoryLists* lists) { lists->fillFrom(*$self); }
    void getItemList(Orbendal::CJavaEntityClassList* classes, Orbendal::CJavaInventoryLists* lists)
    {
        lists->fillFrom(*$self, *classes);
    }
}

} // namespace QelGame

// Mesh modes: bmStatic 0, bmMostlyStatic 1, bmMonster 2, bmSmallObject 3,
// bmHangIn 4, bmNoShadow 5. A value record: Java owns its copies.
struct TMeshDescription {
    int32_t m_meshmode;
    int32_t m_meshflags;
    float m_maxdistance;
};

namespace QelGame {

// Setting it is a model description (permission_engine); an item's model
// keeps a copy.
ORB_NEEDS(MOD_PERMISSION_ENGINE, ItemModel::setMeshDescription)
%extend ItemModel {
    void setMeshDescription(const TMeshDescription& mesh) { $self->setMeshDescription(mesh); }
    TMeshDescription getMeshDescription() const { return $self->getMeshDescription(); }
}
// Loads a model with its mesh description ahead of its use (engine, like
// the net system's other precaching; BindNetwork.i).
%extend NetSystem {
    void precacheModel(const CQelString& model, const TMeshDescription& mesh) { $self->precacheModel(model, mesh); }
}

} // namespace QelGame
