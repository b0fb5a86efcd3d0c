#include "ui/settings/SettingsDataPage.h"

#include "kit/DesignTokens.h"
#include "kit/PWButtons.h"
#include "ui/settings/ImportDropZoneView.h"
#include "ui/settings/SettingsBlocks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace penwick {

namespace {

QLabel* text(const QString& value, int size, QFont::Weight weight, const char* colour,
             QWidget* parent) {
    auto* label = new QLabel(value, parent);
    label->setFont(Tokens::font(size, weight));
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(QLatin1String(colour)));
    label->setPalette(palette);
    return label;
}

// The red "Reset" label on its pale red, outlined pill.
class DestructiveButton final : public PWControl {
public:
    DestructiveButton(const QString& label, std::function<void()> action, QWidget* parent)
        : PWControl(parent), m_label(label), m_action(std::move(action)) {
        setAccessibleRole(QAccessible::Button);
        setFont(Tokens::font(12, QFont::Medium));
    }
    QString accessibleText() const override { return m_label; }
    QSize sizeHint() const override {
        return QSize(fontMetrics().horizontalAdvance(m_label) + 24, fontMetrics().height() + 12);
    }

protected:
    void onActivated() override {
        if (m_action) {
            m_action();
        }
    }
    qreal focusRingRadius() const override { return 6; }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.5);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.fillPath(shape,
                         QColor(QLatin1String(hasState(State::Hovered) ? "#FFE4E4" : "#FFF0F0")));
        painter.setPen(QPen(QColor(QLatin1String("#FFD0D0")), 1));
        painter.drawPath(shape);
        painter.setPen(QColor(QLatin1String("#FF3B30")));
        painter.drawText(rect(), Qt::AlignCenter, m_label);
        painter.setOpacity(1.0);
        paintFocusRing(painter);
    }

private:
    QString m_label;
    std::function<void()> m_action;
};

} // namespace

SettingsDataPage::SettingsDataPage(std::function<void()> resetAllData,
                                   ImportDropZoneState::Importer importer, Scheduler* scheduler,
                                   QWidget* parent)
    : QWidget(parent), m_reset(std::move(resetAllData)) {
    setObjectName(QStringLiteral("settings_page_data"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 16, 40, 32);
    column->setSpacing(16);
    auto* rows = new SettingsSection(this);
    auto* exportButton = new PWButton(QStringLiteral("Export"), PWButtonStyle::secondary, true, {},
                                      PWButton::defaultStyle());
    rows->addRow(new SettingsRow(QStringLiteral("Export Templates"),
                                 QStringLiteral("Save all your templates and folders to a file."),
                                 exportButton));
    if (importer && scheduler) {
        // The title and subtitle over the strip, which shows each import's outcome itself.
        auto* block = new QWidget(this);
        auto* blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 18, 0, 18);
        blockColumn->setSpacing(12);
        auto* titles = new QVBoxLayout();
        titles->setSpacing(6);
        titles->addWidget(
            text(QStringLiteral("Import Templates"), 14, QFont::DemiBold, "#1D1D1F", block));
        titles->addWidget(text(QStringLiteral("Load templates from a supported export file."), 13,
                               QFont::Normal, "#6E6E73", block));
        blockColumn->addLayout(titles);
        m_importZone = new ImportDropZoneView(std::move(importer), *scheduler, block);
        blockColumn->addWidget(m_importZone);
        rows->addRow(block);
    }
    auto* resetButton = new DestructiveButton(
        QStringLiteral("Reset"), [this] { m_confirm->show(); }, nullptr);
    resetButton->setIdentifier(QStringLiteral("settings_button_reset"));
    resetButton->setEnabled(bool(m_reset));
    auto* resetRow = new SettingsRow(
        QStringLiteral("Reset All Data"),
        QStringLiteral("Permanently delete all local templates, snippets, and settings. This "
                       "cannot be undone."),
        resetButton);
    resetRow->setTitleColor(QColor(QLatin1String("#FF3B30")));
    rows->addRow(resetRow);
    column->addWidget(rows);

    m_confirm = new QWidget(this);
    m_confirm->setObjectName(QStringLiteral("settings_reset_confirm"));
    m_confirm->setAutoFillBackground(true);
    QPalette palette = m_confirm->palette();
    palette.setColor(QPalette::Window, QColor(QLatin1String("#FFF0F0")));
    m_confirm->setPalette(palette);
    auto* box = new QVBoxLayout(m_confirm);
    box->setContentsMargins(16, 14, 16, 14);
    box->setSpacing(10);
    box->addWidget(text(QStringLiteral("Reset all data on this computer?"), 13, QFont::DemiBold,
                        "#1D1D1F", m_confirm));
    box->addWidget(text(QStringLiteral("Penwick signs you out, deletes its templates, snippets, "
                                       "settings, saved sign-in and keys on this computer, and "
                                       "starts again as on first run. Your online account and "
                                       "what is synced to it are not deleted."),
                        12, QFont::Normal, "#3C3C43", m_confirm));
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto* cancel = new PWButton(
        QStringLiteral("Cancel"), PWButtonStyle::secondary, false, [this] { m_confirm->hide(); },
        PWButton::defaultStyle(), m_confirm);
    cancel->setIdentifier(QStringLiteral("settings_button_resetCancel"));
    buttons->addWidget(cancel);
    auto* confirm = new DestructiveButton(
        QStringLiteral("Reset All Data"),
        [this] {
            m_confirm->hide();
            if (m_reset) {
                m_reset();
            }
        },
        m_confirm);
    confirm->setIdentifier(QStringLiteral("settings_button_resetConfirm"));
    buttons->addWidget(confirm);
    box->addLayout(buttons);
    m_confirm->hide();
    column->addWidget(m_confirm);
    column->addStretch(1);
}

bool SettingsDataPage::isConfirming() const {
    return m_confirm->isVisibleTo(this);
}

} // namespace penwick
