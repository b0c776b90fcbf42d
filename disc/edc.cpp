#include "edc.h"

#include <array>

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define QUARROW_EDC_CLMUL 1 // chosen at run time
#include <immintrin.h>
#elif defined(__aarch64__) && (defined(__ARM_FEATURE_AES) || defined(__ARM_FEATURE_CRYPTO))
#define QUARROW_EDC_PMULL 1 // the build targets processors that have it (every Apple one does)
#include <arm_neon.h>
#endif

#include "byte_order.h"

namespace quarrow {
namespace {

// The polynomial with its bits in the order the CRC takes them (x^0 at bit 31).
constexpr std::uint32_t kReflectedPolynomial = 0xD8018001;
// The same polynomial the ordinary way round, x^32 included.
constexpr std::uint64_t kPolynomial = 0x18001801BULL;

using EdcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr EdcTables MakeTables() {
    EdcTables tables{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) != 0 ? kReflectedPolynomial : 0);
        tables[0][byte] = crc;
    }
    for (std::size_t k = 1; k < tables.size(); ++k) {
        for (std::uint32_t byte = 0; byte < 256; ++byte) {
            const std::uint32_t previous = tables[k - 1][byte];
            tables[k][byte] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}

constexpr EdcTables kTables = MakeTables();

#if defined(QUARROW_EDC_CLMUL) || defined(QUARROW_EDC_PMULL)

// x^power mod the polynomial, as a 64-bit lane of a register whose bit k
// stands for x^(63-k): the order the CRC reads bits in.
constexpr std::uint64_t FoldConstant(int power) {
    std::uint64_t remainder = 1;
    for (int i = 0; i < power; ++i) {
        remainder <<= 1;
        if ((remainder & (std::uint64_t{1} << 32)) != 0) remainder ^= kPolynomial;
    }
    std::uint64_t reflected = 0;
    for (int bit = 0; bit < 32; ++bit) {
        if ((remainder >> bit & 1) != 0) reflected |= std::uint64_t{1} << (63 - bit);
    }
    return reflected;
}

// A 16-byte register X stands for L * x^64 + H, L its low lane (the bytes
// read first). The carry-less product of a lane with a constant C stands for
// lane * C * x, so moving X on by d bits takes C = x^(d+63) for L and
// x^(d-1) for H.
struct FoldConstants {
    std::uint64_t low;
    std::uint64_t high;
};
constexpr FoldConstants kFold128{FoldConstant(128 + 63), FoldConstant(128 - 1)};
constexpr FoldConstants kFold512{FoldConstant(512 + 63), FoldConstant(512 - 1)};
constexpr FoldConstants kFold1024{FoldConstant(1024 + 63), FoldConstant(1024 - 1)};

#endif

#ifdef QUARROW_EDC_CLMUL

__attribute__((target("sse2,pclmul"))) inline __m128i Fold(__m128i value, __m128i constants) {
    return _mm_xor_si128(_mm_clmulepi64_si128(value, constants, 0x00),
                         _mm_clmulepi64_si128(value, constants, 0x11));
}

__attribute__((target("sse2,pclmul"))) inline __m128i Load(const unsigned char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

__attribute__((target("sse2,pclmul"))) inline __m128i Constants(FoldConstants fold) {
    return _mm_set_epi64x(static_cast<long long>(fold.high), static_cast<long long>(fold.low));
}

// Moves x0, which stands for bytes[0, used), on over the whole 16-byte
// steps left, then lets the tables finish: with a CRC that starts from 0,
// the 16 bytes of x0 have the EDC of everything folded into them.
__attribute__((target("sse2,pclmul"))) std::uint32_t FinishFolding(__m128i x0, const unsigned char* bytes,
                                                                  std::size_t used, std::size_t count) {
    const __m128i by128 = Constants(kFold128);
    for (; count - used >= 16; used += 16) x0 = _mm_xor_si128(Fold(x0, by128), Load(bytes + used));
    alignas(16) unsigned char folded[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(folded), x0);
    return EdcByTables(EdcByTables(0, folded, sizeof folded), bytes + used, count - used);
}

// Two 16-byte lanes a register, each folded like one of FinishFolding's.
__attribute__((target("avx2,vpclmulqdq,pclmul"))) inline __m256i FoldWide(__m256i value, __m256i constants) {
    return _mm256_xor_si256(_mm256_clmulepi64_epi128(value, constants, 0x00),
                            _mm256_clmulepi64_epi128(value, constants, 0x11));
}

__attribute__((target("avx2,vpclmulqdq,pclmul"))) inline __m256i LoadWide(const unsigned char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

#endif

#ifdef QUARROW_EDC_PMULL

// The same fold with the 64-bit polynomial multiply of ARMv8's crypto
// extension, which multiplies the same way round.
inline uint64x2_t Fold(uint64x2_t value, FoldConstants constants) {
    const poly128_t low = vmull_p64(vgetq_lane_u64(value, 0), constants.low);
    const poly128_t high = vmull_p64(vgetq_lane_u64(value, 1), constants.high);
    return veorq_u64(vreinterpretq_u64_p128(low), vreinterpretq_u64_p128(high));
}

inline uint64x2_t Load(const unsigned char* at) {
    return vreinterpretq_u64_u8(vld1q_u8(at));
}

#endif

} // namespace

std::uint32_t EdcByTables(std::uint32_t crc, const unsigned char* bytes, std::size_t count) {
    for (; count >= 8; bytes += 8, count -= 8) {
        const std::uint32_t low = crc ^ LittleEndian32(bytes);
        const std::uint32_t high = LittleEndian32(bytes + 4);
        crc = kTables[7][low & 0xFF] ^ kTables[6][low >> 8 & 0xFF] ^ kTables[5][low >> 16 & 0xFF] ^
              kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^ kTables[2][high >> 8 & 0xFF] ^
              kTables[1][high >> 16 & 0xFF] ^ kTables[0][high >> 24];
    }
    for (; count > 0; ++bytes, --count) crc = (crc >> 8) ^ kTables[0][(crc ^ *bytes) & 0xFF];
    return crc;
}

#ifdef QUARROW_EDC_CLMUL

bool CarrylessMultiplyAvailable() {
    static const bool available = __builtin_cpu_supports("sse2") && __builtin_cpu_supports("pclmul");
    return available;
}

bool WideCarrylessMultiplyAvailable() {
    static const bool available = CarrylessMultiplyAvailable() && __builtin_cpu_supports("avx2") &&
                                  __builtin_cpu_supports("vpclmulqdq");
    return available;
}

// Folds the bytes, 16 at a time, into one register that the polynomial
// divides the same way.
__attribute__((target("sse2,pclmul"))) std::uint32_t EdcByCarrylessMultiply(const unsigned char* bytes,
                                                                            std::size_t count) {
    if (count < 16) return EdcByTables(0, bytes, count);
    __m128i x0 = Load(bytes);
    std::size_t used = 16;
    if (count >= 64) {
        // Four registers side by side keep the multiplier busy.
        __m128i x1 = Load(bytes + 16);
        __m128i x2 = Load(bytes + 32);
        __m128i x3 = Load(bytes + 48);
        used = 64;
        const __m128i by512 = Constants(kFold512);
        for (; count - used >= 64; used += 64) {
            x0 = _mm_xor_si128(Fold(x0, by512), Load(bytes + used));
            x1 = _mm_xor_si128(Fold(x1, by512), Load(bytes + used + 16));
            x2 = _mm_xor_si128(Fold(x2, by512), Load(bytes + used + 32));
            x3 = _mm_xor_si128(Fold(x3, by512), Load(bytes + used + 48));
        }
        const __m128i by128 = Constants(kFold128);
        x0 = _mm_xor_si128(Fold(x0, by128), x1);
        x0 = _mm_xor_si128(Fold(x0, by128), x2);
        x0 = _mm_xor_si128(Fold(x0, by128), x3);
    }
    return FinishFolding(x0, bytes, used, count);
}

// The same with 32-byte registers: eight 16-byte lanes in four registers,
// 128 bytes a step.
__attribute__((target("avx2,vpclmulqdq,pclmul"))) std::uint32_t EdcByWideCarrylessMultiply(
    const unsigned char* bytes, std::size_t count) {
    if (count < 256) return EdcByCarrylessMultiply(bytes, count);
    __m256i y0 = LoadWide(bytes);
    __m256i y1 = LoadWide(bytes + 32);
    __m256i y2 = LoadWide(bytes + 64);
    __m256i y3 = LoadWide(bytes + 96);
    std::size_t used = 128;
    const __m256i by1024 = _mm256_set_epi64x(static_cast<long long>(kFold1024.high), static_cast<long long>(kFold1024.low),
                                             static_cast<long long>(kFold1024.high), static_cast<long long>(kFold1024.low));
    for (; count - used >= 128; used += 128) {
        y0 = _mm256_xor_si256(FoldWide(y0, by1024), LoadWide(bytes + used));
        y1 = _mm256_xor_si256(FoldWide(y1, by1024), LoadWide(bytes + used + 32));
        y2 = _mm256_xor_si256(FoldWide(y2, by1024), LoadWide(bytes + used + 64));
        y3 = _mm256_xor_si256(FoldWide(y3, by1024), LoadWide(bytes + used + 96));
    }
    // The lanes in the order of their bytes, folded into the first.
    const __m128i by128 = Constants(kFold128);
    __m128i x0 = _mm256_castsi256_si128(y0);
    x0 = _mm_xor_si128(Fold(x0, by128), _mm256_extracti128_si256(y0, 1));
    for (const __m256i y : {y1, y2, y3}) {
        x0 = _mm_xor_si128(Fold(x0, by128), _mm256_castsi256_si128(y));
        x0 = _mm_xor_si128(Fold(x0, by128), _mm256_extracti128_si256(y, 1));
    }
    return FinishFolding(x0, bytes, used, count);
}

#elif defined(QUARROW_EDC_PMULL)

bool CarrylessMultiplyAvailable() {
    return true;
}

bool WideCarrylessMultiplyAvailable() {
    return false;
}

std::uint32_t EdcByCarrylessMultiply(const unsigned char* bytes, std::size_t count) {
    if (count < 16) return EdcByTables(0, bytes, count);
    uint64x2_t x0 = Load(bytes);
    std::size_t used = 16;
    if (count >= 64) {
        uint64x2_t x1 = Load(bytes + 16);
        uint64x2_t x2 = Load(bytes + 32);
        uint64x2_t x3 = Load(bytes + 48);
        for (used = 64; count - used >= 64; used += 64) {
            x0 = veorq_u64(Fold(x0, kFold512), Load(bytes + used));
            x1 = veorq_u64(Fold(x1, kFold512), Load(bytes + used + 16));
            x2 = veorq_u64(Fold(x2, kFold512), Load(bytes + used + 32));
            x3 = veorq_u64(Fold(x3, kFold512), Load(bytes + used + 48));
        }
        x0 = veorq_u64(Fold(x0, kFold128), x1);
        x0 = veorq_u64(Fold(x0, kFold128), x2);
        x0 = veorq_u64(Fold(x0, kFold128), x3);
    }
    for (; count - used >= 16; used += 16) x0 = veorq_u64(Fold(x0, kFold128), Load(bytes + used));
    unsigned char folded[16];
    vst1q_u8(folded, vreinterpretq_u8_u64(x0));
    return EdcByTables(EdcByTables(0, folded, sizeof folded), bytes + used, count - used);
}

std::uint32_t EdcByWideCarrylessMultiply(const unsigned char* bytes, std::size_t count) {
    return EdcByCarrylessMultiply(bytes, count);
}

#else

bool CarrylessMultiplyAvailable() {
    return false;
}

bool WideCarrylessMultiplyAvailable() {
    return false;
}

std::uint32_t EdcByCarrylessMultiply(const unsigned char* bytes, std::size_t count) {
    return EdcByTables(0, bytes, count);
}

std::uint32_t EdcByWideCarrylessMultiply(const unsigned char* bytes, std::size_t count) {
    return EdcByTables(0, bytes, count);
}

#endif

namespace {

// a * b mod the polynomial, both with x^0 at bit 31 as the register holds them.
std::uint32_t MultiplyModPolynomial(std::uint32_t a, std::uint32_t b) {
    std::uint32_t product = 0;
    for (std::uint32_t bit = 1u << 31; bit != 0; bit >>= 1) {
        if ((a & bit) != 0) product ^= b;
        b = (b & 1) != 0 ? (b >> 1) ^ kReflectedPolynomial : b >> 1;
    }
    return product;
}

} // namespace

std::uint32_t CombineEdc(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength) {
    // Each byte of B moves A's register on by x^8, so A's EDC is carried
    // on by x^(8 * length): squared powers x^(2^k), from x^8 on, picked by
    // the bits of the length.
    std::uint32_t shift = 1u << 31; // x^0
    std::uint32_t power = 1u << (31 - 8); // x^8
    for (std::uint64_t n = secondLength; n != 0; n >>= 1) {
        if ((n & 1) != 0) shift = MultiplyModPolynomial(shift, power);
        power = MultiplyModPolynomial(power, power);
    }
    return MultiplyModPolynomial(shift, first) ^ second;
}

std::uint32_t ComputeEdc(const unsigned char* bytes, std::size_t count) {
    static const auto method = WideCarrylessMultiplyAvailable() ? EdcByWideCarrylessMultiply
                               : CarrylessMultiplyAvailable()   ? EdcByCarrylessMultiply
                                                                : [](const unsigned char* b, std::size_t n) {
                                                                      return EdcByTables(0, b, n);
                                                                  };
    return method(bytes, count);
}

} // namespace quarrow
