/*
 * Decides how to show a recovered file and paints it. load_preview reads the first 8192 bytes and
 * tries them as text; when they are not text, or the name says picture, it decodes the file as an
 * image, and otherwise falls back to a kind label. draw_preview then paints exactly one of these
 * into an area computed from the page size. The offsets here follow the page's own layout.
 */
#include "pages/recovery_preview.h"

#include "i18n/lang_fill.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QStringDecoder>
#include <QStringList>
#include <QTextOption>

namespace {

constexpr qint64 preview_text_bytes = 8192;
// Text allows one control character in this many.
constexpr qsizetype characters_per_control = 100;

// The preview area's inner height, as the page lays it out.
int preview_height(const QSize& page)
{
    // Example: a page 438 high gives 295 * 0.4 - 10 = 108.
    const int a = page.height() - 143;
    return int(a * 0.4 - 10);
}

QRectF text_area(const QSize& page)
{
    return QRectF(217, 84, page.width() - 232, preview_height(page));
}

void draw_image_preview(QPainter& painter, const QSize& page, const QImage& image)
{
    const int h = preview_height(page);
    if (image.width() == 0 || image.height() == 0 || h <= 0)
        return;
    // Keeps the aspect ratio, with qint64 so the product cannot overflow int: a 200 by 100 image
    // at h 108 gives w 216 and, on a page 583 wide, x = 145 / 2 + 212 = 284.
    const int w = int(qint64(image.width()) * h / image.height());
    const int x = (page.width() - w - 222) / 2 + 212;
    painter.drawImage(QRect(x, 84, w, h), image);
}

void draw_text_preview(QPainter& painter, const QSize& page, const QString& text)
{
    if (text.isEmpty() || preview_height(page) <= 0)
        return;
    // Words break only when one is wider than the area.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter.drawText(text_area(page), text, option);
}

void draw_kind(QPainter& painter, const QSize& page, const QString& kind)
{
    if (kind.isEmpty() || preview_height(page) <= 0)
        return;
    painter.save();
    painter.setPen(Qt::darkGray);
    painter.drawText(text_area(page), Qt::AlignCenter | Qt::TextWordWrap, kind);
    painter.restore();
}

bool is_text_control(char16_t unit)
{
    // Tab, line feed, carriage return and form feed are allowed; DEL counts as a control.
    return (unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r' && unit != u'\f') || unit == 0x7F;
}

// Decodes what the decoder can; a character cut off at the end stays in its
// state and is left out.
std::optional<QString> decoded_text(QStringDecoder decoder, QByteArrayView bytes)
{
    // The decoder comes by value, so each call starts from fresh state.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    qsizetype controls = 0;
    for (const QChar c : std::as_const(text)) {
        // A single NUL rules out text outright.
        if (c.unicode() == 0)
            return std::nullopt;
        controls += is_text_control(c.unicode()) ? 1 : 0;
    }
    // Example: 8192 characters allow 81 controls; 82 gives 8200 > 8192 and rejects.
    if (controls * characters_per_control > text.size())
        return std::nullopt;
    return text;
}

} // namespace

bool is_picture_name(const QString& name)
{
    static const QStringList endings = {".bmp", ".gif", ".jpg", "jpeg", ".png", ".pbm",
                                        ".pgm", ".ppm", "tiff", ".xbm", ".xpm"};
    // Matching the last four characters lower-cased lets "photo.JPEG" match "jpeg".
    return endings.contains(name.right(4).toLower());
}

std::optional<QString> preview_text(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return decoded_text(QStringDecoder(QStringDecoder::Utf16LE), QByteArrayView(bytes).sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return decoded_text(QStringDecoder(QStringDecoder::Utf16BE), QByteArrayView(bytes).sliced(2));
    const qsizetype mark = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    return decoded_text(QStringDecoder(QStringDecoder::Utf8), QByteArrayView(bytes).sliced(mark));
}

QString file_kind(const QString& name)
{
    const QString extension = QFileInfo(name).suffix();
    return extension.isEmpty() ? lang_text("preview_data_file") : lang_fill("preview_file_kind", extension.toUpper());
}

preview_content load_preview(const QString& path, const QString& name)
{
    preview_content content;
    QFile file(path);
    // An unreadable file returns all fields empty, and draw_preview then draws nothing.
    if (!file.open(QIODevice::ReadOnly))
        return content;
    const std::optional<QString> text = preview_text(file.read(preview_text_bytes));
    file.close();
    // A picture may be misnamed; and a picture kept as text is drawn.
    if (!text || is_picture_name(name)) {
        QImageReader reader(path);
        // The content, not the extension, picks the decoder, so a misnamed picture still decodes.
        reader.setDecideFormatFromContent(true);
        content.image = reader.read();
        content.picture = !content.image.isNull();
        if (content.picture)
            return content;
    }
    if (text)
        content.text = *text;
    else
        content.kind = file_kind(name);
    return content;
}

void draw_preview(QPainter& painter, const QSize& page, const preview_content& content)
{
    if (content.picture)
        draw_image_preview(painter, page, content.image);
    else if (!content.text.isEmpty())
        draw_text_preview(painter, page, content.text);
    else
        draw_kind(painter, page, content.kind);
}
