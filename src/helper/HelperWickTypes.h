#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace penwick {

// The parts of the helper panel that can hold the keyboard selection. Log lines name a section
// by its case name (sectionName()).
enum class HelperWickSection { pinned, recents, categories, categoryDetail, searchResults, tools };

// The tool whose screen the panel shows.
enum class HelperWickTool { translate, polish, saveAsTemplate, fixGrammar, draftReply };

// The tool cards of the panel's tool grid, in the order the panel lays them out.
enum class HelperWickToolType { translate, fixGrammar, draftReply, polish, saveAsTemplate };

// The progress of the active tool. Two values are equal when their kinds are and, for completed
// and failed, their texts are.
struct HelperWickToolStatus {
    enum class Kind { idle, selectingLanguage, translating, completed, failed };
    Kind kind = Kind::idle;
    // completed: the tool's result; failed: the sentence for the user.
    QString text;

    static HelperWickToolStatus idle() { return {}; }
    static HelperWickToolStatus selectingLanguage() { return {Kind::selectingLanguage, {}}; }
    static HelperWickToolStatus translating() { return {Kind::translating, {}}; }
    static HelperWickToolStatus completed(QString result) {
        return {Kind::completed, std::move(result)};
    }
    static HelperWickToolStatus failed(QString message) {
        return {Kind::failed, std::move(message)};
    }

    friend bool operator==(const HelperWickToolStatus&, const HelperWickToolStatus&) = default;
};

QString sectionName(HelperWickSection section);
// The name analytics give the tool ("reply_to_this").
QString analyticsToolType(HelperWickTool tool);

// Whether a snippet keyword is already used by some template. The shell binds it to the snippet
// service's keyword cache; until it is bound no keyword counts as taken.
using KeywordInUseCheck = std::function<bool(const QString& keyword)>;

// Whether a screen reader is running now; the panel's hover highlight stays off while one is,
// so the reader's focus is not dragged along with the pointer.
using ScreenReaderCheck = std::function<bool()>;

} // namespace penwick

Q_DECLARE_METATYPE(penwick::HelperWickToolStatus)
