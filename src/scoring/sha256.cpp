/*
 * Wraps an OpenSSL digest: the constructor starts a SHA-256, update feeds it bytes in as many
 * calls as wanted, and hex finishes it, so hex comes last and once per object.
 */
#include "scoring/sha256.hpp"

#include <openssl/evp.h>

#include <new>

#include "qv/error.hpp"

namespace qv {

struct Sha256::Context {
  EVP_MD_CTX* md = nullptr;
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
  context_->md = EVP_MD_CTX_new();
  if (context_->md == nullptr || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1) {
    // A constructor that throws never reaches the destructor, so the context is freed here;
    // EVP_MD_CTX_free accepts null.
    EVP_MD_CTX_free(context_->md);
    throw std::bad_alloc();
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(context_->md); }

void Sha256::update(const void* data, std::size_t size) {
  if (EVP_DigestUpdate(context_->md, data, size) != 1) throw TableError("SHA-256 failed");
}

std::string Sha256::hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(context_->md, digest, &size) != 1) throw TableError("SHA-256 failed");
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  // High four bits first: byte 0x3f adds '3', then 'f'.
  for (unsigned int i = 0; i < size; ++i) text += {kDigits[digest[i] >> 4], kDigits[digest[i] & 15]};
  return text;
}

std::string sha256Hex(std::string_view text) {
  Sha256 sha;
  sha.update(text);
  return sha.hex();
}

}  // namespace qv
