#include "ui/settings/SettingsTeamPage.h"

#include "crossapp/PasteService.h"
#include "foundation/Error.h"
#include "kit/DesignTokens.h"
#include "logging/Log.h"
#include "ui/settings/TeamSettingsViewModel.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace penwick {

using Cat = Log::Category;

namespace {

// The round blue badge with two people on it.
class TeamBadge final : public QWidget {
public:
    explicit TeamBadge(QWidget* parent) : QWidget(parent) { setFixedSize(88, 88); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(0, 0, 0, height());
        fill.setColorAt(0, QColor(QLatin1String("#3B82F6")));
        fill.setColorAt(1, QColor(QLatin1String("#2563EB")));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(rect());
        painter.setBrush(Qt::white);
        // Two heads and shoulders, the one behind a little smaller.
        painter.setOpacity(0.85);
        painter.drawEllipse(QRectF(48, 26, 16, 16));
        painter.drawChord(QRectF(40, 44, 32, 28), 0, 180 * 16);
        painter.setOpacity(1.0);
        painter.drawEllipse(QRectF(26, 24, 20, 20));
        painter.drawChord(QRectF(16, 46, 40, 32), 0, 180 * 16);
    }
};

QLabel* centred(const QString& text, int size, QFont::Weight weight, const char* colour,
                QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Tokens::font(size, weight));
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(QLatin1String(colour)));
    label->setPalette(palette);
    return label;
}

} // namespace

TeamSettingsView::TeamSettingsView(TeamSettingsViewModel* viewModel,
                                   std::function<void()> onDismiss, PasteService* pasteService,
                                   QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel), m_onDismiss(std::move(onDismiss)),
      m_paste(pasteService) {
    setObjectName(QStringLiteral("settings_page_team"));
    m_viewModel->setParent(this);
    auto* outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto* block = new QWidget(this);
    block->setFixedWidth(439);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    column->addWidget(new TeamBadge(block), 0, Qt::AlignHCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(8);
    texts->addWidget(centred(QStringLiteral("Soon..."), 22, QFont::Bold, "#1D1D1F", block));
    auto* body = centred(QStringLiteral("Team management is coming. You'll be able to create "
                                        "teams, invite members, and collaborate on shared "
                                        "templates."),
                         18, QFont::Normal, "#6E6E73", block);
    body->setFixedWidth(402);
    texts->addWidget(body, 0, Qt::AlignHCenter);
    column->addLayout(texts);
    outer->addWidget(block, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    // Runs after the write that published the link, not inside it.
    connect(m_viewModel, &TeamSettingsViewModel::lastInviteDeepLinkChanged, this,
            &TeamSettingsView::copyInviteLink, Qt::QueuedConnection);
}

void TeamSettingsView::copyInviteLink() {
    const std::optional<QString> link = m_viewModel->lastInviteDeepLink();
    if (!link) {
        return;
    }
    try {
        if (!m_paste) {
            throw PasteError(PasteError::eventSourceCreationFailed);
        }
        m_paste->copyPlainText(*link);
    } catch (const PasteError& error) {
        Log::error(Cat::invite, QStringLiteral("Failed to copy invite link to clipboard"),
                   {{QStringLiteral("error"), error.pasteCode() == PasteError::emptyContent
                                                  ? QStringLiteral("emptyContent")
                                                  : error.userMessage()}});
    } catch (const Error& error) {
        Log::error(Cat::invite, QStringLiteral("Failed to copy invite link to clipboard"),
                   {{QStringLiteral("error"), error.userMessage()}});
    }
    m_viewModel->setLastInviteDeepLink(std::nullopt);
}

} // namespace penwick
