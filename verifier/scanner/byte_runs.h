// Runs of bytes judged sixteen at a time: where a name, a value or a run of
// plain bytes ends, found with one comparison of a whole group instead of a
// test and a branch for every byte. Most names and values are shorter than
// a group, so reading one costs no mispredicted loop exit.
//
// A group may reach past the NUL that ends the text. It is only loaded when
// it lies within one 4 KB page, the page of its first byte, which holds text
// (or the NUL), so the load cannot fault; the bytes past the NUL are never
// taken into account. Elsewhere the callers fall back to their byte loops,
// which a build with ZUVA_NO_GROUPS defined uses alone.
#pragma once
#include <cstdint>

#if defined(__SSE2__) && !defined(ZUVA_NO_GROUPS)
#include <emmintrin.h>
#define ZUVA_SCANNER_GROUPS 1
#endif

// The address sanitizer would count the bytes a group takes in behind the
// NUL as a read outside the text; only the load itself is exempt, so every
// use of what it loaded is still checked.
#if defined(__SANITIZE_ADDRESS__)
#define ZUVA_GROUP_LOAD __attribute__((no_sanitize_address))
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZUVA_GROUP_LOAD __attribute__((no_sanitize_address))
#endif
#endif
#ifndef ZUVA_GROUP_LOAD
#define ZUVA_GROUP_LOAD
#endif

namespace scanner::detail {

#if ZUVA_SCANNER_GROUPS

constexpr int Group = 16;

inline bool GroupFitsPage(const char* p) {
  return (reinterpret_cast<std::uintptr_t>(p) & 4095) <= 4096 - Group;
}

ZUVA_GROUP_LOAD inline __m128i LoadGroup(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Writes all sixteen bytes: the place must have room for them.
inline void StoreGroup(char* out, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
}

// 0xFF where lo <= byte < lo + count, the bytes taken unsigned.
inline __m128i InRange(__m128i v, char lo, int count) {
  const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(lo));
  return _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(static_cast<char>(count - 1))),
                        shifted);
}

inline unsigned Bits(__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }

// Bit i set where byte i is not a name character (ClassName).
inline unsigned NonNameBits(__m128i v) {
  const __m128i letter = InRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 26);
  const __m128i digit = InRange(v, '0', 10);
  const __m128i dot = _mm_cmpeq_epi8(v, _mm_set1_epi8('.'));
  const __m128i dash = _mm_cmpeq_epi8(v, _mm_set1_epi8('-'));
  return ~Bits(_mm_or_si128(_mm_or_si128(letter, digit), _mm_or_si128(dot, dash))) & 0xFFFF;
}

// FoldUpper of every byte.
inline __m128i FoldGroup(__m128i v) {
  return _mm_sub_epi8(v, _mm_and_si128(InRange(v, 'a', 26), _mm_set1_epi8(0x20)));
}

// Bit i set where byte i may need a decision inside a quoted value: every
// byte of ClassQuoted, and some that do not (the other control bytes up to
// 0x0D), which the byte loop then copies as it would have.
inline unsigned QuotedStopBits(__m128i v) {
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x0D)), v);
  const __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
  const __m128i apostrophe = _mm_cmpeq_epi8(v, _mm_set1_epi8('\''));
  return Bits(_mm_or_si128(control, _mm_or_si128(quote, apostrophe)));
}

#endif  // ZUVA_SCANNER_GROUPS

// The first place at or after p that holds a NUL, a or b.
inline const char* SkipToAny(const char* p, char a, char b) {
#if ZUVA_SCANNER_GROUPS
  const __m128i wantA = _mm_set1_epi8(a), wantB = _mm_set1_epi8(b);
  while (GroupFitsPage(p)) {
    const __m128i group = LoadGroup(p);
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(group, _mm_setzero_si128()),
                                     _mm_or_si128(_mm_cmpeq_epi8(group, wantA),
                                                  _mm_cmpeq_epi8(group, wantB)));
    if (const unsigned found = Bits(hit)) return p + __builtin_ctz(found);
    p += Group;
  }
#endif
  while (*p != '\0' && *p != a && *p != b) ++p;
  return p;
}

}  // namespace scanner::detail
