#include "ui/account/AcceptInvitationView.h"

#include "foundation/Clock.h"
#include "organizations/AcceptInvitationViewModel.h"
#include "ui/account/AccountWidgets.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace penwick {

using namespace account;
using Kind = AcceptInvitationViewModel::InviteState::Kind;

namespace {
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (QLayout* child = item->layout()) {
            clearLayout(child);
        }
        delete item;
    }
}

QWidget* statusIcon(const char* background, const QString& symbol, const char* color,
                    QWidget* parent) {
    auto* icon = new SymbolView(symbol, 30, hex(color), parent);
    icon->setBacking(SymbolView::Backing::circle, hex(background), 64);
    return icon;
}

QWidget* organizationIcon(QWidget* parent) {
    auto* icon = new SymbolView(QStringLiteral("building.2"), 30, Qt::white, parent);
    icon->setBacking(SymbolView::Backing::roundedSquare, hex("1A1A1A"), 64, 16);
    icon->setBackingGradient(hex("1A1A1A"), hex("242428"));
    return icon;
}

QWidget* titled(const QString& title, const QString& message, int width, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QLabel* titleLabel = makeLabel(title, 22, QFont::Bold, hex("1D1D1F"), box);
    titleLabel->setWordWrap(true);
    layout->addWidget(titleLabel);
    if (!message.isEmpty()) {
        layout->addWidget(makeParagraph(message, 14, hex("AEAEB2"), width, box), 0,
                          Qt::AlignHCenter);
    }
    return box;
}

QWidget* detailRow(const QString& label, QWidget* value, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* name = makeLabel(label, 13, QFont::Normal, hex("AEAEB2"), row);
    layout->addWidget(name);
    layout->addStretch(1);
    value->setParent(row);
    layout->addWidget(value);
    return row;
}

QWidget* separator(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, hex("E5E5EA"));
    line->setPalette(palette);
    return line;
}

// A box of rounded tinted fill around `layout`'s content.
class FilledBox final : public QWidget {
public:
    FilledBox(QColor fill, QWidget* parent) : QWidget(parent), m_fill(std::move(fill)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(path, m_fill);
    }

private:
    QColor m_fill;
};
} // namespace

AcceptInvitationView::AcceptInvitationView(AcceptInvitationViewModel& model, const Clock& clock,
                                           std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), m_model(model), m_clock(clock), m_onDismiss(std::move(onDismiss)) {
    auto* outer = new QVBoxLayout(this);
    outer->addStretch(1);
    m_card = new Card(420, 40, 16, 28, this);
    m_content = m_card->content();
    outer->addWidget(m_card, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    m_joinedTimer = new QTimer(this);
    m_joinedTimer->setInterval(30000);
    connect(m_joinedTimer, &QTimer::timeout, this, &AcceptInvitationView::rebuild);
    connect(&m_model, &AcceptInvitationViewModel::stateChanged, this,
            &AcceptInvitationView::rebuild);
    rebuild();
}

QString AcceptInvitationView::capitalized(const QString& raw) {
    if (raw.isEmpty()) {
        return raw;
    }
    return raw.left(1).toUpper() + raw.mid(1).toLower();
}

QString AcceptInvitationView::durationText(qint64 seconds) {
    seconds = std::max<qint64>(0, seconds);
    struct Unit {
        qint64 length;
        const char* one;
        const char* many;
    };
    static const Unit units[] = {{86400, "day", "days"},
                                 {3600, "hour", "hours"},
                                 {60, "minute", "minutes"},
                                 {1, "second", "seconds"}};
    QStringList parts;
    for (const Unit& unit : units) {
        const qint64 count = seconds / unit.length;
        if (count > 0 || (parts.isEmpty() && unit.length == 1)) {
            parts << QStringLiteral("%1 %2").arg(count).arg(
                QLatin1String(count == 1 ? unit.one : unit.many));
            seconds -= count * unit.length;
        }
        if (parts.size() == 2) {
            break;
        }
    }
    return parts.join(QStringLiteral(", "));
}

QString AcceptInvitationView::memberCountText(qint64 count) {
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" member") : QStringLiteral(" members"));
}

void AcceptInvitationView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_loadStarted) {
        return;
    }
    // Loaded once per screen: a model handed in again is the one this screen already shows.
    m_loadStarted = true;
    spawn([model = QPointer<AcceptInvitationViewModel>(&m_model)]() -> Task<void> {
        if (model) {
            co_await model->load();
        }
    });
}

void AcceptInvitationView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    gradient.setColorAt(0, hex("F2EDE7"));
    gradient.setColorAt(1, hex("EBE5DF"));
    painter.fillRect(rect(), gradient);
}

void AcceptInvitationView::addDismissButton(const QString& text, bool arrowRight,
                                            const char* fill) {
    const QString label =
        arrowRight ? text + QStringLiteral("  \u2192") : QStringLiteral("\u2190  ") + text;
    auto* button = new QPushButton(label, m_card);
    ButtonLook look;
    look.fill = hex(fill);
    look.text = Qt::white;
    styleButton(button, look);
    connect(button, &QPushButton::clicked, this, [this] {
        if (m_onDismiss) {
            m_onDismiss();
        }
    });
    m_content->addWidget(button);
}

void AcceptInvitationView::rebuild() {
    clearLayout(m_content);
    m_joinedTimer->stop();
    const auto& state = m_model.state();
    switch (state.kind) {
    case Kind::loading: {
        m_content->addWidget(new BusyIndicator(24, hex("86868B"), m_card), 0, Qt::AlignHCenter);
        m_content->addWidget(makeLabel(QStringLiteral("Loading invitation..."), 14, QFont::Normal,
                                       hex("86868B"), m_card));
        break;
    }
    case Kind::ready: {
        m_content->addWidget(organizationIcon(m_card), 0, Qt::AlignHCenter);
        m_content->addWidget(titled(state.orgName,
                                    QStringLiteral("You've been invited to join this "
                                                   "organization"),
                                    300, m_card));
        auto* details = new FilledBox(hex("F8F8FA"), m_card);
        auto* rows = new QVBoxLayout(details);
        rows->setContentsMargins(20, 16, 20, 16);
        rows->setSpacing(12);
        rows->addWidget(detailRow(QStringLiteral("Invited by"),
                                  makeLabel(state.inviterName, 13, QFont::DemiBold, hex("1D1D1F")),
                                  details));
        rows->addWidget(separator(details));
        QLabel* badge =
            makeLabel(capitalized(rawValue(state.role)), 12, QFont::DemiBold, hex("1A1A1A"));
        badge->setContentsMargins(10, 3, 10, 3);
        badge->setStyleSheet(QStringLiteral("background:#F0EDE8;border-radius:6px;"));
        rows->addWidget(detailRow(QStringLiteral("Role"), badge, details));
        rows->addWidget(separator(details));
        rows->addWidget(detailRow(
            QStringLiteral("Members"),
            makeLabel(memberCountText(state.memberCount), 13, QFont::DemiBold, hex("1D1D1F")),
            details));
        m_content->addWidget(details);
        auto* accept = new QPushButton(QStringLiteral("\u2713  Accept Invitation"), m_card);
        accept->setObjectName(QStringLiteral("invitation_accept"));
        ButtonLook acceptLook;
        acceptLook.fill = hex("1C1C1E");
        acceptLook.text = Qt::white;
        styleButton(accept, acceptLook);
        connect(accept, &QPushButton::clicked, this, [this] {
            spawn([model = QPointer<AcceptInvitationViewModel>(&m_model),
                   view = QPointer<AcceptInvitationView>(this)]() -> Task<void> {
                if (!model || !view) {
                    co_return;
                }
                std::function<void()> dismiss = view->m_onDismiss;
                co_await model->accept(std::move(dismiss));
            });
        });
        auto* decline = new QPushButton(QStringLiteral("Decline"), m_card);
        decline->setObjectName(QStringLiteral("invitation_decline"));
        ButtonLook declineLook;
        declineLook.fill = Qt::white;
        declineLook.text = hex("6E6E73");
        declineLook.border = hex("E5E5EA");
        declineLook.weight = QFont::Medium;
        styleButton(decline, declineLook);
        connect(decline, &QPushButton::clicked, this, [this] {
            if (m_onDismiss) {
                m_onDismiss();
            }
        });
        m_content->addWidget(accept);
        m_content->addWidget(decline);
        break;
    }
    case Kind::accepting: {
        m_content->addWidget(organizationIcon(m_card), 0, Qt::AlignHCenter);
        m_content->addWidget(titled(QStringLiteral("Joining..."), QString(), 0, m_card));
        m_content->addWidget(new BusyIndicator(24, hex("86868B"), m_card), 0, Qt::AlignHCenter);
        auto* busy = new QPushButton(QStringLiteral("Joining..."), m_card);
        ButtonLook busyLook;
        busyLook.fill = hex("1C1C1E");
        busyLook.text = Qt::white;
        styleButton(busy, busyLook);
        busy->setEnabled(false);
        m_content->addWidget(busy);
        break;
    }
    case Kind::expired: {
        m_content->addWidget(statusIcon("FFF4E5", QStringLiteral("timer"), "FF9500", m_card), 0,
                             Qt::AlignHCenter);
        m_content->addWidget(titled(QStringLiteral("Invitation Expired"),
                                    QStringLiteral("This invitation is no longer valid. It may "
                                                   "have expired or been revoked by the "
                                                   "organization admin."),
                                    320, m_card));
        auto* hint = new FilledBox(hex("F8F8FA"), m_card);
        auto* hintRow = new QHBoxLayout(hint);
        hintRow->setContentsMargins(20, 14, 20, 14);
        hintRow->setSpacing(8);
        hintRow->addWidget(new SymbolView(QStringLiteral("info.circle"), 14, hex("AEAEB2"), hint));
        QLabel* hintText =
            makeLabel(QStringLiteral("Contact the organization owner to request a new invitation."),
                      13, QFont::Normal, hex("6E6E73"), hint);
        hintText->setWordWrap(true);
        hintText->setAlignment(Qt::AlignLeft);
        hintText->setFixedWidth(260);
        hintRow->addWidget(hintText);
        m_content->addWidget(hint, 0, Qt::AlignHCenter);
        addDismissButton(QStringLiteral("Back to Home"), false, "007AFF");
        break;
    }
    case Kind::alreadyMember: {
        m_content->addWidget(
            statusIcon("E6F7EE", QStringLiteral("checkmark.circle"), "34C759", m_card), 0,
            Qt::AlignHCenter);
        m_content->addWidget(
            titled(QStringLiteral("Already a Member"),
                   QStringLiteral("You're already a member of ") + state.orgName +
                       QStringLiteral(". No action needed \u2014 you can access this workspace "
                                      "right away."),
                   320, m_card));
        auto* box = new FilledBox(hex("E6F7EE"), m_card);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(20, 14, 20, 14);
        row->setSpacing(12);
        row->addWidget(new SymbolView(QStringLiteral("person.crop.circle.badge.checkmark"), 18,
                                      hex("34C759"), box));
        auto* lines = new QVBoxLayout;
        lines->setSpacing(2);
        QLabel* role = makeLabel(QStringLiteral("Your role: ") + capitalized(rawValue(state.role)),
                                 13, QFont::DemiBold, hex("34C759"), box);
        role->setAlignment(Qt::AlignLeft);
        const qint64 age =
            state.joinedAt.isValid() ? state.joinedAt.secsTo(m_clock.currentDateTime()) : 0;
        QLabel* joined =
            makeLabel(QStringLiteral("Joined ") + durationText(age) + QStringLiteral(" ago"), 12,
                      QFont::Normal, QColor(0x34, 0xC7, 0x59, int(255 * 0.7)), box);
        joined->setAlignment(Qt::AlignLeft);
        lines->addWidget(role);
        lines->addWidget(joined);
        row->addLayout(lines, 1);
        m_content->addWidget(box);
        addDismissButton(QStringLiteral("Open Workspace"), true, "007AFF");
        m_joinedTimer->start();
        break;
    }
    case Kind::keyRecoveryNeeded:
    case Kind::error: {
        const bool recovery = state.kind == Kind::keyRecoveryNeeded;
        m_content->addWidget(
            statusIcon(recovery ? "FFF4E5" : "FFF0F0",
                       recovery ? QStringLiteral("key.fill") : QStringLiteral("xmark.circle"),
                       recovery ? "FF9500" : "FF3B30", m_card),
            0, Qt::AlignHCenter);
        m_content->addWidget(titled(recovery ? QStringLiteral("Encryption Key Missing")
                                             : QStringLiteral("Something Went Wrong"),
                                    state.message, 320, m_card));
        addDismissButton(QStringLiteral("Back to Home"), false, "007AFF");
        break;
    }
    }
    m_card->adjustSize();
}

} // namespace penwick
