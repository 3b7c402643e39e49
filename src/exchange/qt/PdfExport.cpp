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
#include <vector>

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
  return font;
}

// Lays records out one after another, each its own small text document,
// and cuts them into pages between lines.
class TPdfPages {
 public:
  TPdfPages(QPdfWriter& writer, QPainter& painter)
      : writer_(writer),
        painter_(painter),
        width_(writer.width()),
        footer_(QFontMetricsF(ExportFont(9, false), &writer).height() * 2),
        bodyHeight_(writer.height() - footer_) {}

  void Record(const QString& heading, double headingPoints, const QString& text) {
    QTextDocument document;
    document.documentLayout()->setPaintDevice(&writer_);
    document.setDocumentMargin(0);
    document.setDefaultFont(ExportFont(10, false));
    document.setTextWidth(width_);
    QTextCursor cursor(&document);
    QTextBlockFormat headingBlock;
    headingBlock.setBottomMargin(headingPoints * 0.4 * writer_.resolution() / 72.0);
    cursor.setBlockFormat(headingBlock);
    QTextCharFormat headingChars;
    headingChars.setFont(ExportFont(headingPoints, true));
    cursor.insertText(heading, headingChars);
    if (!text.isEmpty()) {
      cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
      QString body = text;
      body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
      body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
      cursor.insertText(body);
    }
    Place(document);
    y_ += QFontMetricsF(ExportFont(10, false), &writer_).height();
  }

  void Finish() { Footer(); }

 private:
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
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
      const QRectF box = layout->blockBoundingRect(block);
      const QTextLayout* lines = block.layout();
      for (int i = 0; i < lines->lineCount(); ++i) {
        const QTextLine line = lines->lineAt(i);
        bottoms.push_back(box.top() + line.y() + line.height());
      }
    }
    const double height = document.size().height();
    if (bottoms.empty() || bottoms.back() < height) bottoms.push_back(height);
    // A heading does not stand alone at the foot of a page.
    const double keep = bottoms.size() > 1 ? bottoms[1] : bottoms[0];
    if (y_ > 0 && y_ + keep > bodyHeight_) NewPage();

    double from = 0;
    std::size_t next = 0;
    while (from < height) {
      const double room = bodyHeight_ - y_;
      std::size_t last = next;
      while (last < bottoms.size() && bottoms[last] - from <= room) ++last;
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
  double y_ = 0;
  int page_ = 1;
};

}  // namespace

void WritePdfExport(const TFLDGroups& groups, const std::string& title, TExportScope scope,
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
  pages.Finish();
  painter.end();
}

}  // namespace folion
