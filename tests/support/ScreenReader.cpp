#include "support/ScreenReader.h"

#include "support/X11TestUtil.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QUuid>

#include <atspi/atspi.h>

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRect>
#include <QThread>

#include <atomic>
#include <functional>

namespace penwick::test {

// One element as the accessibility bus addresses it: the program's bus name and an object path.
struct ElementReference {
    QString service;
    QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& argument, const ElementReference& reference) {
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ElementReference& reference) {
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

} // namespace penwick::test

Q_DECLARE_METATYPE(penwick::test::ElementReference)

namespace penwick::test {

namespace {

const QString AccessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString ComponentInterface = QStringLiteral("org.a11y.atspi.Component");
const QString TextInterface = QStringLiteral("org.a11y.atspi.Text");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString RootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

// Deep enough for the program's nesting, bounded against a tree that refers back to itself.
constexpr int MaxDepth = 48;
// A program that stops answering fails the look instead of hanging the test.
constexpr int CallTimeoutMs = 5000;

// An element met on the walk, with what it told.
struct Element {
    ElementReference reference;
    int depth = 0;
    AccessibleNode node;
    QStringList interfaces;
    QList<int> children; // indexes into the walk's elements
    bool kept = false;
};

// Questions to the program, sent together and answered together: every element of one level of
// the tree is asked at once, so a look costs a few round trips a level rather than several an
// element (each round trip waits for the program, which is slow on a loaded machine).
class Batch {
public:
    explicit Batch(const QDBusConnection& bus) : m_bus(bus) {}

    void ask(const ElementReference& to, const QString& interface, const QString& method,
             const QVariantList& arguments, std::function<void(const QDBusMessage&)> onAnswer) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(to.service, to.path.path(), interface, method);
        call.setArguments(arguments);
        m_pending.append({m_bus.asyncCall(call, CallTimeoutMs), std::move(onAnswer)});
    }

    void property(const ElementReference& to, const QString& interface, const QString& name,
                  std::function<void(const QVariant&)> onValue) {
        ask(to, PropertiesInterface, QStringLiteral("Get"), {interface, name},
            [onValue = std::move(onValue)](const QDBusMessage& answer) {
                onValue(answer.arguments().constFirst().value<QDBusVariant>().variant());
            });
    }

    // Waits for every answer; an element that is gone or answers with an error tells nothing.
    void finish() {
        for (auto& [call, onAnswer] : m_pending) {
            call.waitForFinished();
            const QDBusMessage answer = call.reply();
            if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty())
                onAnswer(answer);
        }
        m_pending.clear();
    }

private:
    QDBusConnection m_bus;
    QList<std::pair<QDBusPendingCall, std::function<void(const QDBusMessage&)>>> m_pending;
};

template <class T> T argument(const QDBusMessage& answer) {
    return qdbus_cast<T>(answer.arguments().constFirst());
}

bool hasState(const QList<uint>& words, AtspiStateType state) {
    const int bit = int(state);
    return words.size() > bit / 32 && (words.at(bit / 32) >> (bit % 32)) & 1u;
}

} // namespace

struct ScreenReader::Tree {
    qint64 processId = 0;
    QString connectionName;
    QDBusConnection bus{QString()};

    // The program's root element, while it is on the accessibility bus.
    std::optional<ElementReference> application() const {
        const QDBusMessage listing = bus.call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"), RootPath,
                                           AccessibleInterface, QStringLiteral("GetChildren")),
            QDBus::Block, CallTimeoutMs);
        if (listing.type() != QDBusMessage::ReplyMessage || listing.arguments().isEmpty())
            return std::nullopt;
        const auto programs = argument<QList<ElementReference>>(listing);
        QList<QDBusPendingCall> owners;
        for (const ElementReference& program : programs) {
            QDBusMessage ask = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"),
                QStringLiteral("GetConnectionUnixProcessID"));
            ask.setArguments({program.service});
            owners.append(bus.asyncCall(ask, CallTimeoutMs));
        }
        for (qsizetype i = 0; i < owners.size(); ++i) {
            QDBusPendingReply<uint> owner = owners[i];
            owner.waitForFinished();
            if (owner.isValid() && qint64(owner.value()) == processId)
                return ElementReference{programs.at(i).service, QDBusObjectPath(RootPath)};
        }
        return std::nullopt;
    }

    // Asks each element of one level whether it shows; keeps the windows (the first level) and
    // the showing elements below them. A window's hidden pages are not showing, and neither is
    // anything inside them: nothing more is asked of them.
    void readStates(QList<Element>& elements, const QList<int>& level, bool keepHidden) const {
        Batch batch(bus);
        for (const int index : level) {
            batch.ask(elements[index].reference, AccessibleInterface, QStringLiteral("GetState"),
                      {}, [&elements, index](const QDBusMessage& answer) {
                          const auto words = argument<QList<uint>>(answer);
                          AccessibleNode& node = elements[index].node;
                          node.showing = hasState(words, ATSPI_STATE_SHOWING);
                          node.focused = hasState(words, ATSPI_STATE_FOCUSED);
                          node.enabled = hasState(words, ATSPI_STATE_ENABLED);
                      });
        }
        batch.finish();
        for (const int index : level) {
            Element& element = elements[index];
            element.kept = keepHidden || element.depth == 1 || element.node.showing;
        }
    }

    // The role, name, interfaces and children of the kept elements of one level; returns the
    // next level.
    QList<int> describe(QList<Element>& elements, const QList<int>& level) const {
        Batch batch(bus);
        QList<QList<ElementReference>> children(elements.size());
        for (const int index : level) {
            if (!elements[index].kept)
                continue;
            const ElementReference& to = elements[index].reference;
            if (elements[index].depth > 0) {
                batch.ask(to, AccessibleInterface, QStringLiteral("GetRole"), {},
                          [&elements, index](const QDBusMessage& answer) {
                              elements[index].node.role = QString::fromUtf8(
                                  atspi_role_get_name(AtspiRole(argument<uint>(answer))));
                          });
                batch.property(to, AccessibleInterface, QStringLiteral("Name"),
                               [&elements, index](const QVariant& value) {
                                   elements[index].node.name = value.toString();
                               });
                batch.ask(to, AccessibleInterface, QStringLiteral("GetInterfaces"), {},
                          [&elements, index](const QDBusMessage& answer) {
                              elements[index].interfaces = argument<QStringList>(answer);
                          });
            }
            if (elements[index].depth < MaxDepth) {
                batch.ask(to, AccessibleInterface, QStringLiteral("GetChildren"), {},
                          [&children, index](const QDBusMessage& answer) {
                              children[index] = argument<QList<ElementReference>>(answer);
                          });
            }
        }
        batch.finish();
        QList<int> next;
        for (const int index : level) {
            for (const ElementReference& child : std::as_const(children[index])) {
                elements[index].children.append(int(elements.size()));
                next.append(int(elements.size()));
                elements.append(Element{child, elements[index].depth + 1, {}, {}, {}, false});
            }
        }
        return next;
    }

    // Where the kept elements of one level are drawn and the texts they hold.
    void readExtentsAndTexts(QList<Element>& elements, const QList<int>& level) const {
        Batch batch(bus);
        QHash<int, int> lengths;
        for (const int index : level) {
            const Element& element = elements[index];
            if (!element.kept || element.depth == 0)
                continue;
            if (element.interfaces.contains(ComponentInterface)) {
                batch.ask(element.reference, ComponentInterface, QStringLiteral("GetExtents"),
                          {uint(ATSPI_COORD_TYPE_SCREEN)},
                          [&elements, index](const QDBusMessage& answer) {
                              elements[index].node.extents = argument<QRect>(answer);
                          });
            }
            if (element.interfaces.contains(TextInterface)) {
                batch.property(element.reference, TextInterface, QStringLiteral("CharacterCount"),
                               [&lengths, index](const QVariant& value) {
                                   lengths.insert(index, value.toInt());
                               });
            }
        }
        batch.finish();
        for (auto it = lengths.cbegin(); it != lengths.cend(); ++it) {
            if (it.value() <= 0)
                continue;
            const int index = it.key();
            batch.ask(elements[index].reference, TextInterface, QStringLiteral("GetText"),
                      {0, it.value()}, [&elements, index](const QDBusMessage& answer) {
                          elements[index].node.text = argument<QString>(answer);
                      });
        }
        batch.finish();
    }

    // The showing elements in tree order; with `underHidden`, instead every element that says
    // it shows although an element above it does not (a hidden page's contents).
    QList<AccessibleNode> read(bool underHidden = false) const {
        const std::optional<ElementReference> root = application();
        if (!root)
            return {};
        QList<Element> elements{Element{*root, 0, {}, {}, {}, true}};
        QList<int> level{0};
        while (!level.isEmpty()) {
            if (elements[level.constFirst()].depth > 0)
                readStates(elements, level, underHidden);
            const QList<int> next = describe(elements, level);
            readExtentsAndTexts(elements, level);
            level = next;
        }
        QList<AccessibleNode> nodes;
        const std::function<void(int, bool)> inTreeOrder = [&](int index, bool hiddenAbove) {
            const Element& element = elements[index];
            if (!element.kept)
                return;
            if (element.depth > 0 && (underHidden ? hiddenAbove && element.node.showing : true))
                nodes.append(element.node);
            const bool hidden = hiddenAbove || (element.depth > 0 && !element.node.showing);
            for (const int child : element.children)
                inTreeOrder(child, hidden);
        };
        inTreeOrder(0, false);
        return nodes;
    }
};

namespace {

// The accessibility bus's address, as the session's bus launcher tells it.
QString accessibilityBusAddress() {
    const QDBusMessage answer = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, CallTimeoutMs);
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty()
               ? answer.arguments().constFirst().toString()
               : QString();
}

} // namespace

ScreenReader::ScreenReader(qint64 processId) : m_tree(std::make_unique<Tree>()) {
    qDBusRegisterMetaType<ElementReference>();
    qDBusRegisterMetaType<QList<ElementReference>>();
    m_tree->processId = processId;
    m_tree->connectionName =
        QStringLiteral("penwick-screen-reader-") + QUuid::createUuid().toString(QUuid::Id128);
    m_tree->bus = QDBusConnection::connectToBus(accessibilityBusAddress(), m_tree->connectionName);
}

ScreenReader::~ScreenReader() {
    QDBusConnection::disconnectFromBus(m_tree->connectionName);
}

QList<AccessibleNode> ScreenReader::showing() const {
    return m_tree->read();
}

QList<AccessibleNode> ScreenReader::showingUnderHidden() const {
    return m_tree->read(true);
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

// The listener's end of the bus, in its own thread: each focus signal from the program is asked
// for the element's role, name and state at once, before the program moves on.
class FocusReceiver final : public QObject {
    Q_OBJECT
public:
    FocusReceiver(QDBusConnection bus, qint64 processId, QMutex& mutex, QList<FocusEvent>& events)
        : m_bus(std::move(bus)), m_processId(processId), m_mutex(mutex), m_events(events) {}

public Q_SLOTS:
    void stateChanged(const QDBusMessage& message) {
        const QVariantList arguments = message.arguments();
        if (arguments.size() < 2 || arguments.at(0).toString() != QLatin1String("focused") ||
            arguments.at(1).toInt() != 1 || !isProgram(message.service()))
            return;
        const ElementReference element{message.service(), QDBusObjectPath(message.path())};
        FocusEvent event;
        Batch batch(m_bus);
        // The role's number: libatspi, which names it, is the main thread's alone.
        batch.ask(element, AccessibleInterface, QStringLiteral("GetRole"), {},
                  [&event](const QDBusMessage& answer) {
                      event.role = QString::number(argument<uint>(answer));
                  });
        batch.property(element, AccessibleInterface, QStringLiteral("Name"),
                       [&event](const QVariant& value) { event.name = value.toString(); });
        batch.property(element, AccessibleInterface, QStringLiteral("Description"),
                       [&event](const QVariant& value) { event.description = value.toString(); });
        batch.ask(element, AccessibleInterface, QStringLiteral("GetState"), {},
                  [&event](const QDBusMessage& answer) {
                      const auto words = argument<QList<uint>>(answer);
                      event.selected = hasState(words, ATSPI_STATE_SELECTED);
                      event.checked = hasState(words, ATSPI_STATE_CHECKED);
                      event.showing = hasState(words, ATSPI_STATE_SHOWING);
                  });
        batch.finish();
        QMutexLocker lock(&m_mutex);
        m_events.append(event);
    }

private:
    bool isProgram(const QString& service) {
        const auto known = m_owners.constFind(service);
        if (known != m_owners.constEnd())
            return *known;
        const QDBusMessage answer = m_bus.call(
            [&] {
                QDBusMessage ask = QDBusMessage::createMethodCall(
                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus"),
                    QStringLiteral("GetConnectionUnixProcessID"));
                ask.setArguments({service});
                return ask;
            }(),
            QDBus::Block, CallTimeoutMs);
        const bool ours = answer.type() == QDBusMessage::ReplyMessage &&
                          !answer.arguments().isEmpty() &&
                          qint64(answer.arguments().constFirst().toUInt()) == m_processId;
        m_owners.insert(service, ours);
        return ours;
    }

    QDBusConnection m_bus;
    qint64 m_processId;
    QMutex& m_mutex;
    QList<FocusEvent>& m_events;
    QHash<QString, bool> m_owners;
};

class FocusListener::Thread final : public QThread {
public:
    explicit Thread(qint64 processId) : m_processId(processId) {}

    QMutex mutex;
    QList<FocusEvent> events;
    std::atomic<bool> listening{false};
    std::atomic<bool> ready{false};

protected:
    void run() override {
        const QString name =
            QStringLiteral("penwick-focus-listener-") + QUuid::createUuid().toString(QUuid::Id128);
        {
            QDBusConnection bus = QDBusConnection::connectToBus(accessibilityBusAddress(), name);
            FocusReceiver receiver(bus, m_processId, mutex, events);
            const bool connected = bus.connect(
                QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                QStringLiteral("StateChanged"), &receiver, SLOT(stateChanged(QDBusMessage)));
            // Programs send focus events only once a listener has asked the registry for them.
            QDBusMessage registration = QDBusMessage::createMethodCall(
                QStringLiteral("org.a11y.atspi.Registry"),
                QStringLiteral("/org/a11y/atspi/registry"),
                QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
            registration.setArguments(
                {QStringLiteral("object:state-changed:focused"), QStringList()});
            const QDBusMessage answer = bus.call(registration, QDBus::Block, CallTimeoutMs);
            listening = connected && answer.type() == QDBusMessage::ReplyMessage;
            ready = true;
            exec();
        }
        QDBusConnection::disconnectFromBus(name);
    }

private:
    qint64 m_processId;
};

FocusListener::FocusListener(qint64 processId) : m_thread(std::make_unique<Thread>(processId)) {
    qDBusRegisterMetaType<ElementReference>();
    qDBusRegisterMetaType<QList<ElementReference>>();
    m_thread->start();
    waitUntil([&] { return m_thread->ready.load(); }, CallTimeoutMs * 2);
}

FocusListener::~FocusListener() {
    m_thread->quit();
    m_thread->wait();
}

bool FocusListener::isListening() const {
    return m_thread->listening;
}

QList<FocusEvent> FocusListener::events() const {
    QList<FocusEvent> heard;
    {
        QMutexLocker lock(&m_thread->mutex);
        heard = m_thread->events;
    }
    for (FocusEvent& event : heard)
        event.role = QString::fromUtf8(atspi_role_get_name(AtspiRole(event.role.toUInt())));
    return heard;
}

qsizetype FocusListener::count() const {
    QMutexLocker lock(&m_thread->mutex);
    return m_thread->events.size();
}

std::optional<FocusEvent> FocusListener::waitFor(const QString& namePrefix, qsizetype from,
                                                 const QString& role, int timeoutMs) const {
    std::optional<FocusEvent> found;
    waitUntil(
        [&] {
            const QList<FocusEvent> heard = events();
            for (qsizetype i = from; i < heard.size(); ++i) {
                const FocusEvent& event = heard.at(i);
                if (event.name.startsWith(namePrefix) && (role.isEmpty() || event.role == role)) {
                    found = event;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

QString FocusListener::describe(qsizetype from) const {
    QStringList lines;
    const QList<FocusEvent> heard = events();
    for (qsizetype i = from; i < heard.size(); ++i) {
        const FocusEvent& event = heard.at(i);
        lines.append(QStringLiteral("%1 '%2'%3%4")
                         .arg(event.role, event.name,
                              event.selected ? QStringLiteral(" selected") : QString(),
                              event.checked ? QStringLiteral(" checked") : QString()));
    }
    return lines.join('\n');
}

namespace {
std::function<void(QPoint)>& pointerClick() {
    static std::function<void(QPoint)> click;
    return click;
}
} // namespace

void setPointerClick(std::function<void(QPoint)> click) {
    pointerClick() = std::move(click);
}

void clickAt(const QRect& rect) {
    const QPoint middle = rect.center();
    if (pointerClick()) {
        pointerClick()(middle);
        return;
    }
    xdotool({QStringLiteral("mousemove"), QString::number(middle.x()), QString::number(middle.y()),
             QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace penwick::test

#include "ScreenReader.moc"
