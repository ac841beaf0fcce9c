#pragma once

#include <QList>

// A list read from its last element to its first, without copying it. The view follows the list,
// so it is read at once and never kept beyond a change of its owner.
template <class T>
class NewestFirst {
  public:
    explicit NewestFirst(const QList<T>& list) : list_(&list) {}

    qsizetype size() const { return list_->size(); }
    bool isEmpty() const { return list_->isEmpty(); }
    const T& operator[](qsizetype i) const { return (*list_)[list_->size() - 1 - i]; }
    const T& first() const { return list_->last(); }
    auto begin() const { return list_->crbegin(); }
    auto end() const { return list_->crend(); }
    // The position of element i in the list itself.
    qsizetype sourceIndex(qsizetype i) const { return list_->size() - 1 - i; }

  private:
    const QList<T>* list_;
};
