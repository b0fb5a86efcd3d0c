// Apart from PasteService.cpp: the model's enumeration helpers and the settings' clash in one
// translation unit.
#include "crossapp/PasteService.h"

#include "model/Template.h"

namespace penwick {

void PasteService::copyTemplateToClipboard(const Template& templateRecord) {
    TemplateContent content;
    content.body = templateRecord.body();
    content.richBody = templateRecord.richBody();
    content.richBodyJSON = templateRecord.richBodyJSON();
    content.richBodyHTML = templateRecord.richBodyHTML();
    content.richBodyOriginal = templateRecord.richBodyOriginal();
    content.annotationsData = templateRecord.annotationsData();
    copyTemplateContentToClipboard(content, templateRecord.title());
}

} // namespace penwick
