// The start-up's tool tip delay reaches every widget, those with a style sheet too, and changes
// nothing else of the style.
#include "kit/ToolTipDelay.h"

#include <QApplication>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>

#include <gtest/gtest.h>

using namespace penwick;

TEST(ToolTipDelay, EveryWidgetWaitsTheStartUpsDelay) {
    const int fallAsleep = QApplication::style()->styleHint(QStyle::SH_ToolTip_FallAsleepDelay);
    const QString name = QApplication::style()->name();
    ASSERT_NE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 200)
        << "the platform's own delay already is the one asked for";
    installToolTipDelay();
    QPushButton plain(QStringLiteral("Plain"));
    QPushButton styled(QStringLiteral("Styled"));
    styled.setStyleSheet(QStringLiteral("QPushButton { border-radius: 6px; }"));
    for (QWidget* widget : {static_cast<QWidget*>(&plain), static_cast<QWidget*>(&styled)}) {
        EXPECT_EQ(widget->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, widget), 200);
        EXPECT_EQ(widget->style()->styleHint(QStyle::SH_ToolTip_FallAsleepDelay, nullptr, widget),
                  fallAsleep);
    }
    const auto* proxy = qobject_cast<const QProxyStyle*>(QApplication::style());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->baseStyle()->name(), name) << "the look of the controls changed";
}
