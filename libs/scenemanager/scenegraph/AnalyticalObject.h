// CAnalyticalObject: a stored object of type 0x80000 of the older world
// files whose corners use the vertex list of its group and which carries one
// byte, its analytical kind. It paints nothing of its own.
#pragma once

#include <cstdint>

#include "scenegraph/Persistent.h"

class CAnalyticalObject : public C3DPersistent {
public:
    static constexpr int32_t kTypeId = 0x80000;

    CAnalyticalObject(CGroup* parent, CWorld* world, CVertices* vertices = nullptr);
    ~CAnalyticalObject() override;

    // The stored base, then the kind byte.
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;

    uint8_t getKind() const { return m_kind; }
    void setKind(uint8_t kind) { m_kind = kind; }

private:
    uint8_t m_kind = 0;
};
