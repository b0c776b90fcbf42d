#pragma once
// The process environment, in UTF-8.

#include <string>

namespace quarrow {

// The value of the variable name; empty when it is unset, or on Windows when
// the value has no UTF-8 spelling.
std::string EnvironmentVariable(const std::string& name);

} // namespace quarrow
