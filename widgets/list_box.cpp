#include "widgets/list_box.h"

#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace {

class TFixedHeightDelegate : public QStyledItemDelegate {
 public:
  TFixedHeightDelegate(const int& height, QObject* parent) : QStyledItemDelegate(parent), fHeight(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), fHeight};
  }

 private:
  const int& fHeight;
};

}  // namespace

TListBox::TListBox(QWidget* parent) : QListView(parent) {
  setModel(&fModel);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Uniform rows keep a list of 100,000 entries as fast as one of ten.
  setUniformItemSizes(true);
  setItemDelegate(new TFixedHeightDelegate(fItemHeight, this));
  // A click on the row that is already selected moves nothing but is a
  // click all the same.
  connect(this, &QListView::clicked, this, [this] {
    if (!fMovedThisPress) emit Click();
  });
}

void TListBox::SetItemHeight(int pixels) {
  fItemHeight = pixels;
  doItemsLayout();
}

int TListBox::ItemIndex() const {
  const QModelIndexList selected = selectionModel()->selectedRows();
  return selected.isEmpty() ? -1 : selected.first().row();
}

void TListBox::SetItemIndex(int index) {
  if (index < 0 || index >= Count()) {
    selectionModel()->clearSelection();
    return;
  }
  const QModelIndex item = fModel.index(index);
  selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
  scrollTo(item);
}

int TListBox::TopIndex() const {
  const QModelIndex top = indexAt(QPoint(1, 1));
  return top.isValid() ? top.row() : (Count() > 0 ? 0 : -1);
}

void TListBox::SetTopIndex(int index) {
  if (index < 0 || index >= Count()) return;
  scrollTo(fModel.index(index), QAbstractItemView::PositionAtTop);
}

template <typename Handle>
void TListBox::NoteSelectionMove(Handle&& event) {
  const int before = ItemIndex(), topBefore = TopIndex();
  event();
  if (ItemIndex() == before && TopIndex() == topBefore) return;
  fMovedThisPress = true;
  emit Click();
}

void TListBox::keyPressEvent(QKeyEvent* event) {
  emit KeyDown(event->key(), event->modifiers());
  NoteSelectionMove([&] { QListView::keyPressEvent(event); });
  fMovedThisPress = false;
}

void TListBox::mousePressEvent(QMouseEvent* event) {
  fMovedThisPress = false;
  NoteSelectionMove([&] {
    QListView::mousePressEvent(event);
    // Qt brings a row shown only in part into view later, on a timer of its
    // own (so that a double click stays on one row), when no Click goes out
    // and the other list would keep its top row: bring it in now.
    if (currentIndex().isValid()) scrollTo(currentIndex());
  });
}

void TListBox::mouseMoveEvent(QMouseEvent* event) {
  NoteSelectionMove([&] { QListView::mouseMoveEvent(event); });
}

void TListBox::mouseReleaseEvent(QMouseEvent* event) {
  NoteSelectionMove([&] { QListView::mouseReleaseEvent(event); });
  fMovedThisPress = false;
}
