#include "webeditor/view/EditorHeaderView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace penwick {

namespace {

// A collection's name as a button or menu shows it: Qt takes a lone "&" for a mnemonic.
QString shownAsWritten(QString name) {
    return name.replace(u'&', QStringLiteral("&&"));
}

QIcon tintedIcon(const QString& name, const QColor& color, int size) {
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        QIcon source(QStringLiteral(":/webeditor/icons/") + name + QStringLiteral(".svg"));
        source.paint(&painter, pixmap.rect());
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), color);
    }
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

QIcon colourDot(const QString& hex) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor color(QLatin1Char('#') + hex.trimmed().remove(QLatin1Char('#')));
    painter.setBrush(color.isValid() ? color : QColor(Qt::black));
    painter.drawEllipse(QRectF(4, 4, 8, 8));
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

} // namespace

std::pair<QColor, QColor> EditorHeaderView::keywordColors(EditorHeaderModel::KeywordState state) {
    using S = EditorHeaderModel::KeywordState;
    switch (state) {
    case S::empty:
        return {QColor(0xF5, 0xF5, 0xF7), QColor(0xE5, 0xE5, 0xEA)};
    case S::duplicate:
        return {QColor(0xFD, 0xED, 0xED), QColor(0xE5, 0x73, 0x73)};
    case S::invalid:
        return {QColor(0xFF, 0xF3, 0xE0), QColor(0xFF, 0xB7, 0x4D)};
    case S::valid:
        return {QColor(0xE8, 0xF5, 0xE9), QColor(0x81, 0xC7, 0x84)};
    }
    return {};
}

EditorHeaderView::EditorHeaderView(EditorHeaderModel& model, QWidget* parent)
    : QWidget(parent), m_model(&model) {
    setObjectName(QStringLiteral("editor_header"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Action row.
    auto* actions = new QWidget(this);
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(12, 10, 12, 10);
    actionRow->setSpacing(8);
    auto* close = new QToolButton(actions);
    close->setObjectName(QStringLiteral("editor_button_close"));
    close->setAccessibleName(QStringLiteral("Close editor"));
    close->setIcon(tintedIcon(QStringLiteral("x"), QColor(0x3C, 0x3C, 0x43), 12));
    close->setAutoRaise(true);
    auto* discard = new QPushButton(QStringLiteral("Discard"), actions);
    discard->setObjectName(QStringLiteral("editor_button_discard"));
    auto* save = new QPushButton(QStringLiteral("Save"), actions);
    save->setObjectName(QStringLiteral("editor_button_save"));
    save->setDefault(true);
    actionRow->addWidget(close);
    actionRow->addStretch(1);
    actionRow->addWidget(discard);
    actionRow->addWidget(save);
    connect(close, &QToolButton::clicked, &model, &EditorHeaderModel::dismissRequested);
    connect(discard, &QPushButton::clicked, &model, &EditorHeaderModel::discardRequested);
    connect(save, &QPushButton::clicked, &model, &EditorHeaderModel::saveRequested);
    // Ctrl+S saves without closing from anywhere in the editor's window, the web page included:
    // the engine claims only its editing keys before shortcuts are looked at.
    m_saveShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    m_saveShortcut->setContext(Qt::WindowShortcut);
    connect(m_saveShortcut, &QShortcut::activated, &model, &EditorHeaderModel::saveOnlyRequested);
    auto* rule = new QFrame(this);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: #F0F0F0;"));

    // Field row.
    auto* fields = new QWidget(this);
    auto* fieldRow = new QHBoxLayout(fields);
    fieldRow->setContentsMargins(16, 10, 16, 10);
    fieldRow->setSpacing(12);

    m_titleBox = new QFrame(fields);
    m_titleBox->setObjectName(QStringLiteral("editor_title_box"));
    m_titleBox->setFixedSize(320, 30);
    auto* titleRow = new QHBoxLayout(m_titleBox);
    titleRow->setContentsMargins(10, 0, 10, 0);
    m_title = new QLineEdit(m_titleBox);
    m_title->setObjectName(QStringLiteral("editor_field_title"));
    m_title->setPlaceholderText(QStringLiteral("Template name"));
    m_title->setAccessibleName(QStringLiteral("Template name"));
    m_title->setFrame(false);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setText(model.title());
    titleRow->addWidget(m_title);
    connect(m_title, &QLineEdit::textEdited, &model, &EditorHeaderModel::setTitle);
    connect(m_title, &QLineEdit::returnPressed, m_title, &QLineEdit::clearFocus);

    m_pill = new QPushButton(fields);
    m_pill->setObjectName(QStringLiteral("editor_button_collection_picker"));
    m_pill->setAccessibleDescription(
        QStringLiteral("Opens a menu to change this template's collection"));
    m_pill->setFlat(true);
    m_pill->setFixedHeight(30);
    m_menu = new QMenu(this);
    connect(m_pill, &QPushButton::clicked, this, &EditorHeaderView::showCollectionMenu);

    m_keywordBox = new QFrame(fields);
    m_keywordBox->setObjectName(QStringLiteral("editor_keyword_box"));
    m_keywordBox->setFixedWidth(105);
    auto* keywordRow = new QHBoxLayout(m_keywordBox);
    keywordRow->setContentsMargins(8, 3, 3, 3);
    keywordRow->setSpacing(4);
    m_trigger = new QLabel(m_keywordBox);
    QFont triggerFont = m_trigger->font();
    triggerFont.setPixelSize(13);
    triggerFont.setBold(true);
    m_trigger->setFont(triggerFont);
    m_trigger->setStyleSheet(QStringLiteral("color: #9CA0A8; background: transparent;"));
    m_keyword = new QLineEdit(m_keywordBox);
    m_keyword->setObjectName(QStringLiteral("editor_field_keyword"));
    m_keyword->setPlaceholderText(QStringLiteral("snippet"));
    m_keyword->setAccessibleName(QStringLiteral("Keyword"));
    m_keyword->setFrame(false);
    m_keyword->setText(model.snippetKeyword());
    m_clear = new QToolButton(m_keywordBox);
    m_clear->setObjectName(QStringLiteral("editor_button_clearKeyword"));
    m_clear->setAccessibleName(QStringLiteral("Clear keyword"));
    m_clear->setIcon(tintedIcon(QStringLiteral("x"), QColor(0xAE, 0xAE, 0xB2), 10));
    m_clear->setAutoRaise(true);
    // Not a stop of Tab, which goes from the keyword straight to the text (the keyboard empties
    // the field as well); a click still clears it.
    m_clear->setFocusPolicy(Qt::ClickFocus);
    keywordRow->addWidget(m_trigger);
    keywordRow->addWidget(m_keyword, 1);
    keywordRow->addWidget(m_clear);
    connect(m_keyword, &QLineEdit::textEdited, this, [this](const QString& typed) {
        m_model->setSnippetKeyword(typed);
        // A dropped letter leaves the kept keyword unchanged, so no change notification puts
        // the field back: it follows here, the caret where the kept letters end.
        const QString kept = m_model->snippetKeyword();
        if (m_keyword->text() != kept) {
            const int caret = int(
                EditorHeaderModel::sanitizeKeyword(typed.left(m_keyword->cursorPosition())).size());
            m_keyword->setText(kept);
            m_keyword->setCursorPosition(caret);
        }
    });
    connect(m_keyword, &QLineEdit::returnPressed, m_keyword, &QLineEdit::clearFocus);
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_model->setSnippetKeyword(QString());
        m_keyword->clearFocus();
    });

    fieldRow->addWidget(m_titleBox);
    fieldRow->addWidget(m_pill);
    fieldRow->addWidget(m_keywordBox);
    fieldRow->addStretch(1);

    column->addWidget(actions);
    column->addWidget(rule);
    column->addWidget(fields);

    connect(&model, &EditorHeaderModel::titleChanged, this, &EditorHeaderView::refresh);
    connect(&model, &EditorHeaderModel::snippetKeywordChanged, this, &EditorHeaderView::refresh);
    connect(&model, &EditorHeaderModel::isSnippetDuplicateChanged, this,
            &EditorHeaderView::refresh);
    connect(&model, &EditorHeaderModel::categoryChanged, this, &EditorHeaderView::refresh);
    connect(&model, &EditorHeaderModel::showTitleRequiredChanged, this, [this] {
        refresh();
        if (m_model->showTitleRequired()) {
            m_title->setFocus(Qt::OtherFocusReason); // a refused save puts the caret there
        }
    });
    refresh();
}

void EditorHeaderView::refresh() {
    if (!m_model) {
        return;
    }
    if (m_title->text() != m_model->title()) {
        m_title->setText(m_model->title());
    }
    if (m_keyword->text() != m_model->snippetKeyword()) {
        m_keyword->setText(m_model->snippetKeyword());
    }
    m_titleBox->setStyleSheet(
        m_model->showTitleRequired()
            ? QStringLiteral("#editor_title_box { background: white; border: 1.5px solid #FF3B30; "
                             "border-radius: 8px; }")
            : QStringLiteral("#editor_title_box { background: white; border: 1px solid #DDDDE1; "
                             "border-radius: 8px; }"));
    const auto [fill, border] = keywordColors(m_model->keywordState());
    m_keywordBox->setStyleSheet(QStringLiteral("#editor_keyword_box { background: %1; border: 1px "
                                               "solid %2; border-radius: 6px; } QLineEdit { "
                                               "background: transparent; font-size: 11px; }")
                                    .arg(fill.name(), border.name()));
    m_keywordBox->setToolTip(
        m_model->isSnippetDuplicate()
            ? QStringLiteral("This snippet keyword is already assigned to another template")
            : QString());
    m_trigger->setText(m_model->triggerCharacter());
    m_clear->setVisible(!m_model->snippetKeyword().isEmpty());
    const auto category = m_model->currentCategory();
    m_pill->setVisible(category.has_value());
    if (category) {
        m_pill->setText(shownAsWritten(category->name) + QStringLiteral("  ⌄"));
        m_pill->setIcon(colourDot(category->colorHex));
        m_pill->setAccessibleName(QStringLiteral("Collection: ") + category->name);
    }
}

void EditorHeaderView::showCollectionMenu() {
    const auto shown = m_model->currentCategory();
    m_menu->clear();
    m_menu->setTitle(QStringLiteral("Choose collection"));
    for (const HeaderCollection& collection : m_model->categories()) {
        QAction* action =
            m_menu->addAction(colourDot(collection.colorHex), shownAsWritten(collection.name));
        action->setCheckable(true);
        action->setChecked(shown && shown->id == collection.id);
        const QString id = collection.id;
        connect(action, &QAction::triggered, this, [this, id] { m_model->selectCollection(id); });
    }
    m_menu->popup(m_pill->mapToGlobal(QPoint(0, m_pill->height())));
}

} // namespace penwick
