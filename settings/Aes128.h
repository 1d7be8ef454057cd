#pragma once

#include <array>
#include <cstdint>

namespace vyra {

// AES-128 (FIPS-197) block cipher as the settings files use it.
//
// The cipher itself is the standard one. What is particular is the byte order of a block: the
// 16 bytes enter the state as four little-endian 32-bit words (one per column, the most
// significant byte being row 0) and leave it the same way. Against FIPS-197 byte order that is:
// reverse each 4-byte group, run standard AES-128, reverse each 4-byte group of the result.
// Every enciphered settings file already written depends on this order.
//
// Not thread-safe per object; separate objects may be used on any threads at once.
class CAes128 {
public:
    CAes128();
    ~CAes128();
    CAes128(const CAes128&) = delete;
    CAes128& operator=(const CAes128&) = delete;

    // Four key words, each formed most significant byte first from consecutive key bytes
    // (FIPS-197 order). Must be called before the block operations.
    void ExpandKey(const uint32_t key[4]);
    // Convenience: the 16 key bytes in FIPS-197 order.
    void ExpandKeyBytes(const uint8_t key[16]);

    void EncryptBlock(const uint8_t in[16], uint8_t out[16]) const;
    void DecryptBlock(const uint8_t in[16], uint8_t out[16]) const;

private:
    std::array<uint32_t, 44> m_schedule {};
};

} // namespace vyra
