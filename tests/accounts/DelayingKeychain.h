#pragma once

#include "foundation/Scheduler.h"
#include "platform/keychain/InMemoryKeychain.h"

#include <map>

namespace penwick::test {

// An in-memory keychain whose calls take scheduler time, as D-Bus round trips to the desktop's
// secret store do: each call takes effect only when it completes, `delays[op]` after it was
// made. Calls with different delays therefore finish in another order than they were made.
class DelayingKeychain final : public Keychain {
public:
    using Op = InMemoryKeychain::Op;

    explicit DelayingKeychain(Scheduler& scheduler) : m_scheduler(scheduler) {}

    InMemoryKeychain inner;
    std::map<Op, Duration> delays;

    Task<KeychainReadResult> read(QString service, QString account) override {
        co_await wait(Op::Read);
        co_return co_await inner.read(std::move(service), std::move(account));
    }
    Task<KeychainResult> add(QString service, QString account, QByteArray data) override {
        co_await wait(Op::Add);
        co_return co_await inner.add(std::move(service), std::move(account), std::move(data));
    }
    Task<KeychainResult> update(QString service, QString account, QByteArray data) override {
        co_await wait(Op::Update);
        co_return co_await inner.update(std::move(service), std::move(account), std::move(data));
    }
    Task<KeychainResult> remove(QString service, QString account) override {
        co_await wait(Op::Remove);
        co_return co_await inner.remove(std::move(service), std::move(account));
    }

private:
    Task<void> wait(Op op) {
        const auto it = delays.find(op);
        if (it != delays.end() && it->second.count() > 0) {
            co_await m_scheduler.sleep(it->second);
        }
    }

    Scheduler& m_scheduler;
};

} // namespace penwick::test
