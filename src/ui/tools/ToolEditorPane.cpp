#include "ui/tools/ToolEditorPane.h"

#include "editor/core/EditorContext.h"
#include "editor/view/WickTextView.h"
#include "foundation/Scheduler.h"
#include "kit/DesignTokens.h"
#include "ui/tools/ToolWidgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace penwick {

namespace {
constexpr int kTop = 8, kLeading = 8, kBottom = 12, kTrailing = 16;
}

ToolEditorPane::ToolEditorPane(const EditorCollaborators& collaborators, Scheduler& scheduler,
                               Kind kind, QColor background, QWidget* parent)
    : QWidget(parent), m_scheduler(scheduler), m_kind(kind), m_background(background) {
    m_editor = std::make_unique<EditorViewAssembly>(collaborators,
                                                    kind == Kind::input
                                                        ? EditorViewAssembly::Preset::standard
                                                        : EditorViewAssembly::Preset::minimal,
                                                    this);
    EditorContext& context = m_editor->context();
    context.setEditable(kind == Kind::input);
    context.setTextViewBackgroundColor(background);
    context.configureTextView();
    WickTextView& view = m_editor->view();
    view.setFrameShape(QFrame::NoFrame);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, background);
    view.setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kLeading, kTop, kTrailing, kBottom);
    column->addWidget(&view);

    if (kind == Kind::input) {
        m_buttons = new QWidget(this);
        auto* row = new QHBoxLayout(m_buttons);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        m_clear = new ToolButton(QStringLiteral("Clear"),
                                 {.fill = Qt::white,
                                  .border = QColor(0x5F, 0x6A, 0x7E),
                                  .text = Tokens::textSecondary(),
                                  .icon = QStringLiteral("eraser")},
                                 m_buttons);
        m_paste = new ToolButton(QStringLiteral("Paste"),
                                 {.fill = QColor(0x5F, 0x6A, 0x7E),
                                  .text = Qt::white,
                                  .icon = QStringLiteral("doc.on.clipboard")},
                                 m_buttons);
        m_clear->setObjectName(QStringLiteral("tool_clear"));
        m_paste->setObjectName(QStringLiteral("tool_paste"));
        row->addWidget(m_clear);
        row->addWidget(m_paste);
        m_buttons->adjustSize();
        connect(m_clear, &QAbstractButton::clicked, this, &ToolEditorPane::clearRequested);
        connect(m_paste, &QAbstractButton::clicked, this, &ToolEditorPane::pasteRequested);
    }
}

ToolEditorPane::~ToolEditorPane() = default;

void ToolEditorPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeButtons();
    if (m_kind != Kind::input || m_reserveScheduled) {
        return;
    }
    m_reserveScheduled = true;
    const QPointer<ToolEditorPane> self(this);
    m_scheduler.postAfter(kReserveDelay, [self] {
        if (self) {
            self->reserveButtonCorner();
        }
    });
}

void ToolEditorPane::reserveButtonCorner() {
    const std::optional<QRectF> corner = buttonCornerReservation(textView().width());
    if (!corner) {
        return;
    }
    m_band = int(corner->height());
    layout()->setContentsMargins(kLeading, kTop + m_band, kTrailing, kBottom);
}

void ToolEditorPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeButtons();
}

void ToolEditorPane::placeButtons() {
    if (!m_buttons) {
        return;
    }
    m_buttons->adjustSize();
    m_buttons->move(width() - kTrailing - 4 - m_buttons->width(), kTop);
    m_buttons->raise();
}

void ToolEditorPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, m_background);
    painter.setPen(QPen(Tokens::divider(), 1));
    painter.drawPath(shape);
}

} // namespace penwick
