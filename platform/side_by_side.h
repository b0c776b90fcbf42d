#pragma once
// Work that splits into parts with nothing in common, done on several
// processors at once.

#include <cstddef>
#include <functional>

namespace quarrow {

// How many processors this process may run on at once (taskset and
// cgroups' cpusets narrow it below what the machine has); at least 1.
unsigned UsableProcessors();

// Calls part(0) to part(count - 1), each once, on threads of their own,
// part(0) on the caller's; returns when all have returned. Where a thread
// cannot be had, its part runs on the caller's thread after part(0). A part
// must neither throw nor touch what another part touches.
void RunSideBySide(std::size_t count, const std::function<void(std::size_t part)>& part);

} // namespace quarrow
