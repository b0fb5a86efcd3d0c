#include "foundation/NotificationCenter.h"

#include <gtest/gtest.h>

using namespace penwick;

namespace {
const QString kName = QStringLiteral("com.vantu.penwick.templateDidChange");
}

TEST(NotificationCenter, DeliversPayloadToObserversOfThatNameInOrder) {
    NotificationCenter center;
    QStringList seen;
    auto a = center.observe(
        kName, [&](const QVariant& p) { seen << QStringLiteral("a:") + p.toString(); });
    auto b = center.observe(
        kName, [&](const QVariant& p) { seen << QStringLiteral("b:") + p.toString(); });
    auto other = center.observe(QStringLiteral("other"),
                                [&](const QVariant&) { seen << QStringLiteral("x"); });
    center.post(kName, QStringLiteral("t1"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("a:t1"), QStringLiteral("b:t1")}));
}

TEST(NotificationCenter, ObserverGoesAwayWithItsHandle) {
    NotificationCenter center;
    int calls = 0;
    {
        auto handle = center.observe(kName, [&](const QVariant&) { ++calls; });
        center.post(kName);
        EXPECT_EQ(center.observerCount(kName), 1u);
    }
    center.post(kName);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observerCount(kName), 0u);

    ObserverHandle moved;
    {
        auto handle = center.observe(kName, [&](const QVariant&) { ++calls; });
        moved = std::move(handle);
    }
    center.post(kName);
    EXPECT_EQ(calls, 2) << "a moved handle keeps the observation";
    moved.reset();
    center.post(kName);
    EXPECT_EQ(calls, 2);
}

TEST(NotificationCenter, ObserverRemovedDuringAPostIsNotCalledAndHandleMayOutliveCentre) {
    auto center = std::make_unique<NotificationCenter>();
    ObserverHandle second;
    int secondCalls = 0;
    auto first = center->observe(kName, [&](const QVariant&) { second.reset(); });
    second = center->observe(kName, [&](const QVariant&) { ++secondCalls; });
    center->post(kName);
    EXPECT_EQ(secondCalls, 0);

    auto dangling = center->observe(kName, [](const QVariant&) {});
    center.reset();
    dangling.reset(); // must not touch the destroyed centre
    SUCCEED();
}
