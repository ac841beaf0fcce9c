#pragma once

// The file helpers that the connection's files share.

#include <QString>

#include <string>

namespace database_parts {

QString sqliteText(const char* text);
QString nativePath(const std::string& path);
qint64 sizeOf(const QString& path);
// What was written to `path` reaches the disk, and so does its entry in the folder.
void syncToDisk(const QString& path, bool folder);

}  // namespace database_parts
