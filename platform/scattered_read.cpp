#include "scattered_read.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "native_file.h"

#if defined(__APPLE__)
#include <Availability.h>
#endif
#if !defined(_WIN32) && !(defined(__APPLE__) && __MAC_OS_X_VERSION_MIN_REQUIRED < 110000)
#define QUARROW_KERNEL_SCATTERS 1
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace quarrow {
namespace {

#ifdef QUARROW_KERNEL_SCATTERS
// How many pieces one call takes (1024 on Linux and macOS; POSIX promises
// 16); a longer list is read in several calls.
#ifdef IOV_MAX
constexpr std::size_t kPiecesPerCall = IOV_MAX;
#else
constexpr std::size_t kPiecesPerCall = 16;
#endif
#endif

} // namespace

void ScatteredRead::Keep(void* data, std::size_t size) {
    if (size != 0) m_pieces.push_back({static_cast<unsigned char*>(data), size});
}

void ScatteredRead::Skip(std::size_t size) {
    if (size != 0) m_pieces.push_back({nullptr, size});
}

std::size_t ScatteredRead::ReadFrom(std::FILE* file, std::uint64_t position) {
#ifdef QUARROW_KERNEL_SCATTERS
    const std::size_t kept = ReadByKernel(file, position);
#else
    const std::size_t kept = ReadThroughBuffer(file, position);
#endif
    m_pieces.clear();
    return kept;
}

std::size_t ScatteredRead::ReadThroughBuffer(std::FILE* file, std::uint64_t position) {
    std::size_t total = 0;
    for (const Piece& piece : m_pieces) total += piece.size;
    if (m_raw.size() < total) m_raw.resize(total);
    std::size_t got = ReadFileAt(file, position, m_raw.data(), total);
    std::size_t kept = 0;
    const unsigned char* from = m_raw.data();
    for (const Piece& piece : m_pieces) {
        const std::size_t present = std::min(piece.size, got);
        if (piece.data != nullptr) {
            std::memcpy(piece.data, from, present);
            kept += present;
        }
        if (present < piece.size) break;
        from += present;
        got -= present;
    }
    return kept;
}

#ifdef QUARROW_KERNEL_SCATTERS

std::size_t ScatteredRead::ReadByKernel(std::FILE* file, std::uint64_t position) {
    // Every passed-over piece lands in the same place: its bytes are never read.
    std::size_t largestSkip = 0;
    for (const Piece& piece : m_pieces) {
        if (piece.data == nullptr) largestSkip = std::max(largestSkip, piece.size);
    }
    if (m_skipped.size() < largestSkip) m_skipped.resize(largestSkip);
    std::vector<iovec> pieces;
    pieces.reserve(m_pieces.size());
    for (const Piece& piece : m_pieces) {
        pieces.push_back({piece.data != nullptr ? piece.data : m_skipped.data(), piece.size});
    }

    const int fd = fileno(file);
    std::size_t kept = 0;
    std::size_t next = 0; // the first piece not yet filled
    while (next < pieces.size()) {
        const auto count = static_cast<int>(std::min(pieces.size() - next, kPiecesPerCall));
        const ssize_t got = ::preadv(fd, &pieces[next], count, static_cast<off_t>(position));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break; // the end, or a read error: what was read stands
        position += static_cast<std::uint64_t>(got);
        // A read may stop inside a piece; the rest of it is read next.
        for (auto left = static_cast<std::size_t>(got); left > 0;) {
            iovec& piece = pieces[next];
            const std::size_t filled = std::min(left, piece.iov_len);
            if (m_pieces[next].data != nullptr) kept += filled;
            left -= filled;
            if (filled < piece.iov_len) {
                piece.iov_base = static_cast<unsigned char*>(piece.iov_base) + filled;
                piece.iov_len -= filled;
            } else {
                ++next;
            }
        }
    }
    return kept;
}

#endif

} // namespace quarrow
