#pragma once

#include <QMetaObject>
#include <QTimer>
#include <cstdint>
#include <string>
#include <string_view>

#include "OutlineRules.h"

namespace folion {

class TAppDocument;
class TDocumentEditor;
class TPageTextEdit;
struct TEdit;

// Keeps the text box and the record at the document's position in step.
// Every change in the box goes to the document's editor at once as a replace
// of the bytes that changed: a keystroke costs the same in a short and in a
// long text, and is one entry of the undo history.
class TPageTextBinding final {
 public:
  TPageTextBinding(TDocumentEditor& editor, TPageTextEdit& box);
  ~TPageTextBinding();
  TPageTextBinding(const TPageTextBinding&) = delete;
  TPageTextBinding& operator=(const TPageTextBinding&) = delete;

  // Loads the record at the position into the box with its caret and
  // selection; with no position the box is emptied and disabled.
  void Show();
  // The record shown took a text edit made elsewhere (an undo, a redo, a
  // replace): the box replaces only the range it changed and shows the
  // record's caret. False when the edit is not the shown record's or the box
  // is out of step; the record is then to be shown afresh.
  bool ShowEdit(const TEdit& edit);
  // The record the box shows (none while it shows nothing).
  TPosition Shown() const { return shown_; }
  // Stores the box's caret and selection into the record, in record offsets.
  void SaveCaret();
  // The caret moved with a key or a button released: stored as SaveCaret
  // does, after the typing still to be passed on when there is some.
  void CaretMoved();
  // Makes sure the record holds exactly what the box shows.
  void Commit();
  // A long record reaches the box in slices: the first at Show, the rest
  // from the event loop, so the window answers meanwhile. This takes the rest
  // at once (before anything that needs the whole text in the box).
  void FinishLoading();
  bool Loading() const { return unloaded_ > 0; }
  // The bytes of a slice (tests make it small).
  static void SetSliceBytes(std::size_t bytes);
  // The record shown is gone (the document was refilled): nothing in the box
  // is stored any more until the next Show.
  void Detach() { bound_ = false; }
  // True while a change of the box is being passed to the editor.
  bool Reporting() const { return reporting_; }

 private:
  struct TRecord {
    const std::string* Text;
    const std::int32_t* SelStart;
    const std::int32_t* SelLength;
  };
  TRecord Current() const;
  void Replace(std::size_t start, std::size_t end, std::string bytes);
  void ContentsChanged(int position, int removed, int added);
  // Replaces what the record cannot hold in the added range by '?'; returns
  // the range's new length.
  int MakeStorable(int position, int added);
  // A change the box reported: at Position, Removed characters gave way to
  // Added ones.
  struct TBoxChange {
    int Position;
    int Removed;
    int Added;
  };
  bool ApplyChange(const std::string& text, TBoxChange change);
  // Typing reported by the box waits for the end of the event loop's pass
  // (or the next Commit) and goes to the editor as one replace: a burst of
  // keys moves the record's bytes once, not once a key.
  void Gather(int position, int removed);
  void PassOnTyping();
  // Appends the next slice of the record to the box.
  void LoadSlice();
  void FullSync(const std::string& text);
  void ShowSelection();
  // The box position of a record offset, as RecordToBoxOffset gives it; from
  // the box's blocks, without walking the text, while every break is CR LF.
  qsizetype BoxOffset(std::string_view text, std::int64_t offset) const;
  std::int32_t RecordOffset(const std::string& text, int boxPosition) const;
  int BoxLength() const;

  TDocumentEditor& editor_;
  const TAppDocument& document_;
  TPageTextEdit& box_;
  bool reporting_ = false;
  QMetaObject::Connection contentsChange_;
  QMetaObject::Connection singleEdit_;
  bool loading_ = false;
  // The box shows a record (and not the empty state).
  bool bound_ = false;
  TPosition shown_;
  // Every line break of the record shown is CR LF: offsets differ from box
  // positions by the number of breaks before them.
  bool canonical_ = true;
  // The box's length as of the last change applied.
  int length_ = 0;
  // Typing not yet passed on: the box's text from typedStart_ to
  // typedTail_ characters before its end replaces what the record holds
  // between the same unchanged head and tail.
  bool typed_ = false;
  int typedStart_ = 0;
  int typedTail_ = 0;
  // A caret to store once the typing is passed on.
  bool caretMoved_ = false;
  QTimer passOn_;
  // The record's last bytes not yet in the box, while it is still loading;
  // edits in the box are all before them.
  std::size_t unloaded_ = 0;
  // The record's caret is in what is still to come: shown once it arrives,
  // unless the user moved the caret meanwhile.
  bool caretLater_ = false;
  QTimer slices_;
};

}  // namespace folion
