#include "reflect/MetaClass.h"

#include <stdexcept>

namespace {

std::u16string key(const CQelString& name) { return std::u16string(name.c_str(), static_cast<size_t>(name.length())); }

template <class T>
void writeBoxed(CMetaProperty* property, CQelOB* object, const T& value)
{
    qel_refptr<CMetaBaseValueReturn<T>> box(new CMetaBaseValueReturn<T>(value));
    property->setValue(object, box.get());
}

template <class T>
T readBoxed(CMetaProperty* property, CQelOB* object)
{
    qel_refptr<ReferenceQelOB> box = property->getValue(object);
    auto* typed = dynamic_cast<CMetaBaseValueReturn<T>*>(box.get());
    return typed ? typed->value : T{};
}

} // namespace

// ------------------------------------------------------------- enumerations

void CMetaEnumType::addValue(const CQelString& name, int32_t value)
{
    m_valueNames.push_back(name);
    m_values.push_back(value);
}

CQelString CMetaEnumType::getValueName(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_valueNames.size())
        throw std::out_of_range("CMetaEnumType::getValueName");
    return m_valueNames[static_cast<size_t>(index)];
}

int32_t CMetaEnumType::getValue(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_values.size())
        throw std::out_of_range("CMetaEnumType::getValue");
    return m_values[static_cast<size_t>(index)];
}

// --------------------------------------------------------------- properties

bool CMetaProperty::getBool(CQelOB* object) { return readBoxed<bool>(this, object); }
void CMetaProperty::setBool(CQelOB* object, bool value) { writeBoxed(this, object, value); }
int CMetaProperty::getInt(CQelOB* object) { return readBoxed<int>(this, object); }
void CMetaProperty::setInt(CQelOB* object, int value) { writeBoxed(this, object, value); }
float CMetaProperty::getFloat(CQelOB* object) { return readBoxed<float>(this, object); }
void CMetaProperty::setFloat(CQelOB* object, float value) { writeBoxed(this, object, value); }
double CMetaProperty::getDouble(CQelOB* object) { return readBoxed<double>(this, object); }
void CMetaProperty::setDouble(CQelOB* object, double value) { writeBoxed(this, object, value); }
CQelString CMetaProperty::getString(CQelOB* object) { return readBoxed<CQelString>(this, object); }
void CMetaProperty::setString(CQelOB* object, const CQelString& value) { writeBoxed(this, object, value); }

CMetaPointerProperty::CMetaPointerProperty(CMetaType* type, const CQelString& name, const void* object,
                                           const void* member)
    : CMetaProperty(type, name),
      m_offset(static_cast<int32_t>(reinterpret_cast<intptr_t>(member) - reinterpret_cast<intptr_t>(object)))
{
}

// ------------------------------------------------------------------ registry

CMetaClassRegistry* CMetaClassRegistry::getInstance()
{
    // Kept to the end of the process, like the built-in types it holds.
    static CMetaClassRegistry* instance = new CMetaClassRegistry();
    return instance;
}

CMetaClassRegistry::CMetaClassRegistry()
{
    m_intType = new CMetaBaseType(CMetaBaseType::Int, CQelString(u"int"));
    m_floatType = new CMetaBaseType(CMetaBaseType::Float, CQelString(u"float"));
    m_stringType = new CMetaBaseType(CMetaBaseType::String, CQelString(u"CQelString"));
    m_doubleType = new CMetaBaseType(CMetaBaseType::Double, CQelString(u"double"));
    m_boolType = new CMetaBaseType(CMetaBaseType::Bool, CQelString(u"bool"));
    for (CMetaBaseType* type : {m_intType, m_floatType, m_stringType, m_doubleType, m_boolType}) {
        type->incRef();
        registerType(type);
    }
}

void CMetaClassRegistry::registerType(CMetaType* type)
{
    if (type)
        m_types.emplace(key(type->getName()), type);
}

CMetaType* CMetaClassRegistry::findType(const CQelString& name) const
{
    auto it = m_types.find(key(name));
    return it == m_types.end() ? nullptr : it->second;
}
