#include "LogFixture.h"

#include "logging/AnalyticsService.h"
#include "logging/ScreenTracking.h"

#include <QCoreApplication>
#include <QShowEvent>
#include <QWindow>

namespace penwick::test {
namespace {

class ScreenTrackingTest : public LogFixture {
protected:
    class Client final : public AnalyticsClientProtocol {
    public:
        explicit Client(QStringList& screens) : m_screens(screens) {}
        void track(const QString& name, const std::optional<QVariantMap>& p) override {
            if (name == QStringLiteral("Screen Viewed"))
                m_screens << p->value("screen_name").toString();
        }
        void flush() override {}
        void setUserId(const QString&) override {}
        void identify(const std::vector<UserPropertyOperation>&) override {}
        void reset() override {}

    private:
        QStringList& m_screens;
    };

    void SetUp() override {
        LogFixture::SetUp();
        service.configure();
    }

    QStringList screens;
    AnalyticsService service{
        [this](const AnalyticsClientSettings&) -> std::unique_ptr<AnalyticsClientProtocol> {
            return std::make_unique<Client>(screens);
        }};
};

TEST_F(ScreenTrackingTest, EveryAppearanceSendsOnceAndNothingOnDisappearance) {
    QWindow window;
    trackScreen(&window, ScreenNames::auth(), &service);
    EXPECT_TRUE(screens.isEmpty()) << "a screen built but not shown sends nothing";
    window.show();
    window.hide();
    window.show();
    EXPECT_EQ(screens, QStringList({"auth", "auth"}));
}

TEST_F(ScreenTrackingTest, SwitchingScreensSendsEachOnce) {
    QObject signIn;
    QObject verification;
    trackScreen(&signIn, ScreenNames::auth(), &service);
    trackScreen(&verification, ScreenNames::emailVerification(), &service);
    QShowEvent show;
    QCoreApplication::sendEvent(&signIn, &show);
    QCoreApplication::sendEvent(&verification, &show);
    EXPECT_EQ(screens, QStringList({"auth", "email_verification"}));
}

TEST_F(ScreenTrackingTest, SettingsNamesJoinTabAndPageWithoutFurtherSeparators) {
    sendScreenViewed(service, ScreenNames::settingsTab("general"));
    sendScreenViewed(service, ScreenNames::settingsTab("tools"));
    sendScreenViewed(service, ScreenNames::settingsPage("tools", "fix_grammar"));
    sendScreenViewed(service, ScreenNames::settingsPage("general", "snippet_expansion"));
    EXPECT_EQ(screens,
              QStringList({"settings_general", "settings_tools", "settings_tools_fix_grammar",
                           "settings_general_snippet_expansion"}));
}

TEST_F(ScreenTrackingTest, AServiceThatIsGoneIsNotCalled) {
    QObject view;
    {
        auto temporary = std::make_unique<AnalyticsService>(
            [](const AnalyticsClientSettings&) -> std::unique_ptr<AnalyticsClientProtocol> {
                return nullptr;
            });
        trackScreen(&view, ScreenNames::onboarding(), temporary.get());
    }
    QShowEvent show;
    QCoreApplication::sendEvent(&view, &show);
    EXPECT_TRUE(screens.isEmpty());
}

} // namespace
} // namespace penwick::test
