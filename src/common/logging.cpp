/*
 * Defines the logging categories and turns a caught exception into text for a log line by
 * rethrowing it and matching its type.
 */
#include "common/logging.h"

#include "common/format_error.h"

Q_LOGGING_CATEGORY(lcPos, "pdv.pos")
Q_LOGGING_CATEGORY(lcManagement, "pdv.management")
Q_LOGGING_CATEGORY(lcRestaurant, "pdv.restaurant")
Q_LOGGING_CATEGORY(lcSetup, "pdv.setup")

QString caughtError(std::exception_ptr error) {
    // Rethrowing a null exception_ptr is undefined, so that case is answered first.
    if (!error) return QStringLiteral("no error");
    try {
        std::rethrow_exception(error);
    } catch (const FormatError& failure) {
        return failure.message();
    } catch (const std::exception& failure) {
        return QString::fromLocal8Bit(failure.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
