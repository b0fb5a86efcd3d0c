#include "platform/pasteboard/X11Pasteboard.h"

#include "platform/pasteboard/MimeDataItem.h"
#include "platform/pasteboard/QtPasteboard.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace penwick {

namespace {

QClipboard* clipboard() {
    return QGuiApplication::clipboard();
}

PasteboardItem foreignContents(QClipboard::Mode mode, qsizetype maxBytes) {
    const QMimeData* data = clipboard()->mimeData(mode);
    return data ? itemFromMimeData(*data, maxBytes) : PasteboardItem();
}

} // namespace

// Which window the last clipboard notice Qt heard named as the new owner: Qt tells a change
// without saying who made it, and the late notice of the program's own ownership must not count
// as another program's copy (Qt would read that copy with the notice's older time, which its
// owner refuses). Seen in Qt's own event stream, just before Qt handles the same event.
class X11Pasteboard::NoticeWatch final : public QAbstractNativeEventFilter {
public:
    NoticeWatch() {
        auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        m_connection = x11 ? x11->connection() : nullptr;
        if (!m_connection)
            return;
        // Asked now, read at the first event: no round trip while the program starts.
        m_extensionCookie = xcb_query_extension(m_connection, 6, "XFIXES");
        m_atomCookie = xcb_intern_atom(m_connection, 0, 9, "CLIPBOARD");
        m_pending = true;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~NoticeWatch() override {
        if (m_connection && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        readReplies();
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        readReplies();
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (m_firstEvent &&
            (event->response_type & 0x7f) == m_firstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            xcb_xfixes_selection_notify_event_t notice;
            std::memcpy(&notice, event, sizeof notice);
            if (notice.selection == m_clipboardAtom)
                m_lastOwner = notice.owner;
        }
        return false;
    }

    quint32 lastOwner() const { return m_lastOwner; }

private:
    void readReplies() {
        if (!m_pending)
            return;
        m_pending = false;
        if (auto* extension = xcb_query_extension_reply(m_connection, m_extensionCookie, nullptr)) {
            if (extension->present)
                m_firstEvent = extension->first_event;
            std::free(extension);
        }
        if (auto* atom = xcb_intern_atom_reply(m_connection, m_atomCookie, nullptr)) {
            m_clipboardAtom = atom->atom;
            std::free(atom);
        }
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_query_extension_cookie_t m_extensionCookie{};
    xcb_intern_atom_cookie_t m_atomCookie{};
    bool m_pending = false;
    uint8_t m_firstEvent = 0;
    xcb_atom_t m_clipboardAtom = XCB_NONE;
    quint32 m_lastOwner = XCB_NONE;
};

X11Pasteboard::X11Pasteboard(const QByteArray& display, QObject* parent)
    : Pasteboard(parent), m_owner(display), m_display(display),
      m_notices(std::make_unique<NoticeWatch>()) {
    connect(&m_owner, &X11SelectionOwner::transferred, this, &X11Pasteboard::onTransferred);
    connect(&m_owner, &X11SelectionOwner::targetsAsked, this,
            [this](X11Selection selection, quint64 generation) {
                if (selection == X11Selection::clipboard && generation == m_writeGeneration)
                    m_writeAsked = true;
            });
    // Another program's change counts once Qt has heard of it (its XFixes notice), not when
    // the owner's thread hears it lost the clipboard: until then QClipboard reads with an event
    // time older than the new owner's, which the owner refuses, and the copy reads as empty.
    // A notice while the clipboard is still the program's is the late echo of its own write,
    // already counted, or of a manager's grab it has taken back. A notice naming the program's own
    // window is that echo too, come after another program took the clipboard: that program's
    // own notice follows, and counts.
    //
    // Until the owner's connection is known the program cannot have written anything, and
    // without the owner every change counts, the program's own writes too (as QtPasteboard
    // counts them): neither waits for the owner.
    connect(clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard)
            return;
        if (!m_ownerKnown || standIn()) {
            noteChange();
            return;
        }
        if (m_notices->lastOwner() == m_owner.windowId())
            return;
        if (!m_owner.ownsNow(X11Selection::clipboard))
            noteChange();
    });
    // Known soon after the start, so that an owner that failed is told of without a caller.
    connect(&m_owner, &X11SelectionOwner::connectionKnown, this, [this] { standIn(); });
}

X11Pasteboard::~X11Pasteboard() = default;

Pasteboard* X11Pasteboard::standIn() const {
    if (std::exchange(m_ownerKnown, true) || m_owner.isConnected())
        return m_standIn.get();
    auto* self = const_cast<X11Pasteboard*>(this);
    m_standIn = std::make_unique<QtPasteboard>();
    connect(m_standIn.get(), &Pasteboard::delivered, self, &Pasteboard::delivered);
    connect(m_standIn.get(), &Pasteboard::targetDelivered, self, &Pasteboard::targetDelivered);
    emit self->ownerUnreachable();
    return m_standIn.get();
}

void X11Pasteboard::noteChange() {
    ++m_changeCount;
    emit changed();
}

void X11Pasteboard::onTransferred(const SelectionTransfer& transfer) {
    if (transfer.selection == X11Selection::clipboard && transfer.generation == m_writeGeneration)
        m_writeRead = true;
    ++m_deliveryCount;
    emit delivered(transfer.type);
    if (m_hasTarget && !transfer.fromTarget)
        return;
    ++m_targetDeliveryCount;
    emit targetDelivered(transfer.type);
}

bool X11Pasteboard::qtReadsThisServer() const {
    return QGuiApplication::platformName() == QLatin1String("xcb") &&
           (m_display.isEmpty() || m_display == qgetenv("DISPLAY"));
}

PasteboardItem X11Pasteboard::foreign(X11Selection selection) const {
    if (qtReadsThisServer())
        return foreignContents(selection == X11Selection::clipboard ? QClipboard::Clipboard
                                                                    : QClipboard::Selection,
                               MaxContentsBytes);
    if (!m_directReader)
        m_directReader = std::make_unique<X11SelectionReader>(m_display);
    return m_directReader->read(selection, {}, ForeignReadWait, MaxContentsBytes);
}

PasteboardItem X11Pasteboard::contents() const {
    if (const Pasteboard* qt = standIn())
        return qt->contents();
    if (m_owner.owns(X11Selection::clipboard))
        return m_owner.content(X11Selection::clipboard);
    return foreign(X11Selection::clipboard);
}

QStringList X11Pasteboard::types() const {
    if (const Pasteboard* qt = standIn())
        return qt->types();
    if (m_owner.owns(X11Selection::clipboard))
        return m_owner.content(X11Selection::clipboard).types();
    if (!qtReadsThisServer())
        return foreign(X11Selection::clipboard).types();
    const QMimeData* data = clipboard()->mimeData(QClipboard::Clipboard);
    return data ? contentTypesOf(*data) : QStringList();
}

std::optional<QByteArray> X11Pasteboard::data(const QString& type) const {
    if (const Pasteboard* qt = standIn())
        return qt->data(type);
    if (m_owner.owns(X11Selection::clipboard))
        return m_owner.content(X11Selection::clipboard).data(type);
    if (!qtReadsThisServer())
        return foreign(X11Selection::clipboard).data(type);
    const QMimeData* data = clipboard()->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasFormat(type))
        return std::nullopt;
    return data->data(type);
}

void X11Pasteboard::write(const PasteboardItem& item) {
    // The stand-in's write is counted as Qt announces it, as every change is.
    if (Pasteboard* qt = standIn()) {
        qt->write(item);
        return;
    }
    m_owner.own(X11Selection::clipboard, item);
    m_writeGeneration = m_owner.generation(X11Selection::clipboard);
    m_writeAsked = m_writeRead = false;
    noteChange();
}

void X11Pasteboard::bridgeToWayland(bool compositorKeepsCopy) {
    m_bridgedToWayland = true;
    m_compositorKeepsCopy = compositorKeepsCopy;
}

bool X11Pasteboard::writesTaken() const {
    if (!m_bridgedToWayland || standIn() || !m_owner.owns(X11Selection::clipboard))
        return true;
    return m_writeAsked && (!m_compositorKeepsCopy || m_writeRead);
}

void X11Pasteboard::clear() {
    if (Pasteboard* qt = standIn()) {
        qt->clear();
        return;
    }
    m_owner.clear(X11Selection::clipboard);
    noteChange();
}

bool X11Pasteboard::ownsContents() const {
    if (const Pasteboard* qt = standIn())
        return qt->ownsContents();
    return m_owner.owns(X11Selection::clipboard);
}

qint64 X11Pasteboard::deliveryCount() const {
    if (const Pasteboard* qt = standIn())
        return qt->deliveryCount();
    return m_deliveryCount;
}

qint64 X11Pasteboard::targetDeliveryCount() const {
    if (const Pasteboard* qt = standIn())
        return qt->targetDeliveryCount();
    return m_targetDeliveryCount;
}

bool X11Pasteboard::hasPrimary() const {
    return !standIn();
}

void X11Pasteboard::setPasteTarget(std::optional<PasteTarget> target) {
    if (Pasteboard* qt = standIn()) {
        qt->setPasteTarget(target);
        return;
    }
    m_hasTarget = target && (target->windowId || target->processId);
    m_owner.setTarget(target);
}

PasteboardItem X11Pasteboard::primaryContents() const {
    if (standIn())
        return {};
    if (m_owner.owns(X11Selection::primary))
        return m_owner.content(X11Selection::primary);
    return foreign(X11Selection::primary);
}

void X11Pasteboard::writePrimary(const PasteboardItem& item) {
    m_owner.own(X11Selection::primary, item);
}

void X11Pasteboard::releasePrimary() {
    m_owner.release(X11Selection::primary);
}

bool X11Pasteboard::ownsPrimary() const {
    return m_owner.owns(X11Selection::primary);
}

bool X11Pasteboard::primaryIsHeldBy(const PasteTarget& target) const {
    return m_owner.isOwnedBy(X11Selection::primary, target);
}

bool X11Pasteboard::clipboardIsHeldBy(const PasteTarget& target) const {
    return m_owner.isOwnedBy(X11Selection::clipboard, target);
}

Task<PasteboardItem> X11Pasteboard::readPrimary(Scheduler& scheduler, QStringList types,
                                                Duration maxWait,
                                                std::optional<PasteTarget> heldBy) {
    if (standIn())
        co_return PasteboardItem();
    if (m_owner.owns(X11Selection::primary))
        co_return heldBy ? PasteboardItem() : m_owner.content(X11Selection::primary);
    if (!m_reads) {
        m_reads = std::make_unique<SerialWorker>(QStringLiteral("com.vantu.penwick.selection-read"),
                                                 scheduler, SerialWorker::Options{8, {}});
        m_reader = std::make_shared<X11SelectionReader>(m_display);
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(maxWait);
    // The reader goes with the work: a pasteboard gone meanwhile leaves it to finish.
    // The owner answers on a thread of its own, so asking who holds PRIMARY costs this worker the
    // round trips, not the main thread.
    Task<PasteboardItem> reading = m_reads->run([this, reader = m_reader, types, wait, heldBy] {
        if (heldBy && !m_owner.isOwnedBy(X11Selection::primary, *heldBy))
            return PasteboardItem();
        return reader->read(X11Selection::primary, types, wait, MaxContentsBytes);
    });
    co_return co_await reading;
}

} // namespace penwick
