#include "ui/editor/PIIDetectionPanel.h"

#include "editor/core/EditorContext.h"
#include "editor/features/PIICategory.h"
#include "platform/text/TextStorage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>

namespace penwick {

namespace {

// A shield with a check mark, drawn as a line in the strip's icon colour: no font of the
// desktop is relied on to hold such a glyph.
class ShieldMark final : public QWidget {
public:
    explicit ShieldMark(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("editor_piiShield"));
        setFixedSize(14, 14);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(width() / 24.0, height() / 24.0);
        QPen pen(QColor(0xB8, 0x86, 0x0B), 2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        QPainterPath shield;
        shield.moveTo(12, 2);
        shield.lineTo(20, 5);
        shield.lineTo(20, 12);
        shield.cubicTo(20, 17, 16.5, 20.5, 12, 22);
        shield.cubicTo(7.5, 20.5, 4, 17, 4, 12);
        shield.lineTo(4, 5);
        shield.closeSubpath();
        painter.drawPath(shield);
        painter.drawPolyline(QPolygonF{QPointF(9, 12), QPointF(11, 14), QPointF(15, 10)});
    }
};

} // namespace

PIIDetectionPanel::PIIDetectionPanel(std::function<void()> onReplaceAll, QWidget* parent)
    : QFrame(parent), m_onReplaceAll(std::move(onReplaceAll)) {
    setObjectName(QStringLiteral("editor_piiPanel"));
    setStyleSheet(QStringLiteral(
        "#editor_piiPanel { background: #FFFBF0; border: 1px solid #F0DCA0; border-radius: 8px; }"
        "QLabel#editor_piiSummary { color: #7A6520; font-size: 11px; font-weight: 600; }"
        "QLabel#editor_piiChip { color: #856404; background: #FFF3CD; font-size: 10px;"
        " font-weight: 500; padding: 2px 6px; border-radius: 3px; }"
        "QPushButton#editor_button_replaceAllPII { color: #7A6520; background: #F0DCA0;"
        " font-size: 10px; font-weight: 600; padding: 4px 10px; border: none;"
        " border-radius: 4px; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    row->addWidget(new ShieldMark(this));
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("editor_piiSummary"));
    row->addWidget(m_summary);
    m_chips = new QHBoxLayout;
    m_chips->setSpacing(6);
    row->addLayout(m_chips);
    row->addStretch(1);
    m_replaceAll = new QPushButton(QStringLiteral("Replace All"), this);
    m_replaceAll->setObjectName(QStringLiteral("editor_button_replaceAllPII"));
    m_replaceAll->setAccessibleName(QStringLiteral("Replace all PII"));
    m_replaceAll->setAccessibleDescription(
        QStringLiteral("Replaces all detected personal information with placeholders"));
    m_replaceAll->setFlat(true);
    m_replaceAll->setCursor(Qt::PointingHandCursor);
    connect(m_replaceAll, &QPushButton::clicked, this, [this] {
        if (m_onReplaceAll)
            m_onReplaceAll();
    });
    row->addWidget(m_replaceAll);
    setVisible(false);
}

QString PIIDetectionPanel::summaryText(qsizetype count) {
    return QStringLiteral("%1 PII item%2 detected")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString PIIDetectionPanel::chipText(const QString& text) {
    return text.size() >= 21 ? text.left(17) + QStringLiteral("...") : text;
}

QStringList PIIDetectionPanel::chipTexts(const QList<PIIEntity>& entities) {
    QStringList chips;
    for (qsizetype i = 0; i < std::min<qsizetype>(entities.size(), maxChips); ++i)
        chips.append(chipText(entities[i].text));
    if (entities.size() > maxChips)
        chips.append(QStringLiteral("+%1 more").arg(entities.size() - maxChips));
    return chips;
}

void PIIDetectionPanel::setEntities(const QList<PIIEntity>& entities) {
    m_entities = entities;
    while (QLayoutItem* item = m_chips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (entities.isEmpty()) {
        setVisible(false);
        return;
    }
    m_summary->setText(summaryText(entities.size()));
    const QStringList chips = chipTexts(entities);
    for (qsizetype i = 0; i < chips.size(); ++i) {
        auto* chip = new QLabel(chips[i], this);
        chip->setObjectName(QStringLiteral("editor_piiChip"));
        // The span's text is shown as it stands, never read as markup.
        chip->setTextFormat(Qt::PlainText);
        m_chips->addWidget(chip);
    }
    setVisible(true);
}

QString PIIDetectionPanel::placeholder(PIICategory category) {
    return QLatin1Char('[') + PIICategories::rawValue(category) + QLatin1Char(']');
}

int PIIDetectionPanel::replaceAll(EditorContext& context, const QList<PIIEntity>& entities) {
    TextStorage* storage = context.textStorage();
    if (!storage)
        return 0;
    QList<PIIEntity> sorted = entities;
    // From the end, so each replacement leaves the ranges before it where they were.
    std::sort(sorted.begin(), sorted.end(), [](const PIIEntity& a, const PIIEntity& b) {
        return a.range.location > b.range.location;
    });
    int replaced = 0;
    UndoStep step(context);
    qsizetype floor = storage->length();
    for (const PIIEntity& entity : sorted) {
        const TextRange range = entity.range;
        if (range.location < 0 || range.end() > floor ||
            storage->string().mid(range.location, range.length) != entity.text)
            continue;
        storage->replace(range, placeholder(entity.category));
        floor = range.location;
        ++replaced;
    }
    return replaced;
}

} // namespace penwick
