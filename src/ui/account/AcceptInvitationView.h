#pragma once

#include <QWidget>

#include <functional>

class QVBoxLayout;
class QTimer;

namespace penwick {

class AcceptInvitationViewModel;
class Clock;

namespace account {
class Card;
}

// The invitation laid over the signed-in window: it loads the invitation when it first shows and
// then shows the model's state in one card: loading, the invitation with Accept and Decline,
// joining, expired, already a member, key still needed, or the error. Every button but Accept
// only dismisses.
class AcceptInvitationView final : public QWidget {
    Q_OBJECT
public:
    AcceptInvitationView(AcceptInvitationViewModel& model, const Clock& clock,
                         std::function<void()> onDismiss, QWidget* parent = nullptr);

    // "Joined 2 days, 3 hours ago" style duration between `from` and `to`.
    static QString durationText(qint64 seconds);
    // "viewer" → "Viewer".
    static QString capitalized(const QString& raw);
    // "1 member", "3 members": the digits without grouping, the word agreeing with them.
    static QString memberCountText(qint64 count);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void addDismissButton(const QString& text, bool arrowRight, const char* fill);

    AcceptInvitationViewModel& m_model;
    const Clock& m_clock;
    std::function<void()> m_onDismiss;
    account::Card* m_card = nullptr;
    QVBoxLayout* m_content = nullptr;
    QTimer* m_joinedTimer = nullptr;
    bool m_loadStarted = false;
};

} // namespace penwick
