#pragma once

#include "platform/text/AttributedText.h"

#include <QDebug>
#include <QUrl>

#include <ostream>

// Readable failure messages for Qt and text values.
inline void PrintTo(const QString& s, std::ostream* out) {
    *out << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QUrl& url, std::ostream* out) {
    PrintTo(url.toString(), out);
}

namespace penwick {
inline void PrintTo(const AttributedText& text, std::ostream* out) {
    QString s;
    QDebug(&s) << text;
    *out << s.toStdString();
}
} // namespace penwick
