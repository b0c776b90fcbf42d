#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quarrow::test {

// Names a parameterised case after the `name` member of its parameter.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

// Prints a case of a table (a struct with a `name`) as its name in failure
// messages, instead of its bytes. In the unnamed namespace, where the tables
// live, so that argument-dependent lookup finds it.
namespace {
template <class Case>
auto operator<<(std::ostream& out, const Case& c) -> decltype(static_cast<const char*>(c.name), out) {
    return out << c.name;
}
} // namespace

} // namespace quarrow::test
