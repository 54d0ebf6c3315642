/*
 * Hashes the bytes with the platform's SHA-256 and spells the digest in hex. A failure at one step
 * skips the hashing steps after it, still releases what was opened, and gives an empty text.
 */
#include "sim/input/Sha256.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <cstdint>

namespace sim {

std::string Sha256Hex(std::string_view bytes) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0)
        return {};
    unsigned char digest[32];
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool done = BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0;
    // BCryptHashData takes at most 4 GiB a call; a scenario is far smaller, a block
    // at a time all the same.
    for (size_t at = 0; done && at < bytes.size();) {
        const ULONG n = static_cast<ULONG>(std::min<size_t>(bytes.size() - at, 1u << 30));
        done = BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + at)),
                              n, 0) == 0;
        at += n;
    }
    done = done && BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
    // Still null when the hash could not be created. It is released before the provider it was
    // made from.
    if (hash != nullptr)
        BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!done)
        return {};
    // The digest is filled by now, as a failed finish has returned above.
    static const char Digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : digest) {
        // High half first: 0xAF gives "a", then "f".
        hex += Digits[b >> 4];
        hex += Digits[b & 15];
    }
    return hex;
}

} // namespace sim
