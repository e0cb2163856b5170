// SPDX-License-Identifier: GPL-2.0-or-later
#include "video/picture.h"

#include <cstdlib>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Draws the pixels whose value is not 0: 32 at a time with AVX-512, 16 with AVX2, 8 with SSE2,
// then one by one; each hands its remainder to the next.
void CopyKeyedScalar(uint16_t* dst, const uint16_t* src, int32_t count) {
    // The end of the chain of copies: it takes whatever remains, and a count of 0 or less does
    // nothing.
    for (int32_t i = 0; i < count; ++i)
        if (src[i]) dst[i] = src[i];
}

#if defined(__x86_64__)
// SSE2 part of the chain: it blends source and destination and writes all 8 pixels back, key
// pixels with the value they already had.
void CopyKeyedSse2(uint16_t* dst, const uint16_t* src, int32_t count) {
    int32_t i = 0;
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= count; i += 8) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i key = _mm_cmpeq_epi16(s, zero);   // where the source is 0, keep dst
        // The key lane is all ones where s is 0, which keeps d, and 0 elsewhere, which leaves s.
        // Source {0, 5} over {7, 9} gives {7, 5}.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_and_si128(key, d), s));
    }
    CopyKeyedScalar(dst + i, src + i, count - i);
}

// The target attribute allows AVX2 instructions in this function alone, so it may run only on a
// CPU that has them; PickCopyKeyed checks that.
__attribute__((target("avx2"))) void CopyKeyedAvx2(uint16_t* dst, const uint16_t* src, int32_t count) {
    int32_t i = 0;
    const __m256i zero = _mm256_setzero_si256();
    for (; i + 16 <= count; i += 16) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        if (_mm256_testz_si256(s, s)) continue;   // all key: common between words of text
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        const __m256i key = _mm256_cmpeq_epi16(s, zero);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                            _mm256_or_si256(_mm256_and_si256(key, d), s));
    }
    // At most 15 pixels remain. A row of 47 is 32 by AVX-512, none here, 8 by SSE2 and 7 one by
    // one.
    CopyKeyedSse2(dst + i, src + i, count - i);
}

// Masked stores: key pixels are not written at all.
__attribute__((target("avx512bw"))) void CopyKeyedAvx512(uint16_t* dst, const uint16_t* src, int32_t count) {
    int32_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m512i s = _mm512_loadu_si512(src + i);
        // The test sets one mask bit for each pixel that is not 0, and the store writes just
        // those, so dst is never read.
        _mm512_mask_storeu_epi16(dst + i, _mm512_test_epi16_mask(s, s), s);
    }
    CopyKeyedAvx2(dst + i, src + i, count - i);
}

using CopyKeyedFn = void (*)(uint16_t*, const uint16_t*, int32_t);
// The widest copy wins. SSE2 needs no test because every x86-64 CPU has it, and a CPU with
// AVX-512BW also has the AVX2 its remainder uses.
CopyKeyedFn PickCopyKeyed() {
    __builtin_cpu_init();   // runs before main: the CPU model may not be read yet
    if (__builtin_cpu_supports("avx512bw")) return CopyKeyedAvx512;
    return __builtin_cpu_supports("avx2") ? CopyKeyedAvx2 : CopyKeyedSse2;
}
const CopyKeyedFn CopyKeyed = PickCopyKeyed();
#else
const auto CopyKeyed = CopyKeyedScalar;
#endif

}  // namespace

Picture* PictureAlloc(int width, int height) {
    // The header stores each side in 16 bits: 65535 fits, 65536 would wrap to 0. A side of 0 is
    // accepted.
    if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF) return nullptr;
    // Zeroed memory is all key colour, so a new picture drawn keyed changes nothing.
    auto* p = static_cast<Picture*>(std::calloc(1, PictureBytes(width, height)));
    if (!p) return nullptr;
    p->width = static_cast<uint16_t>(width);
    p->height = static_cast<uint16_t>(height);
    return p;
}

void PictureFree(Picture* p) {
    std::free(p);
}

const Picture* PictureOfBytes(const uint8_t* bytes, size_t length) {
    const ByteView view(bytes, bytes ? length : 0);
    PictureHeader header;
    // The header comes first because the size needed depends on it. Bytes beyond the last pixel
    // are accepted. The result points into the caller's bytes, so they must outlive it and it must
    // not go to PictureFree.
    if (!ReadPictureHeader(view, &header) || length < PictureBytes(header.width, header.height)) return nullptr;
    // The bytes are the picture: its header is the Picture, its pixels follow.
    return reinterpret_cast<const Picture*>(bytes);
}

// Unkeyed rows copy pixels of 0 like any other. The count test keeps a negative count from
// becoming a huge size_t.
void CopyPixelRow(uint16_t* dst, const uint16_t* src, int32_t count, bool keyed) {
    if (keyed)
        CopyKeyed(dst, src, count);
    else if (count > 0)
        std::memcpy(dst, src, static_cast<size_t>(count) * 2);
}

int KeyedRowCopies(const KeyedRowCopy** list) {
#if defined(__x86_64__)
    static const KeyedRowCopy all[] = {{"avx512bw", CopyKeyedAvx512},
                                       {"avx2", CopyKeyedAvx2},
                                       {"sse2", CopyKeyedSse2},
                                       {"scalar", CopyKeyedScalar}};
    // The table runs from widest to plainest, so everything from the chosen entry on can run here.
    // With AVX2 chosen, first is 1 and the caller gets 3 entries.
    const int first = CopyKeyed == CopyKeyedAvx512 ? 0 : CopyKeyed == CopyKeyedAvx2 ? 1 : 2;
#else
    static const KeyedRowCopy all[] = {{"scalar", CopyKeyedScalar}};
    const int first = 0;
#endif
    *list = all + first;
    return static_cast<int>(sizeof all / sizeof all[0]) - first;
}

