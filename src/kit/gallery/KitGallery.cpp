#include "kit/gallery/KitGallery.h"

#include "kit/DesignTokens.h"
#include "kit/PWAIBadge.h"
#include "kit/PWBackgroundBlurView.h"
#include "kit/PWButtons.h"
#include "kit/PWColorSliderBar.h"
#include "kit/PWDropdownPicker.h"
#include "kit/PWEmptyStateView.h"
#include "kit/PWIconMenuButtons.h"
#include "kit/PWLiveAudioWaveform.h"
#include "kit/PWNewItemButton.h"
#include "kit/PWPopoverMenuRow.h"
#include "kit/PWPopoverMenuView.h"
#include "kit/PWSearchField.h"
#include "kit/PWSectionLabel.h"
#include "kit/PWSelectionToolbarView.h"
#include "kit/PWShortcutRecorder.h"
#include "kit/PWSortButton.h"
#include "kit/PWSpinnerView.h"
#include "kit/PWSwitcher.h"
#include "kit/PWToggle.h"
#include "kit/PWUtilityBar.h"
#include "kit/video/PWLoopingVideoView.h"
#include "kit/video/PWShowcaseView.h"
#include "platform/input/VirtualKeys.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProperty>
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
                                   recorder->setHotkeyAction(QStringLiteral("toggleHelperWick"));
                               recorder->setCurrentCombo(v.combo);
                               control = recorder;
                               return recorder;
                           });
    }
    return section.widget();
}

// A value a gallery control is bound to, living as long as the control.
template <typename T> class Held final : public QObject {
public:
    Held(T initial, QObject* owner) : QObject(owner), value(std::move(initial)) {}
    QProperty<T> value;
};

template <typename T> QProperty<T>& held(T initial, QWidget* owner) {
    return (new Held<T>(std::move(initial), owner))->value;
}

QWidget* rowOf(const QList<QWidget*>& widgets, int spacing = 18) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* widget : widgets)
        layout->addWidget(widget, 0, Qt::AlignVCenter);
    layout->addStretch();
    return row;
}

QWidget* labelled(const QString& text, QWidget* content) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(content, 0, Qt::AlignLeft);
    column->addWidget(caption(text));
    return box;
}

QWidget* controlsSection() {
    Section section(QStringLiteral("controls"), QStringLiteral("Buttons and switches"));
    section.addLookHeader();
    const std::tuple<const char*, const char*, QString, PWButtonStyle> buttons[] = {
        {"primary", "Primary button", QStringLiteral("Save"), PWButtonStyle::primary},
        {"secondary", "Secondary button", QStringLiteral("Discard"), PWButtonStyle::secondary},
        {"emptyLabel", "Empty label", QString(), PWButtonStyle::primary},
    };
    for (const auto& [variant, title, label, style] : buttons) {
        section.addVariant(QStringLiteral("button"), QString::fromLatin1(variant),
                           QString::fromLatin1(title),
                           [label = label, style = style](PWControl*& control) {
                               auto* button = new PWButton(label, style, false, {});
                               control = button;
                               return button;
                           });
    }
    section.addVariant(QStringLiteral("closeButton"), QStringLiteral("grey"),
                       QStringLiteral("Close button"), [](PWControl*& control) {
                           auto* button =
                               new PWCloseButton({}, QStringLiteral("Close"), Tokens::rowFill(),
                                                 Tokens::textSecondaryDark());
                           control = button;
                           return button;
                       });
    section.addVariant(QStringLiteral("backButton"), QStringLiteral("text"),
                       QStringLiteral("Back, text"), [](PWControl*& control) {
                           auto* button = new PWBackButton(QStringLiteral("Back"),
                                                           PWBackButton::Style::text, {});
                           control = button;
                           return button;
                       });
    section.addVariant(QStringLiteral("backButton"), QStringLiteral("square"),
                       QStringLiteral("Back, square"), [](PWControl*& control) {
                           auto* button = new PWBackButton(QStringLiteral("All lessons"),
                                                           PWBackButton::Style::square, {});
                           control = button;
                           return button;
                       });
    section.addVariant(QStringLiteral("newItemButton"), QStringLiteral("template"),
                       QStringLiteral("New-item button"), [](PWControl*& control) {
                           auto* button = new PWNewItemButton(QStringLiteral("New Template"), {});
                           control = button;
                           return button;
                       });
    for (const bool on : {true, false}) {
        section.addVariant(
            QStringLiteral("toggle"), on ? QStringLiteral("on") : QStringLiteral("off"),
            on ? QStringLiteral("Toggle on") : QStringLiteral("Toggle off"),
            [on](PWControl*& control) {
                auto* holder = new QWidget;
                auto* layout = new QHBoxLayout(holder);
                layout->setContentsMargins(0, 0, 0, 0);
                auto* toggle = new PWToggle(held(on, holder), QStringLiteral("Sample"));
                layout->addWidget(toggle);
                control = toggle;
                return holder;
            });
    }
    const QList<QString> periods{QStringLiteral("Day"), QStringLiteral("Week"),
                                 QStringLiteral("Month")};
    auto label = [](const QString& item, bool) -> QWidget* { return new PWSwitcherLabel(item); };
    auto identifier = [](const QString& item) { return QStringLiteral("switcher_") + item; };
    auto* horizontal = new PWSwitcher<QString>(periods, QStringLiteral("Week"), Qt::Horizontal, {},
                                               identifier, PWAnimation(), label);
    auto* outside = new PWSwitcher<QString>(periods, QStringLiteral("Year"), Qt::Horizontal, {},
                                            identifier, PWAnimation(), label);
    auto* vertical = new PWSwitcher<QString>(
        {QStringLiteral("Personal"), QStringLiteral("Acme Support"), QStringLiteral("Design")},
        QStringLiteral("Acme Support"), Qt::Vertical, {}, identifier, PWAnimation(), label);
    vertical->setFixedWidth(170);
    auto* verticalOutside = new PWSwitcher<QString>(
        {QStringLiteral("Personal"), QStringLiteral("Acme Support")}, QStringLiteral("None"),
        Qt::Vertical, {}, identifier, PWAnimation(), label);
    verticalOutside->setFixedWidth(170);
    section.addWide(QStringLiteral("Switchers"),
                    rowOf({labelled(QStringLiteral("row, Week"), horizontal),
                           labelled(QStringLiteral("row, none selected"), outside),
                           labelled(QStringLiteral("column"), vertical),
                           labelled(QStringLiteral("column, none selected"), verticalOutside)}));
    return section.widget();
}

// A colourful backdrop, so a translucent fill shows over it.
class Backdrop final : public QWidget {
public:
    Backdrop() { setFixedSize(120, 48); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, Tokens::accent());
        gradient.setColorAt(1, Tokens::orange());
        painter.fillRect(rect(), gradient);
    }
};

QWidget* statusSection() {
    Section section(QStringLiteral("status"),
                    QStringLiteral("Status marks, colour slider and badge"));
    auto* spinner = new PWSpinnerView(Tokens::darkFill(), 20, 2);
    // Still, so the picture does not depend on when it is taken.
    spinner->setStillAngle(0);
    auto* bigSpinner = new PWSpinnerView(Tokens::accent(), 32, 3);
    bigSpinner->setStillAngle(0);
    section.addWide(QStringLiteral("Spinner and success"),
                    rowOf({labelled(QStringLiteral("spinner 20"), spinner),
                           labelled(QStringLiteral("spinner 32"), bigSpinner),
                           labelled(QStringLiteral("success 20"), new PWSuccessIndicator(20)),
                           labelled(QStringLiteral("success 48"), new PWSuccessIndicator(48))}));
    QList<QWidget*> sliders;
    for (const qreal fraction : {0.0, 0.5, 1.0}) {
        auto* holder = new QWidget;
        holder->setFixedWidth(200);
        auto* slider = new PWColorSliderBar(held<qreal>(fraction, holder), 4, 14,
                                            PWColorSliderBar::defaultStyle(), holder);
        slider->setObjectName(QStringLiteral("gallery_colorSlider_%1").arg(fraction));
        slider->setGeometry(0, 0, 200, 14);
        holder->setFixedHeight(14);
        sliders << labelled(QStringLiteral("at %1").arg(fraction), holder);
    }
    section.addWide(QStringLiteral("Colour slider"), rowOf(sliders, 24));
    auto* backdrop = new Backdrop;
    auto* blur =
        new PWBackgroundBlurView(PWBackgroundBlurView::Material::hudWindow,
                                 PWBackgroundBlurView::BlendingMode::behindWindow, backdrop);
    blur->setGeometry(16, 8, 88, 32);
    auto* badge = new PWAIBadge;
    badge->setObjectName(QStringLiteral("gallery_aiBadge"));
    section.addWide(QStringLiteral("Badge and backdrop"),
                    rowOf({labelled(QStringLiteral("AI badge"), badge),
                           labelled(QStringLiteral("hud backdrop"), backdrop)}));
    return section.widget();
}

QList<PWSelectionAction> sampleActions(int selected, bool deleteEnabled = true) {
    return {
        PWSelectionAction(QStringLiteral("Edit"), QStringLiteral("pencil"), false, selected == 1,
                          {}),
        PWSelectionAction(QStringLiteral("Duplicate"), QStringLiteral("doc.on.doc"), false, true,
                          {}),
        PWSelectionAction(QStringLiteral("Delete"), QStringLiteral("trash"), true, deleteEnabled,
                          {}),
    };
}

PWEmptyStateContent sampleEmptyState(bool withButton) {
    PWEmptyStateContent content;
    content.iconColor = Tokens::amberDeep();
    content.haloColors = {Tokens::amberPale(), Tokens::withOpacity(Tokens::amberPale(), 0.5),
                          Qt::transparent};
    if (withButton) {
        content.icon = QStringLiteral("doc.text");
        content.headline = QStringLiteral("Create your first template");
        content.message = EmptyStateRules::collectionMessage(QStringLiteral("Sales"));
        content.ctaLabel = QStringLiteral("Create template");
        content.ctaAction = [] {};
        content.hint = QStringLiteral("Templates can be shared with your team");
    } else {
        content.iconAsset = QStringLiteral("Icons/star-filled");
        content.headline = QStringLiteral("No favorites yet");
        content.message = QStringLiteral("Pin a template from any collection to see it here.");
        content.orbitDots = QList<PWOrbitDot>{{Tokens::accent(), 14, 30},
                                              {Tokens::success(), 104, 20},
                                              {Tokens::aiPurple(), 96, 108},
                                              {Tokens::orange(), 60, 60}};
    }
    return content;
}

QWidget* selectionSection() {
    Section section(QStringLiteral("selection"), QStringLiteral("Selection bar and empty states"));
    struct Bar {
        const char* title;
        int selected;
        bool all;
        bool deleteEnabled;
        bool noActions;
    };
    const Bar bars[] = {
        {"0 selected", 0, false, true, false},       {"1 selected", 1, false, true, false},
        {"12 selected", 12, false, true, false},     {"All selected", 20, true, true, false},
        {"Delete disabled", 3, false, false, false}, {"No actions", 2, false, true, true},
    };
    for (const Bar& b : bars) {
        auto* bar = new PWSelectionToolbarView(
            b.selected, b.all,
            b.noActions ? QList<PWSelectionAction>() : sampleActions(b.selected, b.deleteEnabled),
            {}, {}, {});
        bar->setFixedWidth(760);
        section.addWide(QString::fromLatin1(b.title), bar);
    }
    auto* withButton = new PWEmptyStateView(sampleEmptyState(true));
    withButton->setFixedSize(420, 470);
    auto* withDots = new PWEmptyStateView(sampleEmptyState(false));
    withDots->setFixedSize(420, 470);
    section.addWide(QStringLiteral("Empty states"), rowOf({withButton, withDots}, 24));
    return section.widget();
}

QWidget* waveformSection() {
    Section section(QStringLiteral("waveform"), QStringLiteral("Live audio waveform"));
    QList<float> three{0.05f, 0.2f, 0.12f};
    QList<float> full;
    for (int i = 0; i < 400; ++i)
        full << float(0.13 * (1 + std::sin(i * 0.37)) * (0.4 + 0.6 * ((i * 7) % 11) / 10.0));
    QList<QWidget*> small;
    QList<QWidget*> wide;
    const std::tuple<const char*, QList<float>, QColor> cases[] = {
        {"0 samples", {}, Tokens::darkFill()},
        {"3 samples", three, Tokens::darkFill()},
        {"400 samples", full, Tokens::darkFill()},
        {"silence", full, Tokens::orange()},
    };
    for (const auto& [title, samples, color] : cases) {
        for (const bool isWide : {false, true}) {
            auto* wave = new PWLiveAudioWaveform([] { return 0.0f; }, color, 2, 2, 2, 4, 30);
            wave->showStill(samples);
            wave->setFixedSize(isWide ? QSize(300, 32) : QSize(78, 22));
            (isWide ? wide : small) << labelled(QString::fromLatin1(title), wave);
        }
    }
    section.addWide(QStringLiteral("Pill, 78 by 22"), rowOf(small, 24));
    section.addWide(QStringLiteral("Recording, 300 by 32"), rowOf(wide, 24));
    return section.widget();
}

QImage samplePicture(const QColor& from, const QColor& to) {
    QImage picture(320, 180, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 320, 180);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(QPen(Qt::white, 6));
    painter.drawEllipse(QPointF(160, 90), 50, 50);
    return picture;
}

QWidget* showcaseSection() {
    Section section(QStringLiteral("showcase"), QStringLiteral("Feature showcase"));
    QList<PWShowcaseItem> pages;
    for (int i = 0; i < 3; ++i) {
        PWShowcaseItem page;
        page.id = i;
        page.title = QStringList{QStringLiteral("Templates everywhere"),
                                 QStringLiteral("Snippets that expand"),
                                 QStringLiteral("Ready when you are")}
                         .at(i);
        page.subtitle = QStringLiteral("Type a shortcut in any application and Penwick writes the "
                                       "rest for you, formatted.");
        page.media = PWShowcaseMedia::image(
            samplePicture(i == 1 ? Tokens::aiPurple() : Tokens::accent(), Tokens::orange()));
        if (i == 1) {
            page.footer = [] {
                return caption(QStringLiteral("A footer: anything the caller puts here"), 12);
            };
        }
        pages << page;
    }
    auto* first = new PWShowcaseView(pages, {}, {});
    auto* second = new PWShowcaseView(pages, {}, {});
    second->advance();
    second->finishTransitions();
    section.addWide(QStringLiteral("First page and second page with footer"),
                    rowOf({first, second}, 8));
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
    for (QWidget* section : {buttonsSection(), menuRowsSection(), menusSection(), searchSection(),
                             recorderSection(), controlsSection(), statusSection(),
                             selectionSection(), waveformSection(), showcaseSection()})
        column->addWidget(section);
    // The clip is not among the compared pictures: its frames move.
    auto* clip = new PWLoopingVideoView(QUrl::fromLocalFile(clipPath()));
    clip->setObjectName(QStringLiteral("gallery_video"));
    clip->setFixedSize(240, 135);
    column->addWidget(clip);
    column->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("gallery"));
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    return scroll;
}

QString clipPath() {
    return QStringLiteral(PENWICK_KIT_CLIP);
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
