/*
 * Checks the registry of runtime types, enum types, and properties that read and write a member
 * through boxes. A typed call such as getInt() or setInt() is turned into the virtual getValue()
 * or setValue(), with the number carried in a reference-counted box, so a property class needs to
 * supply just those two. The registry is a single shared instance, and what one test registers in
 * it is not confined to that test.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "reflect/MetaClass.h"

namespace {

struct MetaSubject : CQelOB {
    int count = 3;
    CQelString title;
};

// A property that boxes an int member of MetaSubject.
class MetaCountProperty : public CMetaProperty {
public:
    using CMetaProperty::CMetaProperty;
    qel_refptr<ReferenceQelOB> getValue(CQelOB* object) override
    {
        // The cast is unchecked, so the object handed in must be a MetaSubject.
        return new CMetaBaseValueReturn<int>(static_cast<MetaSubject*>(object)->count);
    }
    void setValue(CQelOB* object, ReferenceQelOB* box) override
    {
        // Kept before the type is checked, so a box of another type is held too while count stays
        // as it was.
        kept = box;
        if (auto* typed = dynamic_cast<CMetaBaseValueReturn<int>*>(box))
            static_cast<MetaSubject*>(object)->count = typed->value;
    }
    qel_refptr<ReferenceQelOB> kept;
};

} // namespace

TEST(MetaRegistry, BuiltInTypesAreFoundByTheirNames)
{
    CMetaClassRegistry* registry = CMetaClassRegistry::getInstance();
    EXPECT_EQ(registry, CMetaClassRegistry::getInstance());
    struct {
        const char16_t* name;
        int code;
        CMetaBaseType* type;
    } cases[] = {{u"int", 0, registry->getIntType()},       {u"float", 2, registry->getFloatType()},
                 {u"CQelString", 4, registry->getStringType()}, {u"double", 3, registry->getDoubleType()},
                 {u"bool", 1, registry->getBoolType()}};
    for (const auto& c : cases) {
        auto* type = dynamic_cast<CMetaBaseType*>(registry->findType(c.name));
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(type->getCode(), c.code);
    }
    // The string type goes by CQelString; a more usual spelling finds nothing.
    EXPECT_EQ(registry->findType(u"string"), nullptr);

    // A second "int" leaves the built-in one registered.
    qel_refptr<CMetaBaseType> other(new CMetaBaseType(7, u"int"));
    registry->registerType(other.get());
    EXPECT_EQ(registry->findType(u"int"), registry->getIntType());
}

TEST(MetaEnum, ValuesAreIndexedAndCheckedAgainstTheirCount)
{
    qel_refptr<CMetaEnumType> colours(new CMetaEnumType(10));
    colours->setName(u"Colour");
    colours->addValue(u"Red", 1);
    colours->addValue(u"Green", 4);
    EXPECT_EQ(colours->getValueCount(), 2);
    // The argument is a position, not a value: Green is entry 1 and has the value 4.
    EXPECT_TRUE(colours->getValueName(1) == CQelString(u"Green"));
    EXPECT_EQ(colours->getValue(0), 1);
    // Two entries allow the positions 0 and 1, so 2 is the first one refused.
    EXPECT_THROW(colours->getValue(2), std::out_of_range);
    EXPECT_THROW(colours->getValueName(-1), std::out_of_range);
    CMetaClassRegistry::getInstance()->registerType(colours.get());
    EXPECT_EQ(CMetaClassRegistry::getInstance()->findType(u"Colour"), colours.get());
}

TEST(MetaProperty, TypedAccessTravelsInBoxes)
{
    CMetaBaseType* intType = CMetaClassRegistry::getInstance()->getIntType();
    qel_refptr<MetaCountProperty> property(new MetaCountProperty(intType, u"count"));
    EXPECT_EQ(property->getType(), intType);
    EXPECT_TRUE(property->getName() == CQelString(u"count"));
    MetaSubject subject;
    EXPECT_EQ(property->getInt(&subject), 3);
    property->setInt(&subject, 42);
    EXPECT_EQ(subject.count, 42);
    // setInt() has dropped its own reference by now, so the one left is that of kept.
    EXPECT_EQ(property->kept->getRefCount(), 1); // the box lives on where it was kept
    // A box of another type reads as the zero of the asked type.
    EXPECT_EQ(property->getFloat(&subject), 0.0f);

    // The base property reads nothing: zero, false, the empty string.
    qel_refptr<CMetaProperty> plain(new CMetaProperty(intType, u"plain"));
    plain->setString(&subject, u"ignored");
    EXPECT_TRUE(plain->getString(&subject).isEmpty());
    EXPECT_FALSE(plain->getBool(&subject));
    EXPECT_EQ(plain->getDouble(&subject), 0.0);
}

TEST(MetaProperty, PointerPropertyKeepsTheMembersOffset)
{
    alignas(8) unsigned char object[64];
    // The offset is the distance between the two addresses passed in, so a raw buffer can stand
    // for an object.
    CMetaPointerProperty at24(nullptr, u"m", object, object + 24);
    EXPECT_EQ(at24.getOffset(), 24);
    MetaSubject subject;
    CMetaPointerProperty title(nullptr, u"title", &subject, &subject.title);
    EXPECT_EQ(title.getOffset(), static_cast<int>(reinterpret_cast<char*>(&subject.title) - reinterpret_cast<char*>(&subject)));
    qel_refptr<CMetaMethod> method(new CMetaMethod());
    EXPECT_TRUE(method->getName().isEmpty());
}
