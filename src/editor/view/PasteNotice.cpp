#include "editor/view/PasteNotice.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace penwick {

PasteNotice::PasteNotice(QWidget* parent)
    : QFrame(parent), m_label(new QLabel(this)), m_button(new QPushButton(this)) {
    setObjectName(QStringLiteral("editor_pasteNotice"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xFF, 0xF8, 0xE1));
    setPalette(colours);
    setFrameShape(QFrame::NoFrame);
    m_label->setObjectName(QStringLiteral("editor_pasteNotice_text"));
    m_label->setWordWrap(true);
    m_button->setObjectName(QStringLiteral("editor_pasteNotice_button"));
    m_button->setAutoDefault(false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 8, 6);
    row->addWidget(m_label, 1);
    row->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &PasteNotice::press);
    hide();
}

void PasteNotice::showProgress(const QString& text, std::function<void()> cancel) {
    const bool announce = isHidden() || m_label->text() != text;
    m_cancel = std::move(cancel);
    m_button->setText(tr("Cancel"));
    m_button->setAccessibleName(tr("Cancel the paste"));
    m_label->setText(text);
    if (isHidden()) {
        show();
        emit shownChanged();
    }
    if (announce) {
        QAccessibleEvent event(m_label, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void PasteNotice::showMessage(const QString& text) {
    m_cancel = {};
    m_button->setText(tr("Close"));
    m_button->setAccessibleName(tr("Close this message"));
    m_label->setText(text);
    if (isHidden()) {
        show();
        emit shownChanged();
    }
    QAccessibleEvent event(m_label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

QString PasteNotice::text() const {
    return isHidden() ? QString() : m_label->text();
}

bool PasteNotice::offersCancel() const {
    return !isHidden() && bool(m_cancel);
}

void PasteNotice::press() {
    if (const std::function<void()> cancel = std::exchange(m_cancel, {})) {
        cancel();
        return;
    }
    hide();
    emit shownChanged();
}

} // namespace penwick
