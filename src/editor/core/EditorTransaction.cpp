#include "editor/core/EditorTransaction.h"

#include "foundation/Clock.h"

namespace penwick {

EditorTransaction::EditorTransaction(const Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock) {}

void EditorTransaction::attach(TextStorage* storage) {
    disconnect(m_connection);
    m_storage = storage;
    if (storage)
        m_connection =
            connect(storage, &TextStorage::edited, this, &EditorTransaction::didProcessEditing);
}

void EditorTransaction::didProcessEditing(TextStorage::EditMask mask, TextRange editedRange,
                                          qsizetype changeInLength) {
    if (!mask.testFlag(TextStorage::EditedCharacters) || !m_isRecording)
        return;
    ChangeSet change;
    change.id = QUuid::createUuid();
    change.timestamp = m_clock.currentDateTime();
    change.location = editedRange.location;
    if (changeInLength > 0) {
        change.type = ChangeSet::ChangeType::Insert;
        change.length = editedRange.length;
        change.text = m_storage ? m_storage->string().mid(editedRange.location, editedRange.length)
                                : QString();
    } else if (changeInLength < 0) {
        change.type = ChangeSet::ChangeType::Delete;
        change.length = -changeInLength;
    } else {
        change.type = ChangeSet::ChangeType::Format;
        change.length = editedRange.length;
    }
    m_changeSets.append(change);
}

} // namespace penwick
