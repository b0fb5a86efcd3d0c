#include "kit/ToolTipDelay.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>

namespace penwick {

namespace {

class ToolTipDelayStyle final : public QProxyStyle {
public:
    ToolTipDelayStyle(QStyle* base, std::chrono::milliseconds delay)
        : QProxyStyle(base), m_delay(int(delay.count())) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay)
            return m_delay;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    int m_delay;
};

} // namespace

void installToolTipDelay(std::chrono::milliseconds delay) {
    // A copy of the style in use as the base: the proxy owns its base, the application its own.
    QStyle* base = QStyleFactory::create(QApplication::style()->name());
    QApplication::setStyle(new ToolTipDelayStyle(base, delay));
}

} // namespace penwick
