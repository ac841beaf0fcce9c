#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// A map that keeps keys in the order they were first inserted. Lookups are hashed: the catalogue
// is one of these, and a restore inserts every product of it.
template <class K, class V>
class OrderedMap {
  public:
    using value_type = std::pair<K, V>;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> init) {
        for (const auto& [k, v] : init) insert(k, v);
    }

    bool contains(const K& key) const { return index_.contains(key); }
    std::size_t size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.empty(); }
    bool empty() const { return entries_.empty(); }

    // Sets the value; a new key goes to the end, an existing key keeps its place.
    void insert(const K& key, V value) {
        auto it = findMutable(key);
        if (it != entries_.end())
            it->second = std::move(value);
        else
            append(key, std::move(value));
    }

    V& operator[](const K& key) {
        auto it = findMutable(key);
        if (it != entries_.end()) return it->second;
        append(key, V{});
        return entries_.back().second;
    }

    V value(const K& key, V fallback = V{}) const {
        auto it = find(key);
        return it == entries_.end() ? fallback : it->second;
    }

    std::optional<V> get(const K& key) const {
        auto it = find(key);
        if (it == entries_.end()) return std::nullopt;
        return it->second;
    }

    bool remove(const K& key) {
        const auto found = index_.find(key);
        if (found == index_.end()) return false;
        const std::size_t at = found->second;
        index_.erase(found);
        entries_.erase(entries_.begin() + std::ptrdiff_t(at));
        for (std::size_t i = at; i < entries_.size(); ++i) index_[entries_[i].first] = i;
        return true;
    }

    void clear() {
        entries_.clear();
        index_.clear();
    }

    std::vector<K> keys() const {
        std::vector<K> out;
        out.reserve(entries_.size());
        for (const auto& e : entries_) out.push_back(e.first);
        return out;
    }

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    const_iterator find(const K& key) const {
        const auto found = index_.find(key);
        return found == index_.end() ? entries_.end() : entries_.begin() + std::ptrdiff_t(found->second);
    }

    // The order counts; the index follows from the entries.
    bool operator==(const OrderedMap& other) const { return entries_ == other.entries_; }

  private:
    typename std::vector<value_type>::iterator findMutable(const K& key) {
        const auto found = index_.find(key);
        return found == index_.end() ? entries_.end() : entries_.begin() + std::ptrdiff_t(found->second);
    }
    void append(const K& key, V value) {
        index_.emplace(key, entries_.size());
        entries_.emplace_back(key, std::move(value));
    }

    std::vector<value_type> entries_;
    std::unordered_map<K, std::size_t> index_;  // the place of each key in entries_
};

// A set that keeps its members in the order they were first inserted.
template <class T>
class OrderedSet {
  public:
    using const_iterator = typename std::vector<T>::const_iterator;

    OrderedSet() = default;
    OrderedSet(std::initializer_list<T> init) {
        for (const auto& v : init) insert(v);
    }

    // Hashed: the back office's registers hold one entry per sale and payment of the whole history.
    bool contains(const T& v) const { return index_.contains(v); }
    // Answers true when the value was not there yet.
    bool insert(const T& v) {
        if (!index_.insert(v).second) return false;
        items_.push_back(v);
        return true;
    }
    bool remove(const T& v) {
        if (!index_.erase(v)) return false;
        items_.erase(std::find(items_.begin(), items_.end(), v));
        return true;
    }
    void clear() {
        items_.clear();
        index_.clear();
    }
    std::size_t size() const { return items_.size(); }
    bool isEmpty() const { return items_.empty(); }
    bool empty() const { return items_.empty(); }
    const std::vector<T>& values() const { return items_; }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    bool operator==(const OrderedSet& other) const { return items_ == other.items_; }

  private:
    std::vector<T> items_;
    std::unordered_set<T> index_;
};
