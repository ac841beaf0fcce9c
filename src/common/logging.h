#pragma once

// Logging categories of the engines and the setup. An error that is caught and not shown to the user is logged
// here, so that it leaves a trace (QT_LOGGING_RULES="pdv.*=true" shows the debug lines too).

#include <QLoggingCategory>
#include <QString>

#include <exception>

Q_DECLARE_LOGGING_CATEGORY(lcPos)          // pdv.pos: the counter engine and the shared pieces
Q_DECLARE_LOGGING_CATEGORY(lcManagement)   // pdv.management: the back office
Q_DECLARE_LOGGING_CATEGORY(lcRestaurant)   // pdv.restaurant: the restaurant engine
Q_DECLARE_LOGGING_CATEGORY(lcSetup)        // pdv.setup: the edition and the store profile

// The message of a caught error for a log line: the text of a std::exception (the Portuguese
// message of a FormatError), or a placeholder for anything else.
QString caughtError(std::exception_ptr error = std::current_exception());
