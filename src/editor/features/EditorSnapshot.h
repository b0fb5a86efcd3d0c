#pragma once

#include "model/TemplateContent.h"

#include <QString>

#include <optional>

namespace penwick {

class Template;

// What an open editor captured of its template when it was opened or last saved: the title, the
// content fields, the snippet keyword and the version. Discarding the edits made since puts it
// back (TemplateEditorStore::revertTemplate); `currentVersion` is carried for the editor and never
// restored. A plain value without identity.
struct EditorSnapshot {
    QString title;
    TemplateContent content;
    std::optional<QString> snippetKeyword;
    qint64 currentVersion = 0;

    static EditorSnapshot of(const Template& item);
};

} // namespace penwick
