// Reflection metadata: named types (the five built-in value types and
// enumeration types with named values) in a process-wide registry, and
// property objects through which a caller reads and writes a property of an
// object as bool, int, float, double or string, the value travelling in a
// counted box.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

class CMetaType : public ReferenceQelOB {
public:
    CMetaType() = default;
    CQelString getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }

protected:
    CQelString m_name;
};

// Built-in value type: 0 int, 1 bool, 2 float, 3 double, 4 string.
class CMetaBaseType : public CMetaType {
public:
    enum : int32_t { Int = 0, Bool = 1, Float = 2, Double = 3, String = 4 };

    CMetaBaseType(int32_t code, const CQelString& name) : m_code(code) { m_name = name; }
    int32_t getCode() const { return m_code; }
    void setCode(int32_t code) { m_code = code; }

private:
    int32_t m_code;
};

class CMetaEnumType : public CMetaType {
public:
    explicit CMetaEnumType(int32_t code) : m_code(code) {}
    int32_t getCode() const { return m_code; }
    void addValue(const CQelString& name, int32_t value);
    int getValueCount() const { return static_cast<int>(m_values.size()); }
    // Entry i; an index outside the entries throws std::out_of_range.
    CQelString getValueName(int index) const;
    int32_t getValue(int index) const;

private:
    int32_t m_code;
    std::vector<CQelString> m_valueNames;
    std::vector<int32_t> m_values;
};

template <class T>
class CMetaBaseValueReturn : public ReferenceQelOB {
public:
    CMetaBaseValueReturn() = default;
    explicit CMetaBaseValueReturn(const T& v) : value(v) {}
    T value{};
};

class CMetaBase : public ReferenceQelOB {
public:
    CMetaBase() = default;
    CQelString getName() const { return m_name; }

protected:
    CQelString m_name;
};

class CMetaMethod : public CMetaBase {
public:
    CMetaMethod() = default;
};

// A property of objects described by name and type. The typed reads and
// writes go through getValue and setValue with a boxed value; this class
// reads and writes nothing itself (getValue gives an empty box reference,
// and a typed read of an empty box answers the zero of the type).
class CMetaProperty : public CMetaBase {
public:
    CMetaProperty(CMetaType* type, const CQelString& name) : m_type(type) { m_name = name; }

    virtual CMetaType* getType() { return m_type; }
    virtual qel_refptr<ReferenceQelOB> getValue(CQelOB* /*object*/) { return nullptr; }
    virtual void setValue(CQelOB* /*object*/, ReferenceQelOB* /*box*/) {}
    virtual bool getBool(CQelOB* object);
    virtual void setBool(CQelOB* object, bool value);
    virtual int getInt(CQelOB* object);
    virtual void setInt(CQelOB* object, int value);
    virtual float getFloat(CQelOB* object);
    virtual void setFloat(CQelOB* object, float value);
    virtual double getDouble(CQelOB* object);
    virtual void setDouble(CQelOB* object, double value);
    virtual CQelString getString(CQelOB* object);
    virtual void setString(CQelOB* object, const CQelString& value);

private:
    CMetaType* m_type; // not owned, not held
};

// A property at a fixed byte offset in its object.
class CMetaPointerProperty : public CMetaProperty {
public:
    CMetaPointerProperty(CMetaType* type, const CQelString& name, const void* object, const void* member);
    int32_t getOffset() const { return m_offset; }

private:
    int32_t m_offset;
};

class CMetaClassRegistry : public CQelOB {
public:
    // Made at the first call and kept for the rest of the run.
    static CMetaClassRegistry* getInstance();

    // A name already present keeps its first type.
    void registerType(CMetaType* type);
    CMetaType* findType(const CQelString& name) const;

    CMetaBaseType* getIntType() const { return m_intType; }
    CMetaBaseType* getFloatType() const { return m_floatType; }
    CMetaBaseType* getStringType() const { return m_stringType; }
    CMetaBaseType* getDoubleType() const { return m_doubleType; }
    CMetaBaseType* getBoolType() const { return m_boolType; }

private:
    CMetaClassRegistry();

    CMetaBaseType* m_intType;
    CMetaBaseType* m_floatType;
    CMetaBaseType* m_stringType;
    CMetaBaseType* m_doubleType;
    CMetaBaseType* m_boolType;
    std::map<std::u16string, CMetaType*> m_types; // not held
};
