#include "ui/learn/LearnPanelHeader.h"

#include "ui/learn/LearnPainting.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace penwick {

namespace {

QLabel* centredLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

LearnPanelHeader::LearnPanelHeader(const QString& title, const std::optional<QString>& subtitle,
                                   QWidget* parent)
    : QWidget(parent) {
    using namespace LearnPainting;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* block = new QVBoxLayout;
    block->setContentsMargins(56, 20, 56, 12);
    block->setSpacing(2);
    m_title = centredLabel(title, textFont(20, QFont::Bold), hex(0x1D1D1F), this);
    m_title->setObjectName(QStringLiteral("learn_header_title"));
    block->addWidget(m_title);
    if (subtitle) {
        block->addWidget(centredLabel(*subtitle, textFont(13), hex(0x9CA0A8), this));
    }
    outer->addLayout(block);
    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, hex(0xE5E5EA));
    divider->setPalette(palette);
    outer->addWidget(divider);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString LearnPanelHeader::title() const {
    return m_title->text();
}

} // namespace penwick
