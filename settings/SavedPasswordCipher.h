#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace vyra {

// The saved login password of "setting.xml": the password's UTF-8 bytes, preceded by their
// count written "%8d", zero-filled to a 320-byte field, enciphered block by block with
// three-key Triple-DES (ECB) and written as 640 upper-case hexadecimal characters.
//
// The keys are characters 9-16, 17-24 and 25-32 of a 32-letter key string, a machine-wide
// setting with a built-in default (SavedPasswordKeyString, app/SettingsSecrets.h). Pure functions;
// any thread.

inline constexpr size_t kSavedPasswordFieldSize = 320;
inline constexpr size_t kSavedPasswordHexSize = 640;
inline constexpr size_t kSavedPasswordMaxBytes = 312;

// Builds the field from the zero-terminated UTF-8 text in `text` and enciphers it into `field`;
// then leaves the 640-character text form, zero-terminated, in `text` (room for 641 bytes).
// A text of more than 312 bytes does not fit: it is stored as the empty password, so an
// over-long password is not remembered instead of being cut or overrunning the field.
void EncryptSavedPassword(char* text, size_t textSize, uint8_t field[kSavedPasswordFieldSize]);

// Deciphers the field into `text` (room for 320 bytes, zero-filled by the caller) and returns
// the byte count through `length`. A count that is not a number from 0 to 312 gives an empty
// password (length 0), so nothing beyond the field is ever read.
void DecryptSavedPassword(char* text, int& length, const uint8_t field[kSavedPasswordFieldSize]);

// 320 bytes to 640 upper-case hexadecimal characters and a terminating zero (641 bytes).
void PasswordBlockToHex(const uint8_t field[kSavedPasswordFieldSize], char* hex);

// Up to 640 hexadecimal characters (`hexLength` of them at `hex`) into the 320-byte `field`,
// which the caller has zero-filled: each pair gives one byte, read as a base-16 number (a pair
// whose first character is no hexadecimal digit gives 0, one whose second is none gives the
// first digit's value). Characters beyond 640 are ignored; a text that ends early leaves the
// remaining bytes zero.
void PasswordBlockFromHex(
    const char* hex, size_t hexLength, uint8_t field[kSavedPasswordFieldSize]);

// The "Password" attribute's text for a password as typed (640 characters).
QString EncodeSavedPassword(const QString& password);

// The password as typed from a "Password" attribute's text. `deciphered`, when given, tells
// whether the text held a password at all (a garbled text gives the empty password and false).
QString DecodeSavedPassword(const QString& stored, bool* deciphered = nullptr);

} // namespace vyra
