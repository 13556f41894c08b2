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
