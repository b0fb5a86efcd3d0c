#include "support/ScreenReader.h"

#include "support/X11TestUtil.h"

#include <atspi/atspi.h>

namespace penwick::test {

namespace {

QString takeString(gchar* text) {
    const QString result = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return result;
}

template <class T> struct GObjectRef {
    T* object = nullptr;
    explicit GObjectRef(T* taken) : object(taken) {}
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
    ~GObjectRef() {
        if (object)
            g_object_unref(object);
    }
};

// Deep enough for the program's nesting, bounded against a tree that refers back to itself.
constexpr int MaxDepth = 48;

// The element's showing and focused states (one call to the program).
void readStates(AtspiAccessible* element, AccessibleNode& node) {
    GObjectRef<AtspiStateSet> states(atspi_accessible_get_state_set(element));
    if (states.object) {
        node.showing = atspi_state_set_contains(states.object, ATSPI_STATE_SHOWING);
        node.focused = atspi_state_set_contains(states.object, ATSPI_STATE_FOCUSED);
    }
}

// The rest of what a node tells, once its states are read.
void describeNode(AtspiAccessible* element, AccessibleNode& node) {
    node.role = takeString(atspi_accessible_get_role_name(element, nullptr));
    node.name = takeString(atspi_accessible_get_name(element, nullptr));
    GObjectRef<AtspiComponent> component(atspi_accessible_get_component_iface(element));
    if (component.object) {
        if (AtspiRect* rect =
                atspi_component_get_extents(component.object, ATSPI_COORD_TYPE_SCREEN, nullptr)) {
            node.extents = QRect(rect->x, rect->y, rect->width, rect->height);
            g_free(rect);
        }
    }
    GObjectRef<AtspiText> text(atspi_accessible_get_text_iface(element));
    if (text.object) {
        const gint count = atspi_text_get_character_count(text.object, nullptr);
        if (count > 0)
            node.text = takeString(atspi_text_get_text(text.object, 0, count, nullptr));
    }
}

void collect(AtspiAccessible* element, int depth, QList<AccessibleNode>& out) {
    if (depth > MaxDepth)
        return;
    AccessibleNode node;
    readStates(element, node);
    // A window's hidden pages are not showing, and neither is anything inside them; their other
    // properties are not asked for (each is a round trip to the program).
    if (depth > 1 && !node.showing)
        return;
    describeNode(element, node);
    if (depth > 0)
        out.append(std::move(node));
    const gint children = atspi_accessible_get_child_count(element, nullptr);
    for (gint i = 0; i < children; ++i) {
        GObjectRef<AtspiAccessible> child(atspi_accessible_get_child_at_index(element, i, nullptr));
        if (child.object)
            collect(child.object, depth + 1, out);
    }
}

} // namespace

struct ScreenReader::Tree {
    qint64 processId = 0;

    // The program's application node, while it is on the accessibility bus.
    AtspiAccessible* application() const {
        GObjectRef<AtspiAccessible> desktop(atspi_get_desktop(0));
        if (!desktop.object)
            return nullptr;
        const gint count = atspi_accessible_get_child_count(desktop.object, nullptr);
        for (gint i = 0; i < count; ++i) {
            AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop.object, i, nullptr);
            if (!app)
                continue;
            if (qint64(atspi_accessible_get_process_id(app, nullptr)) == processId) {
                // Windows that show without being activated announce nothing, so what the
                // library remembers of the tree is read afresh every time.
                atspi_accessible_set_cache_mask(app, ATSPI_CACHE_NONE);
                atspi_accessible_clear_cache(app);
                return app;
            }
            g_object_unref(app);
        }
        return nullptr;
    }
};

ScreenReader::ScreenReader(qint64 processId) : m_tree(std::make_unique<Tree>()) {
    atspi_init();
    m_tree->processId = processId;
}

ScreenReader::~ScreenReader() = default;

QList<AccessibleNode> ScreenReader::showing() const {
    QList<AccessibleNode> nodes;
    GObjectRef<AtspiAccessible> app(m_tree->application());
    if (app.object)
        collect(app.object, 0, nodes);
    return nodes;
}

std::optional<AccessibleNode> ScreenReader::find(const QString& role, const QString& namePrefix,
                                                 int timeoutMs) const {
    std::optional<AccessibleNode> found;
    waitUntil(
        [&] {
            for (const AccessibleNode& node : showing()) {
                if (node.role == role && node.name.startsWith(namePrefix) &&
                    !node.extents.isEmpty()) {
                    found = node;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

bool ScreenReader::waitGone(const QString& role, const QString& namePrefix, int timeoutMs) const {
    return waitUntil(
        [&] {
            for (const AccessibleNode& node : showing()) {
                if (node.role == role && node.name.startsWith(namePrefix))
                    return false;
            }
            return true;
        },
        timeoutMs);
}

std::optional<AccessibleNode> ScreenReader::focused() const {
    for (const AccessibleNode& node : showing()) {
        if (node.focused)
            return node;
    }
    return std::nullopt;
}

bool ScreenReader::click(const QString& role, const QString& namePrefix, int timeoutMs) const {
    const std::optional<AccessibleNode> node = find(role, namePrefix, timeoutMs);
    if (!node)
        return false;
    clickAt(node->extents);
    return true;
}

QString ScreenReader::describe() const {
    QStringList lines;
    for (const AccessibleNode& node : showing()) {
        lines.append(
            QStringLiteral("%1 '%2'%3 @%4,%5 %6x%7")
                .arg(node.role, node.name,
                     node.text.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(node.text))
                .arg(node.extents.x())
                .arg(node.extents.y())
                .arg(node.extents.width())
                .arg(node.extents.height()));
    }
    return lines.join('\n');
}

void clickAt(const QRect& rect) {
    const QPoint middle = rect.center();
    xdotool({QStringLiteral("mousemove"), QString::number(middle.x()), QString::number(middle.y()),
             QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace penwick::test
