#pragma once

#include "editor/core/ReviewRecords.h"
#include "platform/text/TextStorage.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace penwick {

class Clock;

// Records the character edits of a text storage as change sets while recording is on. Edits of
// attributes alone are never recorded. Nothing in the editor attaches one; an owner that wants an
// edit log attaches it and switches recording on.
class EditorTransaction : public QObject {
    Q_OBJECT
public:
    // `clock` stamps the records.
    explicit EditorTransaction(const Clock& clock, QObject* parent = nullptr);

    // Follows `storage`'s edit reports; null detaches.
    void attach(TextStorage* storage);

    const QList<ChangeSet>& changeSets() const { return m_changeSets; }
    bool isRecording() const { return m_isRecording; }
    void setRecording(bool recording) { m_isRecording = recording; }

    // What a storage's edit report leads to; public so any edit source can feed it.
    void didProcessEditing(TextStorage::EditMask mask, TextRange editedRange,
                           qsizetype changeInLength);

private:
    const Clock& m_clock;
    QPointer<TextStorage> m_storage;
    QMetaObject::Connection m_connection;
    QList<ChangeSet> m_changeSets;
    bool m_isRecording = false;
};

} // namespace penwick
