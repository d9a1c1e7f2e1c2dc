#pragma once
// The items of a list box: an ordered list of texts with a count of each
// distinct text, so that "is this text in the list" costs one lookup.
#include <QAbstractListModel>
#include <QHash>
#include <QStringList>

class TStringListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  int Count() const { return static_cast<int>(fItems.size()); }
  const QStringList& Items() const { return fItems; }
  // Throws EListIndexError when the list has no such index.
  const QString& Item(int index) const;
  bool Contains(const QString& text) const { return fCounts.contains(text); }

  void Append(const QString& text);
  void Append(const QStringList& texts);
  void Replace(const QStringList& texts);
  // Does nothing when the list has no such index.
  void Delete(int index);
  // Throws EListIndexError when either index is absent; nothing changes then.
  void Exchange(int first, int second);
  void Clear();

 private:
  void Count(const QString& text, int delta);

  QStringList fItems;
  QHash<QString, int> fCounts;
};
