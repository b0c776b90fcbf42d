#pragma once

#include "iso_extract.h"

namespace quarrow {

// Keeps the first failure of a walk that carries on after failures.
class FirstFailure {
public:
    void Note(ExtractResult result) {
        if (m_result == ExtractOk) m_result = result;
    }
    ExtractResult Result() const { return m_result; }

private:
    ExtractResult m_result = ExtractOk;
};

} // namespace quarrow
