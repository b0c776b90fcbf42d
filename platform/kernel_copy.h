#pragma once
// A file's bytes moved from one descriptor to another by the kernel itself.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace quarrow {

enum class KernelCopy { Done, NotPossible, ReadFailed, WriteFailed, Stopped };

// Lets the kernel copy from input's position to its end onto output, as cp
// does, in chunks of chunkSize so that a stop request (asked before each
// chunk) and progress (told each chunk's bytes) are still seen.
// NotPossible, with nothing copied, where the kernel cannot (another file
// system, no support, not Linux) or answers "at the end" for a file listed
// as not empty (as some pseudo file systems do): the caller then copies
// through memory.
KernelCopy CopyInKernel(int input, int output, std::uint64_t listedSize, std::size_t chunkSize,
                        const std::function<bool()>& stopRequested, const std::function<void(std::uint64_t)>& copied);

} // namespace quarrow
