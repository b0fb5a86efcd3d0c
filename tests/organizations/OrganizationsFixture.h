#pragma once

// The organization services built by their assembly on the embedded backends, as the app builds
// them, with no network: the local document database (with failures the test can switch on), an
// in-memory keychain standing in for the desktop's, the model store in memory and the audit
// queue in a temporary folder. Time and dates come from the virtual scheduler.

#include "OutsideProducer.h"
#include "ScriptedDocumentDatabase.h"
#include "accounts/FirestoreService.h"
#include "accounts/KeychainService.h"
#include "foundation/VirtualScheduler.h"
#include "model/WorkspaceManager.h"
#include "organizations/AuditLogService.h"
#include "organizations/EncryptionService.h"
#include "organizations/OrganizationsAssembly.h"
#include "platform/cloud/LocalDocumentDatabase.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "support/LogCapture.h"
#include "support/TaskTestUtil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace penwick::test {

// Runs a task that needs no event loop to the end; rethrows its failure.
template <typename T> T run(Task<T> task) {
    auto outcome = start(std::move(task));
    if (!outcome->finished) {
        ADD_FAILURE() << "the task did not finish";
        throw std::runtime_error("unfinished task");
    }
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*outcome->value);
    }
}

// The user-facing text of the error a task ended with, or "" when it did not fail.
template <typename T> QString failureOf(Task<T> task) {
    auto outcome = start(std::move(task));
    EXPECT_TRUE(outcome->finished);
    if (!outcome->error) {
        return {};
    }
    try {
        std::rethrow_exception(outcome->error);
    } catch (const Error& error) {
        return error.userMessage();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

inline QByteArray testKey(char fill) {
    return QByteArray(32, fill);
}

class OrganizationsTest : public ::testing::Test {
protected:
    VirtualScheduler scheduler;
    LogCapture log;
    QTemporaryDir dir;
    LocalDocumentDatabase cloud{QString(), scheduler, scheduler};
    ScriptedDocumentDatabase documents{cloud, scheduler};
    InMemoryKeychain keychain;
    ModelContainer models{WorkspaceManager::modelSchema(), ModelConfiguration::inMemory()};
    OrganizationsAssembly orgs{{keychain, documents, scheduler, scheduler, nullptr,
                                dir.filePath(QStringLiteral("Penwick/pendingAuditEntries.json"))}};
    EncryptionService& encryption = *orgs.encryption;
    AuditLogService& audit = *orgs.auditLog;

    ModelContext& context() { return models.mainContext(); }

    std::optional<QByteArray> storedKey(const QString& orgId, const QString& userId) const {
        return keychain.item(EncryptionService::kOrgKeyService,
                             EncryptionService::orgKeyAccount(orgId, userId));
    }
    void plantKey(const QString& orgId, const QString& userId, const QByteArray& key) {
        keychain.setItem(EncryptionService::kOrgKeyService,
                         EncryptionService::orgKeyAccount(orgId, userId), key);
    }
    QList<DocumentSnapshot> auditDocuments(const QString& orgId) {
        return cloud.readCollection(QStringLiteral("tenants/%1/auditLog").arg(orgId));
    }
    QStringList auditActions(const QString& orgId) {
        QStringList out;
        for (const auto& doc : auditDocuments(orgId)) {
            out << fields::string(doc.data, QStringLiteral("action")).value_or(QString());
        }
        out.sort();
        return out;
    }
};

} // namespace penwick::test
