/*
 * Enciphers and deciphers single 16-byte blocks with AES-128. A key is first expanded into 44
 * schedule words, which both block operations read but leave unchanged. Encryption uses the
 * schedule from word 0 up to word 43 and decryption uses the same groups of four in the opposite
 * order, undoing each step with its inverse. Both work on a local state that is filled from the
 * input and copied out at the end.
 */
#include "settings/Aes128.h"

#include <cstring>

namespace vyra {
namespace {

constexpr uint8_t kSBox[256] = {
    0x63,
    0x7c,
    0x77,
    0x7b,
    0xf2,
    0x6b,
    0x6f,
    0xc5,
    0x30,
    0x01,
    0x67,
    0x2b,
    0xfe,
    0xd7,
    0xab,
    0x76,
    0xca,
    0x82,
    0xc9,
    0x7d,
    0xfa,
    0x59,
    0x47,
    0xf0,
    0xad,
    0xd4,
    0xa2,
    0xaf,
    0x9c,
    0xa4,
    0x72,
    0xc0,
    0xb7,
    0xfd,
    0x93,
    0x26,
    0x36,
    0x3f,
    0xf7,
    0xcc,
    0x34,
    0xa5,
    0xe5,
    0xf1,
    0x71,
    0xd8,
    0x31,
    0x15,
    0x04,
    0xc7,
    0x23,
    0xc3,
    0x18,
    0x96,
    0x05,
    0x9a,
    0x07,
    0x12,
    0x80,
    0xe2,
    0xeb,
    0x27,
    0xb2,
    0x75,
    0x09,
    0x83,
    0x2c,
    0x1a,
    0x1b,
    0x6e,
    0x5a,
    0xa0,
    0x52,
    0x3b,
    0xd6,
    0xb3,
    0x29,
    0xe3,
    0x2f,
    0x84,
    0x53,
    0xd1,
    0x00,
    0xed,
    0x20,
    0xfc,
    0xb1,
    0x5b,
    0x6a,
    0xcb,
    0xbe,
    0x39,
    0x4a,
    0x4c,
    0x58,
    0xcf,
    0xd0,
    0xef,
    0xaa,
    0xfb,
    0x43,
    0x4d,
    0x33,
    0x85,
    0x45,
    0xf9,
    0x02,
    0x7f,
    0x50,
    0x3c,
    0x9f,
    0xa8,
    0x51,
    0xa3,
    0x40,
    0x8f,
    0x92,
    0x9d,
    0x38,
    0xf5,
    0xbc,
    0xb6,
    0xda,
    0x21,
    0x10,
    0xff,
    0xf3,
    0xd2,
    0xcd,
    0x0c,
    0x13,
    0xec,
    0x5f,
    0x97,
    0x44,
    0x17,
    0xc4,
    0xa7,
    0x7e,
    0x3d,
    0x64,
    0x5d,
    0x19,
    0x73,
    0x60,
    0x81,
    0x4f,
    0xdc,
    0x22,
    0x2a,
    0x90,
    0x88,
    0x46,
    0xee,
    0xb8,
    0x14,
    0xde,
    0x5e,
    0x0b,
    0xdb,
    0xe0,
    0x32,
    0x3a,
    0x0a,
    0x49,
    0x06,
    0x24,
    0x5c,
    0xc2,
    0xd3,
    0xac,
    0x62,
    0x91,
    0x95,
    0xe4,
    0x79,
    0xe7,
    0xc8,
    0x37,
    0x6d,
    0x8d,
    0xd5,
    0x4e,
    0xa9,
    0x6c,
    0x56,
    0xf4,
    0xea,
    0x65,
    0x7a,
    0xae,
    0x08,
    0xba,
    0x78,
    0x25,
    0x2e,
    0x1c,
    0xa6,
    0xb4,
    0xc6,
    0xe8,
    0xdd,
    0x74,
    0x1f,
    0x4b,
    0xbd,
    0x8b,
    0x8a,
    0x70,
    0x3e,
    0xb5,
    0x66,
    0x48,
    0x03,
    0xf6,
    0x0e,
    0x61,
    0x35,
    0x57,
    0xb9,
    0x86,
    0xc1,
    0x1d,
    0x9e,
    0xe1,
    0xf8,
    0x98,
    0x11,
    0x69,
    0xd9,
    0x8e,
    0x94,
    0x9b,
    0x1e,
    0x87,
    0xe9,
    0xce,
    0x55,
    0x28,
    0xdf,
    0x8c,
    0xa1,
    0x89,
    0x0d,
    0xbf,
    0xe6,
    0x42,
    0x68,
    0x41,
    0x99,
    0x2d,
    0x0f,
    0xb0,
    0x54,
    0xbb,
    0x16,
};

// Built at compile time by swapping index and value of kSBox: kSBox[1] is 0x7c, so table[0x7c] is
// 1. This fills all 256 entries because no value occurs twice in kSBox; a duplicate would leave a
// gap and break decryption.
struct InverseSBox {
    uint8_t table[256] {};
    constexpr InverseSBox()
    {
        for (int i = 0; i < 256; ++i)
            table[kSBox[i]] = static_cast<uint8_t>(i);
    }
};
constexpr InverseSBox kInvSBox;

// Successive doublings in the cipher's byte field, kept in the top byte of the word. After 0x80
// the doubling overflows and is reduced, which gives 0x1b and then 0x36.
constexpr uint32_t kRcon[10] = { 0x01000000, 0x02000000, 0x04000000, 0x08000000, 0x10000000,
    0x20000000, 0x40000000, 0x80000000, 0x1b000000, 0x36000000 };

uint32_t SubWord(uint32_t w)
{
    return (uint32_t(kSBox[w >> 24]) << 24) | (uint32_t(kSBox[(w >> 16) & 0xff]) << 16)
        | (uint32_t(kSBox[(w >> 8) & 0xff]) << 8) | uint32_t(kSBox[w & 0xff]);
}

// Rotates left by one byte: 0x01020304 becomes 0x02030401.
uint32_t RotWord(uint32_t w)
{
    return (w << 8) | (w >> 24);
}

// Doubles a byte in the field. When the top bit is lost, 0x1b is folded in: 0x57 gives 0xae, and
// 0xae gives 0x5c ^ 0x1b = 0x47.
uint8_t XTime(uint8_t b)
{
    return static_cast<uint8_t>((b << 1) ^ ((b & 0x80) ? 0x1b : 0));
}

// Multiplies by shift and XOR, one bit of b per pass. For b = 9 (binary 1001) the result is a XOR
// a doubled three times.
uint8_t Mul(uint8_t a, uint8_t b)
{
    uint8_t r = 0;
    while (b) {
        if (b & 1)
            r ^= a;
        a = XTime(a);
        b >>= 1;
    }
    return r;
}

// State as FIPS-197 gives it: s[r + 4c] is row r of column c.
using State = uint8_t[16];

// A block enters as four little-endian column words: row r of column c is byte 4c + 3 - r.
void LoadState(State s, const uint8_t in[16])
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            s[r + 4 * c] = in[4 * c + 3 - r];
}

void StoreState(const State s, uint8_t out[16])
{
    // Must stay the exact mirror of LoadState: s[0] came from in[3], so it goes back to out[3].
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out[4 * c + 3 - r] = s[r + 4 * c];
}

void AddRoundKey(State s, const uint32_t* w)
{
    // Row 0 takes the top byte of the word (shift 24) and row 3 the lowest (shift 0). XOR undoes
    // itself, so both directions share this function.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            s[r + 4 * c] ^= static_cast<uint8_t>(w[c] >> (24 - 8 * r));
}

void ShiftRows(State s)
{
    uint8_t t[16];
    // Row r moves left by r columns, so t[1] comes from s[5]. The copy is needed because writing
    // in place would overwrite bytes still to be read.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            t[r + 4 * c] = s[r + 4 * ((c + r) % 4)];
    std::memcpy(s, t, 16);
}

void InvShiftRows(State s)
{
    uint8_t t[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            t[r + 4 * ((c + r) % 4)] = s[r + 4 * c];
    std::memcpy(s, t, 16);
}

void MixColumns(State s)
{
    for (int c = 0; c < 4; ++c) {
        uint8_t* a = s + 4 * c;
        // The old column is kept aside because each new byte depends on all four old ones. A
        // factor of 3 is written as XTime(a) ^ a.
        const uint8_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
        a[0] = static_cast<uint8_t>(XTime(a0) ^ (XTime(a1) ^ a1) ^ a2 ^ a3);
        a[1] = static_cast<uint8_t>(a0 ^ XTime(a1) ^ (XTime(a2) ^ a2) ^ a3);
        a[2] = static_cast<uint8_t>(a0 ^ a1 ^ XTime(a2) ^ (XTime(a3) ^ a3));
        a[3] = static_cast<uint8_t>((XTime(a0) ^ a0) ^ a1 ^ a2 ^ XTime(a3));
    }
}

void InvMixColumns(State s)
{
    for (int c = 0; c < 4; ++c) {
        uint8_t* a = s + 4 * c;
        const uint8_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
        // The factors 14, 11, 13 and 9 invert the 2, 3, 1, 1 of MixColumns. For a0 in row 0: 14*2
        // ^ 11*1 ^ 13*1 ^ 9*3 = 28 ^ 11 ^ 13 ^ 27 = 1 in the field.
        a[0] = Mul(a0, 14) ^ Mul(a1, 11) ^ Mul(a2, 13) ^ Mul(a3, 9);
        a[1] = Mul(a0, 9) ^ Mul(a1, 14) ^ Mul(a2, 11) ^ Mul(a3, 13);
        a[2] = Mul(a0, 13) ^ Mul(a1, 9) ^ Mul(a2, 14) ^ Mul(a3, 11);
        a[3] = Mul(a0, 11) ^ Mul(a1, 13) ^ Mul(a2, 9) ^ Mul(a3, 14);
    }
}

} // namespace

CAes128::CAes128() = default;

CAes128::~CAes128()
{
    // The schedule is key material: do not leave it behind in freed memory.
    volatile uint32_t* p = m_schedule.data();
    // Writing through a volatile pointer keeps the compiler from dropping stores to an object that
    // is about to end.
    for (size_t i = 0; i < m_schedule.size(); ++i)
        p[i] = 0;
}

void CAes128::ExpandKey(const uint32_t key[4])
{
    for (int i = 0; i < 4; ++i)
        m_schedule[i] = key[i];
    // Words 0 to 3 are the key itself; each later word is the one four places back XOR the
    // previous one. Every fourth word is scrambled first: word 4 uses word 3 and kRcon[0], word 40
    // uses kRcon[9].
    for (int i = 4; i < 44; ++i) {
        uint32_t t = m_schedule[i - 1];
        if (i % 4 == 0)
            t = SubWord(RotWord(t)) ^ kRcon[i / 4 - 1];
        m_schedule[i] = m_schedule[i - 4] ^ t;
    }
}

void CAes128::ExpandKeyBytes(const uint8_t key[16])
{
    uint32_t words[4];
    for (int i = 0; i < 4; ++i)
        words[i] = (uint32_t(key[4 * i]) << 24) | (uint32_t(key[4 * i + 1]) << 16)
            | (uint32_t(key[4 * i + 2]) << 8) | uint32_t(key[4 * i + 3]);
    ExpandKey(words);
}

void CAes128::EncryptBlock(const uint8_t in[16], uint8_t out[16]) const
{
    // The output is written only after the whole input has been read, so in and out may be the
    // same buffer.
    State s;
    LoadState(s, in);
    AddRoundKey(s, &m_schedule[0]);
    for (int round = 1; round < 10; ++round) {
        for (uint8_t& b : s)
            b = kSBox[b];
        ShiftRows(s);
        MixColumns(s);
        AddRoundKey(s, &m_schedule[4 * round]);
    }
    // The tenth round leaves out MixColumns, as the standard requires, and takes schedule words 40
    // to 43.
    for (uint8_t& b : s)
        b = kSBox[b];
    ShiftRows(s);
    AddRoundKey(s, &m_schedule[40]);
    StoreState(s, out);
}

void CAes128::DecryptBlock(const uint8_t in[16], uint8_t out[16]) const
{
    State s;
    LoadState(s, in);
    AddRoundKey(s, &m_schedule[40]);
    for (int round = 9; round >= 1; --round) {
        InvShiftRows(s);
        for (uint8_t& b : s)
            b = kInvSBox.table[b];
        // The round key has to come off before InvMixColumns, since encryption added it after
        // MixColumns. In this order the encryption schedule serves unchanged.
        AddRoundKey(s, &m_schedule[4 * round]);
        InvMixColumns(s);
    }
    InvShiftRows(s);
    for (uint8_t& b : s)
        b = kInvSBox.table[b];
    AddRoundKey(s, &m_schedule[0]);
    StoreState(s, out);
}

} // namespace vyra
