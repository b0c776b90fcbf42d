#pragma once
// The program these tests look at, named on their command line:
//   quarrow_dialog_tests PATH\Quarrow.exe [gtest flags]
// ctest passes the build's path, a Unix path when the tests run under Wine.

#include <string>

namespace quarrow::test {

// The Windows path of the program under test; empty before main has read it.
const std::wstring& ProgramUnderTest();

} // namespace quarrow::test
