#pragma once

// Test doubles of the AI seams: a template model answered in memory (at once or when the test
// says), the two loopback backends behind one face, and a remote configuration driven by hand.

#include "platform/ai/ChatTemplateModel.h"
#include "platform/ai/FakeChatServer.h"
#include "platform/ai/FakeTemplateGateway.h"
#include "platform/ai/HostedTemplateModel.h"
#include "platform/ai/RemoteConfigClient.h"
#include "platform/ai/TemplateModel.h"

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

namespace penwick::test {

// Answers from memory. Each run is recorded. By default it answers at once with `answer`; after
// holdAnswers() each run waits until release() or fail(), in order, and ignores its token, like a
// backend that only notices a cancellation when its answer arrives.
class ScriptedTemplateModel final : public TemplateModel {
public:
    struct Pending {
        std::optional<TemplateResponse> response;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
        bool done = false;
    };

    std::function<TemplateResponse(const TemplateRequest&)> answer = [](const TemplateRequest&) {
        return TemplateResponse{QStringLiteral("OK"), 0, 0};
    };
    QList<TemplateRequest> requests;
    AIRecipient to{QStringLiteral("ai.example.com"), false};

    void holdAnswers() { m_hold = true; }
    int waiting() const { return static_cast<int>(m_pending.size()); }
    // Ends the oldest waiting run with `response`.
    void release(TemplateResponse response) { finish(std::move(response), nullptr); }
    void fail(std::exception_ptr error) { finish(std::nullopt, std::move(error)); }

    Task<TemplateResponse> generate(TemplateRequest request, CancellationToken) override {
        requests.append(request);
        if (!m_hold) {
            co_return answer(request);
        }
        auto pending = std::make_shared<Pending>();
        m_pending.push_back(pending);
        struct Wait {
            std::shared_ptr<Pending> p;
            bool await_ready() const { return p->done; }
            void await_suspend(std::coroutine_handle<> h) { p->waiter = h; }
            TemplateResponse await_resume() {
                if (p->error) {
                    std::rethrow_exception(p->error);
                }
                return *p->response;
            }
        };
        Wait wait{pending};
        co_return co_await wait;
    }
    AIRecipient recipient() const override { return to; }
    QString backendName() const override { return QStringLiteral("scripted"); }
    // Whether the model hears audio, as a chat model's settings say.
    bool hearsAudio = true;
    bool acceptsAudio() const override { return hearsAudio; }

private:
    void finish(std::optional<TemplateResponse> response, std::exception_ptr error) {
        auto pending = m_pending.front();
        m_pending.pop_front();
        pending->response = std::move(response);
        pending->error = std::move(error);
        pending->done = true;
        if (pending->waiter) {
            pending->waiter.resume();
        }
    }

    bool m_hold = false;
    std::deque<std::shared_ptr<Pending>> m_pending;
};

// The two real backends, each against its loopback fake, behind one face for tests that must
// hold for both.
class LoopbackBackend {
public:
    enum class Kind { chatCompletions, hostedTemplates };

    explicit LoopbackBackend(Kind kind) : m_kind(kind) { answerWith(QStringLiteral("OK")); }

    std::shared_ptr<TemplateModel> makeModel(Scheduler& scheduler) {
        if (m_kind == Kind::chatCompletions) {
            return std::make_shared<ChatTemplateModel>(
                ChatTemplateModel::Config{QUrl(chat.baseURL()), QStringLiteral("llama3.2"), noKey(),
                                          std::make_shared<PromptTemplateLibrary>(QStringList{
                                              PromptTemplateLibrary::builtInDirectory()})},
                scheduler);
        }
        const QString key = gateway.key;
        return std::make_shared<HostedTemplateModel>(
            HostedTemplateModel::Config{QUrl(gateway.endpoint()),
                                        [key]() -> Task<std::optional<QString>> { co_return key; }},
            scheduler);
    }

    void answerWith(QString text, int inputTokens = 7, int outputTokens = 2) {
        chat.answer = [=](const QJsonObject&) {
            return FakeChatServer::completion(text, inputTokens, outputTokens);
        };
        gateway.answer = [=](const QString&, const QJsonObject&) {
            return FakeTemplateGateway::generated(text, inputTokens, outputTokens);
        };
    }
    // Requests wait until release().
    void answerSlowly() {
        chat.answer = [](const QJsonObject&) { return std::nullopt; };
        gateway.answer = [](const QString&, const QJsonObject&) { return std::nullopt; };
    }
    // A JSON error body with `status`; `retryAfter`, when given, goes in a Retry-After header.
    void failWith(int status, const QString& message, const QByteArray& retryAfter = {}) {
        auto withHeader = [retryAfter](LoopbackHttpServer::Reply reply) {
            if (!retryAfter.isEmpty()) {
                reply.headers.append({QByteArrayLiteral("Retry-After"), retryAfter});
            }
            return reply;
        };
        chat.answer = [=](const QJsonObject&) {
            return withHeader(FakeChatServer::error(status, message));
        };
        gateway.answer = [=](const QString&, const QJsonObject&) {
            return withHeader(
                FakeTemplateGateway::error(status, message, QStringLiteral("INTERNAL")));
        };
    }
    void release(const QString& text) {
        if (m_kind == Kind::chatCompletions) {
            chat.server().release(FakeChatServer::completion(text));
        } else {
            gateway.server().release(FakeTemplateGateway::generated(text));
        }
    }

    LoopbackHttpServer& server() {
        return m_kind == Kind::chatCompletions ? chat.server() : gateway.server();
    }
    int requestCount() { return static_cast<int>(server().requests().size()); }
    QString name() const {
        return m_kind == Kind::chatCompletions ? QStringLiteral("chat") : QStringLiteral("hosted");
    }

    FakeChatServer chat;
    FakeTemplateGateway gateway;

private:
    static APIKeySource noKey() {
        return []() -> Task<std::optional<QString>> { co_return std::nullopt; };
    }
    Kind m_kind;
};

// A remote configuration whose server values, failures and updates the test sets. Updates and
// activations are delivered on a thread of their own, as the real service does.
class FakeRemoteConfig final : public RemoteConfigClient {
public:
    QMap<QString, QString> serverValues;
    std::optional<QString> fetchFailure;
    std::optional<QString> activationFailure;
    double fetchInterval = -1;
    int fetches = 0;

    void setMinimumFetchInterval(double seconds) override { fetchInterval = seconds; }
    void setDefaults(QMap<QString, QString> defaults) override { m_defaults = std::move(defaults); }
    Task<int> fetchAndActivate() override {
        ++fetches;
        if (fetchFailure) {
            throw Error(QStringLiteral("com.example.remoteconfig"), 8, *fetchFailure);
        }
        m_active = serverValues;
        co_return kFetchedFromRemote;
    }
    QString stringValue(const QString& key) const override {
        std::lock_guard lock(m_mutex);
        if (m_active.contains(key)) {
            return m_active.value(key);
        }
        return m_defaults.value(key);
    }
    std::unique_ptr<ListenerRegistration>
    addOnConfigUpdateListener(UpdateListener listener) override {
        m_listener = std::move(listener);
        struct Registration final : ListenerRegistration {
            void remove() override {}
        };
        return std::make_unique<Registration>();
    }
    void activate(ActivationCallback done) override {
        if (activationFailure) {
            done(false, activationFailure);
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_active = serverValues;
        }
        done(true, std::nullopt);
    }

    bool hasListener() const { return static_cast<bool>(m_listener); }
    // Delivers an update (or an error) to the listener from another thread and waits for it.
    void push(std::optional<QStringList> keys, std::optional<QString> error = std::nullopt) {
        std::thread service([&] { m_listener(keys, error); });
        service.join();
    }

private:
    mutable std::mutex m_mutex;
    QMap<QString, QString> m_defaults;
    QMap<QString, QString> m_active;
    UpdateListener m_listener;
};

} // namespace penwick::test
