#include "ui/editor/FormattingToolbar.h"

#include "editor/core/EditorContext.h"
#include "editor/core/EditorTextView.h"
#include "webeditor/view/WebEditorToolbar.h"

#include <QHBoxLayout>
#include <QPainter>

namespace penwick {

namespace {

using Item = FormattingToolbarItem;

Item button(const char* asset, const char* label, const char* command, const char* key = "") {
    return {Item::Kind::button,    QString::fromLatin1(asset),   QString::fromLatin1(label),
            Item::Action::command, QString::fromLatin1(command), QString::fromLatin1(key)};
}

Item separator() {
    return {Item::Kind::separator, {}, {}, Item::Action::none, {}, {}};
}

const QColor BarFill(0xFA, 0xFA, 0xFA);
const QColor SeparatorFill(0xE5, 0xE5, 0xEA);

} // namespace

FormattingToolbarModel::FormattingToolbarModel(EditorContext* context, QObject* parent)
    : QObject(parent), m_context(context) {
    if (context) {
        connect(context, &EditorContext::toolbarStateChanged, this,
                &FormattingToolbarModel::highlightsChanged);
    }
}

const QList<FormattingToolbarItem>& FormattingToolbarModel::items() {
    static const QList<Item> list{
        {Item::Kind::button,
         QStringLiteral("Icons/undo-2"),
         QStringLiteral("Undo"),
         Item::Action::undo,
         {},
         {}},
        {Item::Kind::button,
         QStringLiteral("Icons/redo-2"),
         QStringLiteral("Redo"),
         Item::Action::redo,
         {},
         {}},
        separator(),
        button("Icons/type", "Heading", "toggleHeading", "isHeading"),
        button("Icons/bold", "Bold", "toggleBold", "isBold"),
        button("Icons/italic", "Italic", "toggleItalic", "isItalic"),
        button("Icons/underline", "Underline", "toggleUnderline", "isUnderline"),
        button("Icons/strikethrough", "Strikethrough", "toggleStrikethrough", "isStrikethrough"),
        button("Icons/highlighter", "Highlight", "toggleHighlight"),
        separator(),
        button("Icons/list", "Bullet list", "toggleBulletList", "isBulletList"),
        button("Icons/list-ordered", "Numbered list", "toggleOrderedList", "isOrderedList"),
        button("Icons/text-quote", "Block quote", "toggleBlockQuote", "isBlockQuote"),
        button("Icons/minus", "Horizontal rule", "insertHorizontalRule"),
        separator(),
        button("Icons/link", "Insert link", "insertLink"),
        button("Icons/code-2", "Code block", "toggleCodeBlock", "isCodeBlock"),
        separator(),
        button("Icons/align-left", "Align left", "setAlignLeft", "alignLeft"),
        button("Icons/align-center", "Align center", "setAlignCenter", "alignCenter"),
        button("Icons/align-right", "Align right", "setAlignRight", "alignRight"),
        {Item::Kind::spacer, {}, {}, Item::Action::none, {}, {}},
    };
    return list;
}

const FormattingToolbarItem* FormattingToolbarModel::item(const QString& label) {
    for (const Item& candidate : items()) {
        if (candidate.kind == Item::Kind::button && candidate.label == label)
            return &candidate;
    }
    return nullptr;
}

QString FormattingToolbarModel::identifierFor(const QString& label) {
    QString name = label.toLower();
    name.remove(QLatin1Char(' '));
    return QStringLiteral("editor_toolbar_") + name;
}

bool FormattingToolbarModel::isHighlighted(const FormattingToolbarItem& item) const {
    if (item.kind != Item::Kind::button || item.highlightKey.isEmpty() || !m_context)
        return false;
    return m_context->toolbarState().value(item.highlightKey, false);
}

void FormattingToolbarModel::trigger(const FormattingToolbarItem& item) {
    if (!m_context || item.kind != Item::Kind::button)
        return;
    switch (item.action) {
    case Item::Action::command:
        m_context->executeCommand(item.command);
        break;
    case Item::Action::undo:
    case Item::Action::redo:
        if (EditorTextView* view = m_context->textView()) {
            if (item.action == Item::Action::undo)
                view->undo();
            else
                view->redo();
        }
        m_context->updateToolbarState();
        break;
    case Item::Action::none:
        break;
    }
}

FormattingToolbarView::FormattingToolbarView(EditorContext& context, QWidget* parent)
    : QWidget(parent), m_model(&context) {
    setObjectName(QStringLiteral("editor_formattingToolbar"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(16, 6, 16, 6);
    m_row->setSpacing(2);
    for (const Item& item : FormattingToolbarModel::items()) {
        switch (item.kind) {
        case Item::Kind::separator: {
            auto* line = new QWidget(this);
            line->setFixedSize(1, 18);
            line->setAutoFillBackground(true);
            QPalette palette = line->palette();
            palette.setColor(QPalette::Window, SeparatorFill);
            line->setPalette(palette);
            m_row->addWidget(line, 0, Qt::AlignVCenter);
            break;
        }
        case Item::Kind::spacer:
            m_row->addStretch(1);
            break;
        case Item::Kind::button: {
            auto* control = new ToolbarIconButton(item.asset, item.label, this);
            control->setIdentifier(FormattingToolbarModel::identifierFor(item.label));
            // The row shows no tooltips; the labels are for assistive technologies.
            control->setToolTip(QString());
            const Item* entry = &item;
            connect(control, &PWControl::activated, this,
                    [this, entry] { m_model.trigger(*entry); });
            m_row->addWidget(control, 0, Qt::AlignVCenter);
            m_buttons.append({control, entry});
            break;
        }
        }
    }
    connect(&m_model, &FormattingToolbarModel::highlightsChanged, this,
            &FormattingToolbarView::refresh);
    refresh();
}

ToolbarIconButton* FormattingToolbarView::button(const QString& identifier) const {
    for (const auto& [control, item] : m_buttons) {
        if (control->identifier() == identifier)
            return control;
    }
    return nullptr;
}

void FormattingToolbarView::addTrailingWidget(QWidget* widget) {
    widget->setParent(this);
    m_row->addWidget(widget, 0, Qt::AlignVCenter);
}

void FormattingToolbarView::refresh() {
    for (const auto& [control, item] : m_buttons)
        control->setHighlighted(m_model.isHighlighted(*item));
}

void FormattingToolbarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), BarFill);
}

} // namespace penwick
