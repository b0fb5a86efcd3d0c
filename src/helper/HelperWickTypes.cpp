#include "helper/HelperWickTypes.h"

namespace penwick {

QString sectionName(HelperWickSection section) {
    switch (section) {
    case HelperWickSection::pinned:
        return QStringLiteral("pinned");
    case HelperWickSection::recents:
        return QStringLiteral("recents");
    case HelperWickSection::categories:
        return QStringLiteral("categories");
    case HelperWickSection::categoryDetail:
        return QStringLiteral("categoryDetail");
    case HelperWickSection::searchResults:
        return QStringLiteral("searchResults");
    case HelperWickSection::tools:
        return QStringLiteral("tools");
    }
    return {};
}

QString analyticsToolType(HelperWickTool tool) {
    switch (tool) {
    case HelperWickTool::translate:
        return QStringLiteral("translate");
    case HelperWickTool::polish:
        return QStringLiteral("polish");
    case HelperWickTool::saveAsTemplate:
        return QStringLiteral("save_as_template");
    case HelperWickTool::fixGrammar:
        return QStringLiteral("fix_grammar");
    case HelperWickTool::draftReply:
        return QStringLiteral("reply_to_this");
    }
    return {};
}

} // namespace penwick
