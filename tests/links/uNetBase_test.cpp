/*
 * Drives the frame layer of the link protocol through tNetFrameParser and the encode and decode
 * helpers, checking results as the event strings a RecordingNetSink records, such as "state Arial"
 * or "pic jpg 3". Frames are built with BuildFrame and its helpers and joined into one byte
 * stream. The stream is fed with Append, split in any way, and each Parse call hands every
 * complete frame to the sink. Table tests cover garbage, bad headers, short or over-long payloads
 * and the payload cap. The text tests cover line ends and the byte and line limits of DecodeText,
 * and the last tests cover the extension field and reading a picture straight from the receive
 * buffer.
 */
#include "links/uNetBase.h"

#include "core/uRoutines.h"
#include "links/uNetBytes.h"
#include "links/uNetStateRec.h"
#include "store/uTxTar.h"
#include "tests/support/HugeWord.h"
#include "tests/links/RecordingNetSink.h"
#include "tests/support/TempDir.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Wraps an encoded tNetStateRec in a State frame; the record encodes to 349 bytes, so with the
// 12-byte header this frame is 361 bytes long.
QByteArray StateFrame(const std::string &fontName)
{
    tNetStateRec r;
    r.FontName = fontName;
    return BuildFrame(tNetKind::State, r.Encode());
}

// A header as a peer might send it, with any kind and length.
QByteArray Header(int32_t kind, int32_t length)
{
    // Built by hand rather than with BuildFrame so that a case can declare a negative length, or
    // one over the cap, that no real payload would give; the sync word, kind and length each take
    // 4 little-endian bytes at offsets 0, 4 and 8.
    QByteArray h(kNetHeaderSize, '\0');
    PutInt32LE(h.data(), kNetSync);
    PutInt32LE(h.data() + 4, static_cast<uint32_t>(kind));
    PutInt32LE(h.data() + 8, static_cast<uint32_t>(length));
    return h;
}

QByteArray PicFrame(tNetKind kind, const std::string &ext, const QByteArray &bytes)
{
    // The payload is the 8-byte extension field for the name "kep" plus ext, then the picture
    // bytes; the sink prints the lowercased hint and the byte count after the field, so ".JPG"
    // with "abc" gives "pic jpg 3".
    return BuildFrame(kind, EncodeExtField("kep" + ext) + bytes);
}

// One frame of every kind, and what each delivers.
struct Sample {
    QByteArray frame;
    std::string event;
};
// Covers the six kinds the sink reports; the 3000-byte Blank picture gives the splitting tests
// many cut points inside one long payload.
std::vector<Sample> EveryKind()
{
    tLiteral text;
    text.Name = "Cím";
    text.Lines = {"első", "második"};
    // The sink prints a text as the next line, the title, then each slide line, each in brackets,
    // so the next line "Következő" comes first even though EncodeText takes it last.
    return {
        {StateFrame("Arial"), "state Arial"},
        {BuildFrame(tNetKind::Text, EncodeText(text, "Következő")), "text [Következő] [Cím] [első] [második]"},
        {PicFrame(tNetKind::Pic, ".JPG", "abc"), "pic jpg 3"},
        {BuildFrame(tNetKind::AskSize, {}), "asksize"},
        {BuildFrame(tNetKind::ScrSize, EncodeScrSize({1024, 768, true})), "scrsize 1024x768 chorus"},
        {PicFrame(tNetKind::Blank, ".png", QByteArray(3000, 'x')), "blank png 3000"},
    };
}

QByteArray Joined(const std::vector<Sample> &samples)
{
    QByteArray all;
    for (const auto &s : samples)
        all += s.frame;
    return all;
}

std::vector<std::string> Events(const std::vector<Sample> &samples)
{
    std::vector<std::string> out;
    for (const auto &s : samples)
        out.push_back(s.event);
    return out;
}

// One Append and one Parse over the whole stream; a lower maxPayload lets table cases build
// over-cap lengths without huge buffers.
std::vector<std::string> ParseAll(const QByteArray &stream, int64_t maxPayload = kNetDefaultMaxPayload)
{
    tNetFrameParser parser(maxPayload);
    RecordingNetSink sink;
    parser.Append(stream);
    parser.Parse(sink);
    return sink.Messages();
}

} // namespace

TEST(uNetBase, FrameHeaderIsSyncWordKindAndLength)
{
    const QByteArray frame = BuildFrame(tNetKind::ScrSize, EncodeScrSize({800, 600, false}));
    // The length field holds 9: the screen-size payload is 800 and 600 as 4-byte little-endian
    // values (20 03 00 00 and 58 02 00 00), then one byte for the false flag.
    EXPECT_EQ(frame.toHex(' ').toStdString(), "da 69 70 4a 01 00 00 00 09 00 00 00 20 03 00 00 58 02 00 00 00");
    // A State payload keeps its fixed 349 bytes even with an empty font name, while AskSize
    // carries nothing, so its frame is the bare 12-byte header.
    EXPECT_EQ(StateFrame("").size(), 12 + 349);
    EXPECT_EQ(BuildFrame(tNetKind::AskSize, {}).size(), 12);
}

TEST(uNetBase, JoinedFramesAreAllDispatchedInOneParse)
{
    const auto samples = EveryKind();
    tNetFrameParser parser;
    RecordingNetSink sink;
    parser.Append(Joined(samples));
    parser.Parse(sink);
    EXPECT_EQ(sink.Messages(), Events(samples));
    // Every message marks the link connected before it is delivered.
    ASSERT_EQ(sink.events.size(), 2 * samples.size());
    // Events alternate: the even places are the "connected" marks and the odd ones the messages,
    // so the sink holds twice as many events as there are samples.
    for (size_t i = 0; i < sink.events.size(); i += 2)
        EXPECT_EQ(sink.events[i], "connected");
}

TEST(uNetBase, AFrameSplitAtEveryByteIsDispatchedOnceWhenItsLastByteArrives)
{
    const auto samples = EveryKind();
    const QByteArray stream = Joined(samples);
    // ends[k] is the stream offset just past frame k; after byte i all of bytes 0..i are in, so
    // frame k is due exactly when ends[k] <= i + 1. The first State frame ends at 361, so it must
    // show up after byte 360 and not before.
    std::vector<qsizetype> ends;
    qsizetype end = 0;
    for (const auto &s : samples)
        ends.push_back(end += s.frame.size());

    tNetFrameParser parser;
    RecordingNetSink sink;
    for (qsizetype i = 0; i < stream.size(); ++i) {
        // One byte per Append, each followed by a Parse, checks the count after every byte, so a
        // frame delivered before its last byte, or delivered twice, fails at that byte.
        parser.Append(stream.constData() + i, 1);
        parser.Parse(sink);
        const auto due = std::count_if(ends.begin(), ends.end(), [i](qsizetype e) { return e <= i + 1; });
        ASSERT_EQ(sink.Messages().size(), size_t(due)) << "after byte " << i;
    }
    EXPECT_EQ(sink.Messages(), Events(samples));
}

TEST(uNetBase, TwoReadsSplitAtEveryPositionGiveTheSameMessages)
{
    const auto samples = EveryKind();
    const QByteArray stream = Joined(samples);
    // cut runs from 0 up to the full size, so the cases where either read is empty are included.
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        tNetFrameParser parser;
        RecordingNetSink sink;
        parser.Append(stream.left(cut));
        parser.Parse(sink);
        parser.Append(stream.mid(cut));
        parser.Parse(sink);
        ASSERT_EQ(sink.Messages(), Events(samples)) << "cut at " << cut;
    }
}

TEST(uNetBase, StreamTable)
{
    const QByteArray state = StateFrame("S");
    const QByteArray ask = BuildFrame(tNetKind::AskSize, {});
    tNetStateRec longRecord;
    longRecord.FontName = "Hosszú";
    QByteArray unknownPayload = StateFrame("rejtett"); // a frame hidden inside a frame of unknown kind
    // Each case is a name, a stream, the expected events and an optional cap. At a cap of 2000,
    // the Pic case's payload is the 8-byte field plus 1992 bytes, exactly 2000, so it is a frame.
    // A declared 2001 is over the cap, so that header counts as garbage: the 'p' bytes after it
    // are passed over and only the AskSize is delivered.
    struct Case {
        const char *name;
        QByteArray stream;
        std::vector<std::string> events;
        int64_t maxPayload = kNetDefaultMaxPayload;
    };
    // Short payloads are one byte under their fixed size: 348 for the 349-byte record, 8 for the
    // 9-byte screen size, 7 for the 8-byte extension field. A frame of unknown or negative kind is
    // skipped by its declared length, so the State frame hidden in its payload is never delivered.
    const Case cases[] = {
        {"ten garbage bytes before", QByteArray("0123456789") + state, {"state S"}},
        {"garbage between", state + QByteArray(3000, '\xDA') + ask + QByteArray("\x69\x70\x4A", 3) + state,
         {"state S", "asksize", "state S"}},
        {"a sync word cut short before a frame", QByteArray("\xDA\x69\x70", 3) + ask, {"asksize"}},
        {"negative length is no header", Header(0, -1) + state, {"state S"}},
        {"length over the cap is no header", Header(2, 2001) + QByteArray(2001, 'p') + ask, {"asksize"}, 2000},
        {"length at the cap is a frame", PicFrame(tNetKind::Pic, ".gif", QByteArray(1992, 'p')) + ask,
         {"pic gif 1992", "asksize"}, 2000},
        {"short STATE is skipped", BuildFrame(tNetKind::State, QByteArray(348, '\0')) + ask, {"asksize"}},
        {"short SCRSIZE is skipped", BuildFrame(tNetKind::ScrSize, QByteArray(8, '\0')) + ask, {"asksize"}},
        {"short PIC is skipped", BuildFrame(tNetKind::Pic, QByteArray(7, '\0')) + ask, {"asksize"}},
        {"over-long STATE gives its first 349 bytes", BuildFrame(tNetKind::State, longRecord.Encode() + "extra") + ask,
         {"state Hosszú", "asksize"}},
        {"over-long SCRSIZE", BuildFrame(tNetKind::ScrSize, EncodeScrSize({5, 6, false}) + "xyz"), {"scrsize 5x6"}},
        {"ASKSIZE with a payload", BuildFrame(tNetKind::AskSize, "??"), {"asksize"}},
        {"unknown kind is skipped whole", BuildFrame(static_cast<tNetKind>(9), unknownPayload) + ask, {"asksize"}},
        {"negative kind is skipped whole", BuildFrame(static_cast<tNetKind>(-1), unknownPayload) + ask, {"asksize"}},
        {"PIC of an empty file", PicFrame(tNetKind::Pic, ".png", {}), {"pic png 0"}},
        {"extension outside the list", BuildFrame(tNetKind::Pic, QByteArray("\x05/../x\0\0ab", 10)), {"pic  2"}},
        {"incomplete frame waits", state.left(200), {}},
        {"garbage before a text", QByteArray("\xDA\x69zz", 4) + BuildFrame(tNetKind::Text, "N\rC\rs\r\n") + state,
         {"text [N] [C] [s]", "state S"}},
        {"a text over the cap is no header", Header(4, 2001) + QByteArray(2001, 't') + ask, {"asksize"}, 2000},
        {"an empty text", BuildFrame(tNetKind::Text, {}) + ask, {"text [] []", "asksize"}},
    };
    // In the extension case the 10-byte payload is an 8-byte field naming an extension outside the
    // hint list, then 2 picture bytes, so the hint is empty and "pic  2" has two spaces. The
    // incomplete State case gives nothing, as 200 bytes stop short of its 361.
    for (const Case &c : cases)
        EXPECT_EQ(ParseAll(c.stream, c.maxPayload), c.events) << c.name;
}

TEST(uNetBase, GarbageWithoutSyncKeepsTheBufferSmall)
{
    tNetFrameParser parser;
    RecordingNetSink sink;
    // 20 Appends of 5000 bytes with no header in them, 100000 bytes in all.
    for (int i = 0; i < 20; ++i) {
        parser.Append(QByteArray(5000, 'g'));
        parser.Parse(sink);
    }
    // 11 is one byte short of the 12-byte header; any longer tail would already hold a whole
    // header.
    EXPECT_EQ(parser.Filled(), 11) << "only a possible header's start is kept";
    // After the garbage the buffer is back at 1024 bytes rather than grown toward the 100000 bytes
    // received.
    EXPECT_EQ(parser.BufferSize(), 1024);
    // The kept tail does not stop a frame that follows it from being found.
    parser.Append(StateFrame("X"));
    parser.Parse(sink);
    EXPECT_EQ(sink.Messages(), std::vector<std::string>{"state X"});
}

TEST(uNetBase, AResetOrNewBytesFromInsideADeliveryAreSafe)
{
    tNetFrameParser parser;
    RecordingNetSink sink;
    const QByteArray ask = BuildFrame(tNetKind::AskSize, {});

    // New bytes arriving while a picture is being read wait until it is done.
    sink.during = [&] {
        if (sink.Messages().size() == 1)
            parser.Append(ask);
    };
    parser.Append(PicFrame(tNetKind::Pic, ".bmp", QByteArray(5000, 'b')));
    parser.Parse(sink);
    EXPECT_EQ(sink.Messages(), (std::vector<std::string>{"pic bmp 5000", "asksize"}));

    // A reset during a delivery drops the rest of the old connection's bytes, not what arrives after it.
    sink.events.clear();
    // Within the first AskSize's delivery the link is reset and a new State arrives; the other two
    // AskSize frames, from before the reset, must never be delivered.
    sink.during = [&] {
        if (sink.Messages().size() == 1) {
            parser.Reset();
            parser.Append(StateFrame("új"));
        }
    };
    parser.Append(ask + ask + ask);
    parser.Parse(sink);
    // A second Parse lets the State be delivered by either call; the expected list holds either
    // way.
    parser.Parse(sink);
    EXPECT_EQ(sink.Messages(), (std::vector<std::string>{"asksize", "state új"}));
}

TEST(uNetBase, TextPayloadsSplitAtCrLfOrCrLf)
{
    struct Case {
        const char *payload;
        const char *event;
    };
    // CR, LF and CR LF each end one line, so "A\r\nB\r\n" gives A and B, while "A\r\rB" has an
    // empty line between them. An end at the very end adds no empty line, and an empty payload
    // gives an empty next line and title and no lines.
    const Case cases[] = {
        {"\rCím\rA\r\nB\r\n", "text [] [Cím] [A] [B]"},
        {"N\nCím\nA\nB", "text [N] [Cím] [A] [B]"},
        {"N\rCím\rA\r\rB", "text [N] [Cím] [A] [] [B]"},
        {"N\rCím\r", "text [N] [Cím]"},
        {"", "text [] []"},
    };
    for (const Case &c : cases) {
        tLiteral text;
        // DecodeText returns the next line and fills the title and slide lines into text.
        const std::string next = DecodeText(c.payload, qsizetype(strlen(c.payload)), text);
        std::string event = "text [" + next + "] [" + text.Name + "]";
        for (const std::string_view l : text.Lines)
            event += " [" + std::string(l) + "]";
        EXPECT_EQ(event, c.event) << c.payload;
    }
}

// A text of more lines than a received text keeps: the first ones are kept, in a list the size of their text.
TEST(uNetBase, AReceivedTextKeepsItsFirstLinesOnly)
{
    struct Case {
        const char *name;
        std::string line; // each slide line and its end
    };
    // Each piece is one line and its end; the kept line is the part before the first CR or LF,
    // which is empty for the first two cases and "ab" for the third.
    const Case cases[] = {{"line ends only", "\n"}, {"CR LF line ends", "\r\n"}, {"short lines", "ab\r"}};
    for (const Case &c : cases) {
        std::string payload = "N\rCím\r";
        // 50000 lines more than are kept, so only kNetMaxTextLines may come back, with the title
        // and next line unaffected.
        for (size_t i = 0; i < kNetMaxTextLines + 50000; ++i)
            payload += c.line;
        tLiteral text;
        EXPECT_EQ(DecodeText(payload.data(), qsizetype(payload.size()), text), "N") << c.name;
        EXPECT_EQ(text.Name, "Cím") << c.name;
        ASSERT_EQ(text.Lines.size(), kNetMaxTextLines) << c.name;
        const std::string kept = c.line.substr(0, c.line.find_first_of("\r\n"));
        EXPECT_EQ(text.Lines.front(), kept) << c.name;
        EXPECT_EQ(text.Lines.back(), kept) << c.name;
    }
}

namespace {

// A TEXT payload as a controller sends it: next line, CR, title, CR, then each line and CR LF.
std::string TextPayload(const std::string &next, const std::string &title, const std::vector<std::string> &lines)
{
    std::string payload = next + '\r' + title + '\r';
    for (const std::string &line : lines)
        payload += line + "\r\n";
    return payload;
}

std::string Decoded(const std::string &next, const tLiteral &text)
{
    // Lengths only, so a failing case prints short numbers rather than strings as long as the line
    // room; the exact contents are compared separately.
    std::string event = "[" + std::to_string(next.size()) + "] [" + std::to_string(text.Name.size()) + "]";
    for (const std::string_view line : text.Lines)
        event += " [" + std::to_string(line.size()) + "]";
    return event;
}

} // namespace

// A next line, a title or slide lines longer than a slide could show are cut to what it could show, never inside a
// character; a line cut short ends the text, as nothing below it could be shown.
TEST(uNetBase, AReceivedTextKeepsWhatASlideCouldShow)
{
    // rowCut and linesCut are one byte under their room, so one more one-byte character fits but a
    // two-byte one does not.
    const std::string rowCut(kNetMaxRowBytes - 1, 'r');
    const std::string linesCut(kNetMaxLinesBytes - 1, 'l');
    const std::string line100k(100000, 'k');
    // whole100k is how many 100000-byte lines fit in the line room; many holds three more than
    // that.
    const size_t whole100k = kNetMaxLinesBytes / 100000;
    std::vector<std::string> many(whole100k + 3, line100k);
    struct Case {
        const char *name;
        std::string payload;
        std::string next, title;
        std::vector<std::string> lines;
    };
    // After rowCut, a two-byte ő needs two bytes where one is left, so neither ő is kept. At the
    // room, rowCut + "r" is exactly kNetMaxRowBytes and is kept, while rowCut + "é" goes one over
    // and loses the é. linesCut + "ő" loses its ő, and that cut ends the text, so "utána" is gone
    // too.
    const Case cases[] = {
        {"next line cut inside a character", TextPayload(rowCut + "őő", "Cím", {"sor"}), rowCut, "Cím", {"sor"}},
        {"title cut inside a character", TextPayload("", rowCut + "ő", {"sor"}), "", rowCut, {"sor"}},
        {"next line and title at the room", TextPayload(rowCut + "r", rowCut + "é", {}), rowCut + "r", rowCut, {}},
        {"a word cut inside a character ends the text", TextPayload("", "Szó", {linesCut + "ő", "utána"}), "",
         "Szó", {linesCut}},
        {"lines past the room", TextPayload("", "Sok", many), "", "Sok",
         [&] {
             std::vector<std::string> kept(whole100k, line100k);
             // The room counts all slide lines together: with a room of, say, 250000 bytes, two
             // whole lines would stay plus 50000 bytes of the third. The cut line ends the text,
             // so the two lines after it are dropped.
             kept.push_back(line100k.substr(0, kNetMaxLinesBytes % 100000));
             return kept;
         }()},
        {"a folder text's last line needs no end", "\r" + std::string("Cím") + "\r" + linesCut + "lll", "", "Cím",
         {linesCut + "l"}},
    };
    // The folder-text case has no final line end: linesCut + "lll" is two bytes over the room and
    // comes back as linesCut + "l", exactly the room.
    for (const Case &c : cases) {
        tLiteral text;
        const std::string next = DecodeText(c.payload.data(), qsizetype(c.payload.size()), text);
        tLiteral expected;
        expected.Name = c.title;
        expected.Lines = c.lines;
        // Lengths are compared first for a readable failure, then the contents in full.
        EXPECT_EQ(Decoded(next, text), Decoded(c.next, expected)) << c.name;
        EXPECT_TRUE(next == c.next && text.Name == c.title && text.Lines == c.lines) << c.name;
    }
}

// A text frame far longer than a slide shows, split into reads of any size and followed by a state: decoded the
// same as in one read, and the receive buffer never holds more than a few reads of it.
TEST(uNetBase, AHugeTextFrameDecodesTheSameInAnyReadsAndNeverSitsWhole)
{
    // A word longer than the whole line room, so any line holding it gets cut.
    const std::string word = HugeWord(kNetMaxLinesBytes + 1000);
    // Every kind of line end, so that reads also end between a CR and its LF.
    const std::string payload = word + "\r" + word + "\regy\r\n\rkettő\n" + word + "\r\n" + word + "\r\n";
    // The next line and the title are the word, so each is cut to kNetMaxRowBytes. The slide lines
    // are "egy", an empty line, "kettő", then the word twice.
    const QByteArray stream = BuildFrame(tNetKind::Text, QByteArray::fromStdString(payload)) + StateFrame("S");
    const std::vector<std::string> whole = ParseAll(stream);
    const std::string next(CutUtf8View(word, kNetMaxRowBytes));
    // The slide lines share the room, so the first word line gets what "egy" and "kettő" leave.
    // Being cut, it ends the text, and the second word line is dropped.
    const std::string line(CutUtf8View(word, kNetMaxLinesBytes - std::string("egykettő").size()));
    ASSERT_EQ(whole, (std::vector<std::string>{"text [" + next + "] [" + next + "] [egy] [] [kettő] [" + line + "]",
                                               "state S"}));
    // Read sizes from 2 bytes up to kNetReadChunk; the small odd sizes make reads end between a CR
    // and its LF.
    for (const qsizetype read : {qsizetype(2), qsizetype(3), qsizetype(1000), qsizetype(65536), kNetReadChunk}) {
        tNetFrameParser parser;
        RecordingNetSink sink;
        qsizetype largest = 0;
        for (qsizetype at = 0; at < stream.size(); at += read) {
            parser.Append(stream.constData() + at, std::min(read, stream.size() - at));
            parser.Parse(sink);
            largest = std::max(largest, parser.BufferSize());
        }
        EXPECT_EQ(sink.Messages(), whole) << "reads of " << read;
        // The bound of one read plus two kNetBufferStep shows that the text is consumed as it
        // arrives rather than kept until the whole frame is in.
        EXPECT_LE(largest, read + 2 * kNetBufferStep) << "reads of " << read;
    }
}

TEST(uNetBase, TextsCarryTheTitleEachTransportAsks)
{
    // A store with short name "ÉE" holding song "Ave" with verse "2." gives a title that the two
    // transports build differently.
    tKotet store;
    store.ShortName = "ÉE";
    tVers *song = store.AddVers(std::make_unique<tVers>("Ave"));
    auto verse = std::make_unique<tVersszak>();
    verse->Name = "2.";
    verse->Lines = {"egy", "kettő"};
    tVersszak *v = song->AddVersszak(std::move(verse));

    // The plain text's title has the store's short name and every line ends in CR LF. The folder
    // text leaves out the short name, ends lines with a lone CR and puts nothing after the last
    // line.
    EXPECT_EQ(EncodeText(*v, "Köv").toStdString(), "Köv\rÉE: Ave/2.\regy\r\nkettő\r\n");
    EXPECT_EQ(EncodeFolderText(*v, "Köv").toStdString(), "Köv\rAve/2.\regy\rkettő");
    // Both forms decode to the same next line and slide lines, whatever their titles.
    for (const QByteArray &payload : {EncodeText(*v, "Köv"), EncodeFolderText(*v, "Köv")}) {
        tLiteral back;
        EXPECT_EQ(DecodeText(payload.constData(), payload.size(), back), "Köv");
        EXPECT_EQ(back.Lines, v->Lines);
    }
}

TEST(uNetBase, ExtensionFieldsAndFormatHints)
{
    struct Case {
        std::string fileName;
        const char *field; // hex of the 8 bytes
        const char *hint;
    };
    // The field is one length byte and the extension with its dot, zero-padded to 8 bytes.
    // ".jpeg2000" is 9 bytes, so it is cut to 7 and matches no listed format. In "mappa.d/kep" the
    // dot is in the folder name, so there is no extension and every byte is zero.
    const Case cases[] = {
        {"/kepek/orgona.jpg", "04 2e 6a 70 67 00 00 00", "jpg"},
        {"C:\\Képek\\Ének.PNG", "04 2e 50 4e 47 00 00 00", "png"},
        {"a.tiff", "05 2e 74 69 66 66 00 00", "tiff"},
        {"kep.jpeg2000", "07 2e 6a 70 65 67 32 30", ""}, // cut to 7 bytes, not in the list
        {"mappa.d/kep", "00 00 00 00 00 00 00 00", ""},
        {"kep.exe", "04 2e 65 78 65 00 00 00", ""},
    };
    for (const Case &c : cases) {
        const QByteArray field = EncodeExtField(c.fileName);
        EXPECT_EQ(field.toHex(' ').toStdString(), c.field) << c.fileName;
        EXPECT_EQ(PictureFormatHint(DecodeExtField(field.constData())), c.hint) << c.fileName;
    }
    // A peer's length byte above 7 reads only the field's own bytes.
    EXPECT_EQ(DecodeExtField("\xFF.abcdefg"), ".abcdef");
}

TEST(uNetBase, PictureFramesCarryTheFileAndDecodeFromTheReceiveBuffer)
{
    TempDir dir;
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::red);
    const std::string path = dir.path("dia.png");
    // A real 7x5 red PNG in a temporary folder, so the frame carries actual image bytes.
    ASSERT_TRUE(image.save(QString::fromStdString(path)));

    const auto frame = BuildPictureFrame(tNetKind::Pic, path);
    ASSERT_TRUE(frame);
    // The length at offset 8 counts everything after the 12-byte header: the 8-byte extension
    // field and the file bytes.
    EXPECT_EQ(GetInt32LE(frame->constData() + 8), frame->size() - 12);

    // OnPic gets a stream over the payload still in the receive buffer and decodes the picture
    // from it with the hint.
    struct PictureSink : RecordingNetSink {
        QImage got;
        void OnPic(QIODevice &stream, const std::string &hint) override { got = ReadNetPicture(stream, hint); }
    } sink;
    tNetFrameParser parser;
    parser.Append(*frame);
    parser.Parse(sink);
    EXPECT_EQ(sink.got.size(), QSize(7, 5));
    EXPECT_EQ(sink.got.pixel(3, 2), qRgb(255, 0, 0));

    // A wrong extension only costs the first guess.
    QBuffer wrong;
    // mid(20) skips the 12-byte header and the 8-byte field, leaving the PNG bytes, which still
    // decode to 7x5 under a "jpg" hint.
    wrong.setData(frame->mid(20));
    wrong.open(QIODevice::ReadOnly);
    EXPECT_EQ(ReadNetPicture(wrong, "jpg").size(), QSize(7, 5));

    // An empty path or a missing file gives no frame. An empty file still gives a 20-byte frame:
    // header and extension field, with no picture bytes.
    EXPECT_FALSE(BuildPictureFrame(tNetKind::Pic, ""));
    EXPECT_FALSE(BuildPictureFrame(tNetKind::Blank, dir.path("nincs.png")));
    const auto empty = BuildPictureFrame(tNetKind::Blank, dir.write("ures.gif", ""));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 12 + 8);
}
