// The editor rows (createGUI) of the stored entity model: the descriptions
// of classes and members, the stored property values and the class and
// module instances.
//
// Two passes: a panel pass (b other than 1) adds the rows of the object's
// own fields; the structure pass (b == 1, the class tree's) adds only the
// object's stored lists, through recording list adapters, so the tree shows
// the lists and follows their changes.
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "core/Exception.h"
#include "core/Log.h"
#include "editor/EntityPropertySources.h"
#include "editor/RowPasses.h"
#include "gui-description/CallbackSource.h"
#include "gui-description/Enumeration.h"
#include "gui-description/GUICreator.h"
#include "modul/Value.h"
#include "store/Descriptions.h"
#include "store/Instances.h"
#include "store/PropertyValues.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"
#include "undo/ReferenceAdapter.h"

namespace QelGame {

namespace {

using editor_rows::isStructurePass;
using editor_rows::kWideBound;
// Range of a value row whose description gives no Min or Max: -1000000 to 1000000, narrower than
// kWideBound. It is negated and converted where a float or a vector component is needed.
constexpr int kDefaultBound = 1000000;

// Hands the creator an adapter built over the address of the object's own list rather than over a
// copy, so the list has to stay where it is while the adapter is in use. The classes are passed on
// unchanged.
template <class T>
void addList(CGUICreator* creator, const char16_t* name, CReferenceList<T>& list, std::vector<SCode> classes,
             CQelOB* owner)
{
    creator->addReferenceList(CQelString(name), new CWatchedListReferenceAdapter<T>(&list), classes, owner);
}

// Lets the callers below write class codes as a plain brace list; the order is kept.
std::vector<SCode> codes(std::initializer_list<int> numbers)
{
    std::vector<SCode> result;
    for (int n : numbers)
        result.emplace_back(n);
    return result;
}

// ------------------------------------------------------------ bounds

int intBound(const CQelString& text, int fallback) { return text.isEmpty() ? fallback : toInt(text); }

// Only an empty text means "no bound". A text "0" is a real bound of 0, and since a text without a
// number converts to 0, a Min of "abc" gives 0 and not the fallback. ptDouble rows use this too,
// so their bounds are rounded to float.
float floatBound(const CQelString& text, float fallback)
{
    return text.isEmpty() ? fallback : static_cast<float>(toDouble(text));
}

// The first count components set to the value, the others 0.
template <class V, class C>
V leading(int count, C value)
{
    // The unused components must be 0, not left over. With count 2 and value 5 the result is (5,
    // 5, 0, 0).
    V v(0, 0, 0, 0);
    C* components[] = {&v.x, &v.y, &v.z, &v.w};
    // The second test keeps the index inside the four pointers for a count above 4; a count of 0
    // or less leaves all components 0.
    for (int i = 0; i < count && i < 4; ++i)
        *components[i] = value;
    return v;
}

// A vector, box or rectangle bound: the components of the text read as T
// (one corner of a box or rectangle); an empty text, or one that does not
// read as T (logged), gives the fallback in the first count components.
template <class T, class V, class C>
V compositeBound(const CQelString& text, bool minCorner, int count, C fallback)
{
    // Testing for empty first keeps an ordinary member without bounds out of the log; only a text
    // that is there but cannot be read is reported.
    if (!text.isEmpty()) {
        try {
            // The text has to hold a whole T even when one corner is wanted: a Min for a box
            // states both corners, and minCorner picks the one returned.
            return TWatchedSourceTraits<T>::read(valueFromText<T>(text, T{}), minCorner);
        } catch (CQelException* error) {
            qelLogLine("Entity property: the bound '" + toUtf8(text) + "' is not read (" +
                       toUtf8(error->getMessage()) + "); the default bound is used");
            // The exception is thrown as a pointer, so the handler owns it and has to free it
            // after the message has been used.
            delete error;
        }
    }
    // Reached for an empty text and after a failed read. The fallback replaces the bound as a
    // whole; components of a partly readable text are not mixed in.
    return leading<V>(count, fallback);
}

// ------------------------------------------------------------ property rows

// The rows of one stored member value, after its member description.
class PropertyRows {
public:
    // Creator, property and member are used without a null test, so the caller checks them first.
    // The mode is read here once for m_input, which later decides between the plain and the input
    // kind of source.
    PropertyRows(CGUICreator* creator, EntityModulNormalProperty* property, EntityModulNormalPropertyDesc* member)
        : m_creator(creator), m_property(property), m_member(member), m_document(creator->getUndoDocument()),
          m_name(property->getName()), m_input(property->getMode() == pmInput)
    {
    }

    // The mode decides first whether there is a value to edit: pmSource shows a label only,
    // pmProperty and pmInput go on to the type switch, and other modes show nothing.
    void add()
    {
        switch (m_property->getMode()) {
        case pmSource:
            m_creator->addLabel(m_name + CQelString(u" (Source)"), m_property);
            return;
        case pmProperty:
        case pmInput:
            break;
        default:
            return;
        }
        // Used by the scalar cases only. Vector, box and rectangle rows read the same two texts
        // again in row(), where they are parsed as a composite value.
        const CQelString& min = m_member->getMin();
        const CQelString& max = m_member->getMax();
        switch (m_property->getType()) {
        case ptInt:
            // A member with enum values is edited as a choice, and its Min and Max are then not
            // consulted.
            if (m_member->getEnum().getCount() > 0)
                addEnum();
            else
                m_creator->addInt(m_name, intBound(min, -kDefaultBound), intBound(max, kDefaultBound),
                                  source<CIntSource, int>());
            break;
        case ptFloat:
            m_creator->addFloat(m_name, floatBound(min, -kDefaultBound), floatBound(max, kDefaultBound),
                                source<CFloatSource, float>());
            break;
        // Shares the float row, since CFloatSource exchanges doubles for both types; the T given
        // to source() selects the text rule, and with it how the value is read and written.
        case ptDouble:
            m_creator->addFloat(m_name, floatBound(min, -kDefaultBound), floatBound(max, kDefaultBound),
                                source<CFloatSource, double>());
            break;
        case ptBool:
            m_creator->addBool(m_name, source<CBoolSource, bool>());
            break;
        case ptString:
            // A plain string needs no conversion, so its row works on the stored text directly. An
            // input goes through a source because a write also has to turn ivNone into ivStatic.
            if (m_input)
                m_creator->addString(m_name, source<CStringSource, CQelString>());
            else
                m_creator->addString(m_name, m_property->valueField(), m_property);
            break;
        case ptVector2: vectorRow<CVectorSource, CVector2>(2); break;
        case ptVector3: vectorRow<CVectorSource, CVector3>(3); break;
        case ptVector4: vectorRow<CVectorSource, CVector4>(4); break;
        case ptIVector2: vectorRow<CIVectorSource, CIVector2>(2); break;
        case ptIVector3: vectorRow<CIVectorSource, CIVector3>(3); break;
        case ptIVector4: vectorRow<CIVectorSource, CIVector4>(4); break;
        // The count is the number of components per corner: 3 for boxes, 2 for rectangles.
        case ptIntBox: cornerRows<CIVectorSource, CIntBox>(3); break;
        case ptBox: cornerRows<CVectorSource, CBox>(3); break;
        case ptRect: cornerRows<CVectorSource, CRect>(2); break;
        case ptIntRect: cornerRows<CIVectorSource, CIntRect>(2); break;
        case ptEntity:
            // An entity value has no editable row here: an input shows its name as a label, a
            // plain property shows nothing.
            if (m_input)
                m_creator->addLabel(m_name, m_property);
            break;
        default:
            break;
        }
    }

private:
    // A new source of the property's mode; the row takes it over.
    template <class Base, class T, bool MinCorner = false>
    Base* source()
    {
        // Input is a template argument while the mode is known only at run time, so both source
        // classes are instantiated and the choice is made here. Only the input kind gets the
        // address of the input kind field.
        if (m_input)
            return new CEntityPropertySource<Base, T, true, MinCorner>(
                &m_property->valueField(), &m_property->ivalueTypeField(), m_document, m_property);
        return new CEntityPropertySource<Base, T, false, MinCorner>(&m_property->valueField(), m_document,
                                                                    m_property);
    }

    // The row edits the enum's number through the int source, so the property's text holds the
    // number and not the name: choosing an entry with value 3 stores "3". Renaming an entry
    // therefore leaves stored values valid, while renumbering it does not.
    void addEnum()
    {
        // The smart pointer keeps the enumeration alive while it is filled and handed over, and
        // drops this function's reference on return.
        qel_refptr<CBasicEnumeration> enumeration(new CBasicEnumeration());
        for (EntityModulEnumValueDesc* value : m_member->getEnum())
            if (value)
                enumeration->addItem(value->getValue(), value->getName());
        m_creator->addEnum(m_name, enumeration.get(), source<CIntSource, int>(), m_property);
    }

    // A vector has no corners, so the corner argument stays at the source's default of false.
    template <class Base, class T>
    void vectorRow(int count)
    {
        row<Base, T, false>(m_name, count);
    }

    // Two rows, one per corner: ".min" bounded by the first corners of Min
    // and Max, ".max" by the second ones.
    template <class Base, class T>
    void cornerRows(int count)
    {
        // A property "Area" gives "Area.min" and "Area.max". Both sources work on the same text,
        // and each write parses the current text and replaces its own corner, so an edit in one
        // row keeps what the other has stored.
        row<Base, T, true>(m_name + CQelString(u".min"), count);
        row<Base, T, false>(m_name + CQelString(u".max"), count);
    }

    // V is the four-component value the source exchanges, C its component type. Both follow from
    // Base, so the bounds have the type the row needs.
    template <class Base, class T, bool MinCorner>
    void row(const CQelString& label, int count)
    {
        using V = typename Base::ValueType;
        using C = decltype(V().x);
        // For a rectangle without Min and Max the bounds are (-1000000, -1000000, 0, 0) and
        // (1000000, 1000000, 0, 0); count tells the row that only the first two components matter.
        const V lower = compositeBound<T, V, C>(m_member->getMin(), MinCorner, count, C(-kDefaultBound));
        const V upper = compositeBound<T, V, C>(m_member->getMax(), MinCorner, count, C(kDefaultBound));
        // Has to be decided at compile time: the two row methods take bounds and sources of
        // different types, and only the matching call may be instantiated.
        if constexpr (std::is_same_v<Base, CVectorSource>)
            m_creator->addVector(label, count, 0, lower, upper, source<Base, T, MinCorner>());
        else
            m_creator->addIVector(label, count, 0, lower, upper, source<Base, T, MinCorner>());
    }

    CGUICreator* m_creator;
    // Holds the value being edited; m_member only supplies bounds and enum entries.
    EntityModulNormalProperty* m_property;
    EntityModulNormalPropertyDesc* m_member;
    // May be null; it is passed to the sources as it is.
    CUndoDocument* m_document;
    CQelString m_name;
    bool m_input;
};

} // namespace

// ---------------------------------------------------------------- descriptions

void EntityModulEnumValueDesc::createGUI(CGUICreator* creator, int /*a*/, int b)
{
    if (!creator || isStructurePass(b))
        return;
    creator->addString(CQelString(u"Name"), &m_name, this);
    // Uses the wide range, so enum numbers beyond the default bound of a value row can be entered.
    creator->addInt(CQelString(u"Value"), -kWideBound, kWideBound, &m_value, this);
}

void EntityModulListPropertyDescType::createGUI(CGUICreator* creator, int /*a*/, int b)
{
    if (!creator || isStructurePass(b))
        return;
    creator->addString(CQelString(u"Type"), &m_type, this);
}

void EntityModulNameDesc::createGUI(CGUICreator* creator, int /*a*/, int b)
{
    if (!creator || isStructurePass(b))
        return;
    creator->addString(CQelString(u"Name"), &m_name, this);
}

void EntityModulPropertyDesc::createGUI(CGUICreator* creator, int a, int b)
{
    // Runs before the null test because the base makes the same test itself. Calling it first puts
    // the Name row above Default.
    EntityModulNameDesc::createGUI(creator, a, b);
    if (!creator || isStructurePass(b))
        return;
    creator->addString(CQelString(u"Default"), &m_default, this);
}

void EntityModulNormalPropertyDesc::createGUI(CGUICreator* creator, int a, int b)
{
    EntityModulPropertyDesc::createGUI(creator, a, b);
    if (!creator)
        return;
    if (isStructurePass(b)) {
        // Enum entries are objects with rows of their own, so they are reached as tree nodes and
        // the panel pass does not mention them.
        addList(creator, u"Enum", m_enum, codes({16478}), this);
        return;
    }
    // Both bounds are edited as raw text because their form depends on the type of the value: a
    // number for scalars, a whole vector, box or rectangle for the others. Leaving one empty
    // selects the default bound.
    creator->addString(CQelString(u"Min"), &m_min, this);
    creator->addString(CQelString(u"Max"), &m_max, this);
}

void EntityModulPointerPropertyDesc::createGUI(CGUICreator* creator, int a, int b)
{
    // Goes straight to the name rows, so a pointer member shows no Default row.
    EntityModulNameDesc::createGUI(creator, a, b);
    if (!creator || isStructurePass(b))
        return;
    creator->addString(CQelString(u"Type"), &m_type, this);
}

void EntityModulListPropertyDesc::createGUI(CGUICreator* creator, int a, int b)
{
    EntityModulPropertyDesc::createGUI(creator, a, b);
    // The base has already added Name and Default in the panel pass; this class contributes only
    // its list, and only in the structure pass.
    if (creator && isStructurePass(b))
        addList(creator, u"Type", m_types, codes({16504}), this);
}

void EntityModulEventParameterDesc::createGUI(CGUICreator* creator, int a, int b)
{
    EntityModulPropertyDesc::createGUI(creator, a, b);
    if (!creator || isStructurePass(b))
        return;
    creator->addString(CQelString(u"Name"), &m_parameterName, this);
}

void EntityModulEventDesc::createGUI(CGUICreator* creator, int a, int b)
{
    EntityModulNameDesc::createGUI(creator, a, b);
    // Parameters appear below the event as tree nodes; the event's own panel shows just the name.
    if (creator && isStructurePass(b))
        addList(creator, u"Parameter", m_parameters, codes({16405}), this);
}

void EntityModulMethodDesc::createGUI(CGUICreator* creator, int a, int b)
{
    EntityModulNameDesc::createGUI(creator, a, b);
    if (creator && isStructurePass(b))
        addList(creator, u"Parameter", m_parameters, codes({16405}), this);
}

// The class name row renames through setName, so the store's name table
// follows the edit (a row on the bare member would leave the table holding
// the description under its old name after the description is gone).
void EntityClassDesc::createGUI(CGUICreator* creator, int /*a*/, int b)
{
    if (!creator)
        return;
    if (isStructurePass(b)) {
        // One list holds the different kinds of members, hence several codes for a single list.
        addList(creator, u"Property", m_properties, codes({16402, 16403, 16404, 16406, 16407}), this);
        return;
    }
    auto* name = new CCallbackStringSource(creator->getUndoDocument(), this);
    // Both callbacks capture this, so they may run only while the description lives. Reading
    // returns the bare member; only writing needs the detour through setName.
    name->signalGet.connect([this]() { return m_name; });
    name->signalSet.connect([this](const CQelString& text) { setName(text); });
    creator->addString(CQelString(u"Name"), name);
    creator->addString(CQelString(u"Parent"), &m_parent, this);
}

void EntityModulDesc::createGUI(CGUICreator* creator, int a, int b)
{
    // The base handles both passes: the structure pass gives Property and then AllowChildTypes,
    // the panel pass gives Name, Parent and then Category.
    EntityClassDesc::createGUI(creator, a, b);
    if (!creator)
        return;
    if (isStructurePass(b)) {
        addList(creator, u"AllowChildTypes", m_allowChildTypes, codes({16409}), this);
        return;
    }
    creator->addString(CQelString(u"Category"), &m_category, this);
}

// ---------------------------------------------------------------- property values

void EntityModulNormalProperty::createGUI(CGUICreator* creator, int /*a*/, int b)
{
    if (!creator || isStructurePass(b))
        return;
    // Without its member description a value keeps its text but shows no row.
    auto* member = dynamic_cast<EntityModulNormalPropertyDesc*>(getDescription());
    // Covers a missing description as well as one of another kind, since the cast gives null for
    // both.
    if (!member)
        return;
    // The helper lives for this statement only. That is enough because the sources receive the
    // property and its fields, never the helper.
    PropertyRows(creator, this, member).add();
}

void EntityModulListProperty::createGUI(CGUICreator* creator, int /*a*/, int b)
{
    if (creator && isStructurePass(b))
        addList(creator, u"Child", m_child, codes({16419, 16420}), this);
}

void EntityModulEventEntry::createGUI(CGUICreator* creator, int /*a*/, int b)
{
    if (creator && isStructurePass(b))
        addList(creator, u"Parameters", m_parameters, codes({16414}), this);
}

void EntityModulEvent::createGUI(CGUICreator* creator, int /*a*/, int b)
{
    // The event, its entries and their parameters form nested lists; each level adds only its own,
    // and the deeper ones come from the createGUI of the listed objects.
    if (creator && isStructurePass(b))
        addList(creator, u"Entry", m_entry, codes({16415}), this);
}

// ---------------------------------------------------------------- instances

void EntityClassInstance::createGUI(CGUICreator* creator, int a, int b)
{
    if (!creator)
        return;
    if (isStructurePass(b)) {
        addList(creator, u"Property", m_property, codes({16411, 16412, 16413, 16416, 16417, 16418}), this);
        return;
    }
    // The panel shows the values of all members together, so each property adds its rows to the
    // same creator. The structure pass returns before this loop, as the values are listed there as
    // nodes. Empty entries are skipped.
    for (int i = 0; i < m_property.getCount(); ++i)
        if (EntityModulProperty* property = m_property.get(i))
            property->createGUI(creator, a, b);
}

void EntityModulInstance::createGUI(CGUICreator* creator, int a, int b)
{
    if (!creator)
        return;
    // The base is called separately in each branch because the order differs: its list comes
    // before Child in the tree, but in the panel the Name row stands above the property values.
    if (isStructurePass(b)) {
        EntityClassInstance::createGUI(creator, a, b);
        addList(creator, u"Child", m_child, codes({16420}), this);
        return;
    }
    creator->addString(CQelString(u"Name"), m_modulName, this);
    EntityClassInstance::createGUI(creator, a, b);
}

void GameEntityInstance::createGUI(CGUICreator* creator, int /*a*/, int b)
{
    if (!creator)
        return;
    // Modules and parents are reached through the tree only; their values do not appear in the
    // entity's own panel, which has just the name.
    if (isStructurePass(b)) {
        addList(creator, u"Modul", m_modul, codes({16420}), this);
        addList(creator, u"Parents", m_parents, codes({16421}), this);
        return;
    }
    creator->addString(CQelString(u"Name"), m_name, this);
}

} // namespace QelGame
