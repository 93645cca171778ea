/*
 * Sends all command output through stdio. Text for people passes through visible_text and is then
 * encoded in the locale's encoding. JSON and print_bytes go out unchanged. print_table measures
 * each column after escaping, so the padding matches what is actually shown.
 */
#include "cli/output.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdio>

QString visible_text(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // For example, ESC becomes the four characters "\x1b". Tab and newline are escaped too, so
        // a text passed to print_line stays on one line.
        if (c.category() == QChar::Other_Control) // C0, DEL and C1: all below 0x100
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

void print_json(const QJsonDocument& document)
{
    std::fputs(document.toJson(QJsonDocument::Indented).constData(), stdout);
}

void print_table(const std::vector<QStringList>& rows)
{
    std::vector<qsizetype> widths;
    for (const QStringList& row : rows) {
        // Rows may differ in length; widths grows to fit the longest row.
        widths.resize(std::max(widths.size(), size_t(row.size())));
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[size_t(c)] = std::max(widths[size_t(c)], visible_text(row[c]).size());
    }
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? visible_text(row[c]).leftJustified(widths[size_t(c)] + 2)
                                       : visible_text(row[c]);
        print_line(line);
    }
}

void print_line(const QString& text)
{
    std::fputs(visible_text(text).toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
}

void print_bytes(const QByteArray& text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
}

void warn(const QString& text)
{
    std::fprintf(stderr, "zorvane-cli: %s\n", visible_text(text).toLocal8Bit().constData());
}

int fail(const QString& text, int status)
{
    // The message is always printed; the status defaults to exit_failure.
    warn(text);
    return status;
}
