#pragma once

#include <QString>

namespace penwick {

// Removes whitespace that a translator or a model put inside our markers and tokens ("< pw1>",
// "[pw1 ]", "<img1 />"), which would hide them from the reconstructor. Only our own names are
// touched (pw, pwc, m, e, img, lit followed by a number): bracketed text that merely ends in a
// digit, such as "[Schritt2 von 3]", is left as it is. Pure, thread-safe, never fails.
class MarkerCleaner {
public:
    MarkerCleaner() = delete;

    static QString cleanAngleMarkers(const QString& text);
    // Also closes a square marker whose "]" was dropped after a space: "[pw1 Hallo" gives
    // "[pw1]Hallo".
    static QString cleanSquareMarkers(const QString& text);
};

} // namespace penwick
