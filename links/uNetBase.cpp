#include "links/uNetBase.h"

#include "core/uRoutines.h"
#include "display/uPaintResizedText.h"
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
// What the receive buffer keeps of its room when it is compacted.
constexpr size_t kNetBufferKept = 4 * kNetReadChunk;
// The largest canvas a received text is drawn on: a 4K projection.
constexpr int kLargestCanvasWidth = 3840;
constexpr int kLargestCanvasHeight = 2160;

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

// Where c first stands in [from, end); end when nowhere.
const char *Find(const char *from, const char *end, char c)
{
    const void *at = std::memchr(from, c, static_cast<size_t>(end - from));
    return at ? static_cast<const char *>(at) : end;
}

} // namespace

// What a received text keeps is what a slide could show on the largest canvas at the smallest size any setting
// gives: the fit's floor at single spacing (a fixed size and the spacing a controller sends are clamped above
// these). A row is then no lower than that size in pixels, and it holds at most MaxRowBytes, as the painter
// reckons: one character of up to four bytes a pixel column. A longer part cannot be shown whole, so the cut
// leaves what is drawn as it was, and what a peer sends past it is never copied, measured or drawn.
const size_t kNetMaxRowBytes = MaxRowBytes(kLargestCanvasWidth);
const size_t kNetMaxLinesBytes = kNetMaxRowBytes * MaxShownLines(kLargestCanvasHeight / PointsToPixels(MinFitPoints));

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

// ---- received texts

tNetTextDecoder::tNetTextDecoder() : m_text(std::make_unique<tLiteral>()) {}
tNetTextDecoder::~tNetTextDecoder() = default;
tNetTextDecoder::tNetTextDecoder(tNetTextDecoder &&) noexcept = default;
tNetTextDecoder &tNetTextDecoder::operator=(tNetTextDecoder &&) noexcept = default;

void tNetTextDecoder::Feed(const char *data, size_t size)
{
    const char *const end = data + size;
    if (m_afterCr && data < end) {
        m_afterCr = false;
        data += *data == '\n';
    }
    // The next CR and the next LF, each looked for again only once passed: many short lines cost their length.
    const char *cr = nullptr;
    const char *lf = nullptr;
    while (data < end && !m_full) {
        if (!cr || cr < data)
            cr = Find(data, end, '\r');
        if (!lf || lf < data)
            lf = Find(data, end, '\n');
        const char *const stop = std::min(cr, lf);
        Keep(data, static_cast<size_t>(stop - data));
        if (stop == end)
            return;
        EndLine();
        data = stop + 1;
        if (*stop == '\r') {
            m_afterCr = data == end;
            data += data < end && *data == '\n';
        }
    }
}

std::string tNetTextDecoder::Finish(tLiteral &text)
{
    if (m_lineBegun && !m_full)
        EndLine();
    text.Name = std::move(m_text->Name);
    text.Lines = std::move(m_text->Lines);
    std::string nextLine = std::move(m_nextLine);
    *this = tNetTextDecoder();
    return nextLine;
}

size_t tNetTextDecoder::Room() const
{
    return m_ended < 2 ? kNetMaxRowBytes : kNetMaxLinesBytes - m_linesBytes;
}

void tNetTextDecoder::Keep(const char *data, size_t size)
{
    if (size == 0)
        return;
    m_lineBegun = true;
    // One byte past the room tells where the cut has to step back to the start of a character.
    const size_t wanted = Room() + 1;
    if (m_line.size() >= wanted)
        return;
    const size_t take = std::min(size, wanted - m_line.size());
    // A line that outgrows a read is taken to fill its room: it gets that at once rather than by doublings.
    if (m_line.size() + take > std::max<size_t>(m_line.capacity(), kNetReadChunk))
        m_line.reserve(wanted);
    m_line.append(data, take);
}

void tNetTextDecoder::EndLine()
{
    const std::string_view kept = CutUtf8View(m_line, Room());
    if (m_ended == 0) {
        m_nextLine = kept;
    } else if (m_ended == 1) {
        m_text->Name = kept;
    } else {
        m_text->Lines.push_back(kept);
        m_linesBytes += kept.size();
        // A line cut short used up the room: nothing after it could be shown.
        m_full = kept.size() < m_line.size();
    }
    m_line.clear();
    m_lineBegun = false;
    if (++m_ended == 2 + kNetMaxTextLines)
        m_full = true;
}

std::string DecodeText(const char *data, qsizetype size, tLiteral &text)
{
    tNetTextDecoder decoder;
    decoder.Feed(data, static_cast<size_t>(size));
    return decoder.Finish(text);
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
    if (m_dispatching) {
        m_arrivedMeanwhile.insert(m_arrivedMeanwhile.end(), data, data + size);
        return;
    }
    // A text streaming in with nothing buffered before it is fed straight from the read, not copied in first.
    if (m_textLeft > 0 && m_read == m_filled) {
        const qsizetype n = static_cast<qsizetype>(std::min<int64_t>(m_textLeft, size));
        m_text.Feed(data, static_cast<size_t>(n));
        m_textLeft -= n;
        data += n;
        size -= n;
    }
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
    m_textLeft = -1;
    m_text = tNetTextDecoder();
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
    for (;;) {
        if (m_textLeft >= 0) {
            if (!FeedText())
                break;
            DeliverFrame(0, [&] {
                tLiteral text;
                std::string nextLine = m_text.Finish(text);
                sink.MarkConnected();
                sink.OnText(std::move(text), std::move(nextLine));
            });
            continue;
        }
        if (m_read >= m_filled || (m_resync && !FindHeader()))
            break;
        m_resync = false;
        const char *header = m_buf.data() + m_read;
        const int32_t kind = GetInt32LE(header + 4);
        const int64_t length = GetInt32LE(header + 8);
        if (kind == static_cast<int32_t>(tNetKind::Text)) {
            m_read += kNetHeaderSize;
            m_textLeft = length;
            continue;
        }
        if (m_read + kNetHeaderSize + length > m_filled)
            break;
        DeliverFrame(kNetHeaderSize + static_cast<qsizetype>(length), [&] {
            Dispatch(kind, header + kNetHeaderSize, static_cast<qsizetype>(length), sink);
        });
    }
    // Once per parse rather than after every frame, so a large read of small frames is not moved again and again.
    if (m_read >= kNetBufferStep)
        Compact();
    ReservePendingFrame();
}

bool tNetFrameParser::FeedText()
{
    const qsizetype n = static_cast<qsizetype>(std::min<int64_t>(m_textLeft, m_filled - m_read));
    m_text.Feed(m_buf.data() + m_read, static_cast<size_t>(n));
    m_read += n;
    m_textLeft -= n;
    return m_textLeft == 0;
}

// Runs deliver (which calls the sink) and then moves past the frame, unless the sink reset the parser meanwhile;
// bytes that arrived during the call are stored after that.
template <typename Deliver> void tNetFrameParser::DeliverFrame(qsizetype frameSize, Deliver deliver)
{
    m_dispatching = true;
    deliver();
    m_dispatching = false;
    std::vector<char> meanwhile;
    meanwhile.swap(m_arrivedMeanwhile);
    if (m_resetRequested) {
        m_resetRequested = false;
        Reset();
    } else {
        m_read += frameSize;
        m_resync = true;
        m_textLeft = -1;
    }
    Store(meanwhile.data(), static_cast<qsizetype>(meanwhile.size()));
}

// A frame whose header has come gets its whole room at once: its bytes are then copied in once, not again at
// every doubling of the buffer. The header's length is within the cap, so a peer cannot make this larger.
void tNetFrameParser::ReservePendingFrame()
{
    if (m_resync || m_textLeft >= 0 || m_read + kNetHeaderSize > m_filled)
        return;
    const int64_t length = GetInt32LE(m_buf.data() + m_read + 8);
    m_buf.reserve(static_cast<size_t>(RoundUpToStep(m_read + kNetHeaderSize + static_cast<qsizetype>(length))));
}

void tNetFrameParser::Compact()
{
    const qsizetype unread = m_filled - m_read;
    std::memmove(m_buf.data(), m_buf.data() + m_read, static_cast<size_t>(unread));
    m_filled = unread;
    m_read = 0;
    m_buf.resize(static_cast<size_t>(RoundUpToStep(unread)));
    // A few reads' worth is kept: a text streaming through reuses it rather than taking fresh memory every read.
    if (m_buf.capacity() > 2 * m_buf.size() + kNetBufferKept)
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
    case tNetKind::AskSize:
        sink.MarkConnected();
        sink.OnAskSize();
        break;
    default:
        break;
    }
}
