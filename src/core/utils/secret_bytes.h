#pragma once
// Byte buffers for secrets (private keys, passwords, codes): their memory is
// wiped when it is released, also on reallocation.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace secret_detail {
void wipe(void* data, std::size_t size);
}

template <typename T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U>&) {}  // NOLINT(google-explicit-constructor)
    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) {
        secret_detail::wipe(p, n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    template <typename U>
    bool operator==(const WipingAllocator<U>&) const { return true; }
};

// Secret bytes: private keys, derived keys, decrypted clear bytes.
class SecretBytes : public std::vector<std::uint8_t, WipingAllocator<std::uint8_t>> {
public:
    using std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>::vector;
    SecretBytes() = default;
    explicit SecretBytes(QByteArrayView bytes)
        : SecretBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                      reinterpret_cast<const std::uint8_t*>(bytes.data()) + bytes.size()) {}

    [[nodiscard]] QByteArrayView view() const {
        return QByteArrayView(reinterpret_cast<const char*>(data()), qsizetype(size()));
    }
    // A plain copy for values that are not secret once they leave here
    // (ciphertexts, public keys); never use it for the secret itself.
    [[nodiscard]] QByteArray toByteArray() const { return view().toByteArray(); }
};

// The password of a profile as UTF-16 code units, the form its keys derive from.
using PwdBytes = std::vector<char16_t, WipingAllocator<char16_t>>;

PwdBytes pwdBytesFromText(const QString& password);
