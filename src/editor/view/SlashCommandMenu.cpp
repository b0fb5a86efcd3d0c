#include "editor/view/SlashCommandMenu.h"

#include "editor/features/SlashCommandMenuModel.h"
#include "palette/ThemeColors.h"

#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace penwick {

namespace {

QColor hex(const char* text) {
    return colorFromHex(QString::fromLatin1(text));
}

// The editor screen's sizes are pixel sizes, as the design kit's are.
QFont sized(const QWidget& widget, int size, QFont::Weight weight = QFont::Normal) {
    QFont font = widget.font();
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

// "Commands" with the query at the right, on a light band.
class Header final : public QWidget {
public:
    Header(SlashCommandMenuModel& model, QWidget* parent) : QWidget(parent), m_model(&model) {
        setFixedHeight(32);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), hex("FAFAFA"));
        const QRect inner = rect().adjusted(12, 8, -12, -8);
        painter.setPen(hex("6E6E73"));
        painter.setFont(sized(*this, 10));
        // The menu's own key, where a Mac shows its Command sign, which means nothing here.
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("/"));
        painter.setFont(sized(*this, 11, QFont::DemiBold));
        painter.drawText(inner.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Commands"));
        if (m_model) {
            painter.setFont(sized(*this, 10));
            painter.setPen(hex("AEAEB2"));
            painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, m_model->headerQuery());
        }
        painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), hex("E5E5EA"));
    }

private:
    QPointer<SlashCommandMenuModel> m_model;
};

// The rows, painted; a click chooses the row under it.
class Rows final : public QWidget {
public:
    Rows(SlashCommandMenuModel& model, QWidget* parent) : QWidget(parent), m_model(&model) {}

    QSize sizeHint() const override {
        return {SlashCommandMenu::MenuWidth,
                int(m_model ? m_model->items().size() : 0) * SlashCommandMenu::RowHeight};
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!m_model)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto& items = m_model->items();
        const int first = std::max(0, event->rect().top() / SlashCommandMenu::RowHeight);
        for (int i = first; i < items.size(); ++i) {
            const QRect row(0, i * SlashCommandMenu::RowHeight, width(),
                            SlashCommandMenu::RowHeight);
            if (row.top() > event->rect().bottom())
                break;
            const SlashCommandItem& item = items.at(i);
            if (i == m_model->selectedIndex())
                painter.fillRect(row, hex("F5F5F7"));
            const QRect inner = row.adjusted(10, 6, -10, -6);
            const QRectF icon(inner.left(), inner.center().y() - 13.5, 28, 28);
            painter.setPen(Qt::NoPen);
            painter.setBrush(hex("EBF3FF"));
            painter.drawRoundedRect(icon, 6, 6);
            painter.setPen(hex("007AFF"));
            painter.setFont(sized(*this, 10, QFont::DemiBold));
            painter.drawText(icon, Qt::AlignCenter, SlashCommandMenu::glyphFor(item.icon));

            const QFont categoryFont = sized(*this, 9, QFont::Medium);
            const int categoryWidth = QFontMetrics(categoryFont).horizontalAdvance(item.category);
            painter.setFont(categoryFont);
            painter.setPen(hex("AEAEB2"));
            painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, item.category);

            // Label over description, the pair centred on the row.
            const QFont labelFont = sized(*this, 12, QFont::Medium);
            const QFont descriptionFont = sized(*this, 10);
            const QFontMetrics labelMetrics(labelFont);
            const QFontMetrics descriptionMetrics(descriptionFont);
            const int pairHeight = labelMetrics.height() + 1 + descriptionMetrics.height();
            const int left = inner.left() + 38;
            const int textWidth = inner.width() - 38 - categoryWidth - 10;
            int top = inner.center().y() - pairHeight / 2;
            painter.setFont(labelFont);
            painter.setPen(hex("1D1D1F"));
            painter.drawText(QRect(left, top, textWidth, labelMetrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             labelMetrics.elidedText(item.label, Qt::ElideRight, textWidth));
            top += labelMetrics.height() + 1;
            painter.setFont(descriptionFont);
            painter.setPen(hex("86868B"));
            painter.drawText(
                QRect(left, top, textWidth, descriptionMetrics.height()),
                Qt::AlignLeft | Qt::AlignVCenter,
                descriptionMetrics.elidedText(item.description, Qt::ElideRight, textWidth));
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!m_model || event->button() != Qt::LeftButton || !rect().contains(event->pos()))
            return;
        m_model->choose(event->pos().y() / SlashCommandMenu::RowHeight);
    }

private:
    QPointer<SlashCommandMenuModel> m_model;
};

} // namespace

SlashCommandMenu::SlashCommandMenu(SlashCommandMenuModel& model, QWidget* parent)
    : QWidget(parent), m_model(&model) {
    setFixedWidth(MenuWidth);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    m_header = new Header(model, this);
    layout->addWidget(m_header);

    m_empty = new QLabel(QStringLiteral("No matching commands"), this);
    m_empty->setContentsMargins(16, 16, 16, 16);
    m_empty->setFont(sized(*this, 12));
    QPalette muted = m_empty->palette();
    muted.setColor(QPalette::WindowText, hex("86868B"));
    m_empty->setPalette(muted);
    layout->addWidget(m_empty);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_rows = new Rows(model, m_scroll);
    m_scroll->setWidget(m_rows);
    QPalette white = m_scroll->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_scroll->setPalette(white);
    m_rows->setAutoFillBackground(false);
    layout->addWidget(m_scroll);

    connect(&model, &SlashCommandMenuModel::itemsChanged, this, &SlashCommandMenu::refresh);
    connect(&model, &SlashCommandMenuModel::selectedIndexChanged, this,
            &SlashCommandMenu::revealSelection);
    refresh();
}

QString SlashCommandMenu::glyphFor(const QString& icon) {
    static const QHash<QString, QString> glyphs{
        {QStringLiteral("textformat.size"), QStringLiteral("H")},
        {QStringLiteral("list.bullet"), QStringLiteral("•")},
        {QStringLiteral("list.number"), QStringLiteral("1.")},
        {QStringLiteral("checklist"), QStringLiteral("✓")},
        {QStringLiteral("text.quote"), QStringLiteral("“")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("</>")},
        {QStringLiteral("minus"), QStringLiteral("—")},
        {QStringLiteral("tablecells"), QStringLiteral("▦")},
        {QStringLiteral("photo"), QStringLiteral("▣")},
        {QStringLiteral("sparkles"), QStringLiteral("✦")},
        {QStringLiteral("wand.and.stars"), QStringLiteral("✧")},
        {QStringLiteral("text.justify.leading"), QStringLiteral("≡")},
    };
    return glyphs.value(icon, QStringLiteral("•"));
}

QRect SlashCommandMenu::rowRect(int index) const {
    const QPoint origin = m_rows->mapTo(this, QPoint(0, index * RowHeight));
    return QRect(origin, QSize(m_rows->width(), RowHeight));
}

void SlashCommandMenu::refresh() {
    const bool empty = !m_model || m_model->isEmpty();
    m_empty->setVisible(empty);
    m_scroll->setVisible(!empty);
    if (!empty) {
        const int rowsHeight = int(m_model->items().size()) * RowHeight;
        m_rows->setFixedHeight(rowsHeight);
        m_scroll->setFixedHeight(std::min(MaximumListHeight, rowsHeight));
        m_scroll->verticalScrollBar()->setValue(0);
    }
    m_header->update();
    m_rows->update();
    layout()->activate();
    adjustSize();
}

void SlashCommandMenu::revealSelection() {
    if (m_model && m_model->selectedIndex() >= 0)
        m_scroll->ensureVisible(0, m_model->selectedIndex() * RowHeight + RowHeight / 2, 0,
                                RowHeight / 2);
    m_rows->update();
}

void SlashCommandMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(hex("E5E5EA"));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace penwick
