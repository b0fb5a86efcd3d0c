// Adds templates to the first collection of a Penwick library file while Penwick is not running,
// as a long-time user's library has grown: the start-up bench's large profile.
//
//   bench_app_grow_library <penwick.store> <count>

#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceManager.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"

#include <QCoreApplication>

#include <cstdio>

using namespace penwick;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    if (argc < 3 || count <= 0) {
        std::fprintf(stderr, "usage: bench_app_grow_library <penwick.store> <count>\n");
        return 2;
    }
    ModelContainer container(WorkspaceManager::modelSchema(),
                             ModelConfiguration::file(QString::fromLocal8Bit(argv[1])));
    ModelContext& context = container.mainContext();
    const auto collections = context.fetch<TemplateCategory>();
    if (collections.empty()) {
        std::fprintf(stderr, "bench_app_grow_library: the library has no collection yet\n");
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        TemplateContent content;
        content.body =
            QStringLiteral("Thank you for your order %1: it left our warehouse today and "
                           "should reach you within three working days.")
                .arg(i);
        const QString title = QStringLiteral("Order update %1").arg(i);
        auto item = Template::create(title, content, 17, content.body.size(), i + 100,
                                     collections.front(), std::nullopt);
        item->setUsageCount(i % 25);
        context.insert(item);
    }
    context.save();
    return 0;
}
