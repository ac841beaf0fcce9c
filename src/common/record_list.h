#pragma once

#include <QList>

#include <atomic>
#include <cstdint>
#include <vector>

// The places of a list that were changed where they stand, for a reader that follows the list (the
// saver): it finds what changed since it last looked without comparing every entry. Starting the list
// over gives it a new assignment, unique in the process, and the reader starts over too.
class PlaceLog {
  public:
    // Where a reader stands: the assignment it read and how many changes it has seen.
    struct Mark {
        std::uint64_t assignment = 0;
        std::size_t replacements = 0;
    };

    void reset() {
        places_.clear();
        assignment_ = nextAssignment();
    }
    void note(qsizetype place) { places_.push_back(place); }

    Mark mark() const { return {assignment_, places_.size()}; }
    // The places changed since `mark`, in order (a place may come more than once); false when the
    // list was started over since, and the reader must start over.
    template <typename Visit>
    bool since(const Mark& mark, Visit visit) const {
        if (mark.assignment != assignment_ || mark.replacements > places_.size()) return false;
        for (std::size_t i = mark.replacements; i < places_.size(); ++i) visit(places_[i]);
        return true;
    }

  private:
    static std::uint64_t nextAssignment() {
        static std::atomic<std::uint64_t> count{0};
        return ++count;
    }

    std::vector<qsizetype> places_;
    std::uint64_t assignment_ = nextAssignment();
};

// A history list of immutable records (shared pointers to const) that are replaced, never changed
// where they stand. Replacing goes through replace(), which notes the place, so a reader that follows
// the list (the saver) finds what changed since it last looked without comparing every record, and no
// change can slip past it. Reading is the plain list.
template <typename Ptr>
class RecordList {
  public:
    using Mark = PlaceLog::Mark;

    RecordList() = default;
    // A copy is another list to a reader.
    RecordList(const RecordList& other) : list_(other.list_) {}
    RecordList(RecordList&& other) noexcept : list_(std::move(other.list_)) {}
    RecordList& operator=(const RecordList& other) { return *this = other.list_; }
    RecordList& operator=(RecordList&& other) noexcept { return *this = std::move(other.list_); }
    RecordList& operator=(QList<Ptr> records) {
        list_ = std::move(records);
        replaced_.reset();
        return *this;
    }
    ~RecordList() = default;

    const QList<Ptr>& items() const { return list_; }
    operator const QList<Ptr>&() const { return list_; }  // NOLINT(google-explicit-constructor)

    qsizetype size() const { return list_.size(); }
    bool isEmpty() const { return list_.isEmpty(); }
    const Ptr& operator[](qsizetype i) const { return list_[i]; }
    const Ptr& at(qsizetype i) const { return list_.at(i); }
    auto begin() const { return list_.cbegin(); }
    auto end() const { return list_.cend(); }
    auto cbegin() const { return list_.cbegin(); }
    auto cend() const { return list_.cend(); }
    auto crbegin() const { return list_.crbegin(); }
    auto crend() const { return list_.crend(); }
    qsizetype indexOf(const Ptr& record) const { return list_.indexOf(record); }
    qsizetype lastIndexOf(const Ptr& record) const { return list_.lastIndexOf(record); }
    bool contains(const Ptr& record) const { return list_.contains(record); }
    const Ptr& front() const { return list_.front(); }
    const Ptr& back() const { return list_.back(); }

    void append(Ptr record) { list_.append(std::move(record)); }
    void append(const QList<Ptr>& records) { list_.append(records); }
    void replace(qsizetype place, Ptr record) {
        list_[place] = std::move(record);
        replaced_.note(place);
    }

    Mark mark() const { return replaced_.mark(); }
    const PlaceLog& replacements() const { return replaced_; }
    // The places replaced since `mark` (see PlaceLog::since).
    template <typename Visit>
    bool replacedSince(const Mark& mark, Visit visit) const {
        return replaced_.since(mark, visit);
    }

  private:
    QList<Ptr> list_;
    PlaceLog replaced_;
};
