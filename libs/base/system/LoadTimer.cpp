/*
 * Each scope keeps a clock reading from start, and stop passes the elapsed seconds with the kind
 * to one shared object, whose print logs the sums. start has to run before stop, which subtracts
 * the stored reading. Nested scopes each add their whole span, so overlapping time is counted
 * twice.
 */
#include "system/LoadTimer.h"

#include <charconv>
#include <string>

#include "core/Log.h"
#include "system/SystemServices.h"

namespace {
// The stream's default number format: six significant digits, no locale.
std::string shortNumber(double value)
{
    char buffer[64];
    // 0.1234567 becomes 0.123457 and 1234567 becomes 1.23457e+06; six digits with sign and
    // exponent fit the buffer easily.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}
} // namespace

CCentralTimeMeasurement* CCentralTimeMeasurement::getInstance()
{
    static CCentralTimeMeasurement* instance = new CCentralTimeMeasurement();
    return instance;
}

void CCentralTimeMeasurement::add(int kind, double seconds)
{
    switch (kind) {
    case KindTexture: m_textureSeconds += seconds; break;
    case KindModel: m_modelSeconds += seconds; break;
    case KindSound: m_soundSeconds += seconds; break;
    default: break;
    }
}

void CCentralTimeMeasurement::print()
{
    qelLogLine(std::string_view("Total Time: "));
    qelLogLine("   Model Loading: " + shortNumber(m_modelSeconds));
    qelLogLine("   Texture Loading: " + shortNumber(m_textureSeconds));
    qelLogLine("   Sound Loading: " + shortNumber(m_soundSeconds));
}

void CTimeMeasurementScope::start(int measuredKind)
{
    kind = measuredKind;
    startTime = sysGetTime();
    CCentralTimeMeasurement::getInstance();
}

void CTimeMeasurementScope::stop()
{
    CCentralTimeMeasurement::getInstance()->add(kind, sysGetTime() - startTime);
}
