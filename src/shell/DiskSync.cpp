#include "DiskSync.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>
#include <algorithm>
#include <exception>
#include <utility>

#include "CommandBoundary.h"
#include "ConflictCopies.h"
#include "DocumentSession.h"
#include "FindController.h"
#include "MainFormNames.h"
#include "OutlineEditor.h"
#include "PageTreeView.h"
#include "Prompts.h"
#include "RecoveryPlatform.h"
#include "SyncBar.h"

namespace folion {

namespace {

// Loads that fail in a row before the bar says so: a file still being
// written is retried quietly.
constexpr int kQuietRetries = 8;
constexpr int kRetryMs = 250;

bool SamePages(const TFLDGroup& a, const TFLDGroup& b) {
  if (a.Items.Count() != b.Items.Count()) return false;
  for (std::int32_t i = 0; i < a.Items.Count(); ++i) {
    const TFLDItem& x = a.Items.Get(i);
    const TFLDItem& y = b.Items.Get(i);
    if (x.Name != y.Name || x.Text != y.Text) return false;
  }
  return true;
}

bool SameGroup(const TFLDGroup& a, const TFLDGroup& b) {
  return a.Name == b.Name && a.Text == b.Text && a.Tag == b.Tag && a.Expanded == b.Expanded &&
         SamePages(a, b);
}

platform::TFileStat StatOrNone(const std::string& path) {
  try {
    return platform::StatFile(path);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

TDiskSync::TDiskSync(TParts parts, QObject* parent)
    : QObject(parent),
      parts_(std::move(parts)),
      bar_(new TSyncBar(parts_.outline.Panel1())),
      bases_(parts_.stateFolder.empty()
                 ? std::string()
                 : platform::Utf8Of(platform::FsPath(parts_.stateFolder) / "merge-bases")) {
  setObjectName(QStringLiteral("DiskSync"));
  if (auto* layout = qobject_cast<QBoxLayout*>(parts_.outline.Panel1()->layout()))
    layout->insertWidget(0, bar_);
  ConnectGuarded(&watch_, &TDiskWatch::FileSettled, this, &TDiskSync::FileSettled);
  ConnectGuarded(&watch_, &TDiskWatch::FolderChanged, this, &TDiskSync::FolderChanged);
  ConnectGuarded(bar_, &TSyncBar::MergeChosen, this, [this] {
    if (bar_->Shown() == TSyncBar::TOffer::oConflictCopy)
      MergeConflictCopy();
    else
      Choose(TChoice::cMerge);
  });
  ConnectGuarded(bar_, &TSyncBar::TheirsChosen, this, [this] { Choose(TChoice::cTheirs); });
  ConnectGuarded(bar_, &TSyncBar::KeepChosen, this, [this] { Choose(TChoice::cKeep); });
  ConnectGuarded(bar_, &TSyncBar::Dismissed, this, [this] {
    bar_->hide();
    FolderChanged();
  });
}

TDiskSync::~TDiskSync() = default;

QString TDiskSync::DisplayName() const {
  return QFileInfo(FromFileName(parts_.editing.Document().FileName)).fileName();
}

void TDiskSync::Say(const QString& text) { parts_.status.showMessage(text); }

void TDiskSync::KeepBase() {
  const TAppDocument& document = parts_.editing.Document();
  // Called before the load or save marks the document named.
  if (parts_.session == nullptr) return;
  const TFileIdentity identity{StatOrNone(document.FileName), document.FileHash};
  bases_.Keep(document.FileName, identity);
  baseHash_ = identity.hash;
}

void TDiskSync::Follow() {
  const TAppDocument& document = parts_.editing.Document();
  bar_->hide();
  pending_.reset();
  failedLoads_ = 0;
  offeredCopies_.clear();
  if (parts_.session == nullptr || !document.Named) {
    seen_ = {};
    watch_.Watch({});
    return;
  }
  seen_ = {StatOrNone(document.FileName), document.FileHash};
  watch_.Watch(document.FileName);
  FolderChanged();
}

TFileIdentity TDiskSync::AfterKeep(const TFileIdentity& identity) const {
  platform::TFileStat now = StatOrNone(parts_.editing.Document().FileName);
  platform::TFileStat was = identity.stat;
  was.changedNs = now.changedNs;
  return {now == was ? now : identity.stat, identity.hash};
}

bool TDiskSync::LoadAside(const std::string& path, TAppDocument& into, platform::TFileStat& stat,
                          QString& error) {
  const platform::TFileStat before = StatOrNone(path);
  try {
    into.SetFileName(path);
    into.Load();
  } catch (const std::exception& e) {
    error = QString::fromStdString(e.what());
    return false;
  }
  stat = StatOrNone(path);
  // Written to while it was read: what was read may be neither version.
  if (!(stat == before)) {
    error = QStringLiteral("soubor se právě mění");
    return false;
  }
  return true;
}

bool TDiskSync::NameBeingTyped() const {
  const auto* tree = qobject_cast<const TPageTreeView*>(parts_.outline.PageTree());
  return tree != nullptr && tree->NameEditor() != nullptr;
}

void TDiskSync::FileSettled() {
  const TAppDocument& document = parts_.editing.Document();
  if (parts_.session == nullptr || !document.Named) return;
  // Not in the middle of a command, under a dialog or while a name is being
  // typed in the tree: the change waits.
  if (parts_.editing.Busy() || QApplication::activeModalWidget() != nullptr || NameBeingTyped()) {
    watch_.LookAgain(2 * TDiskWatch::kSettleMs);
    return;
  }
  parts_.outline.CommitText();
  // The identity check Save makes (status, then the bytes' hash), with the
  // bytes hashed by the load that needs them anyway.
  const platform::TFileStat now = StatOrNone(document.FileName);
  TDiskChange change = !now.exists         ? TDiskChange::Missing
                       : now == seen_.stat ? TDiskChange::Unchanged
                                           : TDiskChange::Changed;
  if (change == TDiskChange::Unchanged) {
    if (!bar_->isHidden() && bar_->Shown() != TSyncBar::TOffer::oConflictCopy) bar_->hide();
    pending_.reset();
    return;
  }
  if (change == TDiskChange::Missing) {
    pending_.reset();
    bar_->Offer(TSyncBar::TOffer::oVanished,
                QStringLiteral("Soubor „%1“ na disku už není (smazal nebo přejmenoval ho jiný "
                               "program). Dokument zůstává otevřený; Uložit ho zapíše znovu.")
                    .arg(DisplayName()));
    parts_.editing.MarkUnsaved();
    return;
  }
  auto theirs = std::make_unique<TAppDocument>();
  platform::TFileStat stat;
  QString error;
  if (!LoadAside(document.FileName, *theirs, stat, error)) {
    if (++failedLoads_ <= kQuietRetries) {
      watch_.LookAgain(kRetryMs);
    } else {
      bar_->Offer(TSyncBar::TOffer::oUnreadable,
                  QStringLiteral("Soubor „%1“ změnil jiný program, ale nelze ho načíst: %2")
                      .arg(DisplayName(), error));
    }
    return;
  }
  failedLoads_ = 0;
  const TFileIdentity identity{stat, theirs->FileHash};
  if (identity.hash == seen_.hash) {
    // The same bytes touched, or written again: no change.
    seen_.stat = stat;
    if (!bar_->isHidden() && bar_->Shown() != TSyncBar::TOffer::oConflictCopy) bar_->hide();
    pending_.reset();
    return;
  }
  if (!document.Modified) {
    Reload(*theirs, identity);
    return;
  }
  pending_ = std::move(theirs);
  pendingIdentity_ = identity;
  bar_->Offer(TSyncBar::TOffer::oChanged,
              QStringLiteral("Soubor „%1“ mezitím změnil jiný program a dokument má neuložené "
                             "změny.")
                  .arg(DisplayName()));
}

void TDiskSync::TakeOutline(TMergedOutline merged) {
  TDocumentEditor& editing = parts_.editing;
  const TFLDGroups& groups = editing.Document().Groups;
  const std::int32_t oldCount = groups.Count();
  const std::int32_t newCount = merged.Groups.Count();
  const std::int32_t common = std::min(oldCount, newCount);
  // The groups that stay as they are at both ends are left alone; a reload
  // says which they are, a merge is compared.
  const auto same = [&](std::int32_t from, std::int32_t to) {
    return merged.SameAs.empty() ? SameGroup(groups.Get(from), merged.Groups.Get(to))
                                 : merged.SameAs[static_cast<std::size_t>(to)] == from;
  };
  std::int32_t head = 0;
  while (head < common && same(head, head)) ++head;
  std::int32_t tail = 0;
  while (tail < common - head && same(oldCount - 1 - tail, newCount - 1 - tail)) ++tail;
  const TPosition none{-1, -1};
  TStepScope step(editing);
  for (std::int32_t g = oldCount - tail - 1; g >= head; --g) {
    TEdit remove;
    remove.Kind = TEditKind::ekRemoveGroup;
    remove.Group = g;
    remove.Position = none;
    editing.Apply(std::move(remove));
  }
  for (std::int32_t g = head; g < newCount - tail; ++g) {
    TEdit insert;
    insert.Kind = TEditKind::ekInsertGroup;
    insert.Group = g;
    insert.Position = none;
    insert.NewGroup = merged.Groups.Take(head);
    editing.Apply(std::move(insert));
  }
  TEdit position;
  position.Kind = TEditKind::ekSetPosition;
  position.Position = {merged.CurrentGroup, merged.CurrentItem};
  editing.Apply(std::move(position));
}

void TDiskSync::Reload(TAppDocument& theirs, const TFileIdentity& identity) {
  const TAppDocument& document = parts_.editing.Document();
  // Their content, with the selection, carets and expansion of the records
  // that stayed.
  TMergedOutline view = TakeIncoming(document, std::move(theirs.Groups));
  const std::int32_t changed = view.Merged;
  {
    // The journal starts over from the file below; the reload is no edit of it.
    const TJournalPause pause(&parts_.session->Journal());
    TakeOutline(std::move(view));
  }
  parts_.document.FileHash = identity.hash;
  parts_.editing.MarkSaved(true);
  bases_.Keep(document.FileName, identity);
  baseHash_ = identity.hash;
  seen_ = AfterKeep(identity);
  parts_.session->Loaded();
  bar_->hide();
  pending_.reset();
  Say(QStringLiteral("Soubor „%1“ změnil jiný program; načten znovu (změněných záznamů: %2). "
                     "Zpět vrátí předchozí obsah.")
          .arg(DisplayName())
          .arg(changed));
  emit TookIn();
}

std::unique_ptr<TAppDocument> TDiskSync::LoadBase() {
  const std::string& fileName = parts_.editing.Document().FileName;
  const std::optional<std::string> path = bases_.Find(fileName, baseHash_);
  if (!path) return nullptr;
  auto base = std::make_unique<TAppDocument>();
  try {
    base->SetFileName(*path);
    base->Load();
  } catch (const std::exception&) {
    // Without a base both sides count as added: conflicts, never a loss.
    return nullptr;
  }
  return base;
}

void TDiskSync::MergeIn(const TAppDocument& theirs, const QString& from) {
  const TAppDocument& document = parts_.editing.Document();
  const std::unique_ptr<TAppDocument> base = LoadBase();
  TMergedOutline merged = MergeOutlines(base ? &base->Groups : nullptr, document, theirs.Groups);
  const std::int32_t records = merged.Merged;
  const std::int32_t conflicts = merged.Conflicts;
  TakeOutline(std::move(merged));
  parts_.editing.MarkUnsaved();
  QString text = QStringLiteral("Sloučeno se změnami %1: sloučených záznamů %2, konfliktů %3")
                     .arg(from)
                     .arg(records)
                     .arg(conflicts);
  if (conflicts > 0) {
    text += QStringLiteral(" (najde je F3).");
    parts_.find.SearchAllFor(QString::fromLatin1(kConflictMarker.data(),
                                                 static_cast<qsizetype>(kConflictMarker.size())));
  } else {
    text += QStringLiteral(".");
  }
  Say(text);
}

void TDiskSync::Choose(TChoice choice) {
  if (!pending_) return;
  bar_->hide();
  const TAppDocument& document = parts_.editing.Document();
  switch (choice) {
    case TChoice::cMerge: {
      parts_.outline.CommitText();
      MergeIn(*pending_, QStringLiteral("z disku"));
      // The file on disk is now part of the document: the next merge starts
      // from it, and Save writes over it without asking.
      bases_.Keep(document.FileName, pendingIdentity_);
      baseHash_ = pendingIdentity_.hash;
      seen_ = AfterKeep(pendingIdentity_);
      parts_.session->TakeDiskFile(seen_);
      pending_.reset();
      emit TookIn();
      break;
    }
    case TChoice::cTheirs:
      Reload(*pending_, pendingIdentity_);
      break;
    case TChoice::cKeep:
      // Not offered again; Save still asks before it writes over it.
      seen_ = pendingIdentity_;
      pending_.reset();
      Say(QStringLiteral("Ponechána vaše verze; Uložit se zeptá, zda přepsat soubor na disku."));
      break;
  }
  FolderChanged();
}

void TDiskSync::FolderChanged() {
  const TAppDocument& document = parts_.editing.Document();
  // One thing at a time in the bar; a copy waits until it is free.
  if (!document.Named || !bar_->isHidden()) return;
  const QFileInfo info(FromFileName(document.FileName));
  const std::string name = ToFileName(info.fileName());
  const QStringList entries = info.dir().entryList(QDir::Files, QDir::Name);
  for (const QString& entry : entries) {
    if (!IsConflictCopyName(name, ToFileName(entry))) continue;
    const QString path = info.dir().absoluteFilePath(entry);
    if (offeredCopies_.contains(path)) continue;
    offeredCopies_ << path;
    offeredCopy_ = path;
    bar_->Offer(TSyncBar::TOffer::oConflictCopy,
                QStringLiteral("Synchronizace nechala vedle dokumentu konfliktní kopii „%1“. "
                               "Sloučit ji do otevřeného dokumentu?")
                    .arg(entry));
    return;
  }
}

void TDiskSync::MergeConflictCopy() {
  bar_->hide();
  TAppDocument copy;
  platform::TFileStat stat;
  QString error;
  const QString name = QFileInfo(offeredCopy_).fileName();
  if (!LoadAside(ToFileName(offeredCopy_), copy, stat, error)) {
    bar_->Offer(TSyncBar::TOffer::oUnreadable,
                QStringLiteral("Konfliktní kopii „%1“ nelze načíst: %2").arg(name, error));
    return;
  }
  parts_.outline.CommitText();
  MergeIn(copy, QStringLiteral("z kopie „%1“").arg(name));
  emit TookIn();
  // The copy goes only when the user says so; Enter keeps it.
  if (parts_.prompts.AskYesNoCancel(
          parts_.dialogParent, QString::fromLatin1(kProgramName),
          QStringLiteral("Kopie „%1“ je sloučena do dokumentu. Smazat ji?").arg(name),
          TPrompts::paNo) == TPrompts::paYes)
    QFile::remove(offeredCopy_);
  FolderChanged();
}

}  // namespace folion
