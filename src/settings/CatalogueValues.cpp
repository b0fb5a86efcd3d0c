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

QUrl LearnLesson::videoUrl(const QString& resourceRoot) const {
    if (!hasVideo(resourceRoot)) {
        return {};
    }
    const QString path = resourceRoot + u'/' + videoResourceName + QStringLiteral(".mp4");
    if (path.startsWith(u':')) {
        return QUrl(QStringLiteral("qrc") + path);
    }
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

namespace {

QString desktopShortcutLine() {
    return QStringLiteral("Or press your desktop's shortcut for “penwick --toggle-helper” from "
                          "anywhere: Settings ▸ Shortcuts adds it on GNOME and KDE, elsewhere "
                          "add it in your desktop's keyboard settings.");
}

} // namespace

const std::vector<LearnLesson>& LearnLesson::catalogue() {
    static const std::vector<LearnLesson> lessons{
        {QStringLiteral("meet-helperwick"),
         QStringLiteral("Meet HelperWick"),
         QStringLiteral("Summon your AI assistant with one keystroke and see what it can do."),
         50,
         QStringLiteral("learn-meet-helperwick"),
         QStringLiteral("wick-logo"),
         QStringLiteral("HelperWick"),
         {
             QStringLiteral("HelperWick is the panel that brings your templates and AI tools "
                            "to whatever you are writing."),
             QStringLiteral("It floats above the window you are working in, so you never "
                            "leave your text."),
             QStringLiteral("There are two ways to open it."),
             QStringLiteral("With the cursor in a text field, click the Penwick icon in the "
                            "system tray and choose HelperWick."),
             QStringLiteral("Or press your helper shortcut from anywhere: Alt+Space, unless "
                            "you chose another one in Settings."),
             QStringLiteral("The panel opens beside your cursor, ready to use."),
             QStringLiteral("Inside it you find your collections along the side."),
             QStringLiteral("Each collection shows its templates as cards you can insert with "
                            "one click."),
             QStringLiteral("To find a template quickly, start typing in the search field."),
             QStringLiteral("Search matches template names, and the text inside your templates "
                            "too."),
             QStringLiteral("That is HelperWick: one shortcut, and everything you write with "
                            "is at hand."),
         }},
        {QStringLiteral("voice-dictation"),
         QStringLiteral("Voice Dictation"),
         QStringLiteral("Dictate replies hands-free — the text lands right at your cursor."),
         63,
         QStringLiteral("learn-voice-dictation"),
         QStringLiteral("Icons/lucide-audio-lines"),
         std::nullopt,
         {
             QStringLiteral("With voice dictation you can write hands-free, in any application."),
             QStringLiteral("Place your cursor where the text should go, and just speak."),
             QStringLiteral("To start, press the activation key."),
             QStringLiteral("That is a double press of the Globe (FN) key, or Caps Lock, as "
                            "set in Penwick's settings."),
             QStringLiteral("The transcription panel opens, and recording is already running."),
             QStringLiteral("Speak naturally; the panel shows your voice as you talk."),
             QStringLiteral("Dictation has two modes."),
             QStringLiteral("As Spoken writes down exactly what you said, word for word."),
             QStringLiteral("Reply turns what you said into a polished response."),
             QStringLiteral("Reply matches the style of your own templates."),
             QStringLiteral("The more templates you have, the better it sounds like you."),
             QStringLiteral("When you finish, the text lands right at your cursor."),
             QStringLiteral("Try it on your next message, and keep your hands free."),
         }},
        {QStringLiteral("translate"),
         QStringLiteral("Translate"),
         QStringLiteral("Translate the selected text in place — understand and reply across "
                        "languages."),
         80,
         QStringLiteral("learn-translate"),
         QStringLiteral("Icons/translate-tool-icon"),
         std::nullopt,
         {
             QStringLiteral("Penwick can translate text in any window."),
             QStringLiteral("First, select the text you want to translate."),
             QStringLiteral("Then open HelperWick with your helper shortcut."),
             QStringLiteral("Choose Translate among the tools."),
             QStringLiteral("Pick the language you want the text in."),
             QStringLiteral("Where the text can be edited, the translation replaces the "
                            "original."),
             QStringLiteral("Its formatting is kept: bold stays bold, and links stay links."),
             QStringLiteral("So you can read a message in your language, and answer in "
                            "theirs."),
             QStringLiteral("Would you rather keep the original text?"),
             QStringLiteral("Open Settings, then Tools, then Translate."),
             QStringLiteral("There, choose to copy the translation to the clipboard instead."),
             QStringLiteral("Then paste it wherever you like."),
         }},
    };
    return lessons;
}

std::vector<LearnLesson> LearnLesson::catalogueForSession(bool desktopShortcut) {
    std::vector<LearnLesson> lessons = catalogue();
    if (desktopShortcut) {
        // The line that names Penwick's own shortcut.
        for (LearnLesson& lesson : lessons) {
            for (QString& line : lesson.transcript) {
                if (line.contains(QLatin1String("Alt+Space")))
                    line = desktopShortcutLine();
            }
        }
    }
    return lessons;
}

std::optional<int> LearnLesson::catalogueIndex(const QString& id) {
    const auto& lessons = catalogue();
    for (std::size_t i = 0; i < lessons.size(); ++i) {
        if (lessons[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

size_t qHash(const LearnLesson& lesson, size_t seed) {
    return qHashMulti(seed, lesson.id, lesson.title, lesson.subtitle, lesson.durationSeconds,
                      lesson.videoResourceName, lesson.iconAsset, lesson.posterTitle.has_value(),
                      lesson.posterTitle.value_or(QString()), lesson.transcript);
}

} // namespace penwick
