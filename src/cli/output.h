// What the commands print: aligned tables for people, JSON for machines,
// errors on standard error.
#pragma once

#include <QJsonDocument>
#include <QString>
#include <QStringList>

#include <vector>

// Exit statuses: done; failed; a bad command line (or a write not
// confirmed); done, but some files or sectors could not be read or written.
enum exit_status { exit_ok = 0, exit_failure = 1, exit_usage = 2, exit_partly = 3 };

// `text` with each control character as a visible escape ("\x1b"), so that
// a name read from a disk cannot move the cursor or colour the terminal.
QString visible_text(const QString& text);

void print_json(const QJsonDocument& document);
// Columns padded to their widest cell; the first row is the heading. Tables
// and lines are for people: control characters print as visible escapes.
void print_table(const std::vector<QStringList>& rows);
void print_line(const QString& text);
// Text already encoded, as it is.
void print_bytes(const QByteArray& text);
// "zorvane-cli: <text>" on standard error.
void warn(const QString& text);
// warn, then returns `status` for the caller.
int fail(const QString& text, int status = exit_failure);
