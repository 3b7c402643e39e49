#include "XdgMimeApps.h"

// GIO names a member "signals", which Qt defines away.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QDir>
#include <QFile>
#include <utility>

#include "KeyFile.h"

namespace folion::xdg {

namespace {

const QString kDefaults = QStringLiteral("Default Applications");
const QString kAdded = QStringLiteral("Added Associations");
const QString kRemoved = QStringLiteral("Removed Associations");

}  // namespace

namespace {

// GIO reads the desktop's folders once and hears of changes from a file
// monitor in its worker thread. A question asked right after this process
// changed those folders waits until GIO has heard of the change, so that a
// registration is seen by the check that follows it.
class TDesktopWatch {
 public:
  static TDesktopWatch& Instance() {
    static TDesktopWatch watch;
    return watch;
  }

  void Changing() {
    Drain();
    heard_ = false;
    pending_ = asked_;
  }

  void Asking() {
    if (pending_) {
      // The monitor's report is a matter of milliseconds; a folder GIO does
      // not watch gives none, so the wait is bounded.
      const gint64 deadline = g_get_monotonic_time() + gint64{2} * G_USEC_PER_SEC;
      while (!heard_ && g_get_monotonic_time() < deadline) {
        if (!g_main_context_iteration(context_, FALSE)) g_usleep(1000);
      }
    }
    pending_ = false;
    asked_ = true;
  }

 private:
  TDesktopWatch() : context_(g_main_context_new()) {
    // The monitor reports into a context of our own, which nothing else
    // runs: Qt's event loop never sees it.
    g_main_context_push_thread_default(context_);
    monitor_ = g_app_info_monitor_get();
    g_main_context_pop_thread_default(context_);
    g_signal_connect(monitor_, "changed", G_CALLBACK(&TDesktopWatch::Heard), this);
  }

  static void Heard(GAppInfoMonitor*, gpointer self) {
    static_cast<TDesktopWatch*>(self)->heard_ = true;
  }

  void Drain() {
    while (g_main_context_iteration(context_, FALSE)) {
    }
  }

  GMainContext* context_;
  GAppInfoMonitor* monitor_ = nullptr;
  bool asked_ = false;
  bool pending_ = false;
  bool heard_ = false;
};

}  // namespace

void DesktopChanging() { TDesktopWatch::Instance().Changing(); }

std::optional<THandler> DefaultApplication(const QString& type) {
  TDesktopWatch::Instance().Asking();
  GAppInfo* info = g_app_info_get_default_for_type(type.toUtf8().constData(), FALSE);
  if (info == nullptr) return std::nullopt;
  THandler handler;
  if (const char* id = g_app_info_get_id(info)) handler.Id = QString::fromUtf8(id);
  if (G_IS_DESKTOP_APP_INFO(info)) {
    if (const char* file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info)))
      handler.File = QFile::decodeName(file);
  }
  g_object_unref(info);
  if (handler.Id.isEmpty() || handler.File.isEmpty()) return std::nullopt;
  return handler;
}

void AddHandler(const TPlaces& places, const TTypeHandler& handler) {
  const QString& type = handler.MimeType;
  const QString& id = handler.EntryId;
  DesktopChanging();
  TKeyFile mimeapps;
  mimeapps.Load(places.MimeappsFile());
  QStringList added = mimeapps.List(kAdded, type);
  added.removeAll(id);
  if (handler.Default) {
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
  removed.removeAll(id);
  mimeapps.SetList(kRemoved, type, removed);
  mimeapps.RemoveGroupIfEmpty(kRemoved);
  if (!QDir().mkpath(places.Dirs.ConfigHome) || !mimeapps.Save(places.MimeappsFile()))
    FailedToSetData();

  // A desktop's own list would outrank the common one.
  if (handler.Default) {
    for (const QString& desktop : places.Dirs.CurrentDesktops) {
      const QString list =
          places.Dirs.ConfigHome + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list");
      TKeyFile file;
      if (!file.Load(list) || !file.RawValue(kDefaults, type)) continue;
      file.Remove(kDefaults, type);
      if (!file.Save(list)) FailedToSetData();
    }
  }
}

void ForgetHandlers(const TPlaces& places, const QStringList& ids) {
  DesktopChanging();
  TKeyFile mimeapps;
  if (!mimeapps.Load(places.MimeappsFile())) return;
  for (const QString& group : {kDefaults, kAdded}) {
    for (const QString& type : mimeapps.Keys(group)) {
      QStringList listed = mimeapps.List(group, type);
      bool changed = false;
      for (const QString& id : ids) changed = listed.removeAll(id) > 0 || changed;
      if (changed) mimeapps.SetList(group, type, listed);
    }
    mimeapps.RemoveGroupIfEmpty(group);
  }
  mimeapps.Save(places.MimeappsFile());
}

}  // namespace folion::xdg
