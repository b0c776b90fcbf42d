/*
 * Copies through copy_file_range on Linux, a chunk per turn of a loop, and answers NotPossible at
 * once elsewhere.
 */
#include "kernel_copy.h"

#include <algorithm>

#ifdef __linux__
#include <errno.h>
#include <unistd.h>
#endif

namespace quarrow {

KernelCopy CopyInKernel(int input, int output, std::uint64_t listedSize, std::size_t chunkSize,
                        const std::function<bool()>& stopRequested, const std::function<void(std::uint64_t)>& copied) {
#ifdef __linux__
    // Stays true until bytes have moved; after that, NotPossible would make the caller copy them
    // twice.
    bool first = true;
    for (;;) {
        if (stopRequested()) return KernelCopy::Stopped;
        // Null offsets make both descriptors' own positions advance, so each turn goes on where
        // the last ended.
        const ssize_t moved = copy_file_range(input, nullptr, output, nullptr, chunkSize, 0);
        if (moved < 0) {
            if (errno == EINTR) continue;
            if (first) return KernelCopy::NotPossible;
            // A full disk, a quota or a size limit counts as a failure to write, the rest as one
            // to read.
            return errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? KernelCopy::WriteFailed
                                                                        : KernelCopy::ReadFailed;
        }
        if (moved == 0) return first && listedSize > 0 ? KernelCopy::NotPossible : KernelCopy::Done;
        first = false;
        copied(static_cast<std::uint64_t>(moved));
    }
#else
    (void)input;
    (void)output;
    (void)listedSize;
    (void)chunkSize;
    (void)stopRequested;
    (void)copied;
    return KernelCopy::NotPossible;
#endif
}

} // namespace quarrow
