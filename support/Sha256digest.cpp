// Sha256Digest on POSIX systems, by libcrypto. A unit of its own, so that only the programs
// that take a digest link libcrypto (the thumbnailer does not).
#include <openssl/evp.h>

#include "support/Platform.h"

namespace twPlatform {

struct Sha256Digest::State {
    EVP_MD_CTX* context = nullptr;
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256Digest::Sha256Digest() : state_(std::make_unique<State>()) {
    state_->context = EVP_MD_CTX_new();
    if (state_->context && EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(state_->context);
        state_->context = nullptr;
    }
}

Sha256Digest::~Sha256Digest() = default;

bool Sha256Digest::Ready() const {
    return state_->context != nullptr;
}

bool Sha256Digest::Update(const void* data, size_t size) {
    return state_->context && EVP_DigestUpdate(state_->context, data, size) == 1;
}

bool Sha256Digest::Finish(std::array<uint8_t, 32>* digest) {
    if (!state_->context) return false;
    unsigned int length = 0;
    const bool done = EVP_DigestFinal_ex(state_->context, digest->data(), &length) == 1 &&
                      length == digest->size();
    EVP_MD_CTX_free(state_->context);
    state_->context = nullptr;
    return done;
}

}  // namespace twPlatform
