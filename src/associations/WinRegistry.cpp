/*
 * Keeps the file classes in the Windows registry, with one key handle open at a time. Both open
 * methods close the previous key first; ReadDefault and WriteDefault then act on the handle left
 * in current_, and CloseKey or the destructor releases it. A write only sets changed_, and the
 * shell is notified when the key is closed, while DeleteKey notifies at once. With mirror_ set,
 * successful writes and deletions are repeated under the machine's classes.
 */
#include "WinRegistry.h"

#include <shlobj.h>
#include <windows.h>

#include <QStringList>
#include <string>

namespace folion {

namespace {

HKEY AsKey(void* key) { return static_cast<HKEY>(key); }

std::wstring Wide(const QString& text) { return text.toStdWString(); }

// Backslashes at either end or doubled would name another key than meant.
QString Clean(const QString& key) {
  // For example, "\a\\b\" becomes "a\b", and a key of backslashes alone becomes empty.
  QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  return parts.join(QLatin1Char('\\'));
}

void NotifyAssociationsChanged() {
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

bool RunningUnderWine() {
  // Only Wine's ntdll exports this function. The module handle is not reference-counted, so there
  // is nothing to release.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

const wchar_t kMachineClasses[] = L"Software\\Classes\\";

// Best effort: the user's key is the registration, the machine's a copy.
void WriteMachineCopy(const QString& key, const std::wstring& data, DWORD bytes) {
  const std::wstring path = kMachineClasses + key.toStdWString();
  HKEY h = nullptr;
  // A user without rights to the machine's classes ends up here; the write under the user's key
  // has already succeeded by then.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), bytes);
  RegCloseKey(h);
}

}  // namespace

TWinRegistry::TWinRegistry()
    : userBase_(QStringLiteral("Software\\Classes")),
      classesRoot_(true),
      mirror_(RunningUnderWine()) {}

// mirror_ keeps its default of false and classesRoot_ is off, so nothing outside the given user
// key is read or written.
TWinRegistry::TWinRegistry(const QString& userKey)
    : userBase_(Clean(userKey)), classesRoot_(false) {}

TWinRegistry::~TWinRegistry() { CloseKey(); }

QString TWinRegistry::UserPath(const QString& key) const {
  const QString clean = Clean(key);
  // An empty key names the base itself.
  if (clean.isEmpty()) return userBase_;
  return userBase_.isEmpty() ? clean : userBase_ + QLatin1Char('\\') + clean;
}

bool TWinRegistry::OpenKey(const QString& key, bool canCreate) {
  // This also sends any pending notification, and it means that no key is open if the call fails.
  CloseKey();
  const std::wstring path = Wide(UserPath(key));
  HKEY opened = nullptr;
  LONG status;
  if (canCreate) {
    status = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_READ | KEY_WRITE, nullptr, &opened, nullptr);
  } else {
    status = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | KEY_WRITE, &opened);
  }
  if (status != ERROR_SUCCESS) return false;
  current_ = opened;
  // WriteDefault needs this name for the mirror. OpenKeyReadOnly leaves it empty, as CloseKey
  // cleared it.
  currentKey_ = Clean(key);
  return true;
}

bool TWinRegistry::OpenKeyReadOnly(const QString& key) {
  CloseKey();
  HKEY opened = nullptr;
  const std::wstring user = Wide(UserPath(key));
  if (RegOpenKeyExW(HKEY_CURRENT_USER, user.c_str(), 0, KEY_READ, &opened) == ERROR_SUCCESS) {
    current_ = opened;
    return true;
  }
  if (!classesRoot_) return false;
  // The merged view already starts at the classes, so the user base is not put in front.
  const std::wstring machine = Wide(Clean(key));
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, machine.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
    return false;
  current_ = opened;
  return true;
}

QString TWinRegistry::ReadDefault() {
  if (!current_) return QString();
  DWORD type = 0;
  DWORD bytes = 0;
  if (RegQueryValueExW(AsKey(current_), nullptr, nullptr, &type, nullptr, &bytes) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return QString();
  }
  // One spare character: a stored string need not end in a null.
  std::wstring buffer(bytes / sizeof(wchar_t) + 1, L'\0');
  // The first query gave only the size. "ab" stored with its null takes 6 bytes, so the buffer
  // holds 4 characters; the second query reports 6 bytes, which leaves 3 characters, and the loop
  // strips the null.
  DWORD size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  if (RegQueryValueExW(AsKey(current_), nullptr, nullptr, &type,
                       reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS) {
    return QString();
  }
  buffer.resize(size / sizeof(wchar_t));
  while (!buffer.empty() && buffer.back() == L'\0') buffer.pop_back();
  return QString::fromStdWString(buffer);
}

void TWinRegistry::WriteDefault(const QString& value) {
  const std::wstring data = Wide(value);
  // The size of a REG_SZ value includes the closing null: "ab" is 6 bytes.
  const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
  // A key opened read-only lacks write access, so it fails here just as a missing key does.
  if (!current_ ||
      RegSetValueExW(AsKey(current_), nullptr, 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(data.c_str()), bytes) != ERROR_SUCCESS) {
    throw ERegistryException("Failed to set data for ''");
  }
  if (mirror_ && !currentKey_.isEmpty()) WriteMachineCopy(currentKey_, data, bytes);
  changed_ = true;
}

void TWinRegistry::CloseKey() {
  if (current_) {
    RegCloseKey(AsKey(current_));
    current_ = nullptr;
  }
  currentKey_.clear();
  // The flag is reset after the handle is closed, so several writes to one key cause a single
  // notification.
  if (changed_) {
    changed_ = false;
    NotifyAssociationsChanged();
  }
}

bool TWinRegistry::DeleteKey(const QString& key) {
  CloseKey();
  const QString clean = Clean(key);
  if (clean.isEmpty()) return false;  // never the whole base
  const std::wstring path = Wide(UserPath(clean));
  // A missing key counts as a failure, and the machine's copy is then left alone.
  if (RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str()) != ERROR_SUCCESS) return false;
  if (mirror_) RegDeleteTreeW(HKEY_LOCAL_MACHINE, (kMachineClasses + clean.toStdWString()).c_str());
  NotifyAssociationsChanged();
  return true;
}

}  // namespace folion
