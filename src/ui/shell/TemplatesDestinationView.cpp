#include "ui/shell/TemplatesDestinationView.h"

#include "model/TemplateCategory.h"
#include "model/WorkspaceManager.h"
#include "templates/TemplateStore.h"
#include "templates/TemplatesAssembly.h"
#include "ui/design/DesignTokens.h"
#include "ui/shell/PWCollectionPill.h"

#include <QLabel>
#include <QVBoxLayout>

namespace penwick {

TemplatesDestinationView::TemplatesDestinationView(WorkspaceManager& workspaces, QWidget* parent)
    : QWidget(parent), m_workspaces(workspaces) {
    setObjectName(QStringLiteral("templates_screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 36, 32, 24);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Templates"), this);
    title->setFont(Tokens::font(22, QFont::Bold));
    title->setObjectName(QStringLiteral("templates_title"));
    column->addWidget(title);
    m_summary = new QLabel(this);
    m_summary->setFont(Tokens::font(13));
    QPalette muted = m_summary->palette();
    muted.setColor(QPalette::WindowText, Tokens::textSecondary());
    m_summary->setPalette(muted);
    column->addWidget(m_summary);
    m_list = new QVBoxLayout;
    m_list->setSpacing(8);
    column->addLayout(m_list);
    column->addStretch(1);
    connect(&workspaces, &WorkspaceManager::currentStoreChanged, this,
            &TemplatesDestinationView::followCurrentStore);
    followCurrentStore();
}

void TemplatesDestinationView::followCurrentStore() {
    disconnect(m_storeConnection);
    if (const auto store = TemplatesAssembly::currentStore(m_workspaces)) {
        m_storeConnection = connect(store.get(), &TemplateStore::categoriesChanged, this,
                                    &TemplatesDestinationView::rebuild);
    }
    rebuild();
}

QStringList TemplatesDestinationView::shownCollections() const {
    return m_shown;
}

void TemplatesDestinationView::rebuild() {
    while (QLayoutItem* item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_shown.clear();
    const auto store = TemplatesAssembly::currentStore(m_workspaces);
    const auto categories = store ? store->categories() : TemplateCategoryList{};
    qint64 total = 0;
    for (const auto& category : categories) {
        const qint64 count = qint64(category->templates().size());
        total += count;
        CollectionPillModel pill;
        pill.label = QStringLiteral("%1 · %2").arg(category->name()).arg(count);
        pill.appearance = CollectionPillModel::Appearance::surfaceControl;
        const QColor color(QLatin1Char('#') + category->colorHex());
        if (color.isValid()) {
            pill.categoryColor = color;
            pill.categoryColorHex = category->colorHex();
        }
        auto* widget = new PWCollectionPill(pill, this);
        widget->setClickable(false);
        m_list->addWidget(widget, 0, Qt::AlignLeft);
        m_shown.append(category->name());
    }
    m_summary->setText(
        QStringLiteral("%1 collections, %2 templates").arg(categories.size()).arg(total));
}

} // namespace penwick
