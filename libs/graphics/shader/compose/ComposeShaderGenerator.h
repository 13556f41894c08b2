// Shader generators: a material or a light becomes a composed configuration
// for one pass, cached under a short byte key made of exactly what changes
// the composed text. Sources that differ only in uniform values share one
// configuration and so one program.
//
// CComposeShaderGenerator<Data, Source, Generator> asks its policy object
// (Generator) for the key (makeKey(source, key): resize, zero, fill) and, on a
// miss, for a new configuration (create(data, source, variant), may be null).
// Every configuration create or the fallback gave, null ones included, stays
// in configurations for the generator's lifetime; a null result is returned
// as null and not cached, so the next request with that key tries again.
// Keys order by length first, then byte by byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "containers/Array.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "shader/compose/ComposeShaderConfiguration.h"

// Shorter keys sort first; keys of one length compare as memcmp does.
struct CComposeKeyLess {
    bool operator()(const Array<unsigned char>& a, const Array<unsigned char>& b) const
    {
        if (a.size() != b.size())
            return a.size() < b.size();
        if (a.size() == 0)
            return false;
        return std::memcmp(a.getData(), b.getData(), static_cast<size_t>(a.size())) < 0;
    }
};

// A copy of the key bytes that owns its block (a key may be a view).
inline Array<unsigned char> copyComposeKey(const Array<unsigned char>& key)
{
    return Array<unsigned char>(key, Array<unsigned char>::ByteCopy{});
}

class CAdvancedLight;
class CAdvancedMaterial;

// Materials and lights are handed over as pointers only, so generators are
// made and called without the records' definitions.
class CBaseComposeShaderGenerator : public ReferenceQelOB {
public:
    // Null in the base. variant is 0 for every caller.
    virtual CComposeShaderConfiguration* generate(CAdvancedMaterial* /*source*/, int32_t /*variant*/)
    {
        return nullptr;
    }
    virtual CComposeShaderConfiguration* generate(CAdvancedLight* /*source*/, int32_t /*variant*/)
    {
        return nullptr;
    }
};

// First argument of the generators; never instantiated, data stays null.
class CShaderData : public ReferenceQelOB {};

template <class Data, class Source, class Generator>
class CComposeShaderGenerator : public CBaseComposeShaderGenerator {
public:
    using KeyMap = std::map<Array<unsigned char>, qel_refptr<CComposeShaderConfiguration>, CComposeKeyLess>;

    CComposeShaderGenerator() = default;
    CComposeShaderGenerator(const CComposeShaderGenerator&) = delete;
    CComposeShaderGenerator& operator=(const CComposeShaderGenerator&) = delete;
    ~CComposeShaderGenerator() override
    {
        fallback = nullptr;
        cache.clear();
        configurations.clear();
        data = nullptr;
        generator = nullptr;
    }

    using CBaseComposeShaderGenerator::generate;
    // Overrides the base operation of its source class.
    CComposeShaderConfiguration* generate(Source* source, int32_t variant) override
    {
        return generateFor(source, variant);
    }

    // The cached configuration of the source's key, or a new one. The
    // generator keeps its reference; callers take their own.
    CComposeShaderConfiguration* generateFor(Source* source, int32_t variant)
    {
        if (!generator)
            return nullptr;
        Array<unsigned char> k;
        generator->makeKey(source, k);
        auto hit = cache.find(k);
        if (hit != cache.end())
            return hit->second.get();

        qel_refptr<CComposeShaderConfiguration> made = generator->create(data.get(), source, variant);
        configurations.push_back(made);
        if constexpr (requires(CBaseComposeShaderGenerator* g) { g->generate(source, variant); }) {
            if (!made && fallback)
                made = fallback->generate(source, variant);
        }
        if (!made)
            return nullptr;
        if (made->key.size() == k.size() && k.size() > 0)
            std::memcpy(made->key.getData(), k.getData(), static_cast<size_t>(k.size()));
        else
            made->key = copyComposeKey(k);
        cache.emplace(copyComposeKey(k), made);
        return made.get();
    }

    int getCacheSize() const { return static_cast<int>(cache.size()); }

    qel_refptr<Generator> generator;
    qel_refptr<Data> data;
    std::vector<qel_refptr<CComposeShaderConfiguration>> configurations;
    KeyMap cache;
    qel_refptr<CBaseComposeShaderGenerator> fallback;
};
