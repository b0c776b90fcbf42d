#include "sector_parity.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#define QUARROW_PARITY_SSE2 1 // every x86-64 processor has it
#include <emmintrin.h>
#endif

namespace quarrow {
namespace {

constexpr unsigned kFieldPolynomial = 0x11D; // x^8 + x^4 + x^3 + x^2 + 1

struct Field {
    std::array<std::uint8_t, 256> timesAlpha{};       // v * alpha
    std::array<std::uint8_t, 256> overOnePlusAlpha{}; // v / (1 + alpha)
    std::array<std::uint8_t, 256> log{};              // log[v] for v != 0
};

constexpr Field MakeField() {
    Field field{};
    for (unsigned v = 0; v < 256; ++v) {
        const unsigned doubled = (v << 1) ^ ((v & 0x80) != 0 ? kFieldPolynomial : 0);
        field.timesAlpha[v] = static_cast<std::uint8_t>(doubled);
        field.overOnePlusAlpha[v ^ doubled] = static_cast<std::uint8_t>(v);
    }
    unsigned power = 1;
    for (unsigned k = 0; k < 255; ++k) {
        field.log[power] = static_cast<std::uint8_t>(k);
        power = field.timesAlpha[power];
    }
    return field;
}

constexpr Field kField = MakeField();

constexpr unsigned kParityStart = 12;

// Where the codewords of one kind sit, as offsets from byte 12. Codeword j
// starts at (j / 2) * majorStep + j % 2 and goes on by minorStep, wrapping
// within span; its two parity bytes are at parity + j and parity + count + j.
struct CodewordFamily {
    unsigned count;     // codewords
    unsigned length;    // bytes before the parity
    unsigned majorStep;
    unsigned minorStep;
    unsigned span;
    unsigned parity;
};

constexpr CodewordFamily kP{86, 24, 2, 86, 2064, 2064};
constexpr CodewordFamily kQ{52, 43, 86, 88, 2236, 2236};

// The offsets (from byte 12) of the bytes of codeword j, parity included.
template <typename Visit>
void ForEachByte(const CodewordFamily& family, unsigned j, Visit&& visit) {
    unsigned index = (j / 2) * family.majorStep + j % 2;
    for (unsigned i = 0; i < family.length; ++i) {
        visit(i, index);
        index += family.minorStep;
        if (index >= family.span) index -= family.span;
    }
    visit(family.length, family.parity + j);
    visit(family.length + 1, family.parity + family.count + j);
}

bool Correct(unsigned char* area, const CodewordFamily& family) {
    const unsigned n = family.length + 2;
    bool changed = false;
    for (unsigned j = 0; j < family.count; ++j) {
        unsigned s0 = 0;
        unsigned s1 = 0; // Horner's rule: sum(c[i] * alpha^(n-1-i))
        ForEachByte(family, j, [&](unsigned, unsigned offset) {
            s0 ^= area[offset];
            s1 = kField.timesAlpha[s1] ^ area[offset];
        });
        if (s0 == 0 || s1 == 0) continue; // sound, or beyond one byte's error
        // One wrong byte e at i gives s0 = e and s1 = e * alpha^(n-1-i).
        const unsigned distance = (kField.log[s1] + 255 - kField.log[s0]) % 255;
        if (distance >= n) continue;
        const unsigned wrong = n - 1 - distance;
        ForEachByte(family, j, [&](unsigned i, unsigned offset) {
            if (i == wrong) area[offset] = static_cast<unsigned char>(area[offset] ^ s0);
        });
        changed = true;
    }
    return changed;
}

constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

// v * alpha in each of the eight bytes: shift left, and reduce the bytes
// that overflowed.
inline std::uint64_t TimesAlphaInEachByte(std::uint64_t v) {
    return ((v & kLow7) << 1) ^ (((v & kHigh) >> 7) * (kFieldPolynomial & 0xFF));
}

// The sums of many codewords at once, eight to a 64-bit word: each call
// takes the next byte of every codeword, in codeword order.
template <unsigned Codewords>
struct CodewordSums {
    static constexpr unsigned kWords = (Codewords + 7) / 8;
    std::uint64_t weighted[kWords] = {};
    std::uint64_t plain[kWords] = {};

    void Take(const unsigned char* bytes) {
        for (unsigned w = 0; w < kWords; ++w) {
            std::uint64_t next;
            std::memcpy(&next, bytes + 8 * w, sizeof next);
            weighted[w] = TimesAlphaInEachByte(weighted[w] ^ next);
            plain[w] ^= next;
        }
    }

    // The two parity bytes of each codeword. With weighted = sum(c[i] *
    // alpha^(length-i)) and plain = sum(c[i]), they solve plain + p0 + p1 = 0
    // and weighted * alpha + p0 * alpha + p1 = 0.
    void WriteParity(unsigned char* first, unsigned char* second) const {
        unsigned char w[8 * kWords];
        unsigned char p[8 * kWords];
        std::memcpy(w, weighted, sizeof w);
        std::memcpy(p, plain, sizeof p);
        for (unsigned j = 0; j < Codewords; ++j) {
            const unsigned p0 = kField.overOnePlusAlpha[kField.timesAlpha[w[j]] ^ p[j]];
            first[j] = static_cast<unsigned char>(p0);
            second[j] = static_cast<unsigned char>(p0 ^ p[j]);
        }
    }
};

// P codeword j is column j of the 24 rows of 86 bytes, so a row gives the
// next byte of every P codeword. Each row is read as 88 bytes; the last two
// (the next row's, or the P parity's) fall in codewords 86 and 87, which
// are not written.
void WritePParity(unsigned char* area) {
    CodewordSums<kP.count> sums;
    for (unsigned r = 0; r < kP.length; ++r) sums.Take(area + r * kP.count);
    sums.WriteParity(area + kP.parity, area + kP.parity + kP.count);
}

// Seen as 26 rows of 43 words, byte i of Q codeword j (pair w = j / 2, half
// j % 2) is that half of word i in row (w + i) mod 26. So the ith bytes of
// all 52 codewords are column i read downwards from row i mod 26, wrapping.
void WriteQParity(unsigned char* area) {
    constexpr unsigned kRows = kQ.span / kP.count; // 26
    CodewordSums<kQ.count> sums;
    unsigned char column[8 * CodewordSums<kQ.count>::kWords] = {};
    for (unsigned i = 0; i < kQ.length; ++i) {
        // Rows i mod 26 to 25, then 0 onwards: two runs, no wrap to test.
        const unsigned char* word = area + 2 * i;
        unsigned char* out = column;
        for (unsigned row = i % kRows; row < kRows; ++row, out += 2) std::memcpy(out, word + row * kP.count, 2);
        for (unsigned row = 0; row < i % kRows; ++row, out += 2) std::memcpy(out, word + row * kP.count, 2);
        sums.Take(column);
    }
    sums.WriteParity(area + kQ.parity, area + kQ.parity + kQ.count);
}

#ifdef QUARROW_PARITY_SSE2

// The same sums sixteen codewords to a register. v * alpha in each byte:
// doubled, and the bytes that overflowed (their top bit set) reduced.
inline __m128i TimesAlphaInEachLane(__m128i v) {
    const __m128i overflowed = _mm_cmpgt_epi8(_mm_setzero_si128(), v);
    return _mm_xor_si128(_mm_add_epi8(v, v), _mm_and_si128(overflowed, _mm_set1_epi8(0x1D)));
}

// 1 / (1 + alpha): the byte v with v + v * alpha = 1.
constexpr unsigned kOverOnePlusAlpha = kField.overOnePlusAlpha[1];

// v * kOverOnePlusAlpha in each byte, a bit of the constant at a time.
inline __m128i OverOnePlusAlphaInEachLane(__m128i v) {
    __m128i product = _mm_setzero_si128();
    for (unsigned c = kOverOnePlusAlpha; c != 0; c >>= 1) {
        if ((c & 1) != 0) product = _mm_xor_si128(product, v);
        v = TimesAlphaInEachLane(v);
    }
    return product;
}

template <unsigned Codewords>
struct LaneSums {
    static constexpr unsigned kVectors = (Codewords + 15) / 16;
    __m128i weighted[kVectors];
    __m128i plain[kVectors];

    LaneSums() {
        for (unsigned k = 0; k < kVectors; ++k) weighted[k] = plain[k] = _mm_setzero_si128();
    }

    void Take(const unsigned char* bytes) {
        for (unsigned k = 0; k < kVectors; ++k) {
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
            weighted[k] = TimesAlphaInEachLane(_mm_xor_si128(weighted[k], next));
            plain[k] = _mm_xor_si128(plain[k], next);
        }
    }

    // As CodewordSums::WriteParity: p0 = (weighted * alpha + plain) / (1 + alpha), p1 = p0 + plain.
    void WriteParity(unsigned char* first, unsigned char* second) const {
        alignas(16) unsigned char p0[16 * kVectors];
        alignas(16) unsigned char p1[16 * kVectors];
        for (unsigned k = 0; k < kVectors; ++k) {
            const __m128i zero = OverOnePlusAlphaInEachLane(_mm_xor_si128(TimesAlphaInEachLane(weighted[k]), plain[k]));
            _mm_store_si128(reinterpret_cast<__m128i*>(p0 + 16 * k), zero);
            _mm_store_si128(reinterpret_cast<__m128i*>(p1 + 16 * k), _mm_xor_si128(zero, plain[k]));
        }
        std::memcpy(first, p0, Codewords);
        std::memcpy(second, p1, Codewords);
    }
};

// A row is read as 96 bytes; the last ten fall in lanes not written.
void WritePParityInLanes(unsigned char* area) {
    LaneSums<kP.count> sums;
    for (unsigned r = 0; r < kP.length; ++r) sums.Take(area + r * kP.count);
    sums.WriteParity(area + kP.parity, area + kP.parity + kP.count);
}

// Eight rows of eight 16-bit words, turned so that column j is row j.
inline void Transpose8x8(__m128i x[8]) {
    const __m128i a0 = _mm_unpacklo_epi16(x[0], x[1]);
    const __m128i a1 = _mm_unpackhi_epi16(x[0], x[1]);
    const __m128i a2 = _mm_unpacklo_epi16(x[2], x[3]);
    const __m128i a3 = _mm_unpackhi_epi16(x[2], x[3]);
    const __m128i a4 = _mm_unpacklo_epi16(x[4], x[5]);
    const __m128i a5 = _mm_unpackhi_epi16(x[4], x[5]);
    const __m128i a6 = _mm_unpacklo_epi16(x[6], x[7]);
    const __m128i a7 = _mm_unpackhi_epi16(x[6], x[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2);
    const __m128i b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3);
    const __m128i b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6);
    const __m128i b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7);
    const __m128i b7 = _mm_unpackhi_epi32(a5, a7);
    x[0] = _mm_unpacklo_epi64(b0, b4);
    x[1] = _mm_unpackhi_epi64(b0, b4);
    x[2] = _mm_unpacklo_epi64(b1, b5);
    x[3] = _mm_unpackhi_epi64(b1, b5);
    x[4] = _mm_unpacklo_epi64(b2, b6);
    x[5] = _mm_unpackhi_epi64(b2, b6);
    x[6] = _mm_unpacklo_epi64(b3, b7);
    x[7] = _mm_unpackhi_epi64(b3, b7);
}

// As WriteQParity, with the 26 rows of 43 words turned first: column i is
// then row i, twice over, so that column i read from row i mod 26 on is
// one run of 26 words.
void WriteQParityInLanes(unsigned char* area) {
    constexpr unsigned kRows = kQ.span / kP.count;   // 26
    constexpr unsigned kColumns = kP.count / 2;      // 43
    constexpr unsigned kTurnedLength = 64;           // words: 26, 26 again, and what a load reads past them
    alignas(16) std::uint16_t turned[kColumns][kTurnedLength];
    for (unsigned rows = 0; rows < kRows; rows += 8) {
        for (unsigned columns = 0; columns < kColumns; columns += 8) {
            // Rows past 26 would read past the sector: zeros. Columns past
            // 43 read the next row or the Q bytes, into rows not kept.
            __m128i x[8];
            for (unsigned k = 0; k < 8; ++k) {
                x[k] = rows + k < kRows ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                              area + (rows + k) * kP.count + 2 * columns))
                                        : _mm_setzero_si128();
            }
            Transpose8x8(x);
            for (unsigned k = 0; k < 8 && columns + k < kColumns; ++k) {
                _mm_store_si128(reinterpret_cast<__m128i*>(&turned[columns + k][rows]), x[k]);
            }
        }
    }
    LaneSums<kQ.count> sums;
    for (unsigned i = 0; i < kColumns; ++i) {
        std::memcpy(&turned[i][kRows], &turned[i][0], kRows * sizeof(std::uint16_t));
        std::memset(&turned[i][2 * kRows], 0, (kTurnedLength - 2 * kRows) * sizeof(std::uint16_t));
        sums.Take(reinterpret_cast<const unsigned char*>(&turned[i][i % kRows]));
    }
    sums.WriteParity(area + kQ.parity, area + kQ.parity + kQ.count);
}

#endif

} // namespace

void WriteSectorParity(unsigned char* sector) {
#ifdef QUARROW_PARITY_SSE2
    WritePParityInLanes(sector + kParityStart);
    WriteQParityInLanes(sector + kParityStart);
#else
    WriteSectorParityEightAtATime(sector);
#endif
}

void WriteSectorParityEightAtATime(unsigned char* sector) {
    // Q covers the P bytes, so P comes first.
    WritePParity(sector + kParityStart);
    WriteQParity(sector + kParityStart);
}

bool CorrectPCodewords(unsigned char* sector) {
    return Correct(sector + kParityStart, kP);
}

bool CorrectQCodewords(unsigned char* sector) {
    return Correct(sector + kParityStart, kQ);
}

unsigned CountPCodewordsBeyondOneError(const unsigned char* sector) {
    // P codeword j is column j of 26 rows of 86 bytes, so both sums of every
    // column are taken a row at a time, eight columns to a 64-bit word. Each
    // row is read as 88 bytes; the last two belong to the next row (or, for
    // the last row, to the Q parity) and are not looked at.
    constexpr unsigned kRows = kP.length + 2;
    constexpr unsigned kColumns = kP.count;
    constexpr unsigned kWords = (kColumns + 7) / 8;
    std::uint64_t plain[kWords] = {};
    std::uint64_t weighted[kWords] = {};
    const unsigned char* row = sector + kParityStart;
    for (unsigned r = 0; r < kRows; ++r, row += kColumns) {
        for (unsigned w = 0; w < kWords; ++w) {
            std::uint64_t bytes;
            std::memcpy(&bytes, row + 8 * w, sizeof bytes);
            weighted[w] = TimesAlphaInEachByte(weighted[w]) ^ bytes;
            plain[w] ^= bytes;
        }
    }
    unsigned char s0[8 * kWords];
    unsigned char s1[8 * kWords];
    std::memcpy(s0, plain, sizeof s0);
    std::memcpy(s1, weighted, sizeof s1);
    unsigned beyond = 0;
    for (unsigned j = 0; j < kColumns; ++j) {
        if (s0[j] == 0 && s1[j] == 0) continue;
        if (s0[j] == 0 || s1[j] == 0) {
            ++beyond;
            continue;
        }
        const unsigned distance = (kField.log[s1[j]] + 255 - kField.log[s0[j]]) % 255;
        if (distance >= kRows) ++beyond;
    }
    return beyond;
}

} // namespace quarrow
