#include "platform/pasteboard/QtPasteboard.h"

#include "platform/pasteboard/MimeDataItem.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace penwick {

// The program's own content as Qt sees it. Qt asks retrieveData() for a flavour whenever it
// answers another program's request (and when the program reads its own clipboard, which the
// pasteboard marks as its own read).
class OwnedMimeData final : public QMimeData {
    Q_OBJECT
public:
    OwnedMimeData(PasteboardItem item, const QtPasteboard* owner)
        : m_item(std::move(item)), m_owner(owner) {}

    const PasteboardItem& item() const { return m_item; }

    QStringList formats() const override { return m_item.types(); }
    bool hasFormat(const QString& type) const override { return m_item.contains(type); }

protected:
    QVariant retrieveData(const QString& type, QMetaType metaType) const override {
        const auto bytes = m_item.data(type);
        if (!bytes)
            return {};
        if (m_owner)
            m_owner->noteRequest(this, type);
        if (metaType.id() == QMetaType::QString)
            return QString::fromUtf8(*bytes);
        return *bytes;
    }

private:
    PasteboardItem m_item;
    QPointer<const QtPasteboard> m_owner;
};

namespace {

QClipboard* clipboard() {
    return QGuiApplication::clipboard();
}

// Counts the program's own reads of its content for the scope, so they are not deliveries.
class OwnRead {
public:
    explicit OwnRead(int& counter) : m_counter(counter) { ++m_counter; }
    ~OwnRead() { --m_counter; }
    OwnRead(const OwnRead&) = delete;
    OwnRead& operator=(const OwnRead&) = delete;

private:
    int& m_counter;
};

} // namespace

QtPasteboard::QtPasteboard(QObject* parent) : Pasteboard(parent) {
    connect(clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard)
            return;
        ++m_changeCount;
        emit changed();
    });
}

QtPasteboard::~QtPasteboard() = default;

const QMimeData* QtPasteboard::current() const {
    return clipboard()->mimeData();
}

void QtPasteboard::noteRequest(const OwnedMimeData* data, const QString& type) const {
    if (m_ownReads > 0 || data != m_owned)
        return;
    ++m_deliveryCount;
    // Reported after Qt has finished its answer: a receiver may replace the content, which
    // would delete the data Qt is answering from.
    QMetaObject::invokeMethod(
        const_cast<QtPasteboard*>(this),
        [self = QPointer<const QtPasteboard>(this), type] {
            if (!self)
                return;
            // Qt does not say who asked: every fetch is the paste target's.
            auto* board = const_cast<QtPasteboard*>(self.data());
            emit board->delivered(type);
            emit board->targetDelivered(type);
        },
        Qt::QueuedConnection);
}

PasteboardItem QtPasteboard::contents() const {
    OwnRead guard(m_ownReads);
    const QMimeData* data = current();
    if (!data)
        return {};
    if (const auto* owned = qobject_cast<const OwnedMimeData*>(data))
        return owned->item();
    return itemFromMimeData(*data, MaxContentsBytes);
}

QStringList QtPasteboard::types() const {
    OwnRead guard(m_ownReads);
    const QMimeData* data = current();
    if (!data)
        return {};
    return contentTypesOf(*data);
}

std::optional<QByteArray> QtPasteboard::data(const QString& type) const {
    OwnRead guard(m_ownReads);
    const QMimeData* data = current();
    if (!data || !data->hasFormat(type))
        return std::nullopt;
    if (const auto* owned = qobject_cast<const OwnedMimeData*>(data))
        return owned->item().data(type);
    return data->data(type);
}

void QtPasteboard::write(const PasteboardItem& item) {
    auto* data = new OwnedMimeData(item, this);
    m_owned = data;
    clipboard()->setMimeData(data, QClipboard::Clipboard); // takes ownership
}

void QtPasteboard::clear() {
    m_owned = nullptr;
    clipboard()->clear(QClipboard::Clipboard);
}

bool QtPasteboard::ownsContents() const {
    return m_owned && current() == m_owned && clipboard()->ownsClipboard();
}

} // namespace penwick

#include "QtPasteboard.moc"
