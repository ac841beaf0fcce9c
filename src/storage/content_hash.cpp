/*
 * Computes a 64-bit hash of bytes handed over in pieces of any size. add() mixes whole 32-byte
 * blocks into four running lanes and keeps the remainder in buffer_; value() folds lanes, total
 * length and remainder together without changing them, so more bytes may follow. How the input is
 * split does not affect the result.
 */
#include "storage/content_hash.h"

#include <cstring>

namespace {

constexpr quint64 prime1 = 0x9E3779B185EBCA87ULL;
constexpr quint64 prime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr quint64 prime3 = 0x165667B19E3779F9ULL;
constexpr quint64 prime4 = 0x85EBCA77C2B2AE63ULL;
constexpr quint64 prime5 = 0x27D4EB2F165667C5ULL;

// r must lie between 1 and 63, since shifting by the full 64 bits is undefined.
quint64 rotl(quint64 x, int r) {
    return (x << r) | (x >> (64 - r));
}

// Little-endian whatever the machine, so the value is the same everywhere.
quint64 read64(const unsigned char* p) {
    quint64 v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

quint32 read32(const unsigned char* p) {
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint64 round(quint64 acc, quint64 input) {
    acc += input * prime2;
    return rotl(acc, 31) * prime1;
}

quint64 merge(quint64 acc, quint64 lane) {
    acc ^= round(0, lane);
    return acc * prime1 + prime4;
}

}  // namespace

// Unsigned arithmetic wraps, so seed - prime1 is well defined even for seed 0.
ContentHash::ContentHash(quint64 seed)
    : lanes_{seed + prime1 + prime2, seed + prime2, seed, seed - prime1}, seed_(seed), buffer_{} {}

void ContentHash::add(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    total_ += n;
    // buffered_ stays below 32 between calls. With 20 bytes held, adding 5 just stores them;
    // adding 15 uses 12 to complete the block and leaves 3.
    if (buffered_ + n < 32) {
        if (n) std::memcpy(buffer_ + buffered_, p, n);
        buffered_ += n;
        return;
    }
    if (buffered_) {
        const std::size_t fill = 32 - buffered_;
        std::memcpy(buffer_ + buffered_, p, fill);
        for (std::size_t i = 0; i < 4; ++i) lanes_[i] = round(lanes_[i], read64(buffer_ + 8 * i));
        p += fill;
        n -= fill;
        buffered_ = 0;
    }
    quint64 v0 = lanes_[0], v1 = lanes_[1], v2 = lanes_[2], v3 = lanes_[3];
    for (; n >= 32; p += 32, n -= 32) {
        v0 = round(v0, read64(p));
        v1 = round(v1, read64(p + 8));
        v2 = round(v2, read64(p + 16));
        v3 = round(v3, read64(p + 24));
    }
    lanes_[0] = v0, lanes_[1] = v1, lanes_[2] = v2, lanes_[3] = v3;
    if (n) std::memcpy(buffer_, p, n);
    buffered_ = n;
}

quint64 ContentHash::value() const {
    quint64 h = 0;
    // With fewer than 32 bytes in total no block has reached the lanes, so the seed is used
    // directly.
    if (total_ >= 32) {
        h = rotl(lanes_[0], 1) + rotl(lanes_[1], 7) + rotl(lanes_[2], 12) + rotl(lanes_[3], 18);
        for (const quint64 lane : lanes_) h = merge(h, lane);
    } else {
        h = seed_ + prime5;
    }
    h += total_;
    const unsigned char* p = buffer_;
    std::size_t n = buffered_;
    // The remainder is taken in steps of 8, 4 and 1: 15 bytes make one 8, one 4 and three singles.
    for (; n >= 8; p += 8, n -= 8) h = rotl(h ^ round(0, read64(p)), 27) * prime1 + prime4;
    if (n >= 4) {
        h = rotl(h ^ (quint64(read32(p)) * prime1), 23) * prime2 + prime3;
        p += 4;
        n -= 4;
    }
    for (; n > 0; ++p, --n) h = rotl(h ^ (quint64(*p) * prime5), 11) * prime1;
    h ^= h >> 33;
    h *= prime2;
    h ^= h >> 29;
    h *= prime3;
    h ^= h >> 32;
    return h;
}

quint64 ContentHash::of(std::string_view bytes, quint64 seed) {
    ContentHash hash(seed);
    hash.add(bytes);
    return hash.value();
}
