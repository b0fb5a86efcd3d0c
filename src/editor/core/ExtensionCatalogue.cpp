#include "editor/core/ExtensionCatalogue.h"

#include "logging/Log.h"

namespace penwick {

namespace {

struct PresetMember {
    const char* name;
    bool standard;
    bool minimal;
};

// Preset order; every member is in the full preset.
constexpr PresetMember kMembers[] = {
    {"characterLimit", false, false},
    {"bold", true, true},
    {"italic", true, true},
    {"underline", true, true},
    {"strikethrough", true, true},
    {"highlight", true, true},
    {"inlineCode", true, true},
    {"link", true, true},
    {"mention", false, false},
    {"comment", false, false},
    {"subscript", false, false},
    {"superscript", false, false},
    {"textColor", true, true},
    {"font", true, true},
    {"typography", true, true},
    {"paragraph", true, true},
    {"heading", true, true},
    {"blockQuote", true, true},
    {"codeBlock", true, true},
    {"bulletList", true, true},
    {"orderedList", true, true},
    {"horizontalRule", false, false},
    {"table", false, false},
    {"image", false, false},
    {"taskList", false, false},
    {"indent", true, false},
    {"syntaxHighlight", true, true},
    {"clipboard", true, true},
    {"contentInterpreter", true, false},
    {"pasteSanitization", true, false},
    {"bubbleMenu", false, false},
    {"floatingMenu", false, false},
    {"dragHandle", false, false},
    {"searchReplace", false, false},
    {"placeholder", true, false},
    {"gapCursor", true, false},
    {"ai", false, false},
};

QStringList namesWhere(bool (*member)(const PresetMember&)) {
    QStringList names;
    for (const auto& entry : kMembers) {
        if (member(entry))
            names.append(QString::fromLatin1(entry.name));
    }
    return names;
}

} // namespace

const QStringList& ExtensionCatalogue::presetNames(Preset preset) {
    static const QStringList full = namesWhere([](const PresetMember&) { return true; });
    static const QStringList standard =
        namesWhere([](const PresetMember& m) { return m.standard; });
    static const QStringList minimal = namesWhere([](const PresetMember& m) { return m.minimal; });
    switch (preset) {
    case Preset::standard:
        return standard;
    case Preset::minimal:
        return minimal;
    case Preset::full:
        break;
    }
    return full;
}

void ExtensionCatalogue::registerFactory(const QString& name, Factory factory) {
    m_factories.insert(name, std::move(factory));
}

std::shared_ptr<EditorExtension> ExtensionCatalogue::make(const QString& name) const {
    const auto it = m_factories.constFind(name);
    return it != m_factories.cend() && *it ? (*it)() : nullptr;
}

EditorExtensionList ExtensionCatalogue::preset(Preset preset) const {
    EditorExtensionList extensions;
    QStringList missing;
    for (const QString& name : presetNames(preset)) {
        if (auto extension = make(name))
            extensions.append(std::move(extension));
        else
            missing.append(name);
    }
    if (!missing.isEmpty()) {
        Log::debug(Log::Category::editor, QStringLiteral("Preset built without some extensions"),
                   {{QStringLiteral("missing"), missing.join(QStringLiteral(", "))}});
    }
    return extensions;
}

} // namespace penwick
