#pragma once
// Reading the Windows registry: text values only, which is all the store
// clients' entries hold. Windows builds only.

#include <cstddef>
#include <string>

namespace quarrow {

// The registry trees that are read.
enum class RegistryRoot { CurrentUser, LocalMachine };

// Walks down from root through the keys names[0] .. names[count - 2] and
// reads the value names[count - 1]. Each key is opened in the 64-bit view
// first and, failing that, in the caller's own view. The value's data is read
// as UTF-16 text whatever its type, up to its first NUL or to the end of the
// data; an odd last byte is dropped. Empty when anything fails or count < 2.
// Every key opened on the way is closed again.
std::wstring ReadRegistryString(RegistryRoot root, const wchar_t* const names[], std::size_t count);

} // namespace quarrow
