#include "editor/view/SearchReplaceBar.h"

#include "editor/features/SearchReplaceBarModel.h"
#include "palette/ThemeColors.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace penwick {

namespace {

QColor hex(const char16_t* value) {
    return colorFromHex(value);
}

// The editor screen's sizes are pixel sizes, as the design kit's are.
QFont systemFont(int size, QFont::Weight weight = QFont::Normal) {
    QFont font = QApplication::font();
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

// A glyph drawn with lines in `rect`: the chevrons, the cross, the magnifier and the swap arrows.
void drawGlyph(QPainter& painter, const QString& glyph, const QRectF& rect, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPointF c = rect.center();
    const double s = std::min(rect.width(), rect.height()) / 2;
    if (glyph == u"up" || glyph == u"down") {
        const double d = glyph == u"up" ? -1 : 1;
        painter.drawPolyline(QList<QPointF>{{c.x() - s * 0.6, c.y() - d * s * 0.3},
                                            {c.x(), c.y() + d * s * 0.3},
                                            {c.x() + s * 0.6, c.y() - d * s * 0.3}});
    } else if (glyph == u"close") {
        painter.drawLine(QPointF(c.x() - s * 0.5, c.y() - s * 0.5),
                         QPointF(c.x() + s * 0.5, c.y() + s * 0.5));
        painter.drawLine(QPointF(c.x() + s * 0.5, c.y() - s * 0.5),
                         QPointF(c.x() - s * 0.5, c.y() + s * 0.5));
    } else if (glyph == u"search") {
        painter.drawEllipse(QPointF(c.x() - s * 0.15, c.y() - s * 0.15), s * 0.5, s * 0.5);
        painter.drawLine(QPointF(c.x() + s * 0.2, c.y() + s * 0.2),
                         QPointF(c.x() + s * 0.7, c.y() + s * 0.7));
    } else if (glyph == u"replace") {
        painter.drawLine(QPointF(c.x() - s * 0.7, c.y() - s * 0.3),
                         QPointF(c.x() + s * 0.7, c.y() - s * 0.3));
        painter.drawLine(QPointF(c.x() + s * 0.4, c.y() - s * 0.6),
                         QPointF(c.x() + s * 0.7, c.y() - s * 0.3));
        painter.drawLine(QPointF(c.x() + s * 0.7, c.y() + s * 0.3),
                         QPointF(c.x() - s * 0.7, c.y() + s * 0.3));
        painter.drawLine(QPointF(c.x() - s * 0.4, c.y() + s * 0.6),
                         QPointF(c.x() - s * 0.7, c.y() + s * 0.3));
    }
    painter.restore();
}

// The magnifier or swap glyph before a field.
class GlyphLabel final : public QWidget {
public:
    explicit GlyphLabel(QString glyph, QWidget* parent = nullptr)
        : QWidget(parent), m_glyph(std::move(glyph)) {
        setFixedSize(12, 12);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        drawGlyph(painter, m_glyph, rect(), hex(u"86868B"));
    }

private:
    QString m_glyph;
};

// A field's white rounded box with its outline.
class FieldBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(hex(u"E5E5EA"), 1));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

} // namespace

SearchReplaceBar::Button::Button(Look look, QString glyphOrTitle, QWidget* parent)
    : QAbstractButton(parent), m_look(look), m_glyph(std::move(glyphOrTitle)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    if (m_look == Look::title) {
        setText(m_glyph);
        setFont(systemFont(11, QFont::Medium));
    }
    setAccessibleName(m_look == Look::title ? m_glyph : m_glyph + QStringLiteral(" button"));
}

QSize SearchReplaceBar::Button::sizeHint() const {
    if (m_look != Look::title)
        return {22, 22};
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 20, metrics.height() + 10};
}

void SearchReplaceBar::Button::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    if (m_look == Look::title) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? hex(u"D6E6FF") : hex(u"EBF3FF"));
        painter.drawRoundedRect(area, 6, 6);
        painter.setPen(hex(u"007AFF"));
        painter.drawText(rect(), Qt::AlignCenter, text());
        return;
    }
    painter.setPen(m_look == Look::glyph ? QPen(hex(u"E5E5EA"), 0.5) : QPen(Qt::NoPen));
    painter.setBrush(isDown() ? hex(u"E5E5EA") : hex(u"F5F5F7"));
    painter.drawRoundedRect(area, 4, 4);
    drawGlyph(painter, m_glyph, QRectF(rect()).adjusted(6, 6, -6, -6),
              m_look == Look::glyph ? hex(u"6E6E73") : hex(u"86868B"));
}

SearchReplaceBar::SearchReplaceBar(SearchReplaceBarModel& model, QWidget* editor, QWidget* parent)
    : QWidget(parent), m_model(model), m_editor(editor) {
    setAccessibleName(QStringLiteral("Find and replace"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);

    auto* findRow = new QHBoxLayout;
    findRow->setSpacing(8);
    m_searchField = new QLineEdit;
    m_searchField->setPlaceholderText(QStringLiteral("Find..."));
    m_searchField->setAccessibleName(QStringLiteral("Find"));
    findRow->addWidget(fieldBox(m_searchField, QStringLiteral("search")), 1);
    m_counter = new QLabel;
    m_counter->setFont(systemFont(10, QFont::Medium));
    findRow->addWidget(m_counter);
    auto* previous = new Button(Button::Look::glyph, QStringLiteral("up"));
    auto* next = new Button(Button::Look::glyph, QStringLiteral("down"));
    auto* replaceSwitch = new Button(Button::Look::glyph, QStringLiteral("replace"));
    replaceSwitch->setToolTip(QStringLiteral("Replace"));
    auto* close = new Button(Button::Look::plainGlyph, QStringLiteral("close"));
    previous->setToolTip(QStringLiteral("Previous match"));
    next->setToolTip(QStringLiteral("Next match"));
    close->setToolTip(QStringLiteral("Close"));
    for (QWidget* button : {static_cast<QWidget*>(previous), static_cast<QWidget*>(next),
                            static_cast<QWidget*>(replaceSwitch), static_cast<QWidget*>(close)})
        findRow->addWidget(button);
    column->addLayout(findRow);

    m_replaceRow = new QWidget;
    auto* replaceRow = new QHBoxLayout(m_replaceRow);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    replaceRow->setSpacing(8);
    m_replaceField = new QLineEdit;
    m_replaceField->setPlaceholderText(QStringLiteral("Replace..."));
    m_replaceField->setAccessibleName(QStringLiteral("Replace"));
    replaceRow->addWidget(fieldBox(m_replaceField, QStringLiteral("replace")), 1);
    auto* replaceOne = new Button(Button::Look::title, QStringLiteral("Replace"));
    auto* replaceAll = new Button(Button::Look::title, QStringLiteral("All"));
    replaceRow->addWidget(replaceOne);
    replaceRow->addWidget(replaceAll);
    column->addWidget(m_replaceRow);

    connect(previous, &QAbstractButton::clicked, &m_model, &SearchReplaceBarModel::findPrevious);
    connect(next, &QAbstractButton::clicked, &m_model, &SearchReplaceBarModel::findNext);
    connect(close, &QAbstractButton::clicked, &m_model, &SearchReplaceBarModel::dismiss);
    connect(replaceSwitch, &QAbstractButton::clicked, &m_model,
            &SearchReplaceBarModel::toggleReplace);
    connect(replaceOne, &QAbstractButton::clicked, &m_model,
            &SearchReplaceBarModel::replaceCurrent);
    connect(replaceAll, &QAbstractButton::clicked, &m_model, &SearchReplaceBarModel::replaceAll);
    connect(m_searchField, &QLineEdit::textEdited, &m_model,
            &SearchReplaceBarModel::setSearchQuery);
    connect(m_replaceField, &QLineEdit::textEdited, &m_model,
            &SearchReplaceBarModel::setReplaceQuery);

    const auto showTexts = [this] {
        if (m_searchField->text() != m_model.searchQuery())
            m_searchField->setText(m_model.searchQuery());
        if (m_replaceField->text() != m_model.replaceQuery())
            m_replaceField->setText(m_model.replaceQuery());
    };
    const auto showCounter = [this] {
        m_counter->setText(m_model.counterText());
        QPalette palette = m_counter->palette();
        palette.setColor(QPalette::WindowText,
                         m_model.matchCount() >= 1 ? hex(u"6E6E73") : hex(u"AEAEB2"));
        m_counter->setPalette(palette);
        m_counter->setVisible(!m_model.counterText().isEmpty());
    };
    m_notifiers.push_back(m_model.bindableSearchQuery().addNotifier(showTexts));
    m_notifiers.push_back(m_model.bindableReplaceQuery().addNotifier(showTexts));
    m_notifiers.push_back(m_model.bindableCounterText().addNotifier(showCounter));
    m_notifiers.push_back(m_model.bindableMatchCount().addNotifier(showCounter));
    m_notifiers.push_back(m_model.bindableShowReplace().addNotifier(
        [this] { m_replaceRow->setVisible(m_model.showReplace()); }));
    m_notifiers.push_back(m_model.bindableIsOpen().addNotifier([this] { showOpenState(); }));
    showTexts();
    showCounter();
    m_replaceRow->setVisible(m_model.showReplace());
    setVisible(m_model.isOpen());
}

SearchReplaceBar::~SearchReplaceBar() = default;

QWidget* SearchReplaceBar::fieldBox(QLineEdit* field, const QString& glyph) {
    auto* box = new FieldBox;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(6);
    row->addWidget(new GlyphLabel(glyph));
    field->setFrame(false);
    field->setFont(systemFont(12));
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, hex(u"1D1D1F"));
    palette.setColor(QPalette::Base, Qt::white);
    field->setPalette(palette);
    field->installEventFilter(this);
    row->addWidget(field, 1);
    return box;
}

void SearchReplaceBar::showOpenState() {
    const bool open = m_model.isOpen();
    const bool focusInside = isAncestorOf(QApplication::focusWidget());
    setVisible(open);
    if (open) {
        m_searchField->setFocus(Qt::ShortcutFocusReason);
        m_searchField->selectAll();
    } else if (focusInside && m_editor) {
        m_editor->setFocus(Qt::OtherFocusReason);
    }
}

bool SearchReplaceBar::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_searchField || watched == m_replaceField) &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers =
            key->modifiers() &
            (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // Only the editor's own search keys: everything else edits the field.
        const bool searchKey = (key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) ||
                               ((key->key() == Qt::Key_F || key->key() == Qt::Key_H) &&
                                modifiers == Qt::ControlModifier);
        if (searchKey) {
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            return m_model.dispatchKey(key->key(), modifiers);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SearchReplaceBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), hex(u"FAFAFA"));
    painter.fillRect(QRect(0, height() - 1, width(), 1), hex(u"E5E5EA"));
}

} // namespace penwick
