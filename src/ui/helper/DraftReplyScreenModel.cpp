#include "ui/helper/DraftReplyScreenModel.h"

#include "ai/DraftReplyProcessor.h"
#include "logging/AnalyticsService.h"
#include "templates/LibraryText.h"

namespace penwick {

DraftReplyScreenModel::Page DraftReplyScreenModel::page(const DraftReplyStatus& status,
                                                        qsizetype draftCount) {
    switch (status.kind) {
    case DraftReplyStatus::Kind::retrieving:
        return {Page::Kind::processing, kRetrieving, false};
    case DraftReplyStatus::Kind::composing:
        return {Page::Kind::processing, kComposing, false};
    case DraftReplyStatus::Kind::ready:
        if (draftCount > 0)
            return {Page::Kind::drafts, {}, false};
        return {Page::Kind::failed, kNoDrafts, true};
    case DraftReplyStatus::Kind::failed:
        return {Page::Kind::failed, status.message, status.retryable};
    }
    return {};
}

QString DraftReplyScreenModel::copyButtonText(int index, qsizetype count,
                                              const QString& languageName) const {
    if (m_copied == index)
        return QStringLiteral("Copied");
    return count >= 2 ? QStringLiteral("Copy ") + languageName : QStringLiteral("Copy");
}

QString DraftReplyScreenModel::copyButtonAccessibleName(qsizetype count,
                                                        const QString& languageName) {
    return count >= 2 ? QStringLiteral("Copy the ") + languageName + QStringLiteral(" reply")
                      : QStringLiteral("Copy the reply");
}

QString DraftReplyScreenModel::languageLabel(qsizetype count, const QString& languageName) {
    return count >= 2 ? QStringLiteral("In ") + languageName : QString();
}

QList<DraftReplyScreenModel::Run>
DraftReplyScreenModel::runs(const DraftReplyDraft& draft, const QMap<QString, QString>& values) {
    const QString text = DraftReplyProcessor::fillPlaceholders(draft.raw, values).string();
    QList<Run> out;
    auto append = [&out](const QString& piece, bool placeholder) {
        if (piece.isEmpty())
            return;
        if (!placeholder && !out.isEmpty() && !out.last().placeholder)
            out.last().text += piece;
        else
            out.append({piece, placeholder});
    };
    qsizetype at = 0;
    while (true) {
        const qsizetype open = text.indexOf(QStringLiteral("[["), at);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QStringLiteral("]]"), open + 2);
        if (close < 0)
            break;
        // A name longer than the drafting keeps for a placeholder is the user's text.
        const QString name = text.mid(open + 2, close - open - 2).trimmed();
        if (LibraryText::characterCount(name) > DraftReplyProcessor::kMaxPlaceholderLength) {
            append(text.mid(at, close + 2 - at), false);
        } else {
            append(text.mid(at, open - at), false);
            append(text.mid(open, close + 2 - open), true);
        }
        at = close + 2;
    }
    append(text.mid(at), false);
    return out;
}

void DraftReplyScreenModel::copyFinished(int index, bool copied) {
    if (copied) {
        m_copied = index;
        m_copyFailed.reset();
    } else {
        m_copyFailed = index;
        if (m_copied == index)
            m_copied.reset();
    }
}

} // namespace penwick
