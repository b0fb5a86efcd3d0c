#include "platform/pasteboard/X11Pasteboard.h"

#include "platform/pasteboard/MimeDataItem.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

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

X11Pasteboard::X11Pasteboard(const QByteArray& display, QObject* parent)
    : Pasteboard(parent), m_owner(display) {
    connect(&m_owner, &X11SelectionOwner::transferred, this, &X11Pasteboard::onTransferred);
    // Another program's change counts once Qt has heard of it (its XFixes notice), not when
    // the owner's thread hears it lost the clipboard: until then QClipboard reads with an event
    // time older than the new owner's, which the owner refuses, and the copy reads as empty.
    // A notice while the clipboard is still the program's is the late echo of its own write,
    // already counted, or of a manager's grab it has taken back.
    connect(clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !m_owner.ownsNow(X11Selection::clipboard))
            noteChange();
    });
}

X11Pasteboard::~X11Pasteboard() = default;

void X11Pasteboard::noteChange() {
    ++m_changeCount;
    emit changed();
}

void X11Pasteboard::onTransferred(const SelectionTransfer& transfer) {
    ++m_deliveryCount;
    emit delivered(transfer.type);
    if (m_hasTarget && !transfer.fromTarget)
        return;
    ++m_targetDeliveryCount;
    emit targetDelivered(transfer.type);
}

PasteboardItem X11Pasteboard::contents() const {
    if (m_owner.owns(X11Selection::clipboard))
        return m_owner.content(X11Selection::clipboard);
    return foreignContents(QClipboard::Clipboard, MaxContentsBytes);
}

QStringList X11Pasteboard::types() const {
    if (m_owner.owns(X11Selection::clipboard))
        return m_owner.content(X11Selection::clipboard).types();
    const QMimeData* data = clipboard()->mimeData(QClipboard::Clipboard);
    return data ? contentTypesOf(*data) : QStringList();
}

std::optional<QByteArray> X11Pasteboard::data(const QString& type) const {
    if (m_owner.owns(X11Selection::clipboard))
        return m_owner.content(X11Selection::clipboard).data(type);
    const QMimeData* data = clipboard()->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasFormat(type))
        return std::nullopt;
    return data->data(type);
}

void X11Pasteboard::write(const PasteboardItem& item) {
    m_owner.own(X11Selection::clipboard, item);
    noteChange();
}

void X11Pasteboard::clear() {
    m_owner.clear(X11Selection::clipboard);
    noteChange();
}

bool X11Pasteboard::ownsContents() const {
    return m_owner.owns(X11Selection::clipboard);
}

void X11Pasteboard::setPasteTarget(std::optional<PasteTarget> target) {
    m_hasTarget = target && (target->windowId || target->processId);
    m_owner.setTarget(target);
}

PasteboardItem X11Pasteboard::primaryContents() const {
    if (m_owner.owns(X11Selection::primary))
        return m_owner.content(X11Selection::primary);
    return foreignContents(QClipboard::Selection, MaxContentsBytes);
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

} // namespace penwick
