/*
 * Builds and runs the window that reports a missing required component. DesignMissingRequirement
 * lays out a header, three text lines and two download buttons in the same place.
 * LoadMissingRequirement stores the adjusted offer kind in ctx.State.Offer, fills the texts, hides
 * the button that does not apply and compacts the window when there is no third line.
 * ShowMissingRequirement removes the splash, then routes clicks: Cancel and closing end the run,
 * the web-page button opens the page, and the download button runs the included installers or the
 * updater, closing the window when that returns true.
 */
#include "ui/missing_requirement_window.h"

#include "core/languages.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "requirements/missing_requirement.h"

namespace nyx::ui {

namespace {

// Message numbers passed to Message for this window's texts.
constexpr int kCaption = 73;
constexpr int kComputerMustHave = 74;
constexpr int kWebPageLine2 = 75;
constexpr int kWebPageLine3 = 76;
constexpr int kUpdaterLine2 = 77;
constexpr int kLongerWait = 78;
constexpr int kRunFilesLine2 = 86;
// The window height once the third line is dropped, down from the design's 5295.
constexpr int kCompactHeight = 4385;

Form DesignMissingRequirement() {
  Form f;
  f.name = "frmMissingRequirement1";
  f.icon = "INFOGRAPHIC";
  f.width = 7680;
  f.height = 5295;
  f.movable = false;
  Control header{"Label2", ControlKind::Label};
  header.rect = {240, 240, 7080, 360};
  header.font = SansSerif(12, true);
  Control line1{"lblLine1", ControlKind::Label};
  line1.rect = {240, 780, 7080, 540};
  line1.font = SansSerif(12, true);
  line1.wordWrap = true;
  Control line2{"lblLine2", ControlKind::Label};
  line2.rect = {240, 1440, 7080, 1260};
  line2.font = SansSerif(12);
  line2.wordWrap = true;
  Control line3{"lblLine3", ControlKind::Label};
  line3.rect = {240, 2760, 7080, 600};
  line3.font = SansSerif(12);
  line3.wordWrap = true;
  Control download{"cmdDownloadInstall", ControlKind::Button};
  download.rect = {3960, 3600, 2760, 555};
  download.font = SansSerif(12, true);
  download.text = "Download && Install";
  download.isDefault = true;
  Control webPage{"cmdDownloadWebpage", ControlKind::Button};
  // Both download buttons share one place and default status; the offer kind hides one of them.
  webPage.rect = download.rect;
  webPage.font = download.font;
  webPage.text = "Go to download webpage";
  webPage.isDefault = true;
  Control cancel{"cmdCancel", ControlKind::Button};
  cancel.rect = {960, 3600, 2400, 555};
  cancel.font = SansSerif(12);
  cancel.text = "Cancel";
  f.controls = {header, line1, line2, line3, download, webPage, cancel};
  return f;
}

// No third line: the buttons move up to its place and the window shrinks.
void Compact(Form& f) {
  f["lblLine3"].visible = false;
  // The buttons take the third line's top, 2760.
  const int top = f["lblLine3"].rect.top;
  for (const char* name : {"cmdDownloadInstall", "cmdDownloadWebpage", "cmdCancel"})
    f[name].rect.top = top;
  f.height = kCompactHeight;
}

}  // namespace

Form LoadMissingRequirement(RunContext& ctx) {
  Form f = DesignMissingRequirement();
  // An unchosen language becomes English before any message is looked up.
  if (ctx.Language == Language::NotChosen) ctx.Language = Language::English;
  const bool english = ctx.Language == Language::English;
  if (NeedsLanguageFont(ctx.Language)) {
    // Every control gets the language font at its design size.
    for (Control& c : f.controls) ApplyLanguageFont(ctx.Language, c.font, 0);
  }
  RequirementOffer& offer = ctx.State.Offer;
  // Stored so that the switch below and the click handler see the same kind.
  offer.RequirementDownload = AdjustedOfferKind(ctx);
  f.caption = Message(ctx, kCaption);
  f["Label2"].text = Message(ctx, msg::Information) + " - " + ctx.Settings.Name;
  // Non-English runs get the cancel-setup text; RunFiles replaces it with plain Cancel.
  if (!english) f["cmdCancel"].text = Message(ctx, msg::CancelSetup);
  f["lblLine1"].text = offer.RequirementProgram + " " + Message(ctx, kComputerMustHave);
  Control& download = f["cmdDownloadInstall"];
  Control& webPage = f["cmdDownloadWebpage"];
  switch (offer.RequirementDownload) {
    case OfferKind::RunFiles:
      webPage.visible = false;
      f["lblLine2"].text = Message(ctx, kRunFilesLine2);
      Compact(f);
      download.text = english ? "Start Install" : Message(ctx, msg::InstallNow);
      f["cmdCancel"].text = Message(ctx, msg::Cancel);
      break;
    case OfferKind::Updater:
    case OfferKind::UpdaterOnLan:
      webPage.visible = false;
      f["lblLine2"].text = Message(ctx, kUpdaterLine2);
      // The third line appears only when a longer wait is expected; otherwise the window compacts.
      if (offer.RequirementLongerWait)
        f["lblLine3"].text = Message(ctx, kLongerWait);
      else
        Compact(f);
      break;
    // Any other kind offers only the web page, with both text lines.
    default:
      download.visible = false;
      f["lblLine2"].text = Message(ctx, kWebPageLine2);
      f["lblLine3"].text = Message(ctx, kWebPageLine3);
      break;
  }
  return f;
}

void ShowMissingRequirement(RunContext& ctx) {
  if (ctx.unloadSplash) ctx.unloadSplash(ctx);
  Form form = LoadMissingRequirement(ctx);
  FormEvents events;
  // Cancel and the web-page button are handled before the early return that lets only the download
  // button through.
  events.onClick = [&](const std::string& control) {
    if (control == "cmdCancel") EndMissingRequirement(ctx);
    if (control == "cmdDownloadWebpage") OpenDownloadPageAndEnd(ctx);
    if (control != "cmdDownloadInstall") return;
    if (ctx.State.Offer.RequirementDownload == OfferKind::RunFiles) {
      form["cmdDownloadInstall"].visible = false;
      form["cmdDownloadWebpage"].visible = false;
      // Refresh and DoEvents paint the installing text before the included installers run.
      form["lblLine2"].text = Message(ctx, msg::Installing) + Message(ctx, msg::PleaseWait);
      ctx.host.Refresh(form);
      ctx.host.DoEvents();
      // The window closes only when RunIncludedInstallers returns true.
      if (RunIncludedInstallers(ctx)) events.close = true;
      return;
    }
    if (RunUpdater(ctx)) events.close = true;
  };
  // Closing the window ends the run, as Cancel does.
  events.onCloseRequest = [&] { EndMissingRequirement(ctx); };
  ctx.host.ShowModal(form, events);
}

}  // namespace nyx::ui
