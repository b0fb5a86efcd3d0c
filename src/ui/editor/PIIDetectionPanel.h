#pragma once

#include "editor/features/PIIEntity.h"

#include <QFrame>
#include <QList>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace penwick {

class EditorContext;

// A one-line strip over an editor that says how many personal-data spans were found, shows the
// first six as chips and offers "Replace All". It shows the list its owner hands in and changes no
// text itself: the button runs the owner's action. With no spans it is hidden and takes no space.
class PIIDetectionPanel final : public QFrame {
    Q_OBJECT
public:
    static constexpr int maxChips = 6;

    explicit PIIDetectionPanel(std::function<void()> onReplaceAll, QWidget* parent = nullptr);

    void setEntities(const QList<PIIEntity>& entities);
    const QList<PIIEntity>& entities() const { return m_entities; }

    // "1 PII item detected", "2 PII items detected".
    static QString summaryText(qsizetype count);
    // A span's chip: the text as is, or its first 17 characters and "..." from 21 characters on.
    static QString chipText(const QString& text);
    // The chips shown for `entities`: one per span up to six, then "+N more".
    static QStringList chipTexts(const QList<PIIEntity>& entities);

    // The owner's usual action: every span that still holds its text is replaced, in one undo
    // step, by a placeholder naming its kind ("[email]", "[phoneNumber]", …). Spans whose text
    // changed since the scan are left alone. Returns how many were replaced.
    static int replaceAll(EditorContext& context, const QList<PIIEntity>& entities);
    static QString placeholder(PIICategory category);

private:
    std::function<void()> m_onReplaceAll;
    QList<PIIEntity> m_entities;
    QLabel* m_summary = nullptr;
    QHBoxLayout* m_chips = nullptr;
    QPushButton* m_replaceAll = nullptr;
};

} // namespace penwick
