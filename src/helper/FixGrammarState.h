#pragma once

#include <QMetaType>
#include <QObject>
#include <QProperty>
#include <QString>

namespace penwick {

struct FixGrammarStatus {
    enum class Kind { processing, completed, failed };
    Kind kind = Kind::processing;
    // completed: the corrected plain text; failed: the sentence for the user.
    QString text;

    static FixGrammarStatus processing() { return {}; }
    static FixGrammarStatus completed(QString text) { return {Kind::completed, std::move(text)}; }
    static FixGrammarStatus failed(QString message) { return {Kind::failed, std::move(message)}; }

    friend bool operator==(const FixGrammarStatus&, const FixGrammarStatus&) = default;
};

// Where one fix-grammar request of the helper panel stands, for its screen. Main thread only; an
// equal write notifies nobody.
class FixGrammarState : public QObject {
    Q_OBJECT
    Q_PROPERTY(penwick::FixGrammarStatus status READ status WRITE setStatus NOTIFY statusChanged
                   BINDABLE bindableStatus)
public:
    explicit FixGrammarState(QObject* parent = nullptr);
    ~FixGrammarState() override;

    FixGrammarStatus status() const { return m_status; }
    void setStatus(const FixGrammarStatus& status) { m_status = status; }
    QBindable<FixGrammarStatus> bindableStatus() { return &m_status; }

    void setProcessing() { setStatus(FixGrammarStatus::processing()); }
    void setCompleted(const QString& text) { setStatus(FixGrammarStatus::completed(text)); }
    void setFailed(const QString& message) { setStatus(FixGrammarStatus::failed(message)); }

Q_SIGNALS:
    void statusChanged();

private:
    Q_OBJECT_BINDABLE_PROPERTY(FixGrammarState, FixGrammarStatus, m_status,
                               &FixGrammarState::statusChanged)
};

} // namespace penwick

Q_DECLARE_METATYPE(penwick::FixGrammarStatus)
