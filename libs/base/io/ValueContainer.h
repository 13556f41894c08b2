// CValueContainer<T>: a small object holding one constant value (a type size,
// a parsed number) that the script compiler creates while it parses and reads
// back when it generates code.
#pragma once

#include "core/QelOB.h"

template <class T>
class CValueContainer : public CQelOB {
public:
    CValueContainer() = default;
    explicit CValueContainer(const T& v) : value(v) {}

    T value{};
};
