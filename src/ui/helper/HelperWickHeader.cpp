#include "ui/helper/HelperWickHeader.h"

#include "helper/HelperWickViewModel.h"
#include "kit/KeyboardFocus.h"
#include "kit/PWSearchField.h"
#include "palette/ThemeColors.h"
#include "ui/helper/HelperToolModels.h"

#include <QAbstractButton>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace penwick {

namespace {

QColor hex(const char* text) {
    return colorFromHex(QString::fromLatin1(text));
}

// The product logo at the head of the header row: the application's icon at 22 px with corners
// rounded by 5, or a plain amber tile when the icon is not built in. Not announced.
class HeaderLogo final : public QWidget {
public:
    explicit HeaderLogo(QWidget* parent) : QWidget(parent) {
        setObjectName(helperWickId(u"logo"));
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 5, 5);
        p.setClipPath(shape);
        static const QString icon = QStringLiteral(":/icons/penwick.svg");
        if (QFile::exists(icon)) {
            QIcon(icon).paint(&p, rect());
            return;
        }
        p.fillPath(shape, hex("FF9F0A"));
        QFont letter = font();
        letter.setPixelSize(14);
        letter.setWeight(QFont::Bold);
        p.setFont(letter);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("P"));
    }
};

} // namespace

// One tab of the search scope: its title on a dark pill when selected. Only the view model's
// scope selects a tab; a click asks for the scope and leaves the checked state to the refresh.
class HelperWickScopeTab final : public QAbstractButton {
public:
    HelperWickScopeTab(HelperWickSearchScope scope, const QString& title, QWidget* parent)
        : QAbstractButton(parent), m_scope(scope) {
        setObjectName(helperWickId(u"search.scope.") + rawValue(scope));
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        // Reached by Tab from the search field; Space or Return chooses it.
        setFocusPolicy(Qt::TabFocus);
        KeyboardFocus::setFocusRingRadius(*this, 8);
        setCursor(Qt::PointingHandCursor);
    }
    HelperWickSearchScope scope() const { return m_scope; }
    QSize sizeHint() const override {
        const QFontMetrics metrics(labelFont(true));
        return {metrics.horizontalAdvance(text()) + 20, metrics.height() + 10};
    }

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            QPainterPath pill;
            pill.addRoundedRect(QRectF(rect()), 8, 8);
            p.fillPath(pill, hex("38393D"));
        }
        p.setFont(labelFont(isChecked()));
        p.setPen(isChecked() ? QColor(Qt::white) : hex("6B6F76"));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QFont labelFont(bool selected) const {
        QFont label = font();
        label.setPixelSize(11);
        label.setWeight(selected ? QFont::DemiBold : QFont::Medium);
        return label;
    }

    HelperWickSearchScope m_scope;
};

void paintHelperWickBox(QWidget& widget, qreal frame) {
    QPainter p(&widget);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal inset = frame / 2;
    QPainterPath box;
    box.addRoundedRect(QRectF(widget.rect()).adjusted(inset, inset, -inset, -inset), 10, 10);
    p.fillPath(box, Qt::white);
    p.setPen(QPen(hex("E5E5EA"), frame));
    p.drawPath(box);
}

HelperWickScopeTabs::HelperWickScopeTabs(HelperWickViewModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(helperWickId(u"search.scope"));
    setAccessibleName(QStringLiteral("Search scope"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    for (const auto& [scope, title] :
         {std::pair{HelperWickSearchScope::name, QStringLiteral("Name")},
          std::pair{HelperWickSearchScope::content, QStringLiteral("Contents")},
          std::pair{HelperWickSearchScope::all, QStringLiteral("All")}}) {
        auto* tab = new HelperWickScopeTab(scope, title, this);
        row->addWidget(tab);
        m_tabs << tab;
        connect(tab, &QAbstractButton::clicked, this, [this, tab] {
            m_model.setSearchScope(tab->scope());
            refresh();
        });
    }
    refresh();
}

void HelperWickScopeTabs::refresh() {
    for (HelperWickScopeTab* tab : m_tabs)
        tab->setChecked(tab->scope() == m_model.searchScope());
}

void HelperWickScopeTabs::paintEvent(QPaintEvent*) {
    paintHelperWickBox(*this, 1);
}

HelperWickHeader::HelperWickHeader(HelperWickViewModel& model, QWidget* parent) : QWidget(parent) {
    setFixedHeight(50);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);
    row->addWidget(new HeaderLogo(this));
    m_search =
        new PWSearchField(QStringLiteral("Search with HelperWick..."), helperWickId(u"search"), 31,
                          false, PWSearchField::defaultStyle(), this);
    // The field always has the focus here: its hint says what typing does ("Filter tools...").
    m_search->setPlaceholderWhileFocused(true);
    row->addWidget(m_search, 1);
    m_scopeTabs = new HelperWickScopeTabs(model, this);
    row->addWidget(m_scopeTabs);
    m_close = new QToolButton(this);
    m_close->setObjectName(helperWickId(u"close"));
    m_close->setAccessibleName(QStringLiteral("Close HelperWick"));
    m_close->setText(QStringLiteral("✕"));
    m_close->setFixedSize(22, 22);
    m_close->setStyleSheet(QStringLiteral(
        "QToolButton { background:#E5E5EA; color:#6E6E73; border:none; border-radius:11px;"
        " font-size:10px; font-weight:600; }"));
    m_close->setFocusPolicy(Qt::TabFocus);
    KeyboardFocus::setFocusRingRadius(*m_close, 11);
    row->addWidget(m_close);
}

} // namespace penwick
