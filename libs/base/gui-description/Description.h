// Row descriptions: a tree of groups and typed rows, each bound to a data
// source, from which the settings GUI (and later the property panels) build
// their windows. Descriptions are counted objects; GUI elements that show a
// description also raise its plain user count.
#pragma once

#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "gui-description/DataSource.h"
#include "gui-description/Enumeration.h"
#include "text/QelString.h"

class CBaseDesc;

// Decides whether a description is shown.
class CVisibilityController : public ReferenceQelOB {
public:
    virtual bool isVisible(CBaseDesc* description) = 0;
};

class CBaseDesc : public ReferenceQelOB {
public:
    enum Kind : int { KindGroup, KindBool, KindInt, KindFloat, KindEnum, KindGeneral };

    CBaseDesc(const CQelString& name, CSource* source) : m_name(name), m_source(source) {}

    virtual Kind getKind() const = 0;
    const CQelString& getName() const { return m_name; }
    CSource* getSource() const { return m_source.get(); }

    // The visibility controller decides when there is one.
    bool isVisible();
    void setVisible(bool visible) { m_visible = visible; }
    void setVisibilityController(CVisibilityController* controller) { m_visibilityController = controller; }

    // Plain count of the GUI elements that show the description.
    void addUser() { ++m_userCount; }
    void removeUser() { --m_userCount; }
    int getUserCount() const { return m_userCount; }

protected:
    CQelString m_name;
    qel_refptr<CSource> m_source;
    qel_refptr<CVisibilityController> m_visibilityController;
    bool m_visible = true;
    int32_t m_userCount = 0;
};

class CGroupDesc : public CBaseDesc {
public:
    enum : int { LayoutNotebook = 2 };

    explicit CGroupDesc(const CQelString& name, int columns = 1, int second = 0, int layoutKind = 0,
                        CQelOB* owner = nullptr)
        : CBaseDesc(name, nullptr), m_columns(columns), m_second(second), m_layoutKind(layoutKind), m_owner(owner)
    {
    }

    Kind getKind() const override { return KindGroup; }
    void addChild(CBaseDesc* child);
    int getChildCount() const { return static_cast<int>(m_children.size()); }
    CBaseDesc* getChild(int index) const;
    // The first child with the name, or null.
    CBaseDesc* findChild(const CQelString& name) const;
    int getColumns() const { return m_columns; }
    int getSecondNumber() const { return m_second; }
    int getLayoutKind() const { return m_layoutKind; }
    CQelOB* getOwner() const { return m_owner; }
    // When on, enumerations added to the group become a sub-group of one
    // bool row per item.
    bool isFlagSet() const { return m_flagSet; }
    void setFlagSet(bool on) { m_flagSet = on; }

private:
    std::vector<qel_refptr<CBaseDesc>> m_children;
    int32_t m_columns;
    int32_t m_second;
    int32_t m_layoutKind;
    CQelOB* m_owner; // not counted
    bool m_flagSet = false;
};

class CBoolDesc : public CBaseDesc {
public:
    CBoolDesc(const CQelString& name, CBoolSource* source) : CBaseDesc(name, source) {}
    Kind getKind() const override { return KindBool; }
    bool getValue();
    // Writes and notifies when the value differs.
    void setValue(bool value);

private:
    CBoolSource* typedSource() const { return static_cast<CBoolSource*>(m_source.get()); }
};

class CIntDesc : public CBaseDesc {
public:
    CIntDesc(const CQelString& name, int minimum, int maximum, CIntSource* source)
        : CBaseDesc(name, source), m_min(minimum), m_max(maximum)
    {
    }
    Kind getKind() const override { return KindInt; }
    int getMin() const { return m_min; }
    int getMax() const { return m_max; }
    // The source's value clamped to [minimum, maximum]; the minimum without a source.
    int getValue();
    // Writes and notifies when the value differs from getValue.
    void setValue(int value);

private:
    CIntSource* typedSource() const { return static_cast<CIntSource*>(m_source.get()); }
    int32_t m_min;
    int32_t m_max;
};

class CFloatDesc : public CBaseDesc {
public:
    CFloatDesc(const CQelString& name, double minimum, double maximum, CFloatSource* source)
        : CBaseDesc(name, source), m_min(minimum), m_max(maximum)
    {
    }
    Kind getKind() const override { return KindFloat; }
    double getMin() const { return m_min; }
    double getMax() const { return m_max; }
    double getValue();
    void setValue(double value);

private:
    CFloatSource* typedSource() const { return static_cast<CFloatSource*>(m_source.get()); }
    double m_min;
    double m_max;
};

class CEnumDesc : public CBaseDesc {
public:
    CEnumDesc(const CQelString& name, CEnumeration* enumeration, CIntSource* source, CQelOB* owner = nullptr)
        : CBaseDesc(name, source), m_enumeration(enumeration), m_owner(owner)
    {
    }
    Kind getKind() const override { return KindEnum; }
    CEnumeration* getEnumeration() const { return m_enumeration.get(); }
    CQelOB* getOwner() const { return m_owner; }
    int getItemCount() const;
    // A negative index gives item 0; empty text and 0 without an enumeration.
    int getItemValue(int index) const;
    CQelString getItemText(int index) const;
    // Index of the first item whose value is the source's value; -1 when there
    // is none or no source.
    int getIndex();
    // Writes the value through the source and notifies, always.
    void setValue(int value);

private:
    CIntSource* typedSource() const { return static_cast<CIntSource*>(m_source.get()); }
    qel_refptr<CEnumeration> m_enumeration;
    CQelOB* m_owner; // not counted
};

// A row whose source gives and takes a whole value of T (key bindings).
template <class T>
class CGeneralDesc : public CBaseDesc {
public:
    CGeneralDesc(const CQelString& name, CGeneralSource<T>* source) : CBaseDesc(name, source) {}
    Kind getKind() const override { return KindGeneral; }
    T getValue()
    {
        auto* s = typedSource();
        return s ? s->getValue({}) : T();
    }
    // Writes and notifies when the value differs.
    void setValue(const T& value)
    {
        auto* s = typedSource();
        if (!s || s->getValue({}) == value)
            return;
        s->setValue({}, value);
        s->notifyChanged();
    }

private:
    CGeneralSource<T>* typedSource() const { return static_cast<CGeneralSource<T>*>(m_source.get()); }
};
