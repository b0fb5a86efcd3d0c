#include "webeditor/view/WebEditorToolbar.h"

#include "kit/DesignTokens.h"
#include "kit/KitIcons.h"
#include "webeditor/core/WebEditorState.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace penwick {

namespace {

const QColor Lit(0x00, 0x7A, 0xFF);
const QColor LitFill(0xDD, 0xEE, 0xFF);
const QColor HoverIcon(0x1C, 0x1C, 0x1E);
const QColor HoverFill(0xF0, 0xF0, 0xF2);
const QColor Idle(0x5C, 0x5C, 0x63);
const QColor BarFill(0xFA, 0xFA, 0xFA);
const QColor Separator(0xE5, 0xE5, 0xEA);

QWidget* separator(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedSize(1, 18);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Separator);
    line->setPalette(palette);
    return line;
}

} // namespace

ToolbarIconButton::ToolbarIconButton(const QString& asset, const QString& label, QWidget* parent)
    : PWControl(parent), m_asset(asset), m_label(label) {
    setFixedSize(32, 28);
    setIdentifier(identifierFor(label));
    setAccessibleName(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
}

QString ToolbarIconButton::identifierFor(const QString& label) {
    return QStringLiteral("editor_toolbar_") + label.toLower().replace(QLatin1Char(' '), '_');
}

QString ToolbarIconButton::iconResource(const QString& asset) {
    QString name = asset;
    name.remove(QStringLiteral("Icons/"));
    return QStringLiteral(":/webeditor/icons/") + name + QStringLiteral(".svg");
}

void ToolbarIconButton::setHighlighted(bool highlighted) {
    if (m_highlighted == highlighted) {
        return;
    }
    m_highlighted = highlighted;
    setSelected(highlighted);
    update();
}

void ToolbarIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    const bool hovered = hasState(State::Hovered);
    QColor icon = Idle;
    if (m_highlighted) {
        painter.fillPath(shape, LitFill);
        painter.setPen(QPen(Tokens::withOpacity(Lit, 0.25), 1));
        painter.drawPath(shape);
        icon = Lit;
    } else if (hovered) {
        painter.fillPath(shape, HoverFill);
        icon = HoverIcon;
    }
    painter.setOpacity(contentOpacity());
    const QRectF iconFrame(frame.center() - QPointF(8, 8), QSizeF(16, 16));
    KitIcons::paint(painter, iconFrame, iconResource(m_asset), icon);
    painter.setOpacity(1);
    paintFocusRing(painter);
}

const QList<WebEditorToolbar::Entry>& WebEditorToolbar::entries() {
    static const QList<Entry> list{
        {"Icons/bold", "Bold", "toggleBold", "isBold"},
        {"Icons/italic", "Italic", "toggleItalic", "isItalic"},
        {"Icons/underline", "Underline", "toggleUnderline", "isUnderline"},
        {"Icons/strikethrough", "Strikethrough", "toggleStrikethrough", "isStrikethrough"},
        {"Icons/highlighter", "Highlight", "toggleHighlight", "isHighlight"},
        {"", "", "", nullptr},
        {"Icons/list", "Bullet list", "toggleBulletList", "isBulletList"},
        {"Icons/list-ordered", "Numbered list", "toggleOrderedList", "isOrderedList"},
        {"Icons/text-quote", "Block quote", "toggleBlockQuote", "isBlockQuote"},
        {"Icons/minus", "Horizontal rule", "insertHorizontalRule", nullptr},
        {"", "", "", nullptr},
        {"Icons/align-left", "Align left", "setAlignLeft", "isAlignLeft"},
        {"Icons/align-center", "Align center", "setAlignCenter", "isAlignCenter"},
        {"Icons/align-right", "Align right", "setAlignRight", "isAlignRight"},
        {"", "", "", nullptr},
        {"Icons/link", "Insert link", "toggleLink", "isLink"},
        {"Icons/code-2", "Code block", "toggleCodeBlock", "isCodeBlock"},
        {"Icons/image", "Insert image", "", nullptr},
    };
    return list;
}

const QList<std::pair<QString, QString>>& WebEditorToolbar::headingItems() {
    static const QList<std::pair<QString, QString>> items{
        {QStringLiteral("Heading 1"), QStringLiteral("toggleHeading1")},
        {QStringLiteral("Heading 2"), QStringLiteral("toggleHeading2")},
        {QStringLiteral("Heading 3"), QStringLiteral("toggleHeading3")},
    };
    return items;
}

WebEditorToolbar::WebEditorToolbar(WebEditorState& state, Callbacks callbacks,
                                   bool showHistoryPanel, QWidget* parent)
    : QWidget(parent), m_state(&state), m_callbacks(std::move(callbacks)),
      m_showHistoryPanel(showHistoryPanel) {
    setObjectName(QStringLiteral("editor_toolbar"));
    setFixedHeight(40);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(2);

    auto* undo =
        new ToolbarIconButton(QStringLiteral("Icons/undo-2"), QStringLiteral("Undo"), this);
    connect(undo, &PWControl::activated, this, [this] {
        if (m_callbacks.onUndo) {
            m_callbacks.onUndo();
        }
    });
    auto* redo =
        new ToolbarIconButton(QStringLiteral("Icons/redo-2"), QStringLiteral("Redo"), this);
    connect(redo, &PWControl::activated, this, [this] {
        if (m_callbacks.onRedo) {
            m_callbacks.onRedo();
        }
    });
    row->addWidget(undo);
    row->addWidget(redo);
    row->addWidget(separator(this));

    m_heading =
        new ToolbarIconButton(QStringLiteral("Icons/type"), QStringLiteral("Heading"), this);
    m_heading->setAccessibleDescription(QStringLiteral("Choose heading level"));
    m_headingMenu = new QMenu(this);
    m_headingMenu->setObjectName(QStringLiteral("editor_toolbar_heading_menu"));
    for (const auto& [title, command] : headingItems()) {
        QAction* action = m_headingMenu->addAction(title);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, command] {
            if (m_callbacks.onCommand) {
                m_callbacks.onCommand(command);
            }
        });
    }
    connect(m_heading, &PWControl::activated, this, [this] {
        m_headingMenu->popup(m_heading->mapToGlobal(QPoint(0, m_heading->height())));
    });
    row->addWidget(m_heading);
    row->addWidget(separator(this));

    for (const Entry& entry : entries()) {
        if (entry.label.isEmpty()) {
            row->addWidget(separator(this));
            continue;
        }
        auto* button = new ToolbarIconButton(entry.asset, entry.label, this);
        connect(button, &PWControl::activated, this, [this, entry] { run(entry); });
        row->addWidget(button);
        m_buttons.append({button, entry.flag});
    }
    row->addStretch(1);

    // Every flag change relights the bar; equal writes notify nobody, so this stays cheap.
    for (const QString& name : WebEditorState::flagNames()) {
        const QByteArray signal = "2" + name.toUtf8() + "Changed()";
        connect(&state, signal.constData(), this, SLOT(refresh()));
    }
    refresh();
}

void WebEditorToolbar::run(const Entry& entry) {
    if (entry.command.isEmpty()) {
        if (m_callbacks.onPickImage) {
            m_callbacks.onPickImage();
        }
    } else if (m_callbacks.onCommand) {
        m_callbacks.onCommand(entry.command);
    }
}

ToolbarIconButton* WebEditorToolbar::button(const QString& identifier) const {
    for (auto* child : findChildren<ToolbarIconButton*>()) {
        if (child->identifier() == identifier) {
            return child;
        }
    }
    return nullptr;
}

void WebEditorToolbar::refresh() {
    if (!m_state) {
        return;
    }
    for (const auto& [button, flag] : m_buttons) {
        button->setHighlighted(flag && m_state->property(flag).toBool());
    }
    const bool headings[3] = {m_state->isHeading1(), m_state->isHeading2(), m_state->isHeading3()};
    m_heading->setHighlighted(headings[0] || headings[1] || headings[2]);
    const auto actions = m_headingMenu->actions();
    for (int i = 0; i < actions.size() && i < 3; ++i) {
        actions[i]->setChecked(headings[i]);
    }
}

void WebEditorToolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), BarFill);
}

} // namespace penwick
