#ifndef COMMON_HASH_H_
#define COMMON_HASH_H_

// The hash of every uthash table: names and mnemonics are a few bytes to a
// few dozen, and taking them eight at a time costs a fraction of uthash's
// default, which is tuned for longer keys. Lookups only: the tables keep
// their own order, so no output depends on it.

#include <cstddef>
#include <cstdint>
#include <cstring>

inline uint32_t hash_bytes(const void* key, size_t length) {
  const unsigned char* bytes = static_cast<const unsigned char*>(key);
  uint64_t hash = 0x9E3779B97F4A7C15ull ^ length;
  for (; length >= 8; bytes += 8, length -= 8) {
    uint64_t chunk;
    std::memcpy(&chunk, bytes, 8);
    hash = (hash ^ chunk) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 32;
  }
  uint64_t tail = 0;
  for (size_t i = 0; i < length; ++i)
    tail = tail << 8 | bytes[i];
  hash = (hash ^ tail) * 0xC4CEB9FE1A85EC53ull;
  hash ^= hash >> 33;  // the bucket is taken from the low bits
  return static_cast<uint32_t>(hash);
}

#define HASH_FUNCTION(keyptr, keylen, hashv) \
  ((hashv) = hash_bytes((keyptr), (keylen)))

#endif  // COMMON_HASH_H_
