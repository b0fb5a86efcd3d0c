#pragma once

#include "logging/AnalyticsEvent.h"
#include "platform/text/AttributedText.h"

#include <QObject>
#include <QPointer>
#include <QProperty>

#include <memory>

namespace penwick {

class AnalyticsService;
class PasteService;

// The companion of a main-window tool screen that shows an AI result: it holds the analytics and
// paste services, which the shell hands over when the main window first appears, and copies a
// finished result to the general pasteboard. Main thread only.
class ResultCopyCoordinator : public QObject {
    Q_OBJECT
public:
    ~ResultCopyCoordinator() override;

    const std::shared_ptr<AnalyticsService>& analyticsService() const { return m_analyticsService; }
    void setAnalyticsService(std::shared_ptr<AnalyticsService> service);
    PasteService* pasteService() const;
    void setPasteService(PasteService* service);

Q_SIGNALS:
    void analyticsServiceChanged();
    void pasteServiceChanged();

protected:
    struct Texts {
        // Logged when no paste service is set.
        QString notConfigured;
        // Logged, with the error, when the pasteboard write fails.
        QString copyFailed;
        // Sent after a successful copy.
        AnalyticsEvent copied;
    };
    explicit ResultCopyCoordinator(Texts texts, QObject* parent);

    // Copies `text`; never throws. Failures are logged in category ui and send nothing. True
    // when the text is on the pasteboard.
    bool copy(const AttributedText& text);

private:
    Texts m_texts;
    std::shared_ptr<AnalyticsService> m_analyticsService;
    QPointer<PasteService> m_pasteService;
};

// The main window's translate tool companion.
class TranslateToolCoordinator final : public ResultCopyCoordinator {
    Q_OBJECT
public:
    explicit TranslateToolCoordinator(QObject* parent = nullptr);
    bool copyTranslation(const AttributedText& text) { return copy(text); }
};

// The main window's rewrite tool companion.
class RewriteToolCoordinator final : public ResultCopyCoordinator {
    Q_OBJECT
public:
    explicit RewriteToolCoordinator(QObject* parent = nullptr);
    bool copyReply(const AttributedText& text) { return copy(text); }
};

} // namespace penwick
