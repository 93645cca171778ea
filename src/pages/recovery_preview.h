// The preview above the recovery page's file table: the highlighted file,
// drawn as a picture, as text when it is text, or else named by its kind.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

class QPainter;

// Whether a file of this name is meant to be a picture, by its last four
// characters lower-cased (".jpg", "jpeg", "tiff", ...).
bool is_picture_name(const QString& name);

// The text of a file's first bytes when they are text: UTF-16 after a byte
// order mark (FF FE or FE FF), else UTF-8 (ASCII included, a mark EF BB BF
// skipped), with no zero and few other control characters than tabs and
// line and page breaks. A character cut off at the end of the bytes is left
// out. Nothing when the bytes are not text.
std::optional<QString> preview_text(const QByteArray& bytes);

// What a file neither picture nor text is shown as: "ZIP file: no
// preview", by its name's extension.
QString file_kind(const QString& name);

// What the preview draws, read once when the file is written rather than on
// every repaint of the page: one of the picture, the text or the kind.
struct preview_content {
    bool picture = false;
    QImage image{};
    QString text{}; // at most the first 8192 bytes, decoded
    QString kind{};
};

// Reads the file at `path`, written there under `name`: a picture when it
// decodes as one, text when it is text, else its kind.
preview_content load_preview(const QString& path, const QString& name);

// Draws into the preview area of a page of size `page`; a file that could not
// be read draws nothing.
void draw_preview(QPainter& painter, const QSize& page, const preview_content& content);
