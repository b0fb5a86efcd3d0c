#pragma once

#include <QByteArray>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The RTF reader's scanner: where runs of text end, control words with their parameters, hex
// digits. Internal to the reader. It runs for every byte and every word, so it is all inline
// here, where the parser's loop can take it in.
namespace penwick::rtf {

// What decoding a byte of text needs to know, by byte, and the bytes that end a run of text.
enum ByteKind : int { EndsText = 1, NonAscii = 2, Control = 4 };

inline constexpr std::array<quint8, 256> kByteKind = [] {
    std::array<quint8, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[size_t(c)] = quint8(c >= 0x80 ? NonAscii : c < 0x20 ? Control : 0);
    }
    for (const char c : {'{', '}', '\\', '\r', '\n'}) {
        table[size_t(quint8(c))] |= EndsText;
    }
    return table;
}();

// Per byte: its value as a hex digit (0–15), else -1.
inline constexpr std::array<qint8, 256> kHexValue = [] {
    std::array<qint8, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[size_t(c)] = -1;
    }
    for (int c = '0'; c <= '9'; ++c) {
        table[size_t(c)] = qint8(c - '0');
    }
    for (int c = 'a'; c <= 'f'; ++c) {
        table[size_t(c)] = qint8(c - 'a' + 10);
        table[size_t(c - 'a' + 'A')] = qint8(c - 'a' + 10);
    }
    return table;
}();

// A control word as it stands: its name, cut at 32 letters, and its parameter.
struct ControlWord {
    std::string_view name;
    bool hasParameter = false;
    int parameter = 0; // within ±2^30: far beyond any real measure, and safe to negate or scale
};

class RtfScanner {
public:
    static bool isLetter(char c) { return uchar((c | 0x20) - 'a') < 26; }
    static bool isDigit(char c) { return uchar(c - '0') < 10; }
    static int hexValue(char c) { return kHexValue[quint8(c)]; }

    // Whether `data` starts, after white space, as an RTF document does.
    static bool looksLikeRtf(const QByteArray& data);

    // Where a run of text that starts at `p` ends (at a brace, backslash or line end); `kinds`
    // receives the ByteKind bits of its bytes.
    static const char* text(const char* p, const char* end, int& kinds) {
#if defined(__SSE2__)
        const __m128i open = _mm_set1_epi8('{');
        const __m128i close = _mm_set1_epi8('}');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i space = _mm_set1_epi8(0x20);
        while (end - p >= 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i stops = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(x, open), _mm_cmpeq_epi8(x, close)),
                _mm_or_si128(_mm_cmpeq_epi8(x, backslash),
                             _mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf))));
            const unsigned stopMask = unsigned(_mm_movemask_epi8(stops));
            const unsigned high = unsigned(_mm_movemask_epi8(x)); // signed: bytes from 0x80 are < 0
            const unsigned low = unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(x, space))) & ~high;
            const unsigned taken = stopMask ? (1u << std::countr_zero(stopMask)) - 1 : 0xFFFFu;
            kinds |= (high & taken ? NonAscii : 0) | (low & taken ? Control : 0);
            if (stopMask) {
                return p + std::countr_zero(stopMask);
            }
            p += 16;
        }
#endif
        for (int kind; p < end && !((kind = kByteKind[uchar(*p)]) & EndsText); ++p) {
            kinds |= kind;
        }
        return p;
    }

    // Reads the control word whose name starts at `p`, a letter after a backslash, with its
    // parameter and the space that ends it; returns where reading goes on. Always inline: it
    // runs for every control word, and left to itself the compiler calls it out of line.
    Q_ALWAYS_INLINE static const char* controlWord(const char* p, const char* end,
                                                   ControlWord& word) {
#if defined(__SSE2__)
        // Mostly the whole word, its name, parameter and the space after it, lies within the
        // next 16 bytes: it is read from one load, with no loop for its letters or digits.
        if (end - p >= 16) {
            // Every mask from the one load, so nothing waits for a byte read at an offset
            // found only after the name's length is.
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const unsigned letters = inRange(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), 'a', 26);
            const unsigned digits = inRange(bytes, '0', 10);
            const unsigned minus =
                unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('-'))));
            const unsigned spaces =
                unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
            const int length = std::countr_one(letters);
            const bool negative = (minus >> length) & (digits >> (length + 1)) & 1;
            const int at = length + (negative ? 1 : 0);
            const int count = std::countr_one(digits >> at);
            if (length < 15 && at + count < 16) {
                word.name = std::string_view(p, size_t(length));
                qint64 value = 0;
                if (count <= 8 && end - (p + at) >= 8 &&
                    std::endian::native == std::endian::little) {
                    value = eightDigits(p + at, count);
                } else {
                    for (int i = 0; i < count && i < 10; ++i) {
                        value = value * 10 + (p[at + i] - '0');
                    }
                }
                word.hasParameter = count > 0;
                constexpr qint64 limit = 1 << 30;
                word.parameter = int(std::clamp<qint64>(negative ? -value : value, -limit, limit));
                const int stop = at + count;
                return p + stop + int((spaces >> stop) & 1);
            }
        }
#endif
        const char* start = p;
        const char* const nameLimit = end - p > 32 ? p + 32 : end;
        p += leadingLetters(p, end);
        while (p < nameLimit && isLetter(*p)) {
            ++p;
        }
        word.name = std::string_view(start, size_t(p - start));
        while (p < end && isLetter(*p)) { // overlong words are cut, not misread
            ++p;
        }
        bool negative = false;
        qint64 value = 0;
        if (p < end && *p == '-' && p + 1 < end && isDigit(p[1])) {
            negative = true;
            ++p;
        }
        const char* const digits = p;
        p += leadingDigits(p, end);
        while (p < end && isDigit(*p)) {
            ++p;
        }
        for (const char* digit = digits; digit < p && digit < digits + 10; ++digit) {
            value = value * 10 + (*digit - '0'); // beyond ten digits they only lengthen the word
        }
        word.hasParameter = p > digits;
        constexpr qint64 limit = 1 << 30;
        word.parameter = int(std::clamp<qint64>(negative ? -value : value, -limit, limit));
        if (p < end && *p == ' ') {
            ++p;
        }
        return p;
    }

private:
    // The value of the `count` (at most eight) digits at `p`, eight bytes of which may be read:
    // the digits become the low places of one 64-bit number, whose places are summed in
    // pairs, then fours, then the eight, with no loop over them.
    static qint64 eightDigits(const char* p, int count) {
        if (count == 0) {
            return 0;
        }
        quint64 places;
        std::memcpy(&places, p, 8);
        places -= 0x3030303030303030ull; // each digit's byte its value (the rest is dropped)
        places <<= 8 * (8 - count);      // the first digit in the byte of the highest place
        places = (places * 10 + (places >> 8)) & 0x00FF00FF00FF00FFull;
        places = (places * 100 + (places >> 16)) & 0x0000FFFF0000FFFFull;
        places = (places * 10000 + (places >> 32)) & 0x00000000FFFFFFFFull;
        return qint64(places);
    }

    // How many of the bytes from `p` are letters, or digits; counts to 16 at most, and to none
    // where the bytes left are fewer (the caller goes on byte by byte).
#if defined(__SSE2__)
    // Bit i tells whether byte i from `p` is in [first, first + count): an unsigned comparison,
    // made signed by shifting both sides by 128.
    static unsigned inRange(__m128i bytes, quint8 first, quint8 count) {
        const __m128i shifted = _mm_sub_epi8(bytes, _mm_set1_epi8(char(quint8(first + 128))));
        return unsigned(
            _mm_movemask_epi8(_mm_cmplt_epi8(shifted, _mm_set1_epi8(char(quint8(count - 128))))));
    }
    static qsizetype leadingLetters(const char* p, const char* end) {
        if (end - p < 16) {
            return 0;
        }
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return std::countr_one(inRange(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), 'a', 26));
    }
    static qsizetype leadingDigits(const char* p, const char* end) {
        if (end - p < 16) {
            return 0;
        }
        return std::countr_one(
            inRange(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), '0', 10));
    }
#else
    static qsizetype leadingLetters(const char*, const char*) {
        return 0;
    }
    static qsizetype leadingDigits(const char*, const char*) {
        return 0;
    }
#endif
};

} // namespace penwick::rtf
