// Shader generators: one configuration per byte key, keys ordered by length
// and then by bytes, null results not cached, and the fallback's
// configuration filed under this generator's key.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "shader/compose/ComposeShaderGenerator.h"
#include "shader/compose/DeferredShaderGenerators.h"

namespace {

// The generator never looks into its source, so materials are stand-ins
// here: distinct addresses that the policy maps to key bytes.
CAdvancedMaterial* material(int i)
{
    static char tokens[8];
    return reinterpret_cast<CAdvancedMaterial*>(&tokens[i]);
}

// Keys come from a table by source; create makes a configuration (or null
// when told to) and counts its calls.
class TablePolicy : public ReferenceQelOB {
public:
    void makeKey(CAdvancedMaterial* source, Array<unsigned char>& key)
    {
        const std::vector<unsigned char>& bytes = keys[source];
        key.setSize(static_cast<int>(bytes.size()));
        key.fill(0);
        for (size_t i = 0; i < bytes.size(); ++i)
            key[static_cast<int>(i)] = bytes[i];
    }
    CComposeShaderConfiguration* create(CShaderData* data, CAdvancedMaterial*, int32_t)
    {
        ++creates;
        EXPECT_EQ(data, nullptr);
        return makeNull ? nullptr : new CComposeShaderConfiguration;
    }
    std::map<CAdvancedMaterial*, std::vector<unsigned char>> keys;
    bool makeNull = false;
    int creates = 0;
};

using TableGenerator = CComposeShaderGenerator<CShaderData, CAdvancedMaterial, TablePolicy>;

qel_refptr<TableGenerator> makeGenerator(TablePolicy*& policy)
{
    qel_refptr<TableGenerator> g = new TableGenerator;
    policy = new TablePolicy;
    g->generator = policy;
    return g;
}

std::vector<unsigned char> bytesOf(const Array<unsigned char>& key) { return {key.begin(), key.end()}; }

} // namespace

TEST(ComposeGenerator, EqualKeysShareOneConfiguration)
{
    TablePolicy* policy = nullptr;
    qel_refptr<TableGenerator> g = makeGenerator(policy);
    policy->keys[material(0)] = {1, 2, 3};
    policy->keys[material(1)] = {1, 2, 3};
    policy->keys[material(2)] = {1, 2, 4};
    CBaseComposeShaderGenerator* base = g.get();
    CComposeShaderConfiguration* a = base->generate(material(0), 0);
    CComposeShaderConfiguration* b = base->generate(material(1), 0);
    CComposeShaderConfiguration* c = g->generate(material(2), 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(policy->creates, 2);
    EXPECT_EQ(bytesOf(a->key), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(a->getRefCount(), 2); // the list and the cache; a hit adds none
    EXPECT_EQ(base->generate(static_cast<CAdvancedLight*>(nullptr), 0), nullptr); // not a light generator
}

TEST(ComposeGenerator, ShorterKeysSortFirstWhateverTheirBytes)
{
    CComposeKeyLess less;
    auto key = [](std::vector<unsigned char> bytes) {
        Array<unsigned char> k(static_cast<int>(bytes.size()));
        for (size_t i = 0; i < bytes.size(); ++i)
            k[static_cast<int>(i)] = bytes[i];
        return k;
    };
    EXPECT_TRUE(less(key({255}), key({0, 0, 0, 0})));
    EXPECT_FALSE(less(key({0, 0, 0, 0}), key({255})));
    EXPECT_TRUE(less(key({1, 2, 3, 4}), key({1, 2, 3, 5})));
    EXPECT_TRUE(less(key({1, 2, 3, 4}), key({1, 2, 200, 0}))); // bytes compare unsigned
    EXPECT_FALSE(less(key({1, 2}), key({1, 2})));
    EXPECT_TRUE(less(Array<unsigned char>(), key({0})));

    // A one-byte key and a four-byte key whose first byte is equal stay apart,
    // and the cache holds the shorter first.
    TablePolicy* policy = nullptr;
    qel_refptr<TableGenerator> g = makeGenerator(policy);
    policy->keys[material(0)] = {7, 0, 0, 0};
    policy->keys[material(1)] = {7};
    CComposeShaderConfiguration* longer = g->generate(material(0), 0);
    CComposeShaderConfiguration* shorter = g->generate(material(1), 0);
    EXPECT_NE(longer, shorter);
    ASSERT_EQ(g->getCacheSize(), 2);
    EXPECT_EQ(g->cache.begin()->second.get(), shorter);
}

TEST(ComposeGenerator, NullIsNotCachedButListed)
{
    TablePolicy* policy = nullptr;
    qel_refptr<TableGenerator> g = makeGenerator(policy);
    policy->keys[material(0)] = {9};
    policy->makeNull = true;
    EXPECT_EQ(g->generate(material(0), 0), nullptr);
    EXPECT_EQ(g->generate(material(0), 0), nullptr);
    EXPECT_EQ(policy->creates, 2); // tried again: nothing was cached
    EXPECT_EQ(g->getCacheSize(), 0);
    ASSERT_EQ(g->configurations.size(), 2u);
    EXPECT_EQ(g->configurations[0].get(), nullptr);

    policy->makeNull = false; // a later success is cached
    CComposeShaderConfiguration* made = g->generate(material(0), 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(g->generate(material(0), 0), made);
    EXPECT_EQ(g->configurations.size(), 3u);
}

TEST(ComposeGenerator, FallbackConfigurationCarriesThisKey)
{
    TablePolicy* policy = nullptr;
    qel_refptr<TableGenerator> g = makeGenerator(policy);
    TablePolicy* backPolicy = nullptr;
    qel_refptr<TableGenerator> back = makeGenerator(backPolicy);
    g->fallback = back.get();
    policy->keys[material(0)] = {1, 1};
    policy->makeNull = true;
    backPolicy->keys[material(0)] = {5, 5, 5};

    CComposeShaderConfiguration* made = g->generate(material(0), 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(bytesOf(made->key), (std::vector<unsigned char>{1, 1}));
    ASSERT_EQ(g->getCacheSize(), 1);
    EXPECT_EQ(bytesOf(g->cache.begin()->first), (std::vector<unsigned char>{1, 1}));
    EXPECT_EQ(g->generate(material(0), 0), made);
    EXPECT_EQ(backPolicy->creates, 1);
}
