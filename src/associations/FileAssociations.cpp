/*
 * Turns each association into a list of registry keys with their default values, then writes that
 * list or compares it with what the registry holds. The configuration is read first and fills the
 * associations and the start-up flag; Loaded then tests the registry and opens the dialog if
 * something differs. The dialog shows one row per association, in collection order, and on
 * acceptance each row is registered or unregistered by its check box. Registering and testing
 * share ExpectedKeys, so they agree on what a complete registration is.
 */
#include "FileAssociations.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QTreeWidget>

#include "DesktopRegistry.h"
#include "FACheckForm.h"
#include "ProgramIcons.h"

namespace folion {

namespace {

const QString kPrompt1 = QStringLiteral(
    "Aplikace %1 zjistila, že někreré typy souborů nejsou k ní asociovány. To znamená, že je "
    "například nemůžete otvírat z Průzkumníku dvojklikem myší.");
const QString kPrompt2 =
    QStringLiteral("Zašktrtněte typy souborů, které chcete asociovat s aplikací %1.");
// Used for both writing and reading; ReadConfiguration rejects a stored name that differs from it.
const QString kCheckOnAppStart = QStringLiteral("CheckOnAppStart");

// Declares an object's properties under "<prefix><name>", as the window's
// configuration names the properties of its components' sub-objects.
class TPrefixedFiler final : public TFiler {
 public:
  // Keeps only a reference, so the wrapped filer must outlive this object. The callbacks are
  // passed on unchanged and receive the wrapped reader or writer itself, so only the property name
  // gets the prefix.
  TPrefixedFiler(TFiler& filer, QString prefix) : filer_(filer), prefix_(std::move(prefix)) {}
  void DefineProperty(const QString& name, const std::function<void(TReader&)>& readData,
                      const std::function<void(TWriter&)>& writeData, bool hasData) override {
    filer_.DefineProperty(prefix_ + name, readData, writeData, hasData);
  }

 private:
  TFiler& filer_;
  QString prefix_;
};

QString ExtensionKey(const QString& extension) { return QLatin1Char('.') + extension; }
QString IconKey(const TAssociation& a) { return a.ClassName + QStringLiteral("\\DefaultIcon"); }
// For class "Folion.Document" and verb "open" this gives Folion.Document\shell\open\command.
QString CommandKey(const TAssociation& a, const TAction& t) {
  return a.ClassName + QStringLiteral("\\shell\\") + t.Name + QStringLiteral("\\command");
}

// Only a to z; other letters are shown as stored.
QString AsciiUpper(const QString& text) {
  QString upper = text;
  for (QChar& c : upper) {
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - ('a' - 'A'));
  }
  return upper;
}

}  // namespace

TFileAssociations::TFileAssociations(QObject* owner, std::unique_ptr<TRegistryLayer> registry,
                                     const QString& exeName)
    : QObject(owner),
      registry_(std::move(registry)),
      // The path as the system writes it: Windows' command lines and icon
      // references take backslashes.
      exeName_(exeName.isEmpty() ? QDir::toNativeSeparators(QCoreApplication::applicationFilePath())
                                 : exeName),
      appTitle_(QGuiApplication::applicationDisplayName()) {
  setObjectName(QStringLiteral("FileAssociations"));
  // Done in the body because the default registry needs exeName_, which is set by then.
  if (!registry_) registry_ = MakeDesktopRegistry(exeName_);
}

TFileAssociations::~TFileAssociations() = default;

// Offers each stored name to the collection first; "associations.ItemsData" matches there and its
// value is consumed. What remains must be CheckOnAppStart, and another name raises EFilerError,
// because without knowing the property its value cannot be skipped. The two properties may come in
// either order, and one that is absent leaves its member unchanged.
void TFileAssociations::ReadConfiguration(const QByteArray& data) {
  TReader reader(data);
  TPrefixedFiler prefixed(reader, QStringLiteral("associations."));
  reader.ReadListBegin();
  while (!reader.EndOfList()) {
    const QString name = reader.ReadPropName();
    associations.DefineProperties(prefixed);
    if (reader.PropertyHandled()) continue;
    if (name != kCheckOnAppStart) {
      throw EFilerError(QStringLiteral("Property %1 does not exist").arg(name).toStdString());
    }
    CheckOnAppStart = reader.ReadInteger() != 0;
  }
  reader.ReadListEnd();
}

QByteArray TFileAssociations::WriteConfiguration() {
  TWriter writer;
  TPrefixedFiler prefixed(writer, QStringLiteral("associations."));
  writer.WriteListBegin();
  associations.DefineProperties(prefixed);
  writer.WritePropName(kCheckOnAppStart);
  writer.WriteInteger(CheckOnAppStart ? 1 : 0);
  writer.WriteListEnd();
  return writer.Data();
}

QByteArray TFileAssociations::ShippedConfiguration() {
  QFile file(QStringLiteral(":/folion/associations/FileAssociations.cfg"));
  if (!file.open(QIODevice::ReadOnly)) throw EFilerError("Stream read error");
  return file.readAll();
}

// "TXT DOC RTF" gives three items. Empty parts are kept, so a double space or an empty text yields
// an empty item, from which ExpectedKeys would make the key ".". The text therefore needs single
// spaces and at least one extension.
void TFileAssociations::SplitExtensions(const QString& text, QStringList& list) {
  list = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
}

QString TFileAssociations::IconValue(const TAssociation& a) const {
  const QString file = a.IconSource == asCurrentApp ? exeName_ : a.IconFile;
  return IconReference(file, a.IconIndex);
}

// With AppFile C:\Tools\view.exe and Params "%1" in quotes, the result is "C:\Tools\view.exe"
// "%1". A path that already starts with a quote is taken as it is. The space is added even when
// Params is empty, and IsRegistered compares it too.
QString TFileAssociations::CommandValue(const TAction& t) const {
  QString program = t.AppSource == asCurrentApp ? exeName_ : t.AppFile;
  // Quoted, so that a path with spaces cannot be read as another program.
  if (!program.startsWith(QLatin1Char('"')))
    program = QLatin1Char('"') + program + QLatin1Char('"');
  return program + QLatin1Char(' ') + t.Params;
}

// Class "Folion.Document" with extensions "TXT DOC" and one action "open" gives five pairs: the
// class with its description, .TXT and .DOC pointing to the class, the icon, and the command.
QList<QPair<QString, QString>> TFileAssociations::ExpectedKeys(const TAssociation& a) const {
  QList<QPair<QString, QString>> keys{{a.ClassName, a.Description}};
  QStringList extensions;
  SplitExtensions(a.Extensions, extensions);
  for (const QString& extension : extensions) keys.append({ExtensionKey(extension), a.ClassName});
  keys.append({IconKey(a), IconValue(a)});
  for (std::int32_t i = 0; i < a.Actions.Count(); ++i) {
    const TAction& action = a.Actions.Get(i);
    keys.append({CommandKey(a, action), CommandValue(action)});
  }
  return keys;
}

void TFileAssociations::RegisterAssociation(const TAssociation& a) {
  TRegistryLayer& reg = *registry_;
  for (const auto& [key, value] : ExpectedKeys(a)) {
    // A key that cannot be opened is passed over and the remaining keys are still written;
    // IsRegistered reports the gap later.
    if (!reg.OpenKey(key, true)) continue;
    reg.WriteDefault(value);
    reg.CloseKey();
  }
}

// Passes only the class key, not the extension keys that ExpectedKeys lists.
void TFileAssociations::UnregisterAssociation(const TAssociation& a) {
  registry_->DeleteKey(a.ClassName);
}

// The comparison is exact, so a moved program or a changed description counts as not registered,
// just like a missing key.
bool TFileAssociations::IsRegistered(const TAssociation& a) {
  TRegistryLayer& reg = *registry_;
  bool registered = true;
  // Every key is looked at, also once the answer is known.
  for (const auto& [key, expected] : ExpectedKeys(a)) {
    if (!reg.OpenKeyReadOnly(key)) {
      registered = false;
      // Nothing was opened, so CloseKey must not be reached for this key.
      continue;
    }
    if (reg.ReadDefault() != expected) registered = false;
    reg.CloseKey();
  }
  return registered;
}

// Stops at the first association that fails. An empty collection counts as registered, so Loaded
// shows no dialog for it.
bool TFileAssociations::AllRegistered() {
  for (std::int32_t i = 0; i < associations.Count(); ++i) {
    if (!IsRegistered(associations.Get(i))) return false;
  }
  return true;
}

void TFileAssociations::ShowCheckDialog() {
  // An owner that is not a widget, or no owner, gives a dialog without a parent.
  auto form = std::make_unique<TCheckForm>(qobject_cast<QWidget*>(parent()));
  form->PromptLabel1->setText(kPrompt1.arg(appTitle_));
  form->PromptLabel2->setText(kPrompt2.arg(appTitle_));

  form->ImageList.clear();
  for (std::int32_t i = 0; i < associations.Count(); ++i) {
    const TAssociation& a = associations.Get(i);
    // An icon file that names this program's own path is treated like asCurrentApp, so its picture
    // also comes from ProgramSmallIcon.
    const bool own = a.IconSource == asCurrentApp || a.IconFile == exeName_;
    QImage image = own ? ProgramSmallIcon(a.IconIndex) : ExtractSmallIcon(a.IconFile, a.IconIndex);
    if (image.isNull()) {
      // A blank of the same size keeps the later rows on their own icons.
      image = QImage(16, 16, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
    }
    form->ImageList.append(image);
  }

  form->AssocView->clear();
  for (std::int32_t i = 0; i < associations.Count(); ++i) {
    const TAssociation& a = associations.Get(i);
    // The constructor appends the row to the tree, which then owns it. Row i must stay association
    // i, because the boxes are read back by index below; sorting the view would break that.
    auto* row = new QTreeWidgetItem(form->AssocView);
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    row->setText(0, AsciiUpper(a.Extensions));
    row->setIcon(0, QIcon(QPixmap::fromImage(form->ImageList.at(i))));
    // The tick shows the state of the registry at this moment, not an earlier choice by the user.
    row->setCheckState(0, IsRegistered(a) ? Qt::Checked : Qt::Unchecked);
    row->setText(1, a.Description);
  }
  form->TestAssocCheck->setChecked(CheckOnAppStart);

  const int result = runner_ ? runner_(*form) : form->exec();
  // Cancelling leaves both the registry and CheckOnAppStart as they were.
  if (result != QDialog::Accepted) return;
  // Applies all rows, including those whose box was not changed. An exception from the registry
  // ends the loop: rows before it stay applied, and CheckOnAppStart keeps its old value.
  for (std::int32_t i = 0; i < associations.Count(); ++i) {
    const QTreeWidgetItem* row = form->AssocView->topLevelItem(i);
    if (row && row->checkState(0) == Qt::Checked) {
      RegisterAssociation(associations.Get(i));
    } else {
      UnregisterAssociation(associations.Get(i));
    }
  }
  CheckOnAppStart = form->TestAssocCheck->isChecked();
}

void TFileAssociations::Loaded() {
  // With the check switched off, the registry is not queried at all.
  if (CheckOnAppStart && !AllRegistered()) ShowCheckDialog();
}

}  // namespace folion
