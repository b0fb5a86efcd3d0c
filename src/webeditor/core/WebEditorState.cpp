#include "webeditor/core/WebEditorState.h"

#include <QHash>

namespace penwick {

size_t qHash(const WebEditorLinkRequest& request, size_t seed) {
    return qHashMulti(seed, request.id, request.text, request.from, request.to);
}

const QStringList& WebEditorState::flagNames() {
    static const QStringList names{
        QStringLiteral("isBold"),       QStringLiteral("isItalic"),
        QStringLiteral("isUnderline"),  QStringLiteral("isStrikethrough"),
        QStringLiteral("isCode"),       QStringLiteral("isLink"),
        QStringLiteral("isHighlight"),  QStringLiteral("isHeading1"),
        QStringLiteral("isHeading2"),   QStringLiteral("isHeading3"),
        QStringLiteral("isBulletList"), QStringLiteral("isOrderedList"),
        QStringLiteral("isBlockQuote"), QStringLiteral("isCodeBlock"),
        QStringLiteral("isAlignLeft"),  QStringLiteral("isAlignCenter"),
        QStringLiteral("isAlignRight"),
    };
    return names;
}

void WebEditorState::apply(const QVariantMap& body) {
    const auto flag = [&body](const char* key, bool fallback) {
        const auto it = body.constFind(QLatin1String(key));
        if (it == body.constEnd() || it->typeId() != QMetaType::Bool) {
            return fallback;
        }
        return it->toBool();
    };
    setIsBold(flag("isBold", false));
    setIsItalic(flag("isItalic", false));
    setIsUnderline(flag("isUnderline", false));
    setIsStrikethrough(flag("isStrikethrough", false));
    setIsCode(flag("isCode", false));
    setIsLink(flag("isLink", false));
    setIsHighlight(flag("isHighlight", false));
    setIsHeading1(flag("isHeading1", false));
    setIsHeading2(flag("isHeading2", false));
    setIsHeading3(flag("isHeading3", false));
    setIsBulletList(flag("isBulletList", false));
    setIsOrderedList(flag("isOrderedList", false));
    setIsBlockQuote(flag("isBlockQuote", false));
    setIsCodeBlock(flag("isCodeBlock", false));
    setIsAlignLeft(flag("isAlignLeft", true));
    setIsAlignCenter(flag("isAlignCenter", false));
    setIsAlignRight(flag("isAlignRight", false));
}

} // namespace penwick
