#pragma once

#include <QList>

// A list kept oldest first, read newest first in place: screens page through a year of history
// without copying it.
template <typename T>
class NewestFirst {
  public:
    explicit NewestFirst(const QList<T>& list) : list_(&list) {}

    qsizetype size() const { return list_->size(); }
    bool isEmpty() const { return list_->isEmpty(); }
    // 0 is the newest.
    const T& operator[](qsizetype i) const { return (*list_)[list_->size() - 1 - i]; }
    auto begin() const { return list_->crbegin(); }
    auto end() const { return list_->crend(); }
    // The list itself, oldest first: an index into it stays put while entries are appended.
    const QList<T>& oldestFirst() const { return *list_; }

  private:
    const QList<T>* list_;
};
