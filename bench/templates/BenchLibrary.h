#pragma once

// The library the template benches read: support replies with use counts, last uses and creation
// dates spread out, in a store file of its own.

#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceManager.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "templates/LibraryText.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <iterator>
#include <random>

namespace penwick::bench {

// Words of support replies, so titles and bodies read like a real library and "re" matches
// about as often as in one.
inline const char* const kWords[] = {
    "thanks", "for",          "reaching", "out",      "your",    "order",   "has",      "shipped",
    "refund", "policy",       "we",       "are",      "sorry",   "about",   "the",      "delay",
    "please", "let",          "us",       "know",     "if",      "you",     "need",     "anything",
    "else",   "account",      "password", "reset",    "link",    "invoice", "attached", "follow",
    "up",     "meeting",      "notes",    "welcome",  "aboard",  "team",    "support",  "ticket",
    "update", "schedule",     "call",     "tomorrow", "confirm", "details", "kind",     "regards",
    "best",   "wishes",       "quick",    "question", "pricing", "plan",    "upgrade",  "billing",
    "cancel", "subscription", "feedback", "survey",   "holiday", "hours",   "office",   "closed"};

inline QString words(std::mt19937& random, int count, bool capitalise) {
    std::uniform_int_distribution<int> pick(0, int(std::size(kWords)) - 1);
    QString out;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            out += u' ';
        }
        QString word = QString::fromLatin1(kWords[pick(random)]);
        if (capitalise && i == 0) {
            word[0] = word[0].toUpper();
        }
        out += word;
    }
    return out;
}

// A library of `count` templates in `collections` collections, with use counts, last uses
// and creation dates spread out, written to `path`.
inline void writeLibrary(const QString& path, int collections, int count) {
    ModelContainer container(WorkspaceManager::modelSchema(), ModelConfiguration::file(path));
    ModelContext& context = container.mainContext();
    std::mt19937 random(42);
    std::uniform_int_distribution<int> titleWords(2, 4);
    std::uniform_int_distribution<int> bodyWords(20, 45);
    std::uniform_int_distribution<int> uses(0, 40);
    std::uniform_int_distribution<int> days(0, 700);
    const QDateTime base(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
    std::vector<std::shared_ptr<TemplateCategory>> groups;
    for (int c = 0; c < collections; ++c) {
        groups.push_back(context.insert(TemplateCategory::create(
            QStringLiteral("Collection %1").arg(c), QStringLiteral("34C759"),
            QStringLiteral("2EAD4F"), false, c, std::nullopt)));
    }
    for (int i = 0; i < count; ++i) {
        TemplateContent content;
        content.body = words(random, bodyWords(random), true) + u'.';
        const QString title =
            words(random, titleWords(random), true) + QStringLiteral(" %1").arg(i % 97);
        // Counted as the library counts them, so no load has anything to recount.
        auto item = Template::create(title, content, LibraryText::wordCount(content.body),
                                     LibraryText::characterCount(content.body), i / collections,
                                     groups[std::size_t(i % collections)], std::nullopt);
        item->setUsageCount(uses(random));
        if (i % 3 != 0) {
            item->setLastUsed(base.addDays(days(random)));
        }
        item->setCreatedAt(base.addDays(days(random)).addSecs(i));
        context.insert(item);
    }
    context.save();
}

struct Library {
    QTemporaryDir dir;
    QString path;
    Library(int collections, int count) : path(dir.filePath(QStringLiteral("penwick.store"))) {
        writeLibrary(path, collections, count);
    }
};

} // namespace penwick::bench
