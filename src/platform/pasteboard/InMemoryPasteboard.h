#pragma once

#include "platform/pasteboard/Pasteboard.h"

namespace penwick {

// A pasteboard in memory: for tests, which also play the other programs (putting their content
// on it, fetching the program's), and for sessions without a system clipboard.
class InMemoryPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    using Pasteboard::Pasteboard;

    qint64 changeCount() const override { return m_changeCount; }
    PasteboardItem contents() const override { return m_item; }
    QStringList types() const override { return m_item.types(); }
    std::optional<QByteArray> data(const QString& type) const override { return m_item.data(type); }
    void write(const PasteboardItem& item) override {
        m_item = item;
        m_owned = true;
        ++m_writeCount;
        changeTo();
    }
    void clear() override {
        m_item = {};
        m_owned = false;
        changeTo();
    }
    bool ownsContents() const override { return m_owned; }
    qint64 deliveryCount() const override { return m_deliveryCount; }

    // Another program puts `item` on the pasteboard.
    void putFromElsewhere(const PasteboardItem& item) {
        m_item = item;
        m_owned = false;
        changeTo();
    }
    // Another program fetches flavour `type` of the program's content; false when the program
    // does not own the content (nothing is delivered then).
    bool fetch(const QString& type) {
        if (!m_owned)
            return false;
        ++m_deliveryCount;
        emit delivered(type);
        return true;
    }
    // How many times write() was called.
    int writeCount() const { return m_writeCount; }

private:
    void changeTo() {
        ++m_changeCount;
        emit changed();
    }

    PasteboardItem m_item;
    bool m_owned = false;
    qint64 m_changeCount = 0;
    qint64 m_deliveryCount = 0;
    int m_writeCount = 0;
};

} // namespace penwick
