// The framework's exception classes. They are thrown by value and caught by
// reference; no exception escapes a file loader.
#pragma once

#include "core/QelOB.h"
#include "text/QelString.h"

class CQelException : public Exception {
public:
    CQelException() = default;
    explicit CQelException(const CQelString& message) : m_message(message) {}
    const CQelString& getMessage() const { return m_message; }

protected:
    CQelString m_message;
};

// Invalid Base64 data size.
class CQel64CodeSize : public CQelException {
public:
    CQel64CodeSize() : CQelException(CQelString(u"Invalid Base64 data size detected")) {}
};

// A read error with its message.
class CQelReadErrorException : public CQelException {
public:
    explicit CQelReadErrorException(const CQelString& message) : CQelException(message) {}
};

// An index outside a list: the list's range error, thrown by lists whose
// callers are meant to stay inside the count.
class CQelRangeException : public CQelException {
public:
    CQelRangeException(int index, int count)
        : CQelException(CQelString(u"List index out of range")), m_index(index), m_count(count)
    {
    }
    int getIndex() const { return m_index; }
    int getCount() const { return m_count; }

private:
    int m_index;
    int m_count;
};
