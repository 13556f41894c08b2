// Objects through the bytes of a binary object file, as saves hold them:
// written with saveObjectToBinaryStream and read back through the class
// registry with loadObjectFromBinaryStream.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "io/MemoryStream.h"
#include "io/ObjectFile.h"

namespace entitytest {

// The bytes of the object's file; two objects with equal keys and values
// give the same bytes (object codes are numbered per save).
inline std::vector<uint8_t> savedBytes(CQelOB* object)
{
    qel_refptr<CMemoryStream> out(new CMemoryStream());
    EXPECT_EQ(saveObjectToBinaryStream(out.get(), object), 0);
    return std::vector<uint8_t>(out->getData(), out->getData() + out->getSize());
}

// The object read back from obj's saved bytes, held; null (with a test
// failure) when the bytes do not read, or when they give another class.
template <class T>
qel_refptr<T> rereadObject(CQelOB* object)
{
    std::vector<uint8_t> bytes = savedBytes(object);
    qel_refptr<CMemoryStream> in(new CMemoryStream(bytes.data(), static_cast<int>(bytes.size()), false));
    CQelOB* read = nullptr;
    EXPECT_EQ(loadObjectFromBinaryStream(in.get(), nullptr, &read), 0);
    auto* counted = dynamic_cast<ReferenceQelOB*>(read);
    qel_refptr<ReferenceQelOB> hold(counted);
    if (read && !counted)
        delete read;
    T* typed = dynamic_cast<T*>(counted);
    EXPECT_NE(typed, nullptr);
    return qel_refptr<T>(typed);
}

} // namespace entitytest
