#pragma once

#include "platform/text/AttributedText.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QProperty>
#include <QString>
#include <QStringList>

namespace penwick {

// One drafted reply: the language it is written in and its text, name placeholders included.
struct DraftReplyDraft {
    QString languageCode;
    // Shown with the draft ("Spanish").
    QString languageName;
    AttributedText raw;

    friend bool operator==(const DraftReplyDraft&, const DraftReplyDraft&) = default;
};

struct DraftReplyStatus {
    enum class Kind { retrieving, composing, ready, failed };
    Kind kind = Kind::retrieving;
    // failed: the sentence shown, and whether the screen offers "Try again".
    QString message;
    bool retryable = false;

    static DraftReplyStatus retrieving() { return {}; }
    static DraftReplyStatus composing() { return {Kind::composing, {}, false}; }
    static DraftReplyStatus ready() { return {Kind::ready, {}, false}; }
    static DraftReplyStatus failed(QString message, bool retryable) {
        return {Kind::failed, std::move(message), retryable};
    }

    friend bool operator==(const DraftReplyStatus&, const DraftReplyStatus&) = default;
};

// Where one Reply to This request stands, for its screen: the status, the drafts (one per
// language, the customer's first), the placeholder names found in them and the values the user
// typed for those names. Main thread only. An equal write notifies nobody, except `drafts`,
// whose every write notifies.
class DraftReplyState : public QObject {
    Q_OBJECT
    Q_PROPERTY(penwick::DraftReplyStatus status READ status WRITE setStatus NOTIFY statusChanged
                   BINDABLE bindableStatus)
    Q_PROPERTY(QStringList placeholders READ placeholders NOTIFY placeholdersChanged BINDABLE
                   bindablePlaceholders)
    Q_PROPERTY(bool secondLanguageFailed READ secondLanguageFailed NOTIFY
                   secondLanguageFailedChanged BINDABLE bindableSecondLanguageFailed)
public:
    explicit DraftReplyState(QObject* parent = nullptr);
    ~DraftReplyState() override;

    DraftReplyStatus status() const { return m_status; }
    void setStatus(const DraftReplyStatus& status) { m_status = status; }
    QBindable<DraftReplyStatus> bindableStatus() { return &m_status; }

    const QList<DraftReplyDraft>& drafts() const { return m_drafts; }
    QStringList placeholders() const { return m_placeholders; }
    QBindable<QStringList> bindablePlaceholders() { return &m_placeholders; }
    bool secondLanguageFailed() const { return m_secondLanguageFailed; }
    QBindable<bool> bindableSecondLanguageFailed() { return &m_secondLanguageFailed; }

    const QMap<QString, QString>& placeholderValues() const { return m_placeholderValues; }
    void setPlaceholderValue(const QString& name, const QString& value);

    // Back to retrieving; the drafts of an earlier run stay until the next setReady().
    void reset() { setStatus(DraftReplyStatus::retrieving()); }
    void setComposing() { setStatus(DraftReplyStatus::composing()); }
    // Stores the drafts, the names and the flag, keeps only the typed values whose name is still
    // present, then becomes ready.
    void setReady(QList<DraftReplyDraft> drafts, QStringList placeholders,
                  bool secondLanguageFailed);

Q_SIGNALS:
    void statusChanged();
    void draftsChanged();
    void placeholdersChanged();
    void secondLanguageFailedChanged();
    void placeholderValuesChanged();

private:
    Q_OBJECT_BINDABLE_PROPERTY(DraftReplyState, DraftReplyStatus, m_status,
                               &DraftReplyState::statusChanged)
    Q_OBJECT_BINDABLE_PROPERTY(DraftReplyState, QStringList, m_placeholders,
                               &DraftReplyState::placeholdersChanged)
    Q_OBJECT_BINDABLE_PROPERTY(DraftReplyState, bool, m_secondLanguageFailed,
                               &DraftReplyState::secondLanguageFailedChanged)
    QList<DraftReplyDraft> m_drafts;
    QMap<QString, QString> m_placeholderValues;
};

} // namespace penwick

Q_DECLARE_METATYPE(penwick::DraftReplyStatus)
