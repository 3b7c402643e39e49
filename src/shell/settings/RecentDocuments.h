#pragma once

#include <QString>

namespace folion {

// The system's list of recently used documents.
class TRecentDocuments {
 public:
  virtual ~TRecentDocuments() = default;
  // Adds the path; failures are silent, as the shell's own call is.
  virtual void AddDocument(const QString& path) = 0;
};

// No list: a portable copy of the program leaves the system's alone.
class TNoRecentDocuments final : public TRecentDocuments {
 public:
  void AddDocument(const QString& /*path*/) override {}
};

// The freedesktop.org list (recently-used.xbel in the user's data folder),
// merged with what other programs put there.
class TXbelRecentDocuments final : public TRecentDocuments {
 public:
  // Empty exec: the running program's path followed by " %u".
  // Empty dataDir: $XDG_DATA_HOME, or ~/.local/share, looked up at each call.
  explicit TXbelRecentDocuments(QString appName = QStringLiteral("Folion"), QString exec = {},
                                QString dataDir = {});

  void AddDocument(const QString& path) override;

  QString FileName() const;
  // .fld has its own type; anything else is guessed by Qt's MIME database.
  static QString MimeTypeFor(const QString& path);

 private:
  QString appName_;
  QString exec_;
  QString dataDir_;
};

}  // namespace folion
