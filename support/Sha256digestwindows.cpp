// Sha256Digest on Windows, by the system's CNG (bcrypt), as support/Sha256digest.cpp is on
// POSIX systems by libcrypto.
#include <algorithm>

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include "support/Platform.h"

namespace twPlatform {

struct Sha256Digest::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~State() {
        if (hash) BCryptDestroyHash(hash);
        if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};

Sha256Digest::Sha256Digest() : state_(std::make_unique<State>()) {
    if (!BCRYPT_SUCCESS(
            BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
        state_->algorithm = nullptr;
        return;
    }
    // The hash object's memory is the provider's own (nullptr, 0).
    if (!BCRYPT_SUCCESS(
            BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0))) {
        state_->hash = nullptr;
    }
}

Sha256Digest::~Sha256Digest() = default;

bool Sha256Digest::Ready() const {
    return state_->hash != nullptr;
}

bool Sha256Digest::Update(const void* data, size_t size) {
    if (!state_->hash) return false;
    // BCryptHashData takes at most a ULONG of bytes per call.
    auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    while (size > 0) {
        const ULONG piece = static_cast<ULONG>(std::min<size_t>(size, 1u << 30));
        if (!BCRYPT_SUCCESS(BCryptHashData(state_->hash, bytes, piece, 0))) return false;
        bytes += piece;
        size -= piece;
    }
    return true;
}

bool Sha256Digest::Finish(std::array<uint8_t, 32>* digest) {
    if (!state_->hash) return false;
    const bool done = BCRYPT_SUCCESS(
        BCryptFinishHash(state_->hash, digest->data(), static_cast<ULONG>(digest->size()), 0));
    BCryptDestroyHash(state_->hash);
    state_->hash = nullptr;
    return done;
}

}  // namespace twPlatform
