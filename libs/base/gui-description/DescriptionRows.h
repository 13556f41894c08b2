// The typed rows of the description tree. Each adds the parameters of one row
// type (range, dimension, kind, enumeration, allowed classes...) and the value
// operations a panel uses: they read and write only through the row's source
// and announce a write with the source's notifyChanged. Every value operation
// takes the access record first and passes it on unchanged.
//
// Rows are told apart by their class (the settings dialog picks a control by
// a run-time type test). Every row is made with its parent group, the group
// that was current when it was made.
#pragma once

#include <vector>

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include "core/HotKey.h"
#include "core/RefPtr.h"
#include "gui-description/DataSource.h"
#include "gui-description/Description.h"
#include "gui-description/Enumeration.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CNewEnumItem;
class CReferenceListVectorListener;

// Reads clamp the source's value into the range: first raised to the
// minimum, then lowered to the maximum, so a range with min above max reads
// max.
class CIntDesc : public CBaseDesc {
public:
    explicit CIntDesc(CGroupDesc* parent = nullptr) : CBaseDesc(parent) {}

    int getMin() const { return m_min; }
    int getMax() const { return m_max; }
    void setMin(int minimum);
    void setMax(int maximum);
    // The clamped value; the minimum without a source.
    int getValue(const TSourceAccess& access);
    // Writes the value as given (not clamped) and notifies, unless it equals
    // what getValue reads.
    void setValue(const TSourceAccess& access, int value);

private:
    int32_t m_min = 0;
    int32_t m_max = 100;
};

class CFloatDesc : public CBaseDesc {
public:
    explicit CFloatDesc(CGroupDesc* parent = nullptr) : CBaseDesc(parent) {}

    double getMin() const { return m_min; }
    double getMax() const { return m_max; }
    void setMin(double minimum);
    void setMax(double maximum);
    // The clamped value; 0.0 without a source. A source holding NaN reads
    // the minimum.
    double getValue(const TSourceAccess& access);
    void setValue(const TSourceAccess& access, double value);

private:
    double m_min = 0.0;
    double m_max = 1.0;
};

class CBoolDesc : public CBaseDesc {
public:
    explicit CBoolDesc(CGroupDesc* parent = nullptr) : CBaseDesc(parent) {}

    // False without a source.
    bool getValue(const TSourceAccess& access);
    // Writes and notifies when the value differs from the source's.
    void setValue(const TSourceAccess& access, bool value);
};

class CVectorDesc : public CBaseDesc {
public:
    explicit CVectorDesc(CGroupDesc* parent = nullptr);
    ~CVectorDesc() override;

    // Writes and notifies unless all four components equal the current
    // value's (a NaN component always writes).
    virtual void setValue(const TSourceAccess& access, const CVector4& value);
    // (0, 0, 0, 1) without a source.
    virtual CVector4 getValue(const TSourceAccess& access);

    int getDimension() const { return m_dimension; }
    void setDimension(int dimension) { m_dimension = dimension; }
    int getKind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }
    const CVector4& getMin() const { return m_min; }
    void setMin(const CVector4& minimum) { m_min = minimum; }
    const CVector4& getMax() const { return m_max; }
    void setMax(const CVector4& maximum) { m_max = maximum; }

private:
    int32_t m_dimension = 4;
    int32_t m_kind = 0;
    CVector4 m_min;
    CVector4 m_max;
};

class CIVectorDesc : public CBaseDesc {
public:
    explicit CIVectorDesc(CGroupDesc* parent = nullptr);

    virtual void setValue(const TSourceAccess& access, const CIVector4& value);
    // (0, 0, 0, 1) without a source.
    virtual CIVector4 getValue(const TSourceAccess& access);

    int getDimension() const { return m_dimension; }
    void setDimension(int dimension) { m_dimension = dimension; }
    int getKind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }
    const CIVector4& getMin() const { return m_min; }
    void setMin(const CIVector4& minimum) { m_min = minimum; }
    const CIVector4& getMax() const { return m_max; }
    void setMax(const CIVector4& maximum) { m_max = maximum; }

private:
    int32_t m_dimension = 4;
    int32_t m_kind = 0;
    CIVector4 m_min;
    CIVector4 m_max;
};

class CStringDesc : public CBaseDesc {
public:
    explicit CStringDesc(CGroupDesc* parent = nullptr) : CBaseDesc(parent) {}

    // Empty without a source.
    CQelString getValue(const TSourceAccess& access);
    // Writes and notifies unless both texts are non-empty and equal.
    void setValue(const TSourceAccess& access, const CQelString& value);

    const CQelString& getParameter() const { return m_parameter; }
    void setParameter(const CQelString& parameter) { m_parameter = parameter; }
    int getKind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }
    bool getFlag() const { return m_flag; }
    void setFlag(bool on) { m_flag = on; }

private:
    CQelString m_parameter;
    int32_t m_kind = 0;
    bool m_flag = false;
};

// The source holds the chosen item's value.
class CEnumDesc : public CBaseDesc {
public:
    explicit CEnumDesc(CGroupDesc* parent = nullptr) : CBaseDesc(parent) {}
    ~CEnumDesc() override;

    // Re-emitted from the enumeration: (index, item) and (index).
    sigc::signal<void, int, CNewEnumItem*> signalItemAdded;
    sigc::signal<void, int> signalItemRemoved;

    // Holds the enumeration and re-emits its item signals.
    void setEnumeration(CEnumeration* enumeration);
    CEnumeration* getEnumeration() const { return m_enumeration.get(); }
    // The source's raw value, 0 without a source.
    int getValue(const TSourceAccess& access);
    // The index of the first item holding the source's value; -1 when there
    // is none, or no source or enumeration.
    int getSelectedIndex(const TSourceAccess& access);
    // Writes and notifies, always (no comparison).
    void setValue(const TSourceAccess& access, int value);
    int getItemCount();
    // Outside the items (or without an enumeration): the index itself.
    int getItemValue(int index);
    // A negative index reads item 0; past the items (or without an
    // enumeration): the empty text.
    CQelString getItemName(int index);

private:
    void onItemAdded(int index, CNewEnumItem* item) { signalItemAdded.emit(index, item); }
    void onItemRemoved(int index) { signalItemRemoved.emit(index); }

    qel_refptr<CEnumeration> m_enumeration;
    sigc::connection m_removedConnection;
    sigc::connection m_addedConnection;
};

// A row that stands for one referenced object and can expand into the
// object's own rows (in its sub group).
class CReferenceDesc : public CBaseDesc {
public:
    explicit CReferenceDesc(CGroupDesc* parent = nullptr) : CBaseDesc(parent) {}

    // Null without a source.
    ReferenceQelOB* getReference(const TSourceAccess& access);
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool on) { m_expanded = on; }
    // Once until collapse: the referenced object describes itself into the
    // sub group.
    void expand();
    void collapse();

private:
    bool m_expanded = false;
};

// A row that stands for a list of references: fill makes one reference row
// per element in the sub group, and a listener on the list keeps them in step.
class CReferenceListDesc : public CBaseDesc {
public:
    CReferenceListDesc(CGroupDesc* parent, const std::vector<SCode>& allowedClasses,
                       CReferenceListSource* source);
    ~CReferenceListDesc() override;

    const std::vector<SCode>& getAllowedClasses() const { return m_allowedClasses; }
    int getAllowedClassCount() const { return static_cast<int>(m_allowedClasses.size()); }
    // Throws std::out_of_range past the classes.
    SCode getAllowedClass(int index) const;
    CReferenceListSource* getListSource() const;
    CReferenceListVectorListener* getListener() const { return m_listener.get(); }
    bool isFilled() const { return m_filled; }
    void fill();
    void collapse();

private:
    std::vector<SCode> m_allowedClasses;
    bool m_filled = false;
    qel_refptr<CReferenceListVectorListener> m_listener;
};

class CCommandDesc : public CBaseDesc {
public:
    explicit CCommandDesc(CGroupDesc* parent = nullptr) : CBaseDesc(parent) {}
    // Runs the command source; without one, logs that the event has no
    // receiver.
    void execute();
};

// A row showing a function of x.
class CFunctionDesc : public CBaseDesc {
public:
    explicit CFunctionDesc(CGroupDesc* parent = nullptr) : CBaseDesc(parent) {}
    // The source's value at x (in single precision); 0.0 without a source.
    double getFunctionValue(const TSourceAccess& access, double x);
};

class CSeparatorDesc : public CBaseDesc {
public:
    explicit CSeparatorDesc(CGroupDesc* parent = nullptr) : CBaseDesc(parent) {}
    bool getSeparatorFlag() const { return m_separatorFlag; }
    void setSeparatorFlag(bool on) { m_separatorFlag = on; }

private:
    bool m_separatorFlag = false;
};

class CLabelDesc : public CBaseDesc {
public:
    explicit CLabelDesc(CGroupDesc* parent = nullptr) : CBaseDesc(parent) {}
};

// A tree model with a group of rows shown for the selected item.
class CTreeViewDesc : public CBaseDesc {
public:
    explicit CTreeViewDesc(CGroupDesc* parent = nullptr) : CBaseDesc(parent) {}

    // For the panel builder: an item was selected, an item was activated.
    sigc::signal<void, CTreeViewDesc*, ReferenceQelOB*> signalSelected;
    sigc::signal<void, CTreeViewDesc*, ReferenceQelOB*> signalActivated;

    CGroupDesc* getDetailGroup() const { return m_detailGroup.get(); }
    // Holds the group and notifies, unless it is the same.
    void setDetailGroup(CGroupDesc* group);

private:
    qel_refptr<CGroupDesc> m_detailGroup;
};

// A property whose value is an object of the named class.
class CNullDesc : public CBaseDesc {
public:
    explicit CNullDesc(CGroupDesc* parent = nullptr) : CBaseDesc(parent) {}
    const CQelString& getObjectClassName() const { return m_className; }
    void setObjectClassName(const CQelString& name) { m_className = name; }

private:
    CQelString m_className;
};

// A file chooser row: filters are "description|pattern".
class CFileLoaderDesc : public CBaseDesc {
public:
    explicit CFileLoaderDesc(CGroupDesc* parent = nullptr);

    const CQelString& getFilter() const { return m_filter; }
    void setFilter(const CQelString& filter) { m_filter = filter; }
    const CQelString& getCurrentFilter() const { return m_currentFilter; }
    void setCurrentFilter(const CQelString& filter) { m_currentFilter = filter; }
    bool getFlag1() const { return m_flag1; }
    void setFlag1(bool on) { m_flag1 = on; }
    bool getFlag2() const { return m_flag2; }
    void setFlag2(bool on) { m_flag2 = on; }

private:
    CQelString m_filter;
    CQelString m_currentFilter;
    bool m_flag1 = false;
    bool m_flag2 = false;
};

// A row whose source gives and takes a whole value of T (key bindings).
template <class T>
class CGeneralDesc : public CBaseDesc {
public:
    explicit CGeneralDesc(CGroupDesc* parent = nullptr) : CBaseDesc(parent) {}

    // T() without a source.
    T getValue(const TSourceAccess& access)
    {
        auto* s = typedSource();
        return s ? s->getValue(access) : T();
    }
    // Writes and notifies when the value differs.
    void setValue(const TSourceAccess& access, const T& value)
    {
        auto* s = typedSource();
        if (!s || s->getValue(access) == value)
            return;
        s->setValue(access, value);
        s->notifyChanged();
    }

private:
    CGeneralSource<T>* typedSource() const { return dynamic_cast<CGeneralSource<T>*>(getSource()); }
};

// A row the panel draws itself.
class CDrawDescription : public CBaseDesc {
public:
    explicit CDrawDescription(CGroupDesc* parent = nullptr) : CBaseDesc(parent) {}

    // For the panel builder: redraw, and the drawn object changed.
    sigc::signal<void, CDrawDescription*> signalRedraw;
    sigc::signal<void, CDrawDescription*, ReferenceQelOB*> signalObjectChanged;

    bool getDrawFlag() const { return m_drawFlag; }
    void setDrawFlag(bool on) { m_drawFlag = on; }
    ReferenceQelOB* getDrawObject() const { return m_drawObject.get(); }
    void setDrawObject(ReferenceQelOB* object) { m_drawObject = object; }

private:
    bool m_drawFlag = true;
    qel_refptr<ReferenceQelOB> m_drawObject;
};
