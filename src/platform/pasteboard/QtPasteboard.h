#pragma once

#include "platform/pasteboard/Pasteboard.h"

#include <QPointer>

class QMimeData;

namespace penwick {

class OwnedMimeData;

// The general pasteboard through QClipboard (the CLIPBOARD selection on X11, the data device on
// Wayland). Main thread only.
//
// The program's own content is an OwnedMimeData: Qt answers other programs' selection requests
// from it, and each answer it gives is counted as a delivery, and as a target delivery: Qt does
// not say who asked. Reads the program makes of its own content are not deliveries.
class QtPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    // Larger foreign content is read flavour by flavour up to this many bytes in all; the
    // flavours past it are left out of contents(), so saving a huge image cannot exhaust memory.
    static constexpr qsizetype MaxContentsBytes = 64 * 1024 * 1024;

    explicit QtPasteboard(QObject* parent = nullptr);
    ~QtPasteboard() override;

    qint64 changeCount() const override { return m_changeCount; }
    PasteboardItem contents() const override;
    QStringList types() const override;
    std::optional<QByteArray> data(const QString& type) const override;
    void write(const PasteboardItem& item) override;
    void clear() override;
    bool ownsContents() const override;
    qint64 deliveryCount() const override { return m_deliveryCount; }

private:
    friend class OwnedMimeData;
    // Called by the owned data from inside Qt's answer to a request; reports it afterwards.
    void noteRequest(const OwnedMimeData* data, const QString& type) const;
    const QMimeData* current() const;

    qint64 m_changeCount = 0;
    mutable qint64 m_deliveryCount = 0;
    mutable int m_ownReads = 0;
    QPointer<OwnedMimeData> m_owned;
};

} // namespace penwick
