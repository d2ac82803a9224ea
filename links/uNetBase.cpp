#include "links/uNetBase.h"

#include "core/uRoutines.h"
#include "links/uNetBytes.h"
#include "links/uNetStateRec.h"
#include "store/uTxTar.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

constexpr int64_t kMaxFramePayload = std::numeric_limits<int32_t>::max();

qsizetype RoundUpToStep(qsizetype n)
{
    return (n + kNetBufferStep - 1) / kNetBufferStep * kNetBufferStep;
}

// The title a TCP text carries: a verse's with its store's short name in front.
std::string NetTitle(const tLiteralBase &item)
{
    if (const auto *verse = dynamic_cast<const tVersszak *>(&item))
        return verse->CaptionTitle();
    return item.Title();
}

// Calls take(line) for each line ended by CR, LF or CR LF (a last line needs no end) until it returns false.
template <typename Take> void ForEachLine(std::string_view text, Take take)
{
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        if (!take(text.substr(start, end - start)))
            return;
        start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
    }
}

} // namespace

int64_t NetMaxPayload(int32_t megabytes)
{
    return std::max<int64_t>(megabytes, 1) * 1024 * 1024;
}

// ---- payloads

QByteArray EncodeScrSize(const tScrSize &size)
{
    QByteArray out(kNetScrSizeSize, '\0');
    PutInt32LE(out.data(), static_cast<uint32_t>(size.Width));
    PutInt32LE(out.data() + 4, static_cast<uint32_t>(size.Height));
    out[8] = size.Chorus ? 1 : 0;
    return out;
}

std::optional<tScrSize> DecodeScrSize(const char *data, qsizetype size)
{
    if (size < kNetScrSizeSize)
        return std::nullopt;
    return tScrSize{GetInt32LE(data), GetInt32LE(data + 4), data[8] != 0};
}

QByteArray EncodeExtField(const std::string &fileName)
{
    const size_t separator = fileName.find_last_of("/\\");
    const size_t dot = fileName.rfind('.');
    const bool hasExt = dot != std::string::npos && (separator == std::string::npos || dot > separator);
    const std::string ext = hasExt ? CutUtf8(fileName.substr(dot), kNetMaxExtension) : std::string();
    QByteArray field(kNetExtSize, '\0');
    field[0] = static_cast<char>(ext.size());
    std::memcpy(field.data() + 1, ext.data(), ext.size());
    return field;
}

std::string DecodeExtField(const char *field)
{
    const size_t n = std::min<size_t>(static_cast<unsigned char>(field[0]), kNetMaxExtension);
    return std::string(field + 1, n);
}

std::string PictureFormatHint(const std::string &extension)
{
    static const std::pair<const char *, const char *> known[] = {
        {".bmp", "bmp"},  {".png", "png"},  {".jpg", "jpg"},   {".jpeg", "jpg"}, {".jpe", "jpg"},
        {".jfif", "jpg"}, {".gif", "gif"},  {".tif", "tiff"},  {".tiff", "tiff"}, {".pbm", "pbm"},
        {".pgm", "pgm"},  {".ppm", "ppm"},  {".pnm", "ppm"},   {".ico", "ico"},
    };
    std::string lower = extension;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    for (const auto &[ext, format] : known)
        if (lower == ext)
            return format;
    return {};
}

QImage ReadNetPicture(QIODevice &stream, const std::string &formatHint)
{
    // The hint only chooses the reader tried first; the picture's bytes decide when it does not fit.
    const qint64 start = stream.pos();
    if (!formatHint.empty()) {
        QImage image = QImageReader(&stream, QByteArray::fromStdString(formatHint)).read();
        if (!image.isNull() || !stream.seek(start))
            return image;
    }
    return QImageReader(&stream).read();
}

QByteArray EncodeText(const tLiteralBase &item, const std::string &nextLine)
{
    std::string out = nextLine + '\r' + NetTitle(item) + '\r';
    for (const std::string_view line : item.Lines) {
        out += line;
        out += "\r\n";
    }
    return QByteArray::fromStdString(out);
}

QByteArray EncodeFolderText(const tLiteralBase &item, const std::string &nextLine)
{
    std::string out = nextLine + '\r' + item.Title();
    for (const std::string_view line : item.Lines) {
        out += '\r';
        out += line;
    }
    return QByteArray::fromStdString(out);
}

std::string DecodeText(const char *data, qsizetype size, tLiteral &text)
{
    std::string nextLine;
    text.Name.clear();
    text.Lines.clear();
    size_t index = 0;
    ForEachLine(std::string_view(data, static_cast<size_t>(size)), [&](std::string_view line) {
        if (index == 0)
            nextLine = line;
        else if (index == 1)
            text.Name = line;
        else
            text.Lines.push_back(line);
        return ++index < 2 + kNetMaxTextLines;
    });
    return nextLine;
}

// ---- TCP frames

QByteArray BuildFrame(tNetKind kind, const QByteArray &payload)
{
    QByteArray frame(kNetHeaderSize + payload.size(), Qt::Uninitialized);
    PutInt32LE(frame.data(), kNetSync);
    PutInt32LE(frame.data() + 4, static_cast<uint32_t>(kind));
    PutInt32LE(frame.data() + 8, static_cast<uint32_t>(payload.size()));
    std::memcpy(frame.data() + kNetHeaderSize, payload.constData(), static_cast<size_t>(payload.size()));
    return frame;
}

std::optional<QByteArray> BuildPictureFrame(tNetKind kind, const std::string &fileName)
{
    if (fileName.empty())
        return std::nullopt;
    QFile file(QStr(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    if (size < 0 || size > kMaxFramePayload - kNetExtSize)
        return std::nullopt;
    QByteArray frame = BuildFrame(kind, EncodeExtField(fileName));
    const qsizetype start = frame.size();
    frame.resize(start + size);
    PutInt32LE(frame.data() + 8, static_cast<uint32_t>(kNetExtSize + size));
    if (file.read(frame.data() + start, size) != size)
        return std::nullopt;
    return frame;
}

void tMyMemStream::SetPointer(const char *data, qsizetype size)
{
    close();
    m_bytes = data ? QByteArray::fromRawData(data, size) : QByteArray();
    setBuffer(&m_bytes);
    if (data)
        open(QIODevice::ReadOnly);
}

// ---- the stream parser

void tNetFrameParser::Append(const char *data, qsizetype size)
{
    if (m_dispatching)
        m_arrivedMeanwhile.insert(m_arrivedMeanwhile.end(), data, data + size);
    else
        Store(data, size);
}

void tNetFrameParser::Store(const char *data, qsizetype size)
{
    if (size == 0)
        return;
    if (m_filled + size > BufferSize())
        m_buf.resize(static_cast<size_t>(RoundUpToStep(m_filled + size)));
    std::memcpy(m_buf.data() + m_filled, data, static_cast<size_t>(size));
    m_filled += size;
}

void tNetFrameParser::Reset()
{
    m_arrivedMeanwhile.clear();
    if (m_dispatching) {
        m_resetRequested = true;
        return;
    }
    m_buf.clear();
    m_buf.shrink_to_fit();
    m_filled = m_read = 0;
    m_resync = true;
}

bool tNetFrameParser::FindHeader()
{
    for (; m_read + kNetHeaderSize <= m_filled; ++m_read) {
        const char *header = m_buf.data() + m_read;
        if (GetUInt32LE(header) != kNetSync)
            continue;
        const int64_t length = GetInt32LE(header + 8);
        if (length >= 0 && length <= m_maxPayload)
            return true;
    }
    return false;
}

void tNetFrameParser::Parse(tNetMessageSink &sink)
{
    while (m_read < m_filled) {
        if (m_resync && !FindHeader())
            break;
        m_resync = false;
        const char *header = m_buf.data() + m_read;
        const int64_t length = GetInt32LE(header + 8);
        if (m_read + kNetHeaderSize + length > m_filled)
            break;
        m_dispatching = true;
        Dispatch(GetInt32LE(header + 4), header + kNetHeaderSize, static_cast<qsizetype>(length), sink);
        m_dispatching = false;
        std::vector<char> meanwhile;
        meanwhile.swap(m_arrivedMeanwhile);
        if (m_resetRequested) {
            m_resetRequested = false;
            Reset();
        } else {
            m_read += kNetHeaderSize + static_cast<qsizetype>(length);
            m_resync = true;
        }
        Store(meanwhile.data(), static_cast<qsizetype>(meanwhile.size()));
    }
    // Once per parse rather than after every frame, so a large read of small frames is not moved again and again.
    if (m_read >= kNetBufferStep)
        Compact();
}

void tNetFrameParser::Compact()
{
    const qsizetype unread = m_filled - m_read;
    std::memmove(m_buf.data(), m_buf.data() + m_read, static_cast<size_t>(unread));
    m_filled = unread;
    m_read = 0;
    m_buf.resize(static_cast<size_t>(RoundUpToStep(unread)));
    if (m_buf.capacity() > 2 * m_buf.size() + kNetReadChunk)
        m_buf.shrink_to_fit();
}

void tNetFrameParser::Dispatch(int32_t kind, const char *payload, qsizetype length, tNetMessageSink &sink)
{
    switch (static_cast<tNetKind>(kind)) {
    case tNetKind::State:
        if (const auto record = tNetStateRec::Decode(payload, length)) {
            sink.MarkConnected();
            sink.OnState(*record);
        }
        break;
    case tNetKind::ScrSize:
        if (const auto size = DecodeScrSize(payload, length)) {
            sink.MarkConnected();
            sink.OnScrSize(*size);
        }
        break;
    case tNetKind::Pic:
    case tNetKind::Blank:
        if (length >= kNetExtSize) {
            sink.MarkConnected();
            tMyMemStream stream;
            stream.SetPointer(payload + kNetExtSize, length - kNetExtSize);
            const std::string hint = PictureFormatHint(DecodeExtField(payload));
            if (static_cast<tNetKind>(kind) == tNetKind::Pic)
                sink.OnPic(stream, hint);
            else
                sink.OnBlank(stream, hint);
        }
        break;
    case tNetKind::Text: {
        sink.MarkConnected();
        tLiteral text;
        const std::string nextLine = DecodeText(payload, length, text);
        sink.OnText(text, nextLine);
        break;
    }
    case tNetKind::AskSize:
        sink.MarkConnected();
        sink.OnAskSize();
        break;
    default:
        break;
    }
}
