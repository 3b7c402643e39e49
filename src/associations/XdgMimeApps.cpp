/*
 * Looks up and changes which desktop entry handles a MIME type. Lookups walk the mimeapps.list
 * files in order of precedence and then the older defaults and cache files, accepting only ids
 * that DesktopFile can resolve. Changes go to the user's own common list; AddHandler also clears a
 * competing default from the desktop-specific lists beside it.
 */
#include "XdgMimeApps.h"

#include <QDir>
#include <utility>

#include "KeyFile.h"
#include "XdgDesktopEntries.h"

namespace folion::xdg {

namespace {

const QString kDefaults = QStringLiteral("Default Applications");
const QString kAdded = QStringLiteral("Added Associations");
const QString kRemoved = QStringLiteral("Removed Associations");
const QString kCache = QStringLiteral("MIME Cache");

}  // namespace

QStringList MimeappsLists(const TPlaces& places) {
  QStringList dirs{places.Dirs.ConfigHome};
  dirs += places.Dirs.ConfigDirs;
  for (const QString& dir : places.DataDirsWithHome())
    dirs.append(dir + QStringLiteral("/applications"));
  QStringList lists;
  for (const QString& dir : dirs) {
    // Within a folder the desktops' own lists come before the common one: for a desktop "x",
    // x-mimeapps.list precedes mimeapps.list.
    for (const QString& desktop : places.Dirs.CurrentDesktops) {
      lists.append(dir + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list"));
    }
    lists.append(dir + QStringLiteral("/mimeapps.list"));
  }
  return lists;
}

std::optional<QString> DefaultApplication(const TPlaces& places, const QString& type) {
  for (const QString& list : MimeappsLists(places)) {
    TKeyFile file;
    if (!file.Load(list)) continue;
    for (const QString& id : file.List(kDefaults, type)) {
      // Ids whose program is gone are skipped, so the next one in the list gets its turn.
      if (!DesktopFile(places, id).isEmpty()) return id;
    }
  }
  for (const QString& dir : places.DataDirsWithHome()) {
    for (const auto& [list, group] :
         {std::pair{QStringLiteral("/applications/defaults.list"), kDefaults},
          std::pair{QStringLiteral("/applications/mimeinfo.cache"), kCache}}) {
      TKeyFile file;
      if (!file.Load(dir + list)) continue;
      const QStringList ids = file.List(group, type);
      // Here only the first id is tried before moving on to the next file.
      if (!ids.isEmpty() && !DesktopFile(places, ids.first()).isEmpty()) return ids.first();
    }
  }
  return std::nullopt;
}

void AddHandler(const TPlaces& places, const QString& type, const QString& id, bool isDefault) {
  TKeyFile mimeapps;
  mimeapps.Load(places.MimeappsFile());
  QStringList added = mimeapps.List(kAdded, type);
  // Taking the id out first prevents duplicates. With a;b; listed, adding b as the default gives
  // b;a; while adding a without it gives b;a; as well, since a moves to the end.
  added.removeAll(id);
  if (isDefault) {
    added.prepend(id);
    QStringList defaults = mimeapps.List(kDefaults, type);
    defaults.removeAll(id);
    defaults.prepend(id);
    mimeapps.SetList(kDefaults, type, defaults);
  } else {
    added.append(id);
  }
  mimeapps.SetList(kAdded, type, added);
  QStringList removed = mimeapps.List(kRemoved, type);
  // The id must not stay listed as removed while it is being added.
  removed.removeAll(id);
  mimeapps.SetList(kRemoved, type, removed);
  mimeapps.RemoveGroupIfEmpty(kRemoved);
  if (!QDir().mkpath(places.Dirs.ConfigHome) || !mimeapps.Save(places.MimeappsFile()))
    FailedToSetData();

  // A desktop's own list would outrank the common one.
  if (isDefault) {
    for (const QString& desktop : places.Dirs.CurrentDesktops) {
      const QString list =
          places.Dirs.ConfigHome + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list");
      TKeyFile file;
      // A list that says nothing about this type is not rewritten.
      if (!file.Load(list) || !file.RawValue(kDefaults, type)) continue;
      file.Remove(kDefaults, type);
      if (!file.Save(list)) FailedToSetData();
    }
  }
}

void ForgetHandlers(const TPlaces& places, const QStringList& ids) {
  TKeyFile mimeapps;
  if (!mimeapps.Load(places.MimeappsFile())) return;
  for (const QString& group : {kDefaults, kAdded}) {
    // Keys returns a list of its own, so SetList may drop a key during the loop.
    for (const QString& type : mimeapps.Keys(group)) {
      QStringList listed = mimeapps.List(group, type);
      bool changed = false;
      // removeAll stands first so that it runs for every id, even after an earlier one has
      // matched.
      for (const QString& id : ids) changed = listed.removeAll(id) > 0 || changed;
      // A list left empty removes its key, which is why the group is checked afterwards.
      if (changed) mimeapps.SetList(group, type, listed);
    }
    mimeapps.RemoveGroupIfEmpty(group);
  }
  mimeapps.Save(places.MimeappsFile());
}

}  // namespace folion::xdg
