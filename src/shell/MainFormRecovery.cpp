// The main window's recovery: crash leftovers, journal faults, kept versions.
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QStatusBar>
#include <exception>

#include "Application.h"
#include "DiskSync.h"
#include "FileNameParts.h"
#include "MainForm.h"
#include "MainFormNames.h"
#include "OutlineEditor.h"

namespace folion {

namespace {

// "24. 12. 2026 18:30:05", in the user's time zone.
QString LocalTime(std::int64_t timeNs) {
  const QDateTime time = QDateTime::fromMSecsSinceEpoch(timeNs / 1'000'000);
  return time.toString(QStringLiteral("d. M. yyyy H:mm:ss"));
}

QString SizeText(std::uint64_t bytes) {
  return QLocale(QLocale::Czech).toString(static_cast<qulonglong>(bytes)) + QStringLiteral(" B");
}

// Why a journal could not be replayed, as the user meets it; the system's
// own (English) words stay out.
QString WhyNotRecovered(const std::exception& error) {
  if (const auto* base = dynamic_cast<const EJournalBaseError*>(&error))
    return base->Missing()
               ? QStringLiteral("chybí kopie dokumentu, na kterou se změny vztahují.")
               : QStringLiteral(
                     "kopie dokumentu, na kterou se změny vztahují, se mezitím změnila.");
  if (dynamic_cast<const EJournalError*>(&error) != nullptr)
    return QStringLiteral("záznam změn je poškozený.");
  return QStringLiteral("záznam změn nebo dokument, na který se vztahuje, nelze přečíst.");
}

}  // namespace

void TMainForm::OfferRecovery(const std::string& documentPath) {
  if (!session_) return;
  std::vector<TOrphanJournal> orphans = session_->Orphans(documentPath);
  NoteNewerJournals();
  for (TOrphanJournal& orphan : orphans) {
    const TJournalHeader& header = orphan.Content.Header;
    const QString name =
        header.Named ? FromFileName(header.DocumentPath) : FromFileName(NewDocumentName());
    const QString text = QStringLiteral("Dokument \"") + name +
                         QStringLiteral("\" má neuložené změny, naposledy změněno ") +
                         LocalTime(orphan.LastChangeNs) +
                         QStringLiteral(". Program skončil, aniž by je uložil.\n\nObnovit je?");
    switch (prompts_->AskYesNoCancel(this, QString::fromLatin1(kProgramName), text)) {
      case TPrompts::paYes:
        try {
          session_->Recover(orphan, NewDocumentName());
        } catch (const std::exception& e) {
          session_->Discard(orphan);
          prompts_->ShowError(
              this, QString::fromLatin1(kProgramName),
              QStringLiteral("Změny dokumentu \"") + name + QStringLiteral("\" nelze obnovit: ") +
                  WhyNotRecovered(e) +
                  QStringLiteral("\n\nZáznam změn je odložen ve složce \"discarded\"."));
          continue;
        }
        readOnly_ = false;
        UpdateCaption();
        outline_->RefreshView();
        if (document_.Named) SetDialogFolders();
        if (sync_) {
          sync_->KeepBase();
          sync_->Follow();
        }
        // One document per window: the others wait for the next start.
        return;
      case TPrompts::paNo:
        session_->Discard(orphan);
        break;
      case TPrompts::paCancel:
        break;
    }
  }
}

void TMainForm::NoteNewerJournals() {
  if (session_->Folder().NewerJournals().empty() || newerJournalsNoted_) return;
  newerJournalsNoted_ = true;
  // Not a question: they are not this program's to recover or to discard.
  const QString text = QStringLiteral(
      "Některé neuložené změny zapsala novější verze programu a tato verze je neumí přečíst. "
      "Zůstávají na svém místě; obnoví je novější verze.");
  statusBar()->showMessage(text);
}

void TMainForm::JournalFault() {
  if (journalFaultShown_) return;
  journalFaultShown_ = true;
  // Not a box: it would come up in the middle of typing and take the keys
  // that follow. The note stays in the status bar; the system's own words
  // (English) are left out of it.
  const QString text = QStringLiteral(
      "Neuložené změny se teď nedají zapisovat pro obnovu po pádu. Program pracuje dál; "
      "dokument uložte příkazem Uložit.");
  recoveryOffNote_->setText(QStringLiteral("Obnova po pádu nefunguje"));
  recoveryOffNote_->setToolTip(text);
  recoveryOffNote_->setAccessibleDescription(text);
  recoveryOffNote_->show();
  statusBar()->showMessage(text);
}

void TMainForm::FileVersions() {
  const std::vector<TKeptVersion> versions =
      session_ && document_.Named ? session_->Versions() : std::vector<TKeptVersion>{};
  QStringList rows;
  for (const TKeptVersion& version : versions)
    rows << LocalTime(version.TimeNs) + QStringLiteral("    ") + SizeText(version.Size) +
                (version.Damaged ? QStringLiteral("    (poškozená)") : QString());
  const QString label =
      rows.isEmpty()
          ? QStringLiteral("Dokument \"%1\" nemá žádné předchozí verze.")
                .arg(FromFileName(document_.Title))
          : QStringLiteral("Předchozí verze dokumentu \"%1\":").arg(FromFileName(document_.Title));
  const std::optional<int> chosen =
      prompts_->ChooseFromList(this, QStringLiteral("Předchozí verze"), label, rows);
  if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(versions.size())) return;
  const TKeptVersion& kept = versions[static_cast<std::size_t>(*chosen)];
  const std::string versionPath = kept.Path;
  // Checked before it replaces anything: a damaged version is never opened
  // as if it were the one kept.
  try {
    TVersionStore::VerifyFile(kept);
  } catch (const std::exception& e) {
    prompts_->ShowError(this, QString::fromLatin1(kProgramName), QString::fromUtf8(e.what()));
    return;
  }
  if (AskSaveChanges(document_.FileName) == TSaveAnswer::Cancel) return;
  // Opened as a new document: the user decides where it is saved.
  TAppDocument version;
  version.SetFileName(versionPath);
  version.Load();
  version.SetFileName(NewDocumentName());
  const TJournalPause pause(JournalOfSession());
  editing_.Replace(std::move(version));
  readOnly_ = false;
  UpdateCaption();
  outline_->RefreshView();
  editing_.MarkSaved(false);
  if (session_) session_->Created(versionPath);
  if (sync_) sync_->Follow();
}

}  // namespace folion
