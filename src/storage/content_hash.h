#pragma once

#include <QtGlobal>

#include <string_view>

// XXH64, fed in parts: the same bytes give the same value on every platform and build, so a file
// written by one copy of the program is checked alike by any other.
class ContentHash {
  public:
    explicit ContentHash(quint64 seed = 0);
    void add(std::string_view bytes);
    quint64 value() const;

    static quint64 of(std::string_view bytes, quint64 seed = 0);

  private:
    quint64 lanes_[4];
    quint64 seed_;
    quint64 total_ = 0;
    unsigned char buffer_[32];
    std::size_t buffered_ = 0;
};
