#pragma once

// Lists that grow with the history are built a page at a time: a row exists only once the list has
// been scrolled near it, so opening or refreshing a list costs its first page, whatever the size of
// the history. Rows stay ordinary widgets with their object names.

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QScrollArea;
class QVBoxLayout;

// The rows of one list, under the scroll area that shows them.
class PagedRows : public QWidget {
  public:
    // The next row, or null when the list has no more.
    using Next = std::function<QWidget*()>;
    static constexpr int pageSize = 40;

    explicit PagedRows(Next next, QWidget* parent = nullptr, int spacing = 0, int page = pageSize);

    // Builds the next page; false when the list has no more rows.
    bool fetchMore();
    bool atEnd() const { return !next_; }
    int rowCount() const { return count_; }

  protected:
    bool event(QEvent* event) override;

  private:
    void follow();
    void fill();

    Next next_;
    QVBoxLayout* layout_;
    QPointer<QScrollArea> scroll_;
    int page_;
    int count_ = 0;
};

// A cursor over a list, in order or newest (last) first, making a row for each element that
// passes keep. The list is a shared copy, so the cursor costs what it reads.
template <class T>
PagedRows::Next listCursor(QList<T> list, bool newestFirst, std::function<bool(const T&)> keep,
                           std::function<QWidget*(const T&)> make) {
    auto index = std::make_shared<qsizetype>(newestFirst ? list.size() - 1 : 0);
    return [list = std::move(list), newestFirst, keep = std::move(keep), make = std::move(make),
            index]() -> QWidget* {
        while (*index >= 0 && *index < list.size()) {
            const T& item = list.at(*index);
            *index += newestFirst ? -1 : 1;
            if (!keep || keep(item)) return make(item);
        }
        return nullptr;
    };
}

// One cursor after the other.
PagedRows::Next chainCursors(QList<PagedRows::Next> parts);
