#include "editor/view/LinkPopoverView.h"

#include "editor/features/LinkPopoverModel.h"
#include "palette/ThemeColors.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace penwick {

namespace {

using FieldState = LinkPopoverModel::FieldState;

QColor hex(const char* text) {
    return colorFromHex(QString::fromLatin1(text));
}

// A field's frame, drawn in the colour and width of the field's state.
class FieldBox final : public QWidget {
public:
    FieldBox(std::function<FieldState()> state, QWidget* parent)
        : QWidget(parent), m_state(std::move(state)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const FieldState state = m_state ? m_state() : FieldState::normal;
        QColor colour = hex("E5E5EA");
        qreal width = 1;
        if (state == FieldState::error) {
            colour = QColor(255, 59, 48, 153);
            width = 1.5;
        } else if (state == FieldState::focused) {
            colour = hex("007AFF");
            width = 1.5;
        }
        painter.setBrush(Qt::white);
        painter.setPen(QPen(colour, width));
        painter.drawRoundedRect(
            QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 6, 6);
    }

private:
    std::function<FieldState()> m_state;
};

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(10); // the editor screen's sizes are pixel sizes, as the kit's are
    font.setWeight(QFont::Medium);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, hex("86868B"));
    label->setPalette(palette);
    return label;
}

QLineEdit* plainField(const QString& placeholder, QWidget* box) {
    auto* field = new QLineEdit(box);
    field->setFrame(false);
    field->setPlaceholderText(placeholder);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, hex("1D1D1F"));
    field->setPalette(palette);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(field);
    return field;
}

} // namespace

LinkPopoverView::LinkPopoverView(LinkPopoverModel& model, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), m_model(&model) {
    setObjectName(QStringLiteral("linkPopover"));
    setFixedWidth(PopoverWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setAutoFillBackground(true);
    QPalette headerPalette = header->palette();
    headerPalette.setColor(QPalette::Window, hex("FAFAFA"));
    header->setPalette(headerPalette);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 8, 12, 8);
    auto* title = caption(QStringLiteral("Insert Link"), header);
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, hex("6E6E73"));
    title->setPalette(titlePalette);
    headerRow->addWidget(title);
    headerRow->addStretch();
    m_close = new QToolButton(header);
    m_close->setText(QStringLiteral("×"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setAutoRaise(true);
    m_close->setFixedSize(18, 18);
    headerRow->addWidget(m_close);
    column->addWidget(header);

    auto* body = new QWidget(this);
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(12, 12, 12, 12);
    form->setSpacing(4);
    form->addWidget(caption(QStringLiteral("URL"), body));
    m_urlBox = new FieldBox(
        [this] { return m_model ? m_model->urlFieldState() : FieldState::normal; }, body);
    m_url = plainField(QStringLiteral("https://example.com"), m_urlBox);
    m_url->setAccessibleName(QStringLiteral("URL"));
    form->addWidget(m_urlBox);
    m_error = new QLabel(body);
    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, QColor(255, 59, 48));
    m_error->setPalette(errorPalette);
    m_error->setWordWrap(true);
    form->addWidget(m_error);
    form->addSpacing(6);
    form->addWidget(caption(QStringLiteral("Display Text"), body));
    m_displayBox = new FieldBox(
        [this] { return m_model ? m_model->displayFieldState() : FieldState::normal; }, body);
    m_display = plainField(QStringLiteral("Link text"), m_displayBox);
    m_display->setAccessibleName(QStringLiteral("Display Text"));
    form->addWidget(m_displayBox);
    form->addSpacing(6);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), body);
    m_insert = new QPushButton(QStringLiteral("Insert"), body);
    m_cancel->setAutoDefault(false);
    m_insert->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_insert);
    form->addLayout(buttons);
    column->addWidget(body);

    m_url->installEventFilter(this);
    m_display->installEventFilter(this);
    connect(m_url, &QLineEdit::textEdited, &model, &LinkPopoverModel::setUrlText);
    connect(m_display, &QLineEdit::textEdited, &model, &LinkPopoverModel::setDisplayText);
    connect(m_url, &QLineEdit::returnPressed, &model, &LinkPopoverModel::submit);
    connect(m_display, &QLineEdit::returnPressed, &model, &LinkPopoverModel::submit);
    connect(m_insert, &QPushButton::clicked, &model, &LinkPopoverModel::submit);
    connect(m_cancel, &QPushButton::clicked, &model, &LinkPopoverModel::dismiss);
    connect(m_close, &QToolButton::clicked, &model, &LinkPopoverModel::dismiss);
    for (auto signal : {&LinkPopoverModel::urlTextChanged, &LinkPopoverModel::displayTextChanged,
                        &LinkPopoverModel::isValidChanged, &LinkPopoverModel::showsErrorChanged,
                        &LinkPopoverModel::errorMessageChanged})
        connect(&model, signal, this, &LinkPopoverView::syncFromModel);
    connect(&model, &LinkPopoverModel::focusedFieldChanged, this, &LinkPopoverView::followFocus);
    syncFromModel();
}

void LinkPopoverView::showAt(const QRectF& anchor) {
    const QScreen* screen = QGuiApplication::screenAt(anchor.center().toPoint());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRectF area = screen ? QRectF(screen->availableGeometry()) : QRectF();
    adjustSize();
    move(LinkPopoverModel::popoverFrame(anchor, sizeHint(), area).topLeft().toPoint());
    show();
    if (m_model)
        m_model->appear();
    followFocus();
}

void LinkPopoverView::syncFromModel() {
    if (!m_model)
        return;
    if (m_url->text() != m_model->urlText())
        m_url->setText(m_model->urlText());
    if (m_display->text() != m_model->displayText())
        m_display->setText(m_model->displayText());
    m_insert->setEnabled(m_model->isValid());
    m_error->setText(m_model->showsError() ? QStringLiteral("⚠ ") + m_model->errorMessage()
                                           : QString());
    m_error->setVisible(m_model->showsError() && !m_model->errorMessage().isEmpty());
    m_urlBox->update();
    m_displayBox->update();
    if (isVisible())
        adjustSize();
}

void LinkPopoverView::followFocus() {
    if (!m_model)
        return;
    m_urlBox->update();
    m_displayBox->update();
    if (!isVisible())
        return;
    switch (m_model->focusedField()) {
    case LinkPopoverModel::Field::url:
        if (!m_url->hasFocus())
            m_url->setFocus(Qt::OtherFocusReason);
        break;
    case LinkPopoverModel::Field::display:
        if (!m_display->hasFocus())
            m_display->setFocus(Qt::OtherFocusReason);
        break;
    case LinkPopoverModel::Field::none:
        break;
    }
}

bool LinkPopoverView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && m_model) {
        m_model->setFocusedField(watched == m_url ? LinkPopoverModel::Field::url
                                                  : LinkPopoverModel::Field::display);
    }
    return QWidget::eventFilter(watched, event);
}

void LinkPopoverView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_model) {
        m_model->dismiss();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LinkPopoverView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(hex("E5E5EA"));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace penwick
