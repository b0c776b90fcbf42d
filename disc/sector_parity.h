#pragma once
// The P and Q parity of a raw CD sector: the Reed-Solomon product code over
// GF(2^8) (x^8 + x^4 + x^3 + x^2 + 1) that covers bytes 12 to 2351.
//
// Bytes 12 to 2075 (header, data, EDC) are 24 rows of 86 bytes. Each of the
// 86 columns, with its two P bytes (2076 to 2247), is a P codeword of 26
// bytes. The 2236 bytes from 12 to 2247 are then read along 52 diagonals of
// 43 bytes; each, with its two Q bytes (2248 to 2351), is a Q codeword of 45.
// A codeword c of n bytes holds when sum(c[i]) = 0 and
// sum(c[i] * alpha^(n-1-i)) = 0.

namespace quarrow {

// Writes the P bytes and then the Q bytes from bytes 12 to 2075 of sector:
// sixteen codewords at a time where the processor has SSE2 (every x86-64
// one), else WriteSectorParityEightAtATime, which the tests also call.
void WriteSectorParity(unsigned char* sector);
void WriteSectorParityEightAtATime(unsigned char* sector);

// One pass of corrections over every P codeword, or every Q codeword: a
// codeword whose two sums point at one byte gets that byte mended. Returns
// whether any byte changed. Codewords with more damage are left as they are.
bool CorrectPCodewords(unsigned char* sector);
bool CorrectQCodewords(unsigned char* sector);

// How many P codewords certainly hold two wrong bytes or more: their sums
// point at no byte of the codeword, or only one of the sums is zero.
// Cheap next to a correction pass, so a sector of noise can be given up
// at once.
unsigned CountPCodewordsBeyondOneError(const unsigned char* sector);

} // namespace quarrow
