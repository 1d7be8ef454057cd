#!/usr/bin/env python3
"""Independent implementation of the settings-file layout, used to make and check fixtures.

Usage: reference_cipher.py encrypt|decrypt IN OUT [PASSPHRASE]
Needs the 'cryptography' package (standard AES-128 and MD5 from hashlib).
"""
import hashlib
import struct
import sys

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

PHRASE = "JjsaxCfb:Swuy,Aftc,Xtinbkjm,Umy,Gxgbo,Ljwk,Udqv,Hpfj,Sgheb,Ycms,Wwub.??#-~%*!;][{}="


def swap_groups(b):
    return b"".join(b[i:i + 4][::-1] for i in range(0, len(b), 4))


def key_of(phrase):
    return hashlib.md5(phrase.encode("utf-8") + b"\0\0").digest()


def digest_words(data):
    return swap_groups(hashlib.md5(data).digest())


def encrypt(plain, phrase=PHRASE):
    aes = Cipher(algorithms.AES(key_of(phrase)), modes.ECB()).encryptor()
    padded = plain + b"\0" * (-len(plain) % 16)
    blocks = swap_groups(aes.update(swap_groups(padded)) + aes.finalize())
    head = struct.pack("<II", 1, 1) + struct.pack("<I", 2) + digest_words(plain)
    return head + struct.pack("<II", 3, len(plain)) + blocks


def decrypt(data, phrase=PHRASE):
    tag1, method, tag2 = struct.unpack_from("<III", data, 0)
    assert (tag1, method, tag2) == (1, 1, 2), "not the enciphered layout"
    stored = data[12:28]
    tag3, length = struct.unpack_from("<II", data, 28)
    assert tag3 == 3
    blocks = data[36:]
    assert len(blocks) % 16 == 0 and length <= len(blocks)
    aes = Cipher(algorithms.AES(key_of(phrase)), modes.ECB()).decryptor()
    plain = swap_groups(aes.update(swap_groups(blocks)) + aes.finalize())[:length]
    assert digest_words(plain) == stored, "digest mismatch"
    return plain


if __name__ == "__main__":
    mode, src, dst = sys.argv[1:4]
    phrase = sys.argv[4] if len(sys.argv) > 4 else PHRASE
    data = open(src, "rb").read()
    out = encrypt(data, phrase) if mode == "encrypt" else decrypt(data, phrase)
    open(dst, "wb").write(out)
