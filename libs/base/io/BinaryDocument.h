// The binary node document: every node and property name is kept once in a
// name table; nodes and property records refer to names by index, property
// values are stored in binary form behind a one-byte type tag.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "io/XNode.h"

class CXQelDocument;

class CXName : public CQelOB {
public:
    CXName(const CQelString& name, int32_t usage) : m_usage(usage), m_name(name) {}
    int32_t m_usage;
    CQelString m_name;
};

// Type tags of the property records in the file.
enum : int {
    XPROP_STRING = 1,
    XPROP_DATA = 2,
    XPROP_BOOL = 3,
    XPROP_CODE = 4,
    XPROP_VECTOR4 = 5,
    XPROP_INT = 6,
    XPROP_DOUBLE = 7,
    XPROP_FLOAT = 8,
    XPROP_VECTOR = 9,
};

class CBaseProp : public CQelOB {
public:
    explicit CBaseProp(int32_t nameIndex) : m_nameIndex(nameIndex) {}
    virtual int getTag() const = 0;
    int32_t m_nameIndex;
};

template <int Tag, class T>
class CValueProp : public CBaseProp {
public:
    CValueProp(int32_t nameIndex, const T& value) : CBaseProp(nameIndex), m_value(value) {}
    int getTag() const override { return Tag; }
    T m_value;
};

using CStringProp = CValueProp<XPROP_STRING, CQelString>;
using CDataProp = CValueProp<XPROP_DATA, std::vector<uint8_t>>;
using CBoolProp = CValueProp<XPROP_BOOL, bool>;
using CCodeProp = CValueProp<XPROP_CODE, SCode>;
using CVector4Prop = CValueProp<XPROP_VECTOR4, CVector4>;
using CIntProp = CValueProp<XPROP_INT, int32_t>;
using CDoubleProp = CValueProp<XPROP_DOUBLE, double>;
using CFloatProp = CValueProp<XPROP_FLOAT, float>;
using CVectorProp = CValueProp<XPROP_VECTOR, CVector3>;

class CXQelNode : public CXNode {
public:
    CXQelNode(CXQelDocument* document, CXQelNode* parent);
    ~CXQelNode() override;

    // The node record writer and reader; both return 0, except that a record
    // nested deeper than CXDocument::MaxDepth is not written and gives 1004.
    // The reader checks every field as CXQelDocument::loadFromStream does.
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;

    void setName(const CQelString& name) override;
    CQelString getName() override;
    void setPropBool(const CQelString& name, bool value) override;
    bool getPropBool(const CQelString& name, bool def) override;
    void setPropInt(const CQelString& name, int value) override;
    int getPropInt(const CQelString& name, int def) override;
    void setPropFloat(const CQelString& name, float value) override;
    float getPropFloat(const CQelString& name, float def) override;
    void setPropDouble(const CQelString& name, double value) override;
    double getPropDouble(const CQelString& name, double def) override;
    void setPropCode(const CQelString& name, const SCode& value) override;
    SCode getPropCode(const CQelString& name, const SCode& def) override;
    void setPropVector(const CQelString& name, const CVector3& value) override;
    CVector3 getPropVector(const CQelString& name, const CVector3& def) override;
    void setPropVector4(const CQelString& name, const CVector4& value) override;
    CVector4 getPropVector4(const CQelString& name, const CVector4& def) override;
    void setPropString(const CQelString& name, const CQelString& value) override;
    CQelString getPropString(const CQelString& name, const CQelString& def) override;
    int getPropDataSize(const CQelString& name) override;
    void setPropBinary(const CQelString& name, const void* data, int length) override;
    bool getPropBinary(const CQelString& name, void** buffer, int* length) override;
    bool propExists(const CQelString& name) override;
    CXNode* addNode(const CQelString& name) override;
    CXNode* getNodeByName(const CQelString& name) override;
    void deleteNode(const CQelString& name) override;
    void deleteItem(int index) override;
    void remove(CXNode* child) override;
    void removeProperty(const CQelString& name) override;
    int getChildCount() override { return static_cast<int>(m_children.size()); }
    CXNode* getChild(int index) override;
    void clearNodes() override;
    void clearProperties() override;
    void copyContentTo(CXNode& target) override;

    CBaseProp* findProperty(int32_t nameIndex) const;
    int32_t getNameIndex() const { return m_nameIndex; }
    int getPropertyCount() const { return static_cast<int>(m_properties.size()); }
    // The property at index, in the node's order (null outside 0 ... count - 1).
    const CBaseProp* getPropertyAt(int index) const
    {
        return index >= 0 && index < getPropertyCount() ? m_properties[size_t(index)].get() : nullptr;
    }
    // True when a node lies more than levels below this one.
    bool deeperThan(int levels) const;

private:
    friend class CXQelDocument;
    friend struct CXQelReader;
    CXQelDocument* doc() const;
    CBaseProp* lookup(const CQelString& name) const;
    template <class P, class T>
    void setValue(const CQelString& name, const T& value);
    template <class P, class T>
    T getValue(const CQelString& name, const T& def) const;
    void destroyChildAt(size_t position);
    void writeRecord(CStream* stream, int flags, int version) const;
    void takeContentFrom(CXQelNode& other);

    int32_t m_nameIndex = -1;
    std::vector<std::unique_ptr<CXQelNode>> m_children;
    std::vector<std::unique_ptr<CBaseProp>> m_properties;
    std::map<int32_t, CBaseProp*> m_propertyIndex;
    std::map<int32_t, CXQelNode*> m_childIndex;
};

class CXQelDocument : public CXDocument {
public:
    CXQelDocument();
    ~CXQelDocument() override;

    // 0, or 1004 when nodes are nested deeper than MaxDepth (nothing is
    // written then).
    int saveToStream(CStream* stream) override;
    // 0, 1005 (header), 1007 (no names) or 1008 (damaged body); on any
    // failure the document keeps its former content. Any stream kind will
    // do: nothing is allocated ahead of the bytes that arrive.
    int loadFromStream(CStream* stream) override;
    // Through a new temporary file beside the target; 0 or 1004 (the
    // previous file then stays as it was).
    int saveToFile(const CQelString& path) override;
    int loadFromFile(const CQelString& path) override;

    int addName(const CQelString& name);
    int indexOfName(const CQelString& name) const;
    CXName* acquireName(int index);
    CQelString getNameAt(int index) const;
    void removeName(const CQelString& name);
    void releaseName(int index);
    int getNameCount() const { return static_cast<int>(m_names.size()); }
    int getNameUsage(int index) const;

private:
    friend struct CXQelReader;
    friend class CXQelNode;
    // Reads the format; remaining is what the stream is known to hold.
    int load(CStream* stream, int64_t remaining);
    std::vector<std::unique_ptr<CXName>> m_names;
    std::map<std::u16string, int> m_lookup;
};
