#include "settings/CatalogueValues.h"

#include <QFileInfo>

#include <array>

namespace penwick {

namespace {

struct SubtoolRow {
    RewriteSubtool subtool;
    QStringView raw;
    RewriteCategory category;
    QStringView title;
    QStringView icon;
    QStringView templateId; // empty: none
};

constexpr std::array<SubtoolRow, 10> kSubtools = {{
    {RewriteSubtool::angryCustomer, u"angryCustomer", RewriteCategory::scenarios, u"Angry Customer",
     u"flame", u"reply-scenario-angry-customer"},
    {RewriteSubtool::humanize, u"humanize", RewriteCategory::scenarios, u"Humanize",
     u"person.text.rectangle", u"reply-scenario-humanize"},
    {RewriteSubtool::badNews, u"badNews", RewriteCategory::scenarios, u"Bad News",
     u"exclamationmark.bubble", u"reply-scenario-bad-news"},
    {RewriteSubtool::cancellation, u"cancellation", RewriteCategory::scenarios, u"Cancellation",
     u"arrow.uturn.backward", u"reply-scenario-cancellation"},
    {RewriteSubtool::howTo, u"howTo", RewriteCategory::scenarios, u"How-To", u"questionmark.circle",
     u"reply-scenario-how-to"},
    {RewriteSubtool::transfer, u"transfer", RewriteCategory::scenarios, u"Transfer",
     u"arrow.right.arrow.left", u"reply-scenario-transfer"},
    {RewriteSubtool::closeTicket, u"closeTicket", RewriteCategory::scenarios, u"Close Ticket",
     u"checkmark.seal", u"reply-scenario-close-ticket"},
    {RewriteSubtool::proofread, u"proofread", RewriteCategory::polish, u"Proofread",
     u"checkmark.circle", u""},
    {RewriteSubtool::friendly, u"friendly", RewriteCategory::polish, u"Friendly", u"face.smiling",
     u""},
    {RewriteSubtool::shorten, u"shorten", RewriteCategory::polish, u"Shorten", u"scissors", u""},
}};

const SubtoolRow& row(RewriteSubtool subtool) {
    return kSubtools[static_cast<std::size_t>(subtool)];
}

} // namespace

QString rawValue(RewriteCategory category) {
    return category == RewriteCategory::scenarios ? QStringLiteral("scenarios")
                                                  : QStringLiteral("polish");
}

std::optional<RewriteCategory> rewriteCategoryFromRawValue(QStringView raw) {
    for (RewriteCategory c : allRewriteCategories()) {
        if (rawValue(c) == raw) {
            return c;
        }
    }
    return std::nullopt;
}

const std::vector<RewriteCategory>& allRewriteCategories() {
    static const std::vector<RewriteCategory> all = {RewriteCategory::scenarios,
                                                     RewriteCategory::polish};
    return all;
}

namespace RewriteSubtools {

const std::vector<RewriteSubtool>& all() {
    static const std::vector<RewriteSubtool> list = [] {
        std::vector<RewriteSubtool> out;
        for (const SubtoolRow& r : kSubtools) {
            out.push_back(r.subtool);
        }
        return out;
    }();
    return list;
}

std::vector<RewriteSubtool> subtools(RewriteCategory category) {
    std::vector<RewriteSubtool> out;
    for (const SubtoolRow& r : kSubtools) {
        if (r.category == category) {
            out.push_back(r.subtool);
        }
    }
    return out;
}

std::optional<RewriteSubtool> fromRawValue(QStringView raw) {
    for (const SubtoolRow& r : kSubtools) {
        if (r.raw == raw) {
            return r.subtool;
        }
    }
    return std::nullopt;
}

QString rawValue(RewriteSubtool subtool) {
    return row(subtool).raw.toString();
}
RewriteCategory category(RewriteSubtool subtool) {
    return row(subtool).category;
}
QString title(RewriteSubtool subtool) {
    return row(subtool).title.toString();
}
QString iconName(RewriteSubtool subtool) {
    return row(subtool).icon.toString();
}

std::optional<QString> scenarioTemplateID(RewriteSubtool subtool) {
    const QStringView id = row(subtool).templateId;
    if (id.isEmpty()) {
        return std::nullopt;
    }
    return id.toString();
}

} // namespace RewriteSubtools

bool LearnLesson::hasVideo(const QString& resourceRoot) const {
    if (videoResourceName.isEmpty()) {
        return false;
    }
    const QFileInfo info(resourceRoot + u'/' + videoResourceName + QStringLiteral(".mp4"));
    return info.exists() && info.isFile();
}

size_t qHash(const LearnLesson& lesson, size_t seed) {
    return qHashMulti(seed, lesson.id, lesson.title, lesson.subtitle, lesson.durationSeconds,
                      lesson.videoResourceName, lesson.iconAsset, lesson.posterTitle.has_value(),
                      lesson.posterTitle.value_or(QString()), lesson.transcript);
}

} // namespace penwick
