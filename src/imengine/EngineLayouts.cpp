#include "imengine/EngineLayouts.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace penwick::imengine {

namespace {

constexpr const char* Prefix = "penwick-";

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\"'");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n\"'");
    return text.substr(first, last - first + 1);
}

// Layout and variant names are XKB identifiers: anything else is not taken from a file.
bool isName(const std::string& text) {
    static const std::regex name("[A-Za-z0-9_-]{1,40}");
    return std::regex_match(text, name);
}

void add(std::vector<EngineLayout>& layouts, const std::string& layout,
         const std::string& variant) {
    if (!isName(layout) || (!variant.empty() && !isName(variant)))
        return;
    const EngineLayout entry{layout, variant};
    for (const EngineLayout& known : layouts) {
        if (known == entry)
            return;
    }
    layouts.push_back(entry);
}

// "us,de" with "","nodeadkeys".
std::vector<EngineLayout> fromLists(const std::string& layouts, const std::string& variants) {
    std::vector<EngineLayout> result;
    const std::vector<std::string> names = split(layouts, ',');
    const std::vector<std::string> kinds = split(variants, ',');
    for (size_t i = 0; i < names.size(); ++i)
        add(result, trimmed(names[i]), i < kinds.size() ? trimmed(kinds[i]) : std::string());
    return result;
}

std::vector<EngineLayout> fromGnome(const std::string& sources) {
    std::vector<EngineLayout> result;
    static const std::regex entry(R"(\(\s*'xkb'\s*,\s*'([^']*)'\s*\))");
    for (auto it = std::sregex_iterator(sources.begin(), sources.end(), entry);
         it != std::sregex_iterator(); ++it) {
        const std::string id = (*it)[1];
        const auto plus = id.find('+');
        add(result, id.substr(0, plus), plus == std::string::npos ? "" : id.substr(plus + 1));
    }
    return result;
}

std::optional<std::string> valueOf(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos && trimmed(line.substr(0, equals)) == key)
            return trimmed(line.substr(equals + 1));
    }
    return std::nullopt;
}

std::optional<std::string> fileText(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::string EngineLayout::engineName() const {
    return Prefix + layout + (variant.empty() ? "" : "-" + variant);
}

std::string EngineLayout::longName() const {
    return "Penwick (" + layout + (variant.empty() ? "" : ", " + variant) + ")";
}

std::vector<EngineLayout> userLayouts(const LayoutSources& sources) {
    std::vector<EngineLayout> layouts;
    if (sources.gnomeSources) {
        if (const auto text = sources.gnomeSources())
            layouts = fromGnome(*text);
    }
    if (layouts.empty() && sources.kdeConfig) {
        if (const auto text = sources.kdeConfig()) {
            if (const auto list = valueOf(*text, "LayoutList"))
                layouts = fromLists(*list, valueOf(*text, "VariantList").value_or(""));
        }
    }
    if (layouts.empty() && sources.environment) {
        if (const auto list = sources.environment("XKB_DEFAULT_LAYOUT"))
            layouts = fromLists(*list, sources.environment("XKB_DEFAULT_VARIANT").value_or(""));
    }
    if (layouts.empty() && sources.systemKeyboard) {
        if (const auto text = sources.systemKeyboard()) {
            if (const auto list = valueOf(*text, "XKBLAYOUT"))
                layouts = fromLists(*list, valueOf(*text, "XKBVARIANT").value_or(""));
        }
    }
    if (layouts.empty())
        layouts.push_back({"us", ""});
    return layouts;
}

std::optional<EngineLayout> layoutOfEngine(const std::string& name) {
    if (name.rfind(Prefix, 0) != 0)
        return std::nullopt;
    const std::string rest = name.substr(std::char_traits<char>::length(Prefix));
    const auto dash = rest.find('-');
    EngineLayout layout{rest.substr(0, dash),
                        dash == std::string::npos ? "" : rest.substr(dash + 1)};
    if (!isName(layout.layout) || (!layout.variant.empty() && !isName(layout.variant)))
        return std::nullopt;
    return layout;
}

LayoutSources LayoutSources::ofThisUser() {
    LayoutSources sources;
    sources.kdeConfig = [] {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        const char* home = std::getenv("HOME");
        const std::string folder = config && *config ? std::string(config)
                                   : home            ? std::string(home) + "/.config"
                                                     : std::string();
        return folder.empty() ? std::nullopt : fileText(folder + "/kxkbrc");
    };
    sources.environment = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value || !*value)
            return std::nullopt;
        return std::string(value);
    };
    sources.systemKeyboard = [] { return fileText("/etc/default/keyboard"); };
    return sources;
}

} // namespace penwick::imengine
