#pragma once

#include <gtest/gtest.h>

#include <string>

namespace quarrow::test {

// Names a parameterised case after the `name` member of its parameter.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

} // namespace quarrow::test
