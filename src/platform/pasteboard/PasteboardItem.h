#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace penwick {

// The MIME types of the flavours the program writes and reads. The rich-text package is the
// program's own image-carrying RTF container; the own type carries the annotations JSON that
// goes with rich text the program wrote.
namespace PasteboardType {
inline const QString Plain = QStringLiteral("text/plain");
inline const QString Html = QStringLiteral("text/html");
inline const QString Rtf = QStringLiteral("text/rtf");
inline const QString RtfPackage = QStringLiteral("application/x-penwick-rtfd");
inline const QString Png = QStringLiteral("image/png");
inline const QString Own = QStringLiteral("com.vantu.penwick.clipboard");
} // namespace PasteboardType

// The content of the clipboard: one set of flavours, each a MIME type with its bytes, in the
// order they were set (readers that take the first flavour they know see the richest first).
// Text flavours hold UTF-8.
class PasteboardItem {
public:
    // Sets `type`; a type already present keeps its place and takes the new bytes.
    void set(const QString& type, QByteArray data);
    void setString(const QString& text) { set(PasteboardType::Plain, text.toUtf8()); }

    std::optional<QByteArray> data(const QString& type) const;
    std::optional<QString> string() const;
    bool contains(const QString& type) const { return data(type).has_value(); }
    QStringList types() const;
    const QList<QPair<QString, QByteArray>>& flavours() const { return m_flavours; }
    bool isEmpty() const { return m_flavours.isEmpty(); }
    qsizetype byteCount() const;

    friend bool operator==(const PasteboardItem&, const PasteboardItem&) = default;

private:
    QList<QPair<QString, QByteArray>> m_flavours;
};

} // namespace penwick
