#pragma once
// SHA-1 (FIPS 180-4), for the digest a CHD keeps of its unpacked bytes. A
// check against damage, not a guard against forgery.

#include <array>
#include <cstddef>
#include <cstdint>

namespace quarrow {

class Sha1 {
public:
    void Add(const unsigned char* bytes, std::size_t size);
    std::array<unsigned char, 20> Finish();

private:
    void Block(const unsigned char* block);

    std::uint32_t m_state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    unsigned char m_pending[64] = {};
    std::size_t m_pendingSize = 0;
    std::uint64_t m_length = 0;
};

} // namespace quarrow
