/*
 * Holds the texts in fItems and a count per text in fCounts, and every change keeps the two in
 * step so that Contains is one hash lookup. Each change is wrapped in the matching begin/end model
 * calls so that attached views update.
 */
#include "widgets/string_list_model.h"

#include "widgets/list_index_error.h"

// A flat list: only the invisible root has rows.
int TStringListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant TStringListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return fItems[index.row()];
  return {};
}

const QString& TStringListModel::Item(int index) const {
  if (index < 0 || index >= Count()) throw EListIndexError(index);
  return fItems[index];
}

// Removes the key when its count reaches zero, so Contains holds exactly while at least one copy
// is in the list.
void TStringListModel::Count(const QString& text, int delta) {
  auto it = fCounts.find(text);
  if (it == fCounts.end()) {
    fCounts.insert(text, delta);
  } else if ((*it += delta) == 0) {
    fCounts.erase(it);
  }
}

void TStringListModel::Append(const QString& text) { Append(QStringList{text}); }

void TStringListModel::Append(const QStringList& texts) {
  // An empty list returns early, because an insert range whose last row comes before its first is
  // not allowed.
  if (texts.isEmpty()) return;
  beginInsertRows({}, Count(), Count() + static_cast<int>(texts.size()) - 1);
  fItems.append(texts);
  fCounts.reserve(fCounts.size() + texts.size());
  for (const QString& text : texts) ++fCounts[text];
  endInsertRows();
}

void TStringListModel::Replace(const QStringList& texts) {
  beginResetModel();
  fItems = texts;
  fCounts.clear();
  fCounts.reserve(fItems.size());
  for (const QString& text : fItems) ++fCounts[text];
  endResetModel();
}

void TStringListModel::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  beginRemoveRows({}, index, index);
  // Counted down before removeAt, while fItems[index] still holds the text.
  Count(fItems[index], -1);
  fItems.removeAt(index);
  endRemoveRows();
}

void TStringListModel::Exchange(int first, int second) {
  // Both indexes are checked before the swap, so an absent one throws with nothing changed; the
  // counts need no update because the same texts stay.
  Item(first);
  Item(second);
  fItems.swapItemsAt(first, second);
  emit dataChanged(createIndex(first, 0), createIndex(first, 0));
  emit dataChanged(createIndex(second, 0), createIndex(second, 0));
}

void TStringListModel::Clear() {
  beginResetModel();
  fItems.clear();
  fCounts.clear();
  endResetModel();
}
