#include "ui/templates/CollectionEditorWidget.h"

#include "kit/DesignTokens.h"
#include "kit/KitPainter.h"
#include "kit/PWColorSliderBar.h"
#include "ui/templates/CollectionEditors.h"
#include "ui/templates/CollectionPalette.h"
#include "ui/templates/LibraryControls.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace penwick {

CollectionEditorWidget::CollectionEditorWidget(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 16, 10);
    column->setSpacing(8);
    m_name = new QLineEdit(this);
    m_name->setFrame(false);
    m_name->setPlaceholderText(QStringLiteral("Collection name"));
    // Named for screen readers, which tell a placeholder only as a description.
    m_name->setAccessibleName(QStringLiteral("Collection name"));
    m_name->setFont(Tokens::font(15, QFont::Bold));
    m_name->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = m_name->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Tokens::textPrimary());
    palette.setColor(QPalette::PlaceholderText, Tokens::textFaint());
    m_name->setPalette(palette);
    m_name->installEventFilter(this);
    m_slider = new PWColorSliderBar(m_fraction, 4, 14, PWColorSliderBar::defaultStyle(), this);
    m_slider->setFixedHeight(14);
    m_error = new QLabel(this);
    m_error->setFont(Tokens::font(11));
    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, Tokens::destructive());
    m_error->setPalette(errorPalette);
    m_error->setObjectName(QStringLiteral("collectionEditor_error"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new LibraryButton(QStringLiteral("Cancel"), LibraryButton::Look::plain,
                                 [this] { runCallback(m_onCancel); });
    m_commit = new LibraryButton(QStringLiteral("Save"), LibraryButton::Look::filled,
                                 [this] { runCallback(m_onCommit); });
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_commit);
    column->addWidget(m_name);
    column->addWidget(m_slider);
    column->addWidget(m_error);
    column->addStretch(1);
    column->addLayout(buttons);
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_draft) {
            m_draft->setName(text);
        }
    });
    m_fractionNotifier = m_fraction.addNotifier([this] {
        if (m_draft) {
            m_draft->setFraction(m_fraction.value());
        }
    });
}

void CollectionEditorWidget::bind(CollectionDraft* draft, const QString& commitLabel,
                                  const QString& prefix, std::function<void()> commit,
                                  std::function<void()> cancel) {
    disconnect(m_connection);
    m_draft = draft;
    m_onCommit = std::move(commit);
    m_onCancel = std::move(cancel);
    m_commit->setLabel(commitLabel);
    m_name->setObjectName(prefix + QStringLiteral("_field_name"));
    m_cancel->setObjectName(prefix + QStringLiteral("_button_cancel"));
    m_commit->setObjectName(prefix + QStringLiteral("_button_") + commitLabel.toLower());
    if (m_draft) {
        m_connection =
            connect(m_draft, &CollectionDraft::changed, this, &CollectionEditorWidget::refresh);
    }
    refresh();
}

void CollectionEditorWidget::runCallback(const std::function<void()>& callback) {
    // A copy runs: closing the form binds it anew, replacing the callback while it runs.
    const std::function<void()> running = callback;
    if (running) {
        running();
    }
}

void CollectionEditorWidget::refresh() {
    if (!m_draft) {
        return;
    }
    if (m_name->text() != m_draft->name()) {
        m_name->setText(m_draft->name());
    }
    m_fraction = m_draft->fraction();
    m_error->setText(m_draft->errorMessage());
    m_error->setVisible(!m_draft->errorMessage().isEmpty());
    const QColor colour = CollectionPalette::color(m_draft->fraction());
    m_commit->setEnabled(m_draft->canSave());
    m_commit->setFill(colour);
    update();
}

void CollectionEditorWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    KitPainter::fillRoundedRect(painter, box, 14, Tokens::white());
    KitPainter::strokeRoundedRectInside(painter, box, 14, Tokens::borderHairline(), 1);
    if (m_draft) {
        const QColor accent = CollectionPalette::color(m_draft->fraction());
        QLinearGradient gradient(box.topLeft(), box.bottomLeft());
        gradient.setColorAt(0, Tokens::withOpacity(accent, 0.7));
        gradient.setColorAt(0.5, accent);
        gradient.setColorAt(1, Tokens::withOpacity(accent, 0.7));
        painter.setPen(QPen(QBrush(gradient), 3, Qt::SolidLine, Qt::RoundCap));
        painter.drawPath(leftCornerStroke(14, 1.5, box.height()));
    }
}

bool CollectionEditorWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_name && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_draft && m_draft->canSave()) {
                runCallback(m_onCommit);
            }
            return true;
        }
        if (key == Qt::Key_Escape) {
            runCallback(m_onCancel);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace penwick
