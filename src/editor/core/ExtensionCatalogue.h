#pragma once

#include "editor/core/EditorExtension.h"

#include <QHash>
#include <QStringList>

#include <functional>

namespace penwick {

// The three ordered extension sets of the editors, by extension name, and the factories that
// make the extensions. Extensions live in several libraries, so each library registers its
// factories in the catalogue the composition root builds; a preset makes one new instance of
// every member that has a factory, in preset order, each with its default settings.
class ExtensionCatalogue {
public:
    enum class Preset { full, standard, minimal };
    using Factory = std::function<std::shared_ptr<EditorExtension>()>;

    // The member names of a preset, in preset order (37, 23 and 18 names).
    static const QStringList& presetNames(Preset preset);

    // A catalogue that already knows the extensions of the editor core ("ai").
    static ExtensionCatalogue withCoreExtensions();

    // Registering a name again replaces its factory.
    void registerFactory(const QString& name, Factory factory);
    bool contains(const QString& name) const { return m_factories.contains(name); }
    std::shared_ptr<EditorExtension> make(const QString& name) const;

    // New instances of the preset's members that this catalogue can make; a name without a
    // factory is left out with a debug line.
    EditorExtensionList preset(Preset preset) const;
    EditorExtensionList fullPreset() const { return preset(Preset::full); }
    EditorExtensionList standardPreset() const { return preset(Preset::standard); }
    EditorExtensionList minimalPreset() const { return preset(Preset::minimal); }

private:
    QHash<QString, Factory> m_factories;
};

// The priorities the editors order their extensions by.
namespace ExtensionPriority {
inline constexpr int clipboard = 40;
inline constexpr int contentInterpreter = 42;
inline constexpr int pasteSanitization = 45;
inline constexpr int characterLimit = 50;
inline constexpr int mention = 90;
inline constexpr int standard = EditorExtension::DefaultPriority;
inline constexpr int comment = 110;
inline constexpr int typography = 150;
inline constexpr int syntaxHighlight = 160;
inline constexpr int bubbleMenu = 210;
inline constexpr int floatingMenu = 220;
inline constexpr int dragHandle = 230;
inline constexpr int searchReplace = 240;
inline constexpr int placeholder = 250;
inline constexpr int gapCursor = 260;
inline constexpr int ai = 300;
} // namespace ExtensionPriority

} // namespace penwick
