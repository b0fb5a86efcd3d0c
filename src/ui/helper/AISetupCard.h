#pragma once

#include <QWidget>

class QPushButton;

namespace penwick {

// What every AI tool shows while no AI provider is set up, in the helper panel and over the main
// window alike: that AI is not set up, and the way to the provider's settings. Asking for consent
// then would enable nothing. It decides nothing itself; Return opens the settings (or is Not Now
// while that has the focus), Escape is Not Now.
class AISetupCard final : public QWidget {
    Q_OBJECT
public:
    static QString title();
    static QString message();
    static QString openSettingsLabel();

    // `inlined`: drawn on the helper panel's own white; `card`: a card of its own, 380 wide,
    // over a tool's panel.
    enum class Look { inlined, card };
    static constexpr int kCardWidth = 380;

    explicit AISetupCard(Look look = Look::inlined, QWidget* parent = nullptr);

    QPushButton* openSettingsButton() const { return m_open; }
    QPushButton* notNowButton() const { return m_notNow; }

Q_SIGNALS:
    void openSettingsRequested();
    void dismissed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const Look m_look;
    QPushButton* m_open = nullptr;
    QPushButton* m_notNow = nullptr;
};

} // namespace penwick
