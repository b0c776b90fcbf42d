/*
 * Hashes a stream of bytes in 64-byte blocks. Add hands whole blocks to Block and holds the
 * remainder in m_pending; Finish pads through Add and reads the digest out of m_state. Finish does
 * not reset that state, so an object serves for one digest.
 */
#include "sha1.h"

#include <algorithm>
#include <cstring>

#include "byte_order.h"

namespace quarrow {
namespace {

// bits must be 1 to 31: with 0 the right shift would be by 32, which is undefined.
constexpr std::uint32_t Rotate(std::uint32_t value, int bits) {
    return value << bits | value >> (32 - bits);
}

} // namespace

void Sha1::Block(const unsigned char* block) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i) w[i] = BigEndian32(block + 4 * i);
    for (int i = 16; i < 80; ++i) w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3], e = m_state[4];
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f = 0;
        std::uint32_t k = 0;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const std::uint32_t t = Rotate(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rotate(b, 30);
        b = a;
        a = t;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
}

void Sha1::Add(const unsigned char* bytes, std::size_t size) {
    m_length += size;
    // Fewer than 64 bytes wait between calls; they come first in the stream, so their block is
    // filled before any later one is hashed.
    if (m_pendingSize > 0) {
        const std::size_t n = std::min(size, sizeof m_pending - m_pendingSize);
        std::memcpy(m_pending + m_pendingSize, bytes, n);
        m_pendingSize += n;
        bytes += n;
        size -= n;
        if (m_pendingSize < sizeof m_pending) return;
        Block(m_pending);
        m_pendingSize = 0;
    }
    for (; size >= 64; bytes += 64, size -= 64) Block(bytes);
    std::memcpy(m_pending, bytes, size);
    m_pendingSize = size;
}

std::array<unsigned char, 20> Sha1::Finish() {
    // Taken before the padding, which Add counts into m_length too.
    const std::uint64_t bits = m_length * 8;
    const unsigned char one = 0x80;
    Add(&one, 1);
    // Zeros run until 8 bytes of a block are left for the length: a 3-byte message takes 52, a
    // 60-byte one takes 3 and then 56 in the next block.
    const unsigned char zero = 0;
    while (m_pendingSize != 56) Add(&zero, 1);
    unsigned char length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    Add(length, sizeof length);
    std::array<unsigned char, 20> digest{};
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 4; ++j) digest[static_cast<std::size_t>(4 * i + j)] = static_cast<unsigned char>(m_state[i] >> (24 - 8 * j));
    }
    return digest;
}

} // namespace quarrow
