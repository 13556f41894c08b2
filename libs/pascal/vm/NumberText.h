// Locale-free number text of the machine: doubles in the stream's default
// form (six significant digits, like "%g").
#pragma once

#include <string>

std::string formatGeneral(double value);
