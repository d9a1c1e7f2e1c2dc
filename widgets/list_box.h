#pragma once
// A single-selection list box of texts with the rules the window relies on:
// selecting an absent index selects nothing, an absent top index changes
// nothing, fetching or swapping an absent index throws EListIndexError and
// deleting one does nothing.
#include <QListView>

#include "widgets/string_list_model.h"

class TListBox : public QListView {
  Q_OBJECT
 public:
  explicit TListBox(QWidget* parent = nullptr);

  TStringListModel& Model() { return fModel; }
  const TStringListModel& Model() const { return fModel; }
  int Count() const { return fModel.Count(); }
  const QString& Item(int index) const { return fModel.Item(index); }

  // -1 when nothing is selected.
  int ItemIndex() const;
  void SetItemIndex(int index);
  int TopIndex() const;
  void SetTopIndex(int index);

  void SetItemHeight(int pixels);

 signals:
  // The user clicked an item, or moved the selection or the top row by
  // mouse (a press, a drag) or by keyboard.
  void Click();
  // A key went down, before the list box handles it.
  void KeyDown(int key, Qt::KeyboardModifiers modifiers);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Runs `event` and tells when it moved the selection or the top row.
  template <typename Handle>
  void NoteSelectionMove(Handle&& event);

  TStringListModel fModel;
  int fItemHeight = 18;
  bool fMovedThisPress = false;  // a Click already went out for this press
};
