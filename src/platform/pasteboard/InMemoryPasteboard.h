#pragma once

#include "platform/pasteboard/Pasteboard.h"

namespace penwick {

// A pasteboard in memory: for tests, which also play the other programs (putting their content
// on it, fetching the program's: the paste target with fetch(), a clipboard manager with
// fetchAsManager()), and for sessions without a system clipboard. PRIMARY is there when made
// with it.
class InMemoryPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    explicit InMemoryPasteboard(QObject* parent = nullptr, bool withPrimary = false)
        : Pasteboard(parent), m_withPrimary(withPrimary) {}

    qint64 changeCount() const override { return m_changeCount; }
    PasteboardItem contents() const override { return m_item; }
    QStringList types() const override { return m_item.types(); }
    std::optional<QByteArray> data(const QString& type) const override { return m_item.data(type); }
    void write(const PasteboardItem& item) override {
        m_item = item;
        m_owned = true;
        ++m_writeCount;
        noteX11Write(X11Selection::clipboard);
        changeTo();
    }
    void clear() override {
        m_item = {};
        m_owned = false;
        changeTo();
    }
    bool ownsContents() const override { return m_owned; }
    bool writesTaken() const override { return !m_writesHeld; }
    // Plays a Wayland compositor that has yet to handle the writes (true) or has (false).
    void holdWrites(bool held) { m_writesHeld = held; }
    qint64 deliveryCount() const override { return m_deliveryCount; }
    void setPasteTarget(std::optional<PasteTarget> target) override { m_target = target; }
    qint64 targetDeliveryCount() const override { return m_targetDeliveryCount; }
    const std::optional<PasteTarget>& pasteTarget() const { return m_target; }

    bool hasPrimary() const override { return m_withPrimary; }
    PasteboardItem primaryContents() const override { return m_primary; }
    void writePrimary(const PasteboardItem& item) override {
        if (!m_withPrimary)
            return;
        m_primary = item;
        m_primaryOwned = true;
        noteX11Write(X11Selection::primary);
    }
    void releasePrimary() override {
        if (!m_primaryOwned)
            return;
        m_primary = {};
        m_primaryOwned = false;
    }
    bool ownsPrimary() const override { return m_primaryOwned; }
    bool primaryIsHeldBy(const PasteTarget& target) const override {
        return !m_primaryOwned && m_primaryHolder && *m_primaryHolder == target;
    }

    // Another program (`holder`, where it matters) puts `item` on the pasteboard.
    void putFromElsewhere(const PasteboardItem& item,
                          std::optional<PasteTarget> holder = std::nullopt) {
        m_item = item;
        m_owned = false;
        m_clipboardHolder = holder;
        changeTo();
    }
    bool clipboardIsHeldBy(const PasteTarget& target) const override {
        return !m_owned && m_clipboardHolder && *m_clipboardHolder == target;
    }
    // `holder` selects `item` in its window: PRIMARY is its.
    void selectElsewhere(const PasteboardItem& item, std::optional<PasteTarget> holder) {
        m_primary = item;
        m_primaryOwned = false;
        m_primaryHolder = holder;
    }
    // The paste target fetches flavour `type` of the program's own content (from PRIMARY when
    // `primary`); false when the program does not own it (nothing is delivered then).
    bool fetch(const QString& type, bool primary = false) {
        if (!(primary ? m_primaryOwned : m_owned))
            return false;
        ++m_deliveryCount;
        emit delivered(type);
        ++m_targetDeliveryCount;
        emit targetDelivered(type);
        return true;
    }
    // A clipboard manager fetches it: a delivery, but not the target's.
    bool fetchAsManager(const QString& type) {
        if (!m_owned)
            return false;
        ++m_deliveryCount;
        emit delivered(type);
        return true;
    }
    // Its writes reach X11 programs through a bridge (XWayland's), which takes a selection when
    // told with bridgeTakes().
    void bridgeToX11() { setBridgedToX11(true); }
    void bridgeTakes(X11Selection selection) { noteX11Owner(selection); }
    // How many times write() was called.
    int writeCount() const { return m_writeCount; }

private:
    void changeTo() {
        ++m_changeCount;
        emit changed();
    }

    PasteboardItem m_item;
    bool m_owned = false;
    bool m_withPrimary = false;
    bool m_writesHeld = false;
    PasteboardItem m_primary;
    bool m_primaryOwned = false;
    std::optional<PasteTarget> m_primaryHolder;
    std::optional<PasteTarget> m_clipboardHolder;
    std::optional<PasteTarget> m_target;
    qint64 m_targetDeliveryCount = 0;
    qint64 m_changeCount = 0;
    qint64 m_deliveryCount = 0;
    int m_writeCount = 0;
};

} // namespace penwick
