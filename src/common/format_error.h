#pragma once

#include <QString>

#include <stdexcept>

// Raised for malformed stored or imported documents, and for file, print and database failures.
// The message is Portuguese and fit to show.
class FormatError : public std::runtime_error {
  public:
    explicit FormatError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

  private:
    QString message_;
};
