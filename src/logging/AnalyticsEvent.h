#pragma once

#include "logging/Log.h"

#include <QString>
#include <QVariantMap>

#include <optional>
#include <variant>
#include <vector>

// The analytics catalogue: every event the program reports, with its name and its properties in
// payload order. This one table is the vocabulary and the wire format; nothing else builds event
// names or property keys.
//
// EVENT(case, name) … FIELD(case, type, label, key) … END(case) for an event with a payload;
// BARE(case, name) for one without. Types: String, Int, Bool, OptString, OptInt (an absent
// optional value sends no key at all).
// clang-format off
#define PENWICK_ANALYTICS_CATALOGUE(EVENT, FIELD, END, BARE) \
    EVENT(appLaunched, "App Launched") \
        FIELD(appLaunched, String, appVersion, "app_version") \
        FIELD(appLaunched, String, buildNumber, "build_number") \
        FIELD(appLaunched, String, macosVersion, "macos_version") \
        FIELD(appLaunched, String, distributionChannel, "distribution_channel") \
    END(appLaunched) \
    EVENT(accountCreated, "Account Created") \
        FIELD(accountCreated, String, authProvider, "auth_provider") \
        FIELD(accountCreated, String, distributionChannel, "distribution_channel") \
    END(accountCreated) \
    EVENT(sessionStarted, "Session Started") \
        FIELD(sessionStarted, String, authProvider, "auth_provider") \
        FIELD(sessionStarted, Bool, isReturningUser, "is_returning_user") \
    END(sessionStarted) \
    EVENT(activationMilestoneCompleted, "Activation Milestone Completed") \
        FIELD(activationMilestoneCompleted, String, milestoneName, "milestone_name") \
        FIELD(activationMilestoneCompleted, Int, milestoneIndex, "milestone_index") \
        FIELD(activationMilestoneCompleted, Int, completedCount, "milestones_completed_count") \
        FIELD(activationMilestoneCompleted, Bool, isFullyActivated, "is_fully_activated") \
    END(activationMilestoneCompleted) \
    EVENT(permissionPromptShown, "Permission Prompt Shown") \
        FIELD(permissionPromptShown, String, permission, "permission") \
        FIELD(permissionPromptShown, String, context, "context") \
    END(permissionPromptShown) \
    EVENT(permissionRequested, "Permission Requested") \
        FIELD(permissionRequested, String, permission, "permission") \
        FIELD(permissionRequested, String, context, "context") \
        FIELD(permissionRequested, String, method, "method") \
    END(permissionRequested) \
    EVENT(permissionGranted, "Permission Granted") \
        FIELD(permissionGranted, String, permission, "permission") \
        FIELD(permissionGranted, String, context, "context") \
        FIELD(permissionGranted, Bool, wasPolled, "was_polled") \
    END(permissionGranted) \
    EVENT(permissionDenied, "Permission Denied") \
        FIELD(permissionDenied, String, permission, "permission") \
        FIELD(permissionDenied, String, context, "context") \
    END(permissionDenied) \
    EVENT(templateCreated, "Template Created") \
        FIELD(templateCreated, String, templateId, "template_id") \
        FIELD(templateCreated, String, categoryId, "category_id") \
        FIELD(templateCreated, Bool, hasSnippet, "has_snippet") \
        FIELD(templateCreated, Bool, hasRichBody, "has_rich_body") \
        FIELD(templateCreated, Int, wordCount, "word_count") \
        FIELD(templateCreated, Int, charCount, "char_count") \
        FIELD(templateCreated, String, source, "source") \
        FIELD(templateCreated, Bool, isOrgTemplate, "is_org_template") \
    END(templateCreated) \
    EVENT(templateEdited, "Template Edited") \
        FIELD(templateEdited, String, templateId, "template_id") \
        FIELD(templateEdited, String, editType, "edit_type") \
        FIELD(templateEdited, Int, wordCountDelta, "word_count_delta") \
        FIELD(templateEdited, Int, charCountDelta, "char_count_delta") \
        FIELD(templateEdited, Bool, hasChangeNote, "has_change_note") \
        FIELD(templateEdited, Int, versionNumber, "version_number") \
    END(templateEdited) \
    EVENT(templateDeleted, "Template Deleted") \
        FIELD(templateDeleted, String, templateId, "template_id") \
        FIELD(templateDeleted, Bool, wasPinned, "was_pinned") \
        FIELD(templateDeleted, Int, usageCount, "usage_count") \
        FIELD(templateDeleted, Bool, hadSnippet, "had_snippet") \
        FIELD(templateDeleted, Bool, isBulk, "is_bulk") \
    END(templateDeleted) \
    EVENT(templateMoved, "Template Moved") \
        FIELD(templateMoved, String, templateId, "template_id") \
        FIELD(templateMoved, String, toCategoryId, "to_category_id") \
    END(templateMoved) \
    EVENT(templateUsed, "Template Used") \
        FIELD(templateUsed, String, templateId, "template_id") \
        FIELD(templateUsed, Int, usageCount, "usage_count") \
        FIELD(templateUsed, String, source, "source") \
    END(templateUsed) \
    EVENT(templatesImportStarted, "Templates Import Started") \
        FIELD(templatesImportStarted, String, source, "source") \
    END(templatesImportStarted) \
    EVENT(templatesImportCompleted, "Templates Import Completed") \
        FIELD(templatesImportCompleted, String, source, "source") \
        FIELD(templatesImportCompleted, Int, imported, "imported") \
        FIELD(templatesImportCompleted, Int, skipped, "skipped") \
        FIELD(templatesImportCompleted, Bool, collectionCreated, "collection_created") \
    END(templatesImportCompleted) \
    EVENT(templatesImportFailed, "Templates Import Failed") \
        FIELD(templatesImportFailed, String, source, "source") \
        FIELD(templatesImportFailed, String, reason, "reason") \
    END(templatesImportFailed) \
    EVENT(categoryCreated, "Category Created") \
        FIELD(categoryCreated, String, categoryId, "category_id") \
        FIELD(categoryCreated, Int, categoryCount, "category_count") \
    END(categoryCreated) \
    EVENT(categoryEdited, "Category Edited") \
        FIELD(categoryEdited, String, categoryId, "category_id") \
    END(categoryEdited) \
    EVENT(categoryDeleted, "Category Deleted") \
        FIELD(categoryDeleted, String, categoryId, "category_id") \
        FIELD(categoryDeleted, Int, templateCount, "template_count") \
    END(categoryDeleted) \
    EVENT(helperWickOpened, "HelperWick Opened") \
        FIELD(helperWickOpened, Bool, hasCapturedText, "has_captured_text") \
        FIELD(helperWickOpened, Int, capturedTextLength, "captured_text_length") \
        FIELD(helperWickOpened, OptString, sourceApp, "source_app") \
        FIELD(helperWickOpened, Int, templateCount, "template_count") \
        FIELD(helperWickOpened, Int, pinnedCount, "pinned_count") \
    END(helperWickOpened) \
    EVENT(helperWickSearched, "HelperWick Searched") \
        FIELD(helperWickSearched, Int, queryLength, "query_length") \
        FIELD(helperWickSearched, Int, resultCount, "result_count") \
        FIELD(helperWickSearched, String, searchScope, "search_scope") \
        FIELD(helperWickSearched, Bool, isToolsMode, "is_tools_mode") \
        FIELD(helperWickSearched, Bool, hasResults, "has_results") \
    END(helperWickSearched) \
    EVENT(helperWickTemplateSelected, "HelperWick Template Selected") \
        FIELD(helperWickTemplateSelected, String, templateId, "template_id") \
        FIELD(helperWickTemplateSelected, String, section, "section") \
        FIELD(helperWickTemplateSelected, Int, selectionIndex, "selection_index") \
        FIELD(helperWickTemplateSelected, Bool, wasSearched, "was_searched") \
    END(helperWickTemplateSelected) \
    EVENT(helperWickTemplatePasted, "HelperWick Template Pasted") \
        FIELD(helperWickTemplatePasted, String, templateId, "template_id") \
        FIELD(helperWickTemplatePasted, String, pasteMethod, "paste_method") \
        FIELD(helperWickTemplatePasted, OptString, targetApp, "target_app") \
        FIELD(helperWickTemplatePasted, Bool, hasRichBody, "has_rich_body") \
        FIELD(helperWickTemplatePasted, Int, sessionDurationMs, "session_duration_ms") \
        FIELD(helperWickTemplatePasted, OptString, categoryId, "category_id") \
    END(helperWickTemplatePasted) \
    EVENT(helperWickDismissed, "HelperWick Dismissed") \
        FIELD(helperWickDismissed, String, dismissMethod, "dismiss_method") \
        FIELD(helperWickDismissed, Int, durationMs, "duration_ms") \
        FIELD(helperWickDismissed, Bool, hadSearchQuery, "had_search_query") \
        FIELD(helperWickDismissed, Bool, wasInTool, "was_in_tool") \
    END(helperWickDismissed) \
    EVENT(helperWickToolActivated, "HelperWick Tool Activated") \
        FIELD(helperWickToolActivated, String, toolType, "tool_type") \
        FIELD(helperWickToolActivated, Bool, hasCapturedText, "has_captured_text") \
        FIELD(helperWickToolActivated, Int, capturedTextLength, "captured_text_length") \
        FIELD(helperWickToolActivated, Bool, isRichText, "is_rich_text") \
    END(helperWickToolActivated) \
    EVENT(helperWickToolBlocked, "HelperWick Tool Blocked") \
        FIELD(helperWickToolBlocked, String, toolType, "tool_type") \
        FIELD(helperWickToolBlocked, String, reason, "reason") \
    END(helperWickToolBlocked) \
    EVENT(helperWickToolResult, "HelperWick Tool Result") \
        FIELD(helperWickToolResult, String, toolType, "tool_type") \
        FIELD(helperWickToolResult, String, output, "output") \
        FIELD(helperWickToolResult, Int, resultLength, "result_length") \
        FIELD(helperWickToolResult, OptInt, draftIndex, "draft_index") \
    END(helperWickToolResult) \
    EVENT(helperWickCategoryOpened, "HelperWick Category Opened") \
        FIELD(helperWickCategoryOpened, String, categoryId, "category_id") \
        FIELD(helperWickCategoryOpened, Int, templateCount, "template_count") \
        FIELD(helperWickCategoryOpened, String, source, "source") \
    END(helperWickCategoryOpened) \
    EVENT(translationStarted, "Translation Started") \
        FIELD(translationStarted, String, targetLanguage, "target_language") \
        FIELD(translationStarted, Int, textLength, "text_length") \
        FIELD(translationStarted, String, translationMethod, "translation_method") \
        FIELD(translationStarted, String, context, "context") \
        FIELD(translationStarted, String, featureName, "feature_name") \
    END(translationStarted) \
    EVENT(translationCompleted, "Translation Completed") \
        FIELD(translationCompleted, String, targetLanguage, "target_language") \
        FIELD(translationCompleted, Int, durationMs, "duration_ms") \
        FIELD(translationCompleted, String, translationMethod, "translation_method") \
        FIELD(translationCompleted, Int, resultLength, "result_length") \
        FIELD(translationCompleted, String, context, "context") \
        FIELD(translationCompleted, String, featureName, "feature_name") \
    END(translationCompleted) \
    EVENT(translationFailed, "Translation Failed") \
        FIELD(translationFailed, String, errorType, "error_type") \
        FIELD(translationFailed, String, targetLanguage, "target_language") \
        FIELD(translationFailed, String, translationMethod, "translation_method") \
    END(translationFailed) \
    EVENT(rewriteStarted, "Rewrite Started") \
        FIELD(rewriteStarted, String, subtool, "subtool") \
        FIELD(rewriteStarted, String, category, "category") \
        FIELD(rewriteStarted, Bool, hasNotes, "has_notes") \
        FIELD(rewriteStarted, Int, inputLength, "input_length") \
        FIELD(rewriteStarted, String, context, "context") \
        FIELD(rewriteStarted, String, featureName, "feature_name") \
    END(rewriteStarted) \
    EVENT(rewriteCompleted, "Rewrite Completed") \
        FIELD(rewriteCompleted, String, subtool, "subtool") \
        FIELD(rewriteCompleted, String, category, "category") \
        FIELD(rewriteCompleted, Int, durationMs, "duration_ms") \
        FIELD(rewriteCompleted, Int, resultLength, "result_length") \
        FIELD(rewriteCompleted, String, featureName, "feature_name") \
    END(rewriteCompleted) \
    EVENT(rewriteFailed, "Rewrite Failed") \
        FIELD(rewriteFailed, String, subtool, "subtool") \
        FIELD(rewriteFailed, String, errorType, "error_type") \
    END(rewriteFailed) \
    EVENT(snippetExpanded, "Snippet Expanded") \
        FIELD(snippetExpanded, String, templateId, "template_id") \
        FIELD(snippetExpanded, Int, keywordLength, "keyword_length") \
        FIELD(snippetExpanded, String, expansionMode, "expansion_mode") \
        FIELD(snippetExpanded, Int, bodyLength, "body_length") \
    END(snippetExpanded) \
    EVENT(dictationStarted, "Dictation Started") \
        FIELD(dictationStarted, String, activationKey, "activation_key") \
        FIELD(dictationStarted, String, interaction, "interaction") \
        FIELD(dictationStarted, String, mode, "mode") \
        FIELD(dictationStarted, OptString, sourceApp, "source_app") \
        FIELD(dictationStarted, String, pasteMode, "paste_mode") \
    END(dictationStarted) \
    EVENT(dictationRecordingStarted, "Dictation Recording Started") \
        FIELD(dictationRecordingStarted, String, mode, "mode") \
        FIELD(dictationRecordingStarted, Bool, voiceStyleApplied, "voice_style_applied") \
        FIELD(dictationRecordingStarted, String, language, "language") \
    END(dictationRecordingStarted) \
    EVENT(dictationRecordingStopped, "Dictation Recording Stopped") \
        FIELD(dictationRecordingStopped, Int, durationMs, "duration_ms") \
        FIELD(dictationRecordingStopped, Int, chunkCount, "chunk_count") \
        FIELD(dictationRecordingStopped, String, stopMethod, "stop_method") \
        FIELD(dictationRecordingStopped, Bool, speechDetected, "speech_detected") \
        FIELD(dictationRecordingStopped, String, mode, "mode") \
    END(dictationRecordingStopped) \
    EVENT(dictationTranscribed, "Dictation Transcribed") \
        FIELD(dictationTranscribed, Int, recordingDurationMs, "recording_duration_ms") \
        FIELD(dictationTranscribed, Int, transcriptionLength, "transcription_length") \
        FIELD(dictationTranscribed, Int, chunkCount, "chunk_count") \
        FIELD(dictationTranscribed, String, mode, "mode") \
    END(dictationTranscribed) \
    EVENT(dictationReplyComposed, "Dictation Reply Composed") \
        FIELD(dictationReplyComposed, Int, transcriptLength, "transcript_length") \
        FIELD(dictationReplyComposed, Int, replyLength, "reply_length") \
        FIELD(dictationReplyComposed, Int, candidateCount, "candidate_count") \
        FIELD(dictationReplyComposed, Bool, templateMatched, "template_matched") \
        FIELD(dictationReplyComposed, String, language, "language") \
        FIELD(dictationReplyComposed, Int, composeDurationMs, "compose_duration_ms") \
        FIELD(dictationReplyComposed, Int, retryCount, "retry_count") \
    END(dictationReplyComposed) \
    EVENT(dictationCompleted, "Dictation Completed") \
        FIELD(dictationCompleted, String, mode, "mode") \
        FIELD(dictationCompleted, String, output, "output") \
        FIELD(dictationCompleted, Int, resultLength, "result_length") \
        FIELD(dictationCompleted, Bool, hasRichBody, "has_rich_body") \
        FIELD(dictationCompleted, OptString, targetApp, "target_app") \
        FIELD(dictationCompleted, Int, totalDurationMs, "total_duration_ms") \
    END(dictationCompleted) \
    EVENT(dictationCancelled, "Dictation Cancelled") \
        FIELD(dictationCancelled, String, mode, "mode") \
        FIELD(dictationCancelled, String, phase, "phase") \
        FIELD(dictationCancelled, String, dismissMethod, "dismiss_method") \
        FIELD(dictationCancelled, Int, durationMs, "duration_ms") \
    END(dictationCancelled) \
    EVENT(dictationFailed, "Dictation Failed") \
        FIELD(dictationFailed, String, mode, "mode") \
        FIELD(dictationFailed, String, phase, "phase") \
        FIELD(dictationFailed, String, errorType, "error_type") \
        FIELD(dictationFailed, Int, durationMs, "duration_ms") \
    END(dictationFailed) \
    EVENT(draftReplyStarted, "Draft Reply Started") \
        FIELD(draftReplyStarted, Int, customerMessageLength, "customer_message_length") \
        FIELD(draftReplyStarted, String, language, "language") \
        FIELD(draftReplyStarted, String, featureName, "feature_name") \
    END(draftReplyStarted) \
    EVENT(draftReplyCompleted, "Draft Reply Completed") \
        FIELD(draftReplyCompleted, Int, durationMs, "duration_ms") \
        FIELD(draftReplyCompleted, Int, customerMessageLength, "customer_message_length") \
        FIELD(draftReplyCompleted, Int, replyLength, "reply_length") \
        FIELD(draftReplyCompleted, Int, candidateCount, "candidate_count") \
        FIELD(draftReplyCompleted, Bool, templateMatched, "template_matched") \
        FIELD(draftReplyCompleted, String, language, "language") \
        FIELD(draftReplyCompleted, Int, placeholderCount, "placeholder_count") \
        FIELD(draftReplyCompleted, String, mode, "mode") \
    END(draftReplyCompleted) \
    EVENT(draftReplyFailed, "Draft Reply Failed") \
        FIELD(draftReplyFailed, String, stage, "stage") \
        FIELD(draftReplyFailed, String, errorType, "error_type") \
        FIELD(draftReplyFailed, Int, durationMs, "duration_ms") \
    END(draftReplyFailed) \
    EVENT(fixGrammarStarted, "Fix Grammar Started") \
        FIELD(fixGrammarStarted, Int, inputLength, "input_length") \
        FIELD(fixGrammarStarted, Bool, hadRichBody, "had_rich_body") \
        FIELD(fixGrammarStarted, String, featureName, "feature_name") \
    END(fixGrammarStarted) \
    EVENT(fixGrammarCompleted, "Fix Grammar Completed") \
        FIELD(fixGrammarCompleted, Int, durationMs, "duration_ms") \
        FIELD(fixGrammarCompleted, Int, inputLength, "input_length") \
        FIELD(fixGrammarCompleted, Int, resultLength, "result_length") \
        FIELD(fixGrammarCompleted, Bool, hadRichBody, "had_rich_body") \
        FIELD(fixGrammarCompleted, Bool, preservedRichBody, "preserved_rich_body") \
        FIELD(fixGrammarCompleted, String, featureName, "feature_name") \
    END(fixGrammarCompleted) \
    EVENT(fixGrammarFailed, "Fix Grammar Failed") \
        FIELD(fixGrammarFailed, String, errorType, "error_type") \
        FIELD(fixGrammarFailed, Int, durationMs, "duration_ms") \
    END(fixGrammarFailed) \
    EVENT(templateSavedFromHelperWick, "Template Saved From HelperWick") \
        FIELD(templateSavedFromHelperWick, String, templateId, "template_id") \
        FIELD(templateSavedFromHelperWick, String, categoryId, "category_id") \
        FIELD(templateSavedFromHelperWick, Bool, hasSnippet, "has_snippet") \
        FIELD(templateSavedFromHelperWick, Bool, hasRichBody, "has_rich_body") \
        FIELD(templateSavedFromHelperWick, Int, attachmentCount, "attachment_count") \
        FIELD(templateSavedFromHelperWick, Bool, imagesDroppedToCap, "images_dropped_to_cap") \
        FIELD(templateSavedFromHelperWick, Int, wordCount, "word_count") \
        FIELD(templateSavedFromHelperWick, Int, charCount, "char_count") \
    END(templateSavedFromHelperWick) \
    EVENT(saveAsTemplateFailed, "Save As Template Failed") \
        FIELD(saveAsTemplateFailed, String, errorType, "error_type") \
        FIELD(saveAsTemplateFailed, Bool, hasName, "has_name") \
    END(saveAsTemplateFailed) \
    EVENT(menubarHintShown, "Menubar Hint Shown") \
        FIELD(menubarHintShown, String, hintType, "hint_type") \
        FIELD(menubarHintShown, Int, secondsSinceFirstLaunch, "seconds_since_first_launch") \
    END(menubarHintShown) \
    EVENT(menubarHintClicked, "Menubar Hint Clicked") \
        FIELD(menubarHintClicked, String, hintType, "hint_type") \
        FIELD(menubarHintClicked, String, action, "action") \
    END(menubarHintClicked) \
    EVENT(menubarHintDismissed, "Menubar Hint Dismissed") \
        FIELD(menubarHintDismissed, String, hintType, "hint_type") \
        FIELD(menubarHintDismissed, String, reason, "reason") \
        FIELD(menubarHintDismissed, Int, visibleSeconds, "visible_seconds") \
    END(menubarHintDismissed) \
    EVENT(whatsNewViewed, "Whats New Viewed") \
        FIELD(whatsNewViewed, String, version, "version") \
        FIELD(whatsNewViewed, String, source, "source") \
    END(whatsNewViewed) \
    EVENT(screenViewed, "Screen Viewed") \
        FIELD(screenViewed, String, screenName, "screen_name") \
    END(screenViewed) \
    EVENT(settingChanged, "Setting Changed") \
        FIELD(settingChanged, String, settingName, "setting_name") \
        FIELD(settingChanged, String, newValue, "new_value") \
        FIELD(settingChanged, OptString, previousValue, "previous_value") \
    END(settingChanged) \
    EVENT(toolOpened, "Tool Opened") \
        FIELD(toolOpened, String, toolType, "tool_type") \
        FIELD(toolOpened, String, source, "source") \
    END(toolOpened) \
    EVENT(settingsOpened, "Settings Opened") \
        FIELD(settingsOpened, String, source, "source") \
        FIELD(settingsOpened, String, initialTab, "initial_tab") \
    END(settingsOpened) \
    EVENT(settingsClosed, "Settings Closed") \
        FIELD(settingsClosed, Int, dwellMs, "dwell_ms") \
        FIELD(settingsClosed, String, lastTab, "last_tab") \
        FIELD(settingsClosed, String, dismissMethod, "dismiss_method") \
    END(settingsClosed) \
    EVENT(settingsActionPerformed, "Settings Action Performed") \
        FIELD(settingsActionPerformed, String, action, "action") \
        FIELD(settingsActionPerformed, OptString, detail, "detail") \
    END(settingsActionPerformed) \
    EVENT(learnOpened, "Learn Opened") \
        FIELD(learnOpened, String, source, "source") \
        FIELD(learnOpened, Int, lessonCount, "lesson_count") \
        FIELD(learnOpened, Int, completedCount, "completed_count") \
    END(learnOpened) \
    EVENT(learnClosed, "Learn Closed") \
        FIELD(learnClosed, Int, dwellMs, "dwell_ms") \
        FIELD(learnClosed, String, dismissMethod, "dismiss_method") \
        FIELD(learnClosed, Int, lessonsOpened, "lessons_opened") \
        FIELD(learnClosed, Int, lessonsCompleted, "lessons_completed") \
    END(learnClosed) \
    EVENT(learnLessonOpened, "Learn Lesson Opened") \
        FIELD(learnLessonOpened, String, lessonId, "lesson_id") \
        FIELD(learnLessonOpened, Int, durationSeconds, "duration_seconds") \
        FIELD(learnLessonOpened, Bool, wasCompletedBefore, "was_completed_before") \
        FIELD(learnLessonOpened, Int, gridIndex, "grid_index") \
        FIELD(learnLessonOpened, Bool, hasVideo, "has_video") \
    END(learnLessonOpened) \
    EVENT(learnLessonPlaybackStarted, "Learn Lesson Playback Started") \
        FIELD(learnLessonPlaybackStarted, String, lessonId, "lesson_id") \
        FIELD(learnLessonPlaybackStarted, Int, durationSeconds, "duration_seconds") \
        FIELD(learnLessonPlaybackStarted, Bool, isReplay, "is_replay") \
    END(learnLessonPlaybackStarted) \
    EVENT(learnLessonCompleted, "Learn Lesson Completed") \
        FIELD(learnLessonCompleted, String, lessonId, "lesson_id") \
        FIELD(learnLessonCompleted, Int, durationSeconds, "duration_seconds") \
        FIELD(learnLessonCompleted, Bool, wasAlreadyCompleted, "was_already_completed") \
        FIELD(learnLessonCompleted, Int, newCompletedCount, "new_completed_count") \
    END(learnLessonCompleted) \
    EVENT(learnLessonClosed, "Learn Lesson Closed") \
        FIELD(learnLessonClosed, String, lessonId, "lesson_id") \
        FIELD(learnLessonClosed, Int, durationSeconds, "duration_seconds") \
        FIELD(learnLessonClosed, Int, secondsWatched, "seconds_watched") \
        FIELD(learnLessonClosed, Int, percentWatched, "percent_watched") \
        FIELD(learnLessonClosed, Bool, didFinish, "did_finish") \
        FIELD(learnLessonClosed, Bool, didStartPlayback, "did_start_playback") \
    END(learnLessonClosed) \
    EVENT(learnTranscriptToggled, "Learn Transcript Toggled") \
        FIELD(learnTranscriptToggled, String, lessonId, "lesson_id") \
        FIELD(learnTranscriptToggled, Bool, shown, "shown") \
    END(learnTranscriptToggled) \
    EVENT(errorOccurred, "Error Occurred") \
        FIELD(errorOccurred, String, errorDomain, "error_domain") \
        FIELD(errorOccurred, String, errorMessage, "error_message") \
        FIELD(errorOccurred, Bool, isUserFacing, "is_user_facing") \
        FIELD(errorOccurred, OptString, errorType, "error_type") \
        FIELD(errorOccurred, OptString, errorDescription, "error_description") \
        FIELD(errorOccurred, OptString, featureName, "feature_name") \
        FIELD(errorOccurred, OptString, stage, "stage") \
    END(errorOccurred) \
    BARE(sessionEnded, "Session Ended") \
    BARE(translationResultCopied, "Translation Result Copied") \
    BARE(rewriteResultCopied, "Rewrite Result Copied")

// clang-format on

namespace penwick {

#define PENWICK_ANALYTICS_KIND(c, n) c,
#define PENWICK_ANALYTICS_NOTHING(...)
enum class AnalyticsEventKind {
    PENWICK_ANALYTICS_CATALOGUE(PENWICK_ANALYTICS_KIND, PENWICK_ANALYTICS_NOTHING,
                                PENWICK_ANALYTICS_NOTHING, PENWICK_ANALYTICS_KIND)
};
#undef PENWICK_ANALYTICS_KIND

// One payload type per event, named as the event and holding its values in payload order, so a
// sender writes AnalyticsEvent(analytics::snippetExpanded{.templateId = …, .keywordLength = …}).
namespace analytics {
using String = QString;
using Int = qint64;
using Bool = bool;
using OptString = std::optional<QString>;
using OptInt = std::optional<qint64>;

#define PENWICK_ANALYTICS_STRUCT(c, n) struct c {
#define PENWICK_ANALYTICS_MEMBER(c, type, label, key) type label{};
#define PENWICK_ANALYTICS_STRUCT_END(c)                                                            \
    }                                                                                              \
    ;
#define PENWICK_ANALYTICS_EMPTY_STRUCT(c, n)                                                       \
    struct c {};
PENWICK_ANALYTICS_CATALOGUE(PENWICK_ANALYTICS_STRUCT, PENWICK_ANALYTICS_MEMBER,
                            PENWICK_ANALYTICS_STRUCT_END, PENWICK_ANALYTICS_EMPTY_STRUCT)
#undef PENWICK_ANALYTICS_STRUCT
#undef PENWICK_ANALYTICS_MEMBER
#undef PENWICK_ANALYTICS_STRUCT_END
#undef PENWICK_ANALYTICS_EMPTY_STRUCT
} // namespace analytics

// One event, from its construction to the end of one AnalyticsService::track call.
class AnalyticsEvent {
public:
    using Kind = AnalyticsEventKind;

#define PENWICK_ANALYTICS_TYPE(c, n) analytics::c,
    using Payload = std::variant<PENWICK_ANALYTICS_CATALOGUE(
        PENWICK_ANALYTICS_TYPE, PENWICK_ANALYTICS_NOTHING, PENWICK_ANALYTICS_NOTHING,
        PENWICK_ANALYTICS_TYPE) std::monostate>;
#undef PENWICK_ANALYTICS_TYPE

    template <typename P>
    requires(!std::is_same_v<std::decay_t<P>, std::monostate> &&
             std::is_constructible_v<Payload, P>)
        AnalyticsEvent(P payload) // NOLINT(google-explicit-constructor)
        : m_payload(std::move(payload)) {}

    Kind kind() const {
        return static_cast<Kind>(m_payload.index());
    }
    const Payload& payload() const {
        return m_payload;
    }

    // The event's name, such as "Snippet Expanded".
    QString eventName() const;
    // The property dictionary; absent (not empty) for the events without payload. Built on
    // demand, so an event that is never sent costs no dictionary.
    std::optional<QVariantMap> properties() const;

    // The error event the logging system's analytics hook sends for an error or fault line. Cuts
    // never split a user-perceived character.
    static AnalyticsEvent errorOccurred(const QString& category, const QString& message,
                                        const std::optional<LogError>& error,
                                        const std::optional<Log::Metadata>& metadata);

    // The catalogue as data, for whoever needs to list it (tests, documentation of the wire
    // format).
    enum class FieldType { String, Int, Bool, OptString, OptInt };
    struct FieldSpec {
        const char* label;
        const char* key;
        FieldType type;
    };
    struct EventSpec {
        Kind kind;
        const char* caseName;
        const char* eventName;
        bool hasPayload;
        std::vector<FieldSpec> fields;
    };
    static const std::vector<EventSpec>& catalogue();
    static constexpr int kEventCount = static_cast<int>(std::variant_size_v<Payload>) - 1;

private:
    Payload m_payload;
};

#undef PENWICK_ANALYTICS_NOTHING

// The first `count` user-perceived characters of `text`.
QString firstGraphemes(const QString& text, int count);

} // namespace penwick
