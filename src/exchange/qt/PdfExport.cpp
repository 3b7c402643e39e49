// The PDF export: Qt's own PDF writer, one record laid out at a time.
#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <memory>
#include <vector>

#include "BinaryFile.h"
#include "CodePage1250.h"
#include "ExchangeFiles.h"

namespace folion {

namespace {

// Hands what the PDF writer writes on to the export's sink.
class TSinkDevice final : public QIODevice {
 public:
  explicit TSinkDevice(TExportSink& sink) : sink_(sink) { open(QIODevice::WriteOnly); }

 protected:
  qint64 readData(char* /*data*/, qint64 /*maxSize*/) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    sink_.Write(std::string_view(data, static_cast<std::size_t>(size)));
    return size;
  }

 private:
  TExportSink& sink_;
};

QString FromStored(std::string_view bytes) {
  const std::u16string text = Cp1250ToUtf16(bytes);
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

QFont ExportFont(double points, bool bold) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(bold);
  // Notes are plain text in European scripts: no shaping is needed, and
  // skipping it saves a good part of the time a page takes.
  font.setStyleStrategy(QFont::PreferNoShaping);
  return font;
}

// Lays records out in batches of a few pages' worth, each batch one text
// document, and cuts them into pages between lines. Memory holds one batch.
class TPdfPages {
 public:
  TPdfPages(QPdfWriter& writer, QPainter& painter)
      : writer_(writer),
        painter_(painter),
        width_(writer.width()),
        footer_(QFontMetricsF(ExportFont(9, false), &writer).height() * 2),
        bodyHeight_(writer.height() - footer_),
        gap_(QFontMetricsF(ExportFont(10, false), &writer).height()) {}

  void Record(const QString& heading, double headingPoints, const QString& text) {
    if (!batch_) Begin();
    QTextBlockFormat headingBlock;
    headingBlock.setBottomMargin(headingPoints * 0.4 * writer_.resolution() / 72.0);
    if (!first_) headingBlock.setTopMargin(gap_);
    QTextCharFormat headingChars;
    headingChars.setFont(ExportFont(headingPoints, true));
    if (first_)
      cursor_.setBlockFormat(headingBlock);
    else
      cursor_.insertBlock(headingBlock, headingChars);
    cursor_.block().setUserState(kHeading);
    cursor_.insertText(heading, headingChars);
    first_ = false;
    if (!text.isEmpty()) {
      cursor_.insertBlock(QTextBlockFormat(), QTextCharFormat());
      QString body = text;
      body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
      body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
      cursor_.insertText(body);
    }
    batchSize_ += heading.size() + text.size();
    if (batchSize_ >= kBatchCharacters) Flush();
  }

  int Finish() {
    Flush();
    Footer();
    return page_;
  }

 private:
  static constexpr int kHeading = 1;
  // About four pages of text.
  static constexpr qsizetype kBatchCharacters = qsizetype{12} * 1024;

  void Begin() {
    batch_ = std::make_unique<QTextDocument>();
    batch_->documentLayout()->setPaintDevice(&writer_);
    batch_->setDocumentMargin(0);
    batch_->setDefaultFont(ExportFont(10, false));
    batch_->setTextWidth(width_);
    // Laid out once, when placed.
    batch_->setUndoRedoEnabled(false);
    cursor_ = QTextCursor(batch_.get());
    first_ = true;
    batchSize_ = 0;
  }

  void Flush() {
    if (!batch_) return;
    Place(*batch_);
    y_ += gap_;
    cursor_ = QTextCursor();
    batch_.reset();
  }

  void NewPage() {
    Footer();
    writer_.newPage();
    ++page_;
    y_ = 0;
  }

  void Footer() {
    painter_.setFont(ExportFont(9, false));
    painter_.drawText(QRectF(0, bodyHeight_, width_, footer_), Qt::AlignCenter,
                      QString::number(page_));
  }

  void Place(QTextDocument& document) {
    // Where lines end, from the top of the record.
    std::vector<double> bottoms;
    std::vector<bool> headings;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
      const QRectF box = layout->blockBoundingRect(block);
      const QTextLayout* lines = block.layout();
      for (int i = 0; i < lines->lineCount(); ++i) {
        const QTextLine line = lines->lineAt(i);
        bottoms.push_back(box.top() + line.y() + line.height());
        headings.push_back(block.userState() == kHeading);
      }
    }
    const double height = document.size().height();
    if (bottoms.empty() || bottoms.back() < height) {
      bottoms.push_back(height);
      headings.push_back(false);
    }
    // A heading does not stand alone at the foot of a page.
    const double keep = bottoms.size() > 1 ? bottoms[1] : bottoms[0];
    if (y_ > 0 && y_ + keep > bodyHeight_) NewPage();

    double from = 0;
    std::size_t next = 0;
    while (from < height) {
      const double room = bodyHeight_ - y_;
      std::size_t last = next;
      while (last < bottoms.size() && bottoms[last] - from <= room) ++last;
      // A heading goes over to the next page with the text it heads.
      if (last < bottoms.size()) {
        std::size_t keep = last;
        while (keep > next && headings[keep - 1]) --keep;
        if (keep > next) last = keep;
      }
      double to = 0;
      if (last > next) {
        to = bottoms[last - 1];
        next = last;
      } else if (y_ > 0) {
        NewPage();
        continue;
      } else {
        to = from + room;  // a line taller than a page
        while (next < bottoms.size() && bottoms[next] <= to) ++next;
      }
      painter_.save();
      painter_.translate(0, y_ - from);
      const QRectF slice(0, from, width_, to - from);
      painter_.setClipRect(slice);
      document.drawContents(&painter_, slice);
      painter_.restore();
      y_ += to - from;
      from = to;
      if (from < height) NewPage();
    }
  }

  QPdfWriter& writer_;
  QPainter& painter_;
  double width_;
  double footer_;
  double bodyHeight_;
  double gap_;
  std::unique_ptr<QTextDocument> batch_;
  QTextCursor cursor_;
  bool first_ = true;
  qsizetype batchSize_ = 0;
  double y_ = 0;
  int page_ = 1;
};

}  // namespace

int WritePdfExport(const TFLDGroups& groups, const std::string& title, TExportScope scope,
                   TExportSink& sink) {
  CheckExportScope(groups, scope);
  TSinkDevice device(sink);
  QPdfWriter writer(&device);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(20, 20, 20, 15), QPageLayout::Millimeter);
  writer.setResolution(300);
  writer.setTitle(QString::fromStdString(title));
  writer.setCreator(QStringLiteral("Folion"));
  QPainter painter(&writer);
  TPdfPages pages(writer, painter);
  pages.Record(QString::fromStdString(title), 20, QString());
  const auto page = [&](const TFLDItem& item) {
    pages.Record(FromStored(item.Name), 13, FromStored(item.Text));
  };
  if (scope.Group >= 0 && scope.Page >= 0) {
    page(groups.Get(scope.Group).Items.Get(scope.Page));
  } else {
    const std::int32_t first = scope.Group >= 0 ? scope.Group : 0;
    const std::int32_t last = scope.Group >= 0 ? scope.Group + 1 : groups.Count();
    for (std::int32_t g = first; g < last; ++g) {
      const TFLDGroup& group = groups.Get(g);
      pages.Record(FromStored(group.Name), 16, FromStored(group.Text));
      for (std::int32_t i = 0; i < group.Items.Count(); ++i) page(group.Items.Get(i));
    }
  }
  const int count = pages.Finish();
  painter.end();
  return count;
}

void ExportFile(TExportFormat format, const TFLDGroups& groups, const std::string& title,
                TExportScope scope, const std::string& fileName) {
  if (format != TExportFormat::Pdf) {
    ExportTextFile(format, groups, title, scope, fileName);
    return;
  }
  CheckExportScope(groups, scope);
  TBinaryFile file(fileName, bmWrite);
  file.SkipContentHash();
  TFileExportSink sink(file);
  WritePdfExport(groups, title, scope, sink);
  sink.Finish();
  file.Commit();
}

}  // namespace folion
