#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "io_buffer.h"

namespace quarrow {

// One read of consecutive bytes of a file into several places, with the
// bytes between them passed over: the user data of a run of raw sectors
// goes straight to where it is wanted, and the sync, header and codes
// between go nowhere. Where the kernel scatters them (preadv), no copy of
// the raw sectors is made and no buffer of them kept; elsewhere (Windows,
// whose scattered reads need unbuffered page-sized pieces, and macOS before
// 11) the bytes are read into a buffer of this object's and copied out.
class ScatteredRead {
public:
    // The next size bytes go to data.
    void Keep(void* data, std::size_t size);
    // The next size bytes are passed over.
    void Skip(std::size_t size);

    // Reads the pieces added since the last read, one after another from
    // position on, and forgets them. Returns how many bytes reached the kept
    // pieces, in order, up to the file's end or a read error: a kept piece
    // after the first that was not filled receives nothing.
    std::size_t ReadFrom(std::FILE* file, std::uint64_t position);

private:
    struct Piece {
        unsigned char* data; // nullptr: passed over
        std::size_t size;
    };

    std::size_t ReadByKernel(std::FILE* file, std::uint64_t position);
    std::size_t ReadThroughBuffer(std::FILE* file, std::uint64_t position);

    std::vector<Piece> m_pieces;
    IoBuffer m_skipped; // where the kernel puts passed-over bytes
    IoBuffer m_raw;     // the whole span, where it is copied out
};

} // namespace quarrow
