#include "ui/templates/CollectionPalette.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace penwick::CollectionPalette {

namespace {

constexpr Stop kStops[stopCount] = {
    {0xFF3B30, 0},    {0xFF9500, 0.17}, {0xFFCC00, 0.33}, {0x34C759, 0.5},
    {0x5AC8FA, 0.67}, {0x007AFF, 0.83}, {0xAF52DE, 1},
};

int channel(quint32 rgb, int shift) {
    return int((rgb >> shift) & 0xFF);
}

QString format(int r, int g, int b) {
    return QStringLiteral("%1%2%3")
        .arg(r, 2, 16, QLatin1Char('0'))
        .arg(g, 2, 16, QLatin1Char('0'))
        .arg(b, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// The pair of stops around `fraction` (already clamped) and the place between them.
std::pair<int, qreal> segment(qreal fraction) {
    for (int i = 0; i + 1 < stopCount; ++i) {
        const qreal lower = kStops[i].position;
        const qreal upper = kStops[i + 1].position;
        if (lower <= fraction && fraction <= upper) {
            return {i, (fraction - lower) / (upper - lower)};
        }
    }
    return {stopCount - 2, 1};
}

qreal clamp01(qreal value) {
    if (!(value == value)) {
        return 0;
    }
    return std::clamp<qreal>(value, 0, 1);
}

} // namespace

const Stop* stops() {
    return kStops;
}

QString hex(qreal fraction) {
    const auto [i, t] = segment(clamp01(fraction));
    const quint32 a = kStops[i].rgb;
    const quint32 b = kStops[i + 1].rgb;
    int out[3];
    for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;
        const int from = channel(a, shift);
        const int to = channel(b, shift);
        out[c] = int(std::trunc(from + t * qreal(to - from)));
    }
    return format(out[0], out[1], out[2]);
}

QColor color(qreal fraction) {
    const auto [i, t] = segment(clamp01(fraction));
    const quint32 a = kStops[i].rgb;
    const quint32 b = kStops[i + 1].rgb;
    auto mix = [&](int shift) {
        const qreal from = channel(a, shift) / 255.0;
        const qreal to = channel(b, shift) / 255.0;
        return from + t * (to - from);
    };
    return QColor::fromRgbF(float(mix(16)), float(mix(8)), float(mix(0)));
}

quint32 readHex(QStringView text) {
    qsizetype at = 0;
    while (at < text.size() && text[at].isSpace()) {
        ++at;
    }
    if (at + 1 < text.size() && text[at] == u'0' &&
        (text[at + 1] == u'x' || text[at + 1] == u'X')) {
        at += 2;
    }
    quint64 value = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9') {
            digit = c - u'0';
        } else if (c >= u'a' && c <= u'f') {
            digit = 10 + (c - u'a');
        } else if (c >= u'A' && c <= u'F') {
            digit = 10 + (c - u'A');
        }
        if (digit < 0) {
            break;
        }
        value = std::min<quint64>(value * 16 + quint64(digit), 0xFFFFFFFFull);
    }
    return quint32(value & 0xFFFFFF);
}

qreal fraction(QStringView text) {
    const quint32 target = readHex(text);
    qreal best = 0.5;
    double bestDistance = std::numeric_limits<double>::max();
    for (int i = 0; i <= 200; ++i) {
        const qreal f = i / 200.0;
        const quint32 sample = readHex(hex(f));
        double distance = 0;
        for (int shift : {16, 8, 0}) {
            const double d = double(channel(sample, shift)) - double(channel(target, shift));
            distance += d * d;
        }
        if (distance < bestDistance) {
            best = f;
            bestDistance = distance;
        }
    }
    return best;
}

QString darkenedHex(QStringView text, qreal amount) {
    const quint32 rgb = readHex(text);
    const qreal k = 1 - amount;
    auto dark = [&](int shift) {
        const qreal value = k * channel(rgb, shift);
        return std::clamp(int(std::trunc(std::max<qreal>(value, 0))), 0, 255);
    };
    return format(dark(16), dark(8), dark(0));
}

QColor colorFromHex(QStringView text) {
    QString trimmed = text.toString();
    while (!trimmed.isEmpty() && !trimmed.front().isLetterOrNumber()) {
        trimmed.remove(0, 1);
    }
    while (!trimmed.isEmpty() && !trimmed.back().isLetterOrNumber()) {
        trimmed.chop(1);
    }
    bool ok = false;
    const quint64 value = trimmed.toULongLong(&ok, 16);
    if (!ok) {
        return QColor(Qt::black);
    }
    if (trimmed.size() == 6) {
        return QColor::fromRgb(QRgb(0xFF000000u | quint32(value)));
    }
    if (trimmed.size() == 8) {
        return QColor::fromRgba(QRgb(quint32(value)));
    }
    return QColor(Qt::black);
}

} // namespace penwick::CollectionPalette
