#pragma once
// The EDC of a raw CD sector: a 32-bit CRC (polynomial
// x^32 + x^31 + x^16 + x^15 + x^4 + x^3 + x + 1, bits taken least
// significant first, starting from 0, nothing xored at the end), stored
// little-endian after the bytes it covers.

#include <cstddef>
#include <cstdint>

namespace quarrow {

// The EDC of count bytes, by the fastest method this processor has.
std::uint32_t ComputeEdc(const unsigned char* bytes, std::size_t count);

// The EDC of A followed by B, from the EDC of each and B's length: so the
// EDC of a long stream can be taken in parts, each from 0.
std::uint32_t CombineEdc(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength);

// The methods, for tests and the benchmark. EdcByTables goes on from crc
// (0 to start) eight bytes a step. EdcByCarrylessMultiply folds 64 bytes a
// step with the processor's carry-less multiply, and the wide one 128 bytes
// with its 32-byte form (AVX2); each may be called only where its
// ...Available() says so.
std::uint32_t EdcByTables(std::uint32_t crc, const unsigned char* bytes, std::size_t count);
bool CarrylessMultiplyAvailable();
std::uint32_t EdcByCarrylessMultiply(const unsigned char* bytes, std::size_t count);
bool WideCarrylessMultiplyAvailable();
std::uint32_t EdcByWideCarrylessMultiply(const unsigned char* bytes, std::size_t count);

} // namespace quarrow
