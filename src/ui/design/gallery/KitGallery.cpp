#include "ui/design/gallery/KitGallery.h"

#include "expansion/PWHotkeyAction.h"
#include "platform/input/VirtualKeys.h"
#include "ui/design/DesignTokens.h"
#include "ui/design/PWDropdownPicker.h"
#include "ui/design/PWIconMenuButtons.h"
#include "ui/design/PWPopoverMenuRow.h"
#include "ui/design/PWPopoverMenuView.h"
#include "ui/design/PWSearchField.h"
#include "ui/design/PWSectionLabel.h"
#include "ui/design/PWShortcutRecorder.h"
#include "ui/design/PWSortButton.h"
#include "ui/design/PWUtilityBar.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>
#include <functional>

namespace penwick::KitGallery {

namespace {

const QString kSectionPrefix = QStringLiteral("gallery_section_");

enum class Look { normal, hover, pressed, focused, disabled };
constexpr std::array<Look, 5> kLooks{Look::normal, Look::hover, Look::pressed, Look::focused,
                                     Look::disabled};

QString lookName(Look look) {
    switch (look) {
    case Look::normal:
        return QStringLiteral("normal");
    case Look::hover:
        return QStringLiteral("hover");
    case Look::pressed:
        return QStringLiteral("pressed");
    case Look::focused:
        return QStringLiteral("focused");
    case Look::disabled:
        return QStringLiteral("disabled");
    }
    return {};
}

void apply(Look look, PWControl* control) {
    switch (look) {
    case Look::normal:
        break;
    case Look::hover:
        control->setPreviewStates(PWControl::State::Hovered);
        break;
    case Look::pressed:
        control->setPreviewStates(PWControl::State::Pressed);
        break;
    case Look::focused:
        control->setPreviewStates(PWControl::State::Focused);
        break;
    case Look::disabled:
        control->setEnabled(false);
        break;
    }
}

QLabel* caption(const QString& text, qreal size = 11, QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel(text);
    label->setFont(Tokens::font(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Tokens::textSecondary());
    label->setPalette(palette);
    return label;
}

// A menu's items, never shown outside the gallery, so their actions do nothing.
QList<QWidget*> sampleSortMenu() {
    return {
        new PWPopoverMenuSectionLabel(QStringLiteral("Sort By")),
        new PWPopoverMenuRow(QStringLiteral("Recently Created"), {}, {.isSelected = true}),
        new PWPopoverMenuRow(QStringLiteral("Most Used"), {}),
        new PWPopoverMenuRow(QStringLiteral("A → Z"), {}),
        new PWPopoverMenuDivider,
        new PWPopoverMenuSectionLabel(QStringLiteral("Filter")),
        new PWPopoverMenuRow(QStringLiteral("Marketing"), {},
                             {.colorDot = Tokens::orange(), .isSelected = true}),
        new PWPopoverMenuRow(QStringLiteral("Support"), {}, {.colorDot = Tokens::accent()}),
    };
}

QList<QWidget*> sampleActionsMenu() {
    return {
        new PWPopoverMenuRow(QStringLiteral("Rename"), {}, {.icon = QStringLiteral("pencil")}),
        new PWPopoverMenuRow(QStringLiteral("Duplicate"), {},
                             {.icon = QStringLiteral("doc.on.doc")}),
        new PWPopoverMenuDivider,
        new PWPopoverMenuRow(QStringLiteral("Delete"), {},
                             {.icon = QStringLiteral("trash"), .isDestructive = true}),
    };
}

QList<QWidget*> sampleLongMenu() {
    QList<QWidget*> rows;
    for (int i = 1; i <= 12; ++i)
        rows << new PWPopoverMenuRow(QStringLiteral("Language %1").arg(i), {},
                                     {.isSelected = i == 3});
    return {new PWPopoverMenuScroll(5, rows)};
}

// One section: a title, then a grid whose rows are variants of a control and whose columns are
// the looks.
class Section {
public:
    Section(const QString& name, const QString& title) : m_widget(new QWidget) {
        m_widget->setObjectName(kSectionPrefix + name);
        m_widget->setAutoFillBackground(true);
        QPalette palette = m_widget->palette();
        palette.setColor(QPalette::Window, Tokens::white());
        m_widget->setPalette(palette);
        auto* column = new QVBoxLayout(m_widget);
        column->setContentsMargins(16, 12, 16, 16);
        column->setSpacing(10);
        column->addWidget(caption(title, 14, QFont::Bold));
        m_grid = new QGridLayout;
        m_grid->setHorizontalSpacing(18);
        m_grid->setVerticalSpacing(12);
        column->addLayout(m_grid);
        column->addStretch();
    }

    QWidget* widget() const { return m_widget; }

    void addLookHeader() {
        for (size_t i = 0; i < kLooks.size(); ++i)
            m_grid->addWidget(caption(lookName(kLooks[i])), m_row, int(i) + 1);
        ++m_row;
    }

    // `make` builds one instance and names the control to put in the look; it returns what is
    // laid out (the control or a frame around it).
    using Make = std::function<QWidget*(PWControl*& control)>;
    void addVariant(const QString& control, const QString& variant, const QString& title,
                    const Make& make) {
        m_grid->addWidget(caption(title), m_row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        for (size_t i = 0; i < kLooks.size(); ++i) {
            PWControl* shown = nullptr;
            QWidget* cell = make(shown);
            if (shown) {
                apply(kLooks[i], shown);
                shown->setObjectName(
                    QStringLiteral("gallery_%1_%2_%3").arg(control, variant, lookName(kLooks[i])));
            }
            m_grid->addWidget(cell, m_row, int(i) + 1, Qt::AlignLeft | Qt::AlignVCenter);
        }
        ++m_row;
    }

    void addWide(const QString& title, QWidget* content) {
        m_grid->addWidget(caption(title), m_row, 0, Qt::AlignLeft | Qt::AlignTop);
        m_grid->addWidget(content, m_row, 1, 1, int(kLooks.size()), Qt::AlignLeft);
        ++m_row;
    }

private:
    QWidget* m_widget;
    QGridLayout* m_grid = nullptr;
    int m_row = 0;
};

QWidget* buttonsSection() {
    Section section(QStringLiteral("buttons"), QStringLiteral("Menu buttons"));
    section.addLookHeader();
    const std::pair<const char*, QString> sortLabels[] = {
        {"short", QStringLiteral("Recently Created")},
        {"long", QStringLiteral("Recently Created by Anyone in the Team")},
        {"empty", QString()},
    };
    for (const auto& [variant, label] : sortLabels) {
        section.addVariant(
            QStringLiteral("sortButton"), QString::fromLatin1(variant),
            QStringLiteral("Sort button, %1 label").arg(QString::fromLatin1(variant)),
            [label](PWControl*& control) {
                auto* button = new PWSortButton(label, QStringLiteral("Sort templates"), {});
                control = button;
                return button;
            });
    }
    section.addVariant(QStringLiteral("filterButton"), QStringLiteral("standard"),
                       QStringLiteral("Filter button"), [](PWControl*& control) {
                           auto* button =
                               new PWFilterIconButton(QStringLiteral("Filter templates"), {});
                           control = button;
                           return button;
                       });
    section.addVariant(QStringLiteral("actionsButton"), QStringLiteral("30"),
                       QStringLiteral("Actions button 30"), [](PWControl*& control) {
                           auto* button = new PWActionsIconButton(
                               QStringLiteral("Template actions"), 30, 13, 7, {});
                           control = button;
                           return button;
                       });
    section.addVariant(QStringLiteral("actionsButton"), QStringLiteral("24"),
                       QStringLiteral("Actions button 24"), [](PWControl*& control) {
                           auto* button = new PWActionsIconButton(
                               QStringLiteral("Sample 1 actions"), 24, 11, 6, {});
                           control = button;
                           return button;
                       });
    const std::pair<const char*, QString> pickerValues[] = {
        {"short", QStringLiteral("Option 2")},
        {"long", QStringLiteral("An option whose name is rather long")},
    };
    for (const auto& [variant, value] : pickerValues) {
        section.addVariant(
            QStringLiteral("dropdownPicker"), QString::fromLatin1(variant),
            QStringLiteral("Dropdown, %1 value").arg(QString::fromLatin1(variant)),
            [value](PWControl*& control) {
                auto* picker = new PWDropdownPicker({QStringLiteral("Option 1"), value}, value, {});
                control = picker;
                return picker;
            });
    }
    return section.widget();
}

QWidget* menuRowsSection() {
    Section section(QStringLiteral("menuRows"), QStringLiteral("Menu rows"));
    section.addLookHeader();
    struct Variant {
        const char* id;
        const char* title;
        QString label;
        PWPopoverMenuRow::Options options;
    };
    const Variant variants[] = {
        {"plain", "Plain", QStringLiteral("Rename"), {}},
        {"icon", "With icon", QStringLiteral("Duplicate"), {.icon = QStringLiteral("doc.on.doc")}},
        {"dotIcon",
         "Dot and icon",
         QStringLiteral("Marketing"),
         {.icon = QStringLiteral("folder"), .colorDot = Tokens::orange()}},
        {"selected", "Selected", QStringLiteral("Most Used"), {.isSelected = true}},
        {"destructive",
         "Destructive",
         QStringLiteral("Delete"),
         {.icon = QStringLiteral("trash"), .isDestructive = true}},
        {"selectedDestructive",
         "Selected destructive",
         QStringLiteral("Delete"),
         {.icon = QStringLiteral("trash"), .isSelected = true, .isDestructive = true}},
        {"long", "Long label", QStringLiteral("Move to the collection of shared replies"), {}},
        {"empty", "Empty label", QString(), {}},
    };
    for (const Variant& v : variants) {
        section.addVariant(QStringLiteral("menuRow"), QString::fromLatin1(v.id),
                           QString::fromLatin1(v.title), [v](PWControl*& control) {
                               auto* row = new PWPopoverMenuRow(v.label, {}, v.options);
                               control = row;
                               return new PWPopoverMenuView(QStringLiteral("Menu"), {row});
                           });
    }
    return section.widget();
}

QWidget* menusSection() {
    Section section(QStringLiteral("menus"), QStringLiteral("Menus"));
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    for (const QList<QWidget*>& content :
         {sampleSortMenu(), sampleActionsMenu(), sampleLongMenu()}) {
        layout->addWidget(new PWPopoverMenuView(QStringLiteral("Menu"), content), 0, Qt::AlignTop);
    }
    section.addWide(QStringLiteral("Sort, actions, scrolling"), row);
    return section.widget();
}

QWidget* searchSection() {
    Section section(QStringLiteral("search"), QStringLiteral("Search field and section labels"));
    section.addLookHeader();
    struct Variant {
        const char* id;
        const char* title;
        bool hint;
        QString text;
    };
    const Variant variants[] = {
        {"empty", "Empty", false, QString()},
        {"hint", "Empty with hint", true, QString()},
        {"text", "With text", true, QStringLiteral("meeting notes")},
        {"long", "Long text", false,
         QStringLiteral("a search that is much longer than the field can show")},
    };
    for (const Variant& v : variants) {
        section.addVariant(QStringLiteral("searchField"), QString::fromLatin1(v.id),
                           QString::fromLatin1(v.title), [v](PWControl*& control) {
                               auto* field =
                                   new PWSearchField(QStringLiteral("Search templates"),
                                                     QStringLiteral("gallery"), 31, v.hint);
                               field->setText(v.text);
                               field->lineEdit()->setCursorPosition(0);
                               field->setFixedWidth(230);
                               control = field;
                               return field;
                           });
    }
    auto* labels = new QWidget;
    labels->setFixedWidth(260);
    auto* column = new QVBoxLayout(labels);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PWSectionLabel(QStringLiteral("Icons/pin"), QStringLiteral("Pinned")));
    column->addWidget(
        new PWSectionLabel(QStringLiteral("Icons/lucide-wrench"), QStringLiteral("Tools")));
    column->addWidget(new PWSectionLabel(QStringLiteral("Icons/clock"), QStringLiteral("Recent"),
                                         11, 12, 16, 0, 4));
    column->addWidget(new PWSectionLabel(QStringLiteral("Icons/mic"),
                                         QStringLiteral("Transcription Mode"), 11, 12, 0, 0, 0));
    section.addWide(QStringLiteral("Section labels"), labels);

    auto* leading = caption(QStringLiteral("Templates"), 15, QFont::Bold);
    auto* trailing = new PWSortButton(QStringLiteral("Most Used"), QStringLiteral("Sort"), {});
    auto* bar = new PWUtilityBar(QStringLiteral("Search templates"), leading, trailing);
    bar->setFixedWidth(720);
    section.addWide(QStringLiteral("Utility bar"), bar);
    return section.widget();
}

QWidget* recorderSection() {
    Section section(QStringLiteral("recorder"), QStringLiteral("Shortcut recorder"));
    section.addLookHeader();
    struct Variant {
        const char* id;
        const char* title;
        bool action;
        std::optional<PWKeyCombo> combo;
    };
    const Variant variants[] = {
        {"empty", "No action, none", false, std::nullopt},
        {"default", "Default placeholder", true, std::nullopt},
        {"combo", "Ctrl+Alt+K", true,
         PWKeyCombo{VirtualKey::K, PWKeyCombo::Command | PWKeyCombo::Option}},
        {"long", "Every modifier", true,
         PWKeyCombo{VirtualKey::F12, PWKeyCombo::Command | PWKeyCombo::Option | PWKeyCombo::Shift |
                                         PWKeyCombo::Control}},
    };
    for (const Variant& v : variants) {
        section.addVariant(QStringLiteral("shortcutRecorder"), QString::fromLatin1(v.id),
                           QString::fromLatin1(v.title), [v](PWControl*& control) {
                               auto* recorder = new PWShortcutRecorder;
                               if (v.action)
                                   recorder->setHotkeyAction(PWHotkeyAction::toggleHelperWick);
                               recorder->setCurrentCombo(v.combo);
                               control = recorder;
                               return recorder;
                           });
    }
    return section.widget();
}

} // namespace

void prepareApplication() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    // A blinking caret would make every picture of a focused field a different one.
    QApplication::setCursorFlashTime(0);
}

QWidget* build() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("gallery_content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    // Every control at least at the size it asks for; the window scrolls instead.
    column->setSizeConstraint(QLayout::SetMinimumSize);
    for (QWidget* section :
         {buttonsSection(), menuRowsSection(), menusSection(), searchSection(), recorderSection()})
        column->addWidget(section);
    column->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("gallery"));
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    return scroll;
}

QSize windowSize() {
    return QSize(1400, 900);
}

QList<QWidget*> sections(QWidget* gallery) {
    QList<QWidget*> out;
    const auto* scroll = qobject_cast<QScrollArea*>(gallery);
    if (!scroll || !scroll->widget())
        return out;
    for (QWidget* child :
         scroll->widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->objectName().startsWith(kSectionPrefix))
            out.append(child);
    }
    return out;
}

QString sectionName(const QWidget* section) {
    return section->objectName().mid(kSectionPrefix.size());
}

} // namespace penwick::KitGallery
