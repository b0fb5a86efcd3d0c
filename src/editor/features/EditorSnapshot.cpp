#include "editor/features/EditorSnapshot.h"

#include "model/Template.h"

namespace penwick {

EditorSnapshot EditorSnapshot::of(const Template& item) {
    return {item.title(), item.content(), item.snippetKeyword(), item.currentVersion()};
}

} // namespace penwick
