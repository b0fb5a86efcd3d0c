#include "styles/DefaultStyles.h"

#include "foundation/UserDefaults.h"
#include "logging/Log.h"
#include "model/StyleChannelConnection.h"
#include "styles/StyleStore.h"

namespace penwick {

const std::vector<DefaultStyle>& defaultStyles() {
    static const std::vector<DefaultStyle> table = {
        {QStringLiteral("Casual Slack"), QStringLiteral("com.tinyspeck.slackmacgap"),
         QStringLiteral("Slack"),
         QStringList{
             QStringLiteral("hey \u2014 sounds good, lemme know when you're free \U0001F44D"),
             QStringLiteral("yep, on it. should have it in your inbox by EOD"),
             QStringLiteral("ah classic. let me ping the infra folks and circle back"),
             QStringLiteral("haha yeah, total mood. wanna jump on a quick huddle for 5 min?"),
             QStringLiteral("i'm out tomorrow but back wed, ping me then if it's still blocked"),
             QStringLiteral("merging now \U0001F680 will let you know once it lands in staging"),
             QStringLiteral("honestly idk \u2014 let me dig and come back to you tomorrow morning"),
             QStringLiteral("ah good catch, my bad. patching it now"),
             QStringLiteral("no worries! sometimes the stack just be like that \U0001F605"),
             QStringLiteral("if it's blocking you i can drop everything \u2014 otherwise tomorrow "
                            "afternoon works")}},
        {QStringLiteral("Intercom Support"), QStringLiteral("web.app.intercom.com"),
         QStringLiteral("Intercom"),
         QStringList{
             QStringLiteral(
                 "Thanks for flagging this, and sorry for the hassle after the "
                 "migration!\n\nHere's what we did: 1) re-linked your workspace, 2) cleared the "
                 "stale sync token, 3) ran a full re-sync. Everything should match now.\n\nIf "
                 "anything still looks off, just reply here \u2014 happy to dig in."),
             QStringLiteral("Thanks so much for reaching out! Quick question so I can reproduce "
                            "this on my side \u2014 which web browser are you seeing the problem "
                            "in, and does it also happen in a private window?"),
             QStringLiteral(
                 "Great question! You're right that the wording on that screen is confusing \u2014 "
                 "it reads like the change is permanent when it isn't. We've already reworded it, "
                 "and the clearer version ships with the next release."),
             QStringLiteral("Hey there \U0001F44B Got it. Your import stopped on a few rows with "
                            "unusual date formats, so I fixed those in the file and ran the import "
                            "again \u2014 all 1,284 contacts are in your workspace now."),
             QStringLiteral(
                 "Great question! Integrations are unlimited on every plan, but each one has its "
                 "own rate limit on how often it can sync. If you're hitting that limit regularly, "
                 "the Growth tier raises it a lot \u2014 happy to set up a trial."),
             QStringLiteral(
                 "Thanks for the details so far! Before I escalate this to our engineers, could "
                 "you tell me your operating system, the browser you're using and its version? "
                 "That helps them reproduce it much faster."),
             QStringLiteral(
                 "Got it. Just to confirm: the export finishes, but the file opens with every "
                 "column merged into one? That's a known issue on our side \u2014 a fix is "
                 "shipping this week, and I'll update you as soon as it's live."),
             QStringLiteral(
                 "Great question! We store your account details, your messages and basic usage "
                 "data. You can export all of it from Settings \u2192 Privacy at any time, and the "
                 "same page lets you delete your data for good."),
             QStringLiteral(
                 "Thanks for your patience on this one! Heads up \u2014 I'm out tomorrow, so my "
                 "colleague Priya is taking over. She has the full context of our conversation, so "
                 "there's no need to repeat anything \U0001F642"),
             QStringLiteral("Thanks for flagging this! We just made a small change on our back end "
                            "that should fix the save error. Could you try the action that was "
                            "failing once more and let me know how it goes?")}},
        {QStringLiteral("Zendesk Replies"), QStringLiteral("web.zendesk.com"),
         QStringLiteral("Zendesk"),
         QStringList{
             QStringLiteral("Hi Maria,\n\nThanks for getting in touch about the failed "
                            "checkout.\n\nThe charges you see are only authorisation holds, not "
                            "payments. Your bank will drop them within 3\u20135 business "
                            "days.\n\nIn the meantime, I've processed your order by hand, and you "
                            "should get the confirmation e-mail shortly.\n\nBest,\n\u2014 Daniel"),
             QStringLiteral(
                 "Hi there,\n\nThank you for the detailed report.\n\nWe were able to reproduce the "
                 "problem with shared calendars on our side, and a fix is planned for next week's "
                 "release.\n\nUntil then, a workaround is to open the calendar from the sidebar "
                 "instead of the invitation link, which loads it correctly.\n\nThanks for your "
                 "patience,\nThe Support Team"),
             QStringLiteral("Hi Tom,\n\nThanks for your patience while we looked into the "
                            "export.\n\nHere's a quick summary:\n1. The export failed because the "
                            "report was larger than the old 50 MB limit.\n2. We raised the limit "
                            "for your account.\n3. A new export is enabled and will finish within "
                            "the hour.\n\nLet us know if anything looks off.\n\nKind regards"),
             QStringLiteral(
                 "Hi,\n\nThanks for reaching out, and sorry you're running into this.\n\nSo we can "
                 "investigate, could you send us:\n- the e-mail address of the affected user\n- "
                 "the time the error appeared, with your time zone\n- a screenshot of the "
                 "message\n\nOnce we have those, we'll dig in straight away and keep you posted on "
                 "what we find.\n\nThanks,\nSupport"),
             QStringLiteral(
                 "Hi Aisha,\n\nThanks for letting us know about the duplicate charge.\n\nYou were "
                 "charged twice on March 3 for $49.00. I've refunded the second charge in full "
                 "today.\n\nDepending on your bank, the refund can take 5\u201310 business days to "
                 "show on your statement.\n\nIf it hasn't arrived by then, just reply here and "
                 "we'll chase it with our payment provider.\n\nSorry for the trouble,\nSupport"),
             QStringLiteral(
                 "Hi there,\n\nThank you for the suggestion \u2014 bulk editing of tags would save "
                 "a lot of clicks.\n\nI've logged it as a feature request for our product team, "
                 "together with your use case.\n\nWe can't promise a date, but the team reviews "
                 "every request, and you can follow new features on our changelog at any "
                 "time.\n\nBest regards,\nSupport"),
             QStringLiteral(
                 "Hi Lukas,\n\nThanks for the details about the sign-in problem.\n\nThe single "
                 "sign-on redirect fails because the callback address in your identity provider "
                 "still points at your old domain.\n\nTwo ways forward:\n1. Update the callback "
                 "address in your provider's settings.\n2. Let us add your old domain as an "
                 "allowed alias.\n\nHappy to walk you through it on a 15-minute "
                 "call.\n\nBest,\nSupport"),
             QStringLiteral("Hi Grace,\n\nGood news: your switch from the monthly to the annual "
                            "plan is done.\n\nThe unused part of this month was applied as a "
                            "prorated credit of $18.40 to your first annual invoice.\n\nYour plan "
                            "now renews on January 12 next year, and you'll get a reminder e-mail "
                            "a week before that.\n\nThanks for staying with us,\nSupport"),
             QStringLiteral(
                 "Hi,\n\nThanks for sending over the delivery logs.\n\nThe webhook failed because "
                 "your end point took longer than our 10-second time-out to answer, so we marked "
                 "the delivery as failed.\n\nWe recommend answering with a 200 right away and "
                 "queueing the actual work in the background, so slow jobs never cause a "
                 "retry.\n\nBest regards,\nSupport"),
             QStringLiteral(
                 "Hi Omar,\n\nJust checking in on the calendar integration we set up last "
                 "week.\n\nIs everything syncing as expected on your side, including the shared "
                 "team calendars we added at the end?\n\nIf we don't hear back, this ticket will "
                 "close automatically in 48 hours \u2014 you can reopen it any time by replying "
                 "here.\n\nBest,\nSupport")}},
        {QStringLiteral("HelpSpot Replies"), QStringLiteral("web.helpspot.com"),
         QStringLiteral("HelpSpot"),
         QStringList{
             QStringLiteral(
                 "Hi Jordan,\n\nThank you for contacting us about the stalled print job.\n\nThe "
                 "job stopped because one of the fonts in your document could not be embedded by "
                 "the print service.\n\nTo try again, please:\n1. Open the document and choose "
                 "File > Export as PDF.\n2. Enable the option to embed all fonts.\n3. Send the new "
                 "PDF to the printer from the queue page.\n\nIf the job stalls again, please reply "
                 "with the job number."),
             QStringLiteral(
                 "Hi there,\n\nThank you for sending the file you tried to import.\n\nThe import "
                 "failed because your spreadsheet program saved the file with semicolons as "
                 "delimiters, while the importer expects commas.\n\nThere are two ways around "
                 "it:\n- Save the file again as CSV and choose the comma as delimiter.\n- Select "
                 "the semicolon in the importer's Advanced options before uploading.\n\nEither "
                 "way, your data will come through unchanged."),
             QStringLiteral(
                 "Hi Elena,\n\nWelcome aboard, and thank you for choosing us.\n\nTo connect your "
                 "store to your account, please follow these steps:\n1. Go to Settings > "
                 "Integrations and choose your store platform.\n2. Create an API token in your "
                 "store's admin area and paste it into the form.\n3. Press Connect and wait for "
                 "the first sync to finish.\n\nThe first sync usually takes a few minutes, "
                 "depending on the size of your catalogue."),
             QStringLiteral(
                 "Hi,\n\nThank you for reporting the failed migration, and I'm sorry for the "
                 "disruption.\n\nTo find out what went wrong, could you please tell us:\n- Which "
                 "version were you migrating from?\n- Roughly how many records were in the old "
                 "system?\n- Did the migration stop with an error message, and if so, which "
                 "one?\n\nIf it is easier, we would be glad to look at it together on a "
                 "screen-share at a time that suits you."),
             QStringLiteral("Hi Samuel,\n\nThank you for your patience while our team worked on "
                            "the login loop you reported.\n\nThe fix shipped in release 4.18.2 "
                            "today at 14:30 UTC and is now live for all accounts.\n\nIf you still "
                            "see the problem, a full refresh of the page (Ctrl+Shift+R) will pick "
                            "up the new version.\n\nPlease let us know if anything still looks "
                            "wrong after refreshing, and we will look into it right away."),
             QStringLiteral(
                 "Hi there,\n\nWe have received your request to close your account, and it has now "
                 "been processed.\n\nTo confirm:\n1. Your account and all user logins are "
                 "deactivated.\n2. Your subscription is cancelled and you will not be charged "
                 "again.\n3. Your data is retained for 30 days, after which it is deleted "
                 "permanently.\n\nIf you change your mind within those 30 days, simply reply to "
                 "this message and we can restore everything."),
             QStringLiteral(
                 "Hi Nadia,\n\nThank you for bringing the missing permissions to our "
                 "attention.\n\nWe found that during last month's migration, the permissions "
                 "record did not carry over for some older accounts, including yours, so several "
                 "team members lost access to shared folders.\n\nWe have corrected the records for "
                 "your account and for every other account affected, and access should now be back "
                 "to normal.\n\nWe apologise for the inconvenience this caused."),
             QStringLiteral(
                 "Hi,\n\nThank you for your patience. I'm taking over from our automated assistant "
                 "to help with your sign-in problem.\n\nThe behaviour you describe usually comes "
                 "from an outdated session. Please sign out fully, close all browser tabs of the "
                 "app, and then sign in again.\n\nIf the problem continues after that, reply to "
                 "this message and I will escalate it to our engineering team straight away, "
                 "together with the details you have already sent."),
             QStringLiteral(
                 "Hi Marcus,\n\nThank you for upgrading, and welcome to the Business plan.\n\nThe "
                 "following features are now available on your account:\n- Unlimited shared "
                 "workspaces\n- Advanced reporting with scheduled exports\n- Single sign-on for "
                 "your whole team\n- Priority support with a four-hour response time\n\nYour "
                 "invoice for the upgrade will follow by e-mail within the next business day."),
             QStringLiteral(
                 "Hi Chloe,\n\nPlease accept our apologies for not following up on your ticket as "
                 "promised last week.\n\nThe duplicate notifications you received were caused by a "
                 "retry setting that sent each alert twice when the first attempt was slow.\n\nWe "
                 "have corrected the setting, and from now on you should receive each notification "
                 "only once.\n\nThank you for your patience, and please let us know if you see any "
                 "duplicates again.")}},
    };
    return table;
}

void StyleStore::seedDefaultStylesIfNeeded() {
    const QString flag = QString::fromLatin1(kDefaultsSeededKey);
    if (m_defaults.boolValue(flag).value_or(false)) {
        return;
    }
    int created = 0;
    int skipped = 0;
    for (const DefaultStyle& row : defaultStyles()) {
        bool bound = false;
        for (const auto& existing : styles()) {
            for (const auto& connection : existing->channelConnections()) {
                bound = bound || connection->channelIdentifier() == row.channelIdentifier;
            }
        }
        if (bound) {
            ++skipped;
            continue;
        }
        auto style = createStyle(row.name, {{row.channelIdentifier, row.channelDisplayName}});
        bool complete = style != nullptr;
        for (qsizetype i = 0; complete && i < row.samples.size(); ++i) {
            complete =
                addSample(style, AttributedText(row.samples.at(i))).outcome == StyleChange::saved;
        }
        if (!complete) {
            // Half a default style is worse than none: it would also make the next start skip
            // the row. The flag stays unset, so the next start tries again.
            if (style) {
                deleteStyle(style);
            }
            Log::warning(Log::Category::app,
                         QStringLiteral("Default styles seed pass stopped — save failed"),
                         {{QStringLiteral("created"), QString::number(created)},
                          {QStringLiteral("skipped"), QString::number(skipped)}});
            return;
        }
        ++created;
    }
    m_defaults.setValue(flag, true);
    Log::info(Log::Category::app, QStringLiteral("Default styles seed pass complete"),
              {{QStringLiteral("created"), QString::number(created)},
               {QStringLiteral("skipped"), QString::number(skipped)}});
}

} // namespace penwick
