#include "webeditor/view/EditorFooterBar.h"

#include "kit/KitIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace penwick {

namespace {
const QColor Grey(0xAE, 0xAE, 0xB2);
const QColor Red(0xFF, 0x3B, 0x30);
const QColor Blue(0x00, 0x7A, 0xFF);
const QColor Green(0x34, 0xC7, 0x59);

QLabel* footerText(QWidget* parent) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    return label;
}

void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}
} // namespace

// A small line icon of the footer, drawn in one colour.
class FooterGlyph final : public QWidget {
public:
    FooterGlyph(const QString& icon, const QColor& color, QWidget* parent)
        : QWidget(parent), m_icon(icon), m_color(color) {
        setFixedSize(12, 12);
    }
    void set(const QString& icon, const QColor& color) {
        m_icon = icon;
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        KitIcons::paint(painter, QRectF(rect()),
                        QStringLiteral(":/webeditor/icons/") + m_icon + QStringLiteral(".svg"),
                        m_color);
    }

private:
    QString m_icon;
    QColor m_color;
};

EditorFooterBar::EditorFooterBar(EditorState& editorState, QWidget* parent)
    : QWidget(parent), m_state(&editorState) {
    setObjectName(QStringLiteral("editor_footer"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 10, 20, 10);
    row->setSpacing(12);
    const auto group = [this](const QString& icon, const QColor& color, FooterGlyph** glyph,
                              QLabel** text) {
        auto* widget = new QWidget(this);
        auto* layout = new QHBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        auto* g = new FooterGlyph(icon, color, widget);
        auto* t = footerText(widget);
        setTextColor(t, Grey);
        layout->addWidget(g);
        layout->addWidget(t);
        if (glyph) {
            *glyph = g;
        }
        *text = t;
        return widget;
    };
    row->addWidget(group(QStringLiteral("file-text"), Grey, nullptr, &m_words));
    row->addWidget(group(QStringLiteral("type"), Grey, nullptr, &m_chars));
    m_limitGroup = group(QStringLiteral("ruler"), Grey, &m_limitGlyph, &m_limit);
    row->addWidget(m_limitGroup);
    row->addStretch(1);
    m_statusGroup = group(QStringLiteral("circle"), Grey, &m_statusGlyph, &m_status);
    row->addWidget(m_statusGroup);

    connect(&editorState, &EditorState::wordCountChanged, this, &EditorFooterBar::refresh);
    connect(&editorState, &EditorState::charCountChanged, this, &EditorFooterBar::refresh);
    connect(&editorState, &EditorState::saveStatusChanged, this, &EditorFooterBar::refresh);
    refresh();
}

void EditorFooterBar::setCharLimit(qint64 count, qint64 maximum, bool atLimit) {
    m_limitCount = count;
    m_limitMax = maximum;
    m_atLimit = atLimit;
    refresh();
}

void EditorFooterBar::setLibraryNotKept(bool notKept) {
    m_libraryNotKept = notKept;
    refresh();
}

QString EditorFooterBar::statusTextFor(const EditorSaveStatus& status, bool libraryNotKept) {
    switch (status.kind) {
    case EditorSaveStatus::Kind::idle:
        return {};
    case EditorSaveStatus::Kind::unsaved:
        return QStringLiteral("Unsaved changes");
    case EditorSaveStatus::Kind::saving:
        return QStringLiteral("Saving...");
    case EditorSaveStatus::Kind::saved:
        return libraryNotKept ? QStringLiteral("Kept until Penwick quits")
                              : QStringLiteral("Saved just now");
    case EditorSaveStatus::Kind::error:
        return QStringLiteral("Error: ") + status.message;
    }
    return {};
}

QString EditorFooterBar::wordText() const {
    return m_words->text();
}
QString EditorFooterBar::charText() const {
    return m_chars->text();
}
QString EditorFooterBar::limitText() const {
    return m_limitGroup->isHidden() ? QString() : m_limit->text();
}
QString EditorFooterBar::statusText() const {
    return m_statusGroup->isHidden() ? QString() : m_status->text();
}

void EditorFooterBar::refresh() {
    if (!m_state) {
        return;
    }
    m_words->setText(QStringLiteral("%1 words").arg(m_state->wordCount()));
    m_chars->setText(QStringLiteral("%1 chars").arg(m_state->charCount()));

    m_limitGroup->setHidden(m_limitMax < 1);
    m_limit->setText(QStringLiteral("%1/%2").arg(m_limitCount).arg(m_limitMax));
    const QColor limitColor = m_atLimit ? Red : Grey;
    setTextColor(m_limit, limitColor);
    QFont font = m_limit->font();
    font.setWeight(m_atLimit ? QFont::DemiBold : QFont::Normal);
    m_limit->setFont(font);
    m_limitGlyph->set(QStringLiteral("ruler"), limitColor);

    const EditorSaveStatus status = m_state->saveStatus();
    m_statusGroup->setHidden(status.kind == EditorSaveStatus::Kind::idle);
    m_status->setText(statusTextFor(status, m_libraryNotKept));
    switch (status.kind) {
    case EditorSaveStatus::Kind::unsaved:
        m_statusGlyph->set(QStringLiteral("circle"), Grey);
        break;
    case EditorSaveStatus::Kind::saving:
        m_statusGlyph->set(QStringLiteral("refresh-cw"), Blue);
        break;
    case EditorSaveStatus::Kind::saved:
        m_statusGlyph->set(QStringLiteral("circle-check"), Green);
        break;
    case EditorSaveStatus::Kind::error:
        m_statusGlyph->set(QStringLiteral("triangle-alert"), Red);
        break;
    case EditorSaveStatus::Kind::idle:
        break;
    }
}

} // namespace penwick
